/*
 * Implements the interface components of a scene: text, image, button, slider, input field, scroll
 * bar and view, layout and canvas groups. A user's action enters through a method such as Press,
 * Drag or Type, which checks that the widget can be used, changes its value and then runs the
 * HandlerList read from data before the listeners added in code. CollectVisible turns the node
 * tree into a sorted list of items to draw, and TapButton decides whether a button can be reached
 * before pressing it. Both read canvas order and canvas groups from the node's ancestors. The
 * block at the end registers the component kinds by name.
 */
#include "platform/widgets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/text.h"

namespace dovra {

// ---- handlers ----

void HandlerList::Add(Binding binding) {
    // The four vectors run in parallel: index i is the same handler in each. Target and object are
    // copied out before the binding is moved, and Invoke reads these copies back.
    targets.push_back(binding.target);
    objects.push_back(binding.arg.type == OpArg::Type::Object ? binding.arg.object : nullptr);
    bindings.push_back(std::move(binding));
    states.push_back(true);
}

// Reserves a handler's place and index before its binding is known.
size_t HandlerList::AddSlot() {
    Binding empty;  // no kind: skipped until filled
    Add(std::move(empty));
    return bindings.size() - 1;
}

void HandlerList::Fill(size_t i, Binding binding) {
    // An unknown slot is ignored. The state is left alone, so a handler switched off before it was
    // filled stays off.
    if (i >= bindings.size()) return;
    targets[i] = binding.target;
    objects[i] = binding.arg.type == OpArg::Type::Object ? binding.arg.object : nullptr;
    bindings[i] = std::move(binding);
}

void HandlerList::Read(const Json& data, const char* key, LoadContext& ctx) {
    if (!data.contains(key)) return;
    const Json& list = data[key];
    if (!list.is_array()) {
        ctx.Error(std::string("\"") + key + "\" is a list of bindings");
        return;
    }
    for (const auto& entry : list) {
        size_t slot = AddSlot();
        // Each slot is reserved in list order first, so handlers run in the order written,
        // whenever ReadBinding calls back. The callback holds `this`: the list must still be at
        // the same address then.
        ctx.ReadBinding(entry, [this, slot](Binding b) { Fill(slot, std::move(b)); });
    }
}

void HandlerList::SetState(size_t i, bool on, const std::string& where) {
    if (i >= states.size()) {
        Log::Error(where + ": no handler number " + std::to_string(i) + " to switch " + (on ? "on" : "off"));
        return;
    }
    states[i] = on;
}

// All four are emptied together, or the indexes would no longer match.
void HandlerList::Clear() {
    bindings.clear();
    states.clear();
    targets.clear();
    objects.clear();
}

namespace {
bool stopRequested = false;  // see HandlerList::StopRest
}  // namespace

void HandlerList::Invoke(const std::string& where, Node* self, const OpArg& value) const {
    // A handler may change the list (switch handlers, even clear it): walk a snapshot.
    std::vector<Binding> calls;
    for (size_t i = 0; i < bindings.size(); ++i) {
        // Skips handlers switched off and slots that were never filled.
        if (!states[i] || bindings[i].kind.empty()) continue;
        Binding b = bindings[i];
        // The vector wins over the binding's own target, because in a prefab copy the vector is
        // what was remapped.
        if (i < targets.size()) b.target = targets[i];
        if (b.arg.type == OpArg::Type::Object) {
            if (i < objects.size()) b.arg.object = objects[i];
            // An object argument with neither an object nor a path stands for the node that raised
            // the event.
            if (!b.arg.object && b.argPath.empty()) b.arg.object = self;
        } else if (b.arg.type == OpArg::Type::None) {
            // A handler without an argument of its own gets the event's value: a slider moved to
            // 0.5 passes 0.5.
            b.arg = value;
        }
        calls.push_back(std::move(b));
    }
    for (const auto& b : calls) {
        // Cleared before each call, so a request made outside a running handler has no effect.
        stopRequested = false;
        b.Invoke(where);
        // Reading also resets the flag. When a handler sets off another list and that one is
        // stopped, the outer list goes on.
        if (std::exchange(stopRequested, false)) {
            Log::Info(where + ": the handlers after " + b.op + " are not run, as it failed");
            break;
        }
    }
}

void HandlerList::StopRest() { stopRequested = true; }

// ---- text ----

namespace {
// Indexed by the enum's value, so the names must stand in the order of FontStyle; the anchors
// below follow TextAnchor in the same way.
constexpr std::array<std::string_view, 4> fontStyleNames{"Normal", "Bold", "Italic", "BoldAndItalic"};
constexpr std::array<std::string_view, 9> anchorNames{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                      "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                      "LowerLeft",  "LowerCenter",  "LowerRight"};

// Names the component in log lines by its node's path, such as the path followed by "onClick".
std::string Where(const Component& c, std::string_view what) {
    return (c.GetNode() ? c.GetNode()->Path() : std::string("(no object)")) + " " + std::string(what);
}
}  // namespace

std::string_view FontStyleName(FontStyle style) { return fontStyleNames[static_cast<size_t>(style)]; }

// The comparison is exact, including case; "bold" is not found.
std::optional<FontStyle> ParseFontStyle(std::string_view name) {
    for (size_t i = 0; i < fontStyleNames.size(); ++i)
        if (fontStyleNames[i] == name) return static_cast<FontStyle>(i);
    return std::nullopt;
}

std::string_view TextAnchorName(TextAnchor anchor) { return anchorNames[static_cast<size_t>(anchor)]; }

std::optional<TextAnchor> ParseTextAnchor(std::string_view name) {
    for (size_t i = 0; i < anchorNames.size(); ++i)
        if (anchorNames[i] == name) return static_cast<TextAnchor>(i);
    return std::nullopt;
}

void Text::SetFontStyle(std::string name) {
    // An unknown name is logged and the present style stays.
    if (auto s = ParseFontStyle(name)) fontStyle = *s;
    else Log::Error(Where(*this, "Text") + ": unknown font style \"" + name + "\"");
}

void Text::SetAlignment(std::string name) {
    if (auto a = ParseTextAnchor(name)) alignment = *a;
    else Log::Error(Where(*this, "Text") + ": unknown alignment \"" + name + "\"");
}

void Text::LoadContent(const Json& data, LoadContext& ctx) {
    // A missing key keeps the present value; a value that is no string is reported like an unknown
    // name.
    if (data.contains("fontStyle")) {
        auto style =
            data["fontStyle"].is_string() ? ParseFontStyle(data["fontStyle"].get<std::string>()) : std::nullopt;
        if (style) fontStyle = *style;
        else ctx.Error("Text: \"fontStyle\" is one of Normal, Bold, Italic, BoldAndItalic");
    }
    if (data.contains("alignment")) {
        auto anchor =
            data["alignment"].is_string() ? ParseTextAnchor(data["alignment"].get<std::string>()) : std::nullopt;
        if (anchor) alignment = *anchor;
        else ctx.Error("Text: \"alignment\" is one of UpperLeft ... LowerRight");
    }
}

// ---- image ----

std::optional<Sprite> ReadSprite(const Json& value, LoadContext& ctx) {
    // Null is a valid way to say "no sprite" and is not reported.
    if (value.is_null()) return std::nullopt;
    // The types are checked before get, which throws on a value of another type.
    if (!value.is_object() || !value.contains("sheet") || !value.contains("name") || !value["sheet"].is_string() ||
        !value["name"].is_string()) {
        ctx.Error("a sprite is {\"sheet\": path, \"name\": name} or null");
        return std::nullopt;
    }
    std::string sheetPath = value["sheet"].get<std::string>(), name = value["name"].get<std::string>();
    const SpriteSheet* sheet = Resources::LoadSpriteSheet(sheetPath);
    const Sprite* sprite = sheet ? sheet->Find(name) : nullptr;
    if (!sprite) {
        ctx.Error("no sprite \"" + name + "\" in sheet \"" + sheetPath + "\"");
        return std::nullopt;
    }
    // Returns a copy, so the component doesn't depend on the sheet's own entry.
    return *sprite;
}

void Image::LoadContent(const Json& data, LoadContext& ctx) {
    // Without the key the sprite stays as it is; with null, or one that can't be found, it is
    // removed.
    if (data.contains("sprite")) sprite = ReadSprite(data["sprite"], ctx);
}

// ---- button ----

bool Button::CanPress() const { return IsActiveAndEnabled() && interactable && IsInteractableInHierarchy(GetNode()); }

bool Button::Press() {
    if (!CanPress()) return false;
    // A click handler may press another button. Restoring the old flag, rather than clearing it,
    // keeps it set for the rest of the outer press.
    const bool outer = AppInput::InButtonPress();
    AppInput::SetInButtonPress(true);
    InvokeClick();
    AppInput::SetInButtonPress(outer);
    return true;
}

// Runs the handlers without asking CanPress; Press is the entry that checks.
void Button::InvokeClick() {
    onClick.Invoke(Where(*this, "onClick"), GetNode(), OpArg::None());
    clickListeners.Call();
}

void Button::SetPersistentListenerState(int index, bool on) {
    if (index < 0) index = static_cast<int>(onClick.Count());  // reported as out of range
    onClick.SetState(static_cast<size_t>(index), on, Where(*this, "onClick"));
}

// ---- slider ----

float Slider::ClampValue(float v) const {
    // The bounds may be given the wrong way round, but std::clamp needs the lower one first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through the clamp, and as it equals nothing, Set would report a change every
    // time.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    // Halves go away from zero: between 0 and 10, 2.5 becomes 3.
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::ShowValue() {
    float t = NormalizedValue();
    if (auto* fill = fillRect ? fillRect->GetComponent<Image>() : nullptr) fill->SetFillAmount(t);
    if (handleRect) {
        float width = GetNode()->rect ? GetNode()->rect->size.x : 0;
        // The handle is placed from the middle: at a width of 200 and a fraction of 0.75 it stands
        // at 50. Its height is kept.
        handleRect->SetAnchoredPosition({(t - 0.5f) * width, handleRect->AnchoredPosition().y});
    }
}

void Slider::Set(float v, bool notify) {
    v = ClampValue(v);
    // Compared after clamping, so pushing past an end reports nothing, and a handler that sets the
    // same value again doesn't start a loop.
    if (v == value) return;
    value = v;
    ShowValue();
    if (!notify) return;
    onValueChanged.Invoke(Where(*this, "onValueChanged"), GetNode(), OpArg::Float(value));
    // Reads the member again: if a handler above changed the slider, the listeners get the newer
    // value.
    valueListeners.Call(value);
}

void Slider::Awake() {
    // Brings a loaded value into range without telling the handlers. Set can't do this, as it
    // returns before ShowValue when the value is unchanged.
    value = ClampValue(value);
    ShowValue();
}
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
    minValue = v;
    // Clamps the old value to the new bounds and notifies only if that changed it: with a maximum
    // of 10, raising the minimum to 5 turns 2 into 5.
    Set(value, true);
}

void Slider::SetMaxValue(float v) {
    maxValue = v;
    Set(value, true);
}

float Slider::NormalizedValue() const {
    // Equal bounds would divide by zero. Reversed bounds work: from 10 to 0, the value 7.5 gives
    // 0.25.
    if (maxValue == minValue) return 0;
    return Clamp01((value - minValue) / (maxValue - minValue));
}

// The way back from NormalizedValue: 0.25 between 0 and 10 asks for 2.5, which SetValue then
// clamps, rounds if needed and reports.
void Slider::SetNormalizedValue(float t) { SetValue(Lerp(minValue, maxValue, Clamp01(t))); }

// The player's way in. SetValue skips these checks, so code can move a slider the player can't.
// True means the drag was accepted, even if the value stayed.
bool Slider::Drag(float v) {
    if (!IsActiveAndEnabled() || !interactable || !IsInteractableInHierarchy(GetNode())) return false;
    SetValue(v);
    return true;
}

void Slider::SetPersistentListenerState(int index, bool on) {
    // As for the button, a negative index becomes one past the end, so SetState logs it.
    if (index < 0) index = static_cast<int>(onValueChanged.Count());
    onValueChanged.SetState(static_cast<size_t>(index), on, Where(*this, "onValueChanged"));
}

// ---- input field ----

void InputField::Awake() { SetText(text); }

void InputField::Show() {
    if (textComponent) textComponent->SetText(text);
    // The placeholder shows only while the field is empty.
    if (placeholder) placeholder->SetActive(text.empty());
}

void InputField::SetText(std::string value) {
    // The limit counts code points, not bytes: with 3, "añbc" becomes "añb". Zero or less means no
    // limit.
    if (characterLimit > 0 && CodePointCount(value) > static_cast<size_t>(characterLimit))
        value = FirstCodePoints(value, static_cast<size_t>(characterLimit));
    text = std::move(value);
    Show();
}

bool InputField::CanEdit() const {
    return IsActiveAndEnabled() && interactable && IsInteractableInHierarchy(GetNode());
}

// Replaces the whole text, as if editing had just ended. Handlers get the text after the limit was
// applied; SetText alone calls none.
bool InputField::Type(std::string value) {
    if (!CanEdit()) return false;
    SetText(std::move(value));
    onEndEdit.Invoke(Where(*this, "onEndEdit"), GetNode(), OpArg::Text(text));
    endEditListeners.Call(text);
    return true;
}

// ---- layout ----

void VerticalLayoutGroup::LateUpdate() {
    // Stacks the children downwards. With padding 10, spacing 5 and two rows 20 high whose pivot
    // is at the top, they stand at -10 and -35, and the group becomes 65 high.
    float used = padding;
    bool any = false;
    for (const auto& child : GetNode()->Children()) {
        // Hidden children and those about to be destroyed take no room.
        if (!child->ActiveSelf() || child->IsMarkedForDestroy()) continue;
        RectTransform& r = child->Rect();
        // The position is that of the pivot, so the part of the row above it is added: 10 for a
        // height of 20 and a pivot of 0.5.
        child->localPosition.y = -(used + r.size.y * (1 - r.pivot.y));
        used += r.size.y + spacing;
        any = true;
    }
    // Takes back the spacing added after the last row; with no rows there is none to take.
    if (any) used -= spacing;
    GetNode()->Rect().size.y = used + padding;
}

// ---- scroll bar ----

float Scrollbar::Quantize(float v) const {
    if (std::isnan(v)) v = 0;
    v = Clamp01(v);
    // Snaps to evenly spaced steps including both ends: with 5 steps, 0.4 becomes 2 / 4 = 0.5. One
    // step or fewer leaves the value continuous and avoids dividing by zero.
    if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
    return v;
}

void Scrollbar::Set(float v, bool notify) {
    v = Quantize(v);
    // Compared after snapping, so a small drag that lands on the same step calls no handlers.
    if (v == value) return;
    value = v;
    if (!notify) return;
    onValueChanged.Invoke(Where(*this, "onValueChanged"), GetNode(), OpArg::Float(value));
    valueListeners.Call(value);
}

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

bool Scrollbar::Drag(float v) {
    if (!IsActiveAndEnabled() || !interactable || !IsInteractableInHierarchy(GetNode())) return false;
    SetValue(v);
    return true;
}

// ---- scroll view ----

namespace {
// A missing node or one without a rectangle counts as size zero.
Vec2 SizeOf(const Node* n) { return n && n->rect ? n->rect->size : Vec2{}; }
}  // namespace

// How far the content can travel on each axis: 300 high in a view of 100 gives 200, and content
// that fits gives 0. Without a viewport the view's own node is the window.
Vec2 ScrollView::Range() const {
    Vec2 view = SizeOf(viewport ? viewport : GetNode());
    Vec2 inner = SizeOf(content);
    return {std::max(0.f, inner.x - view.x), std::max(0.f, inner.y - view.y)};
}

void ScrollView::Awake() {
    // The children are looked up by name only where the data named no scroll bar.
    if (!horizontalScrollbar)
        if (Node* n = GetNode()->FindChild("Scrollbar Horizontal")) horizontalScrollbar = n->GetComponent<Scrollbar>();
    if (!verticalScrollbar)
        if (Node* n = GetNode()->FindChild("Scrollbar Vertical")) verticalScrollbar = n->GetComponent<Scrollbar>();
    if (content) placedAt = content->AnchoredPosition();
    Vec2 range = Range();
    // Horizontally 0 is the left end, and the content's x goes negative as it scrolls.
    if (content && range.x > 0) normalized.x = Clamp01(-placedAt.x / range.x);
    // Vertically 1 is the top: with a range of 200, content at y 50 gives 0.75. An axis without
    // range keeps its default.
    if (content && range.y > 0) normalized.y = Clamp01(1 - placedAt.y / range.y);
    UpdateScrollbars();
}

void ScrollView::PlaceContent() {
    if (!content) return;
    Vec2 range = Range();
    Vec2 p = content->AnchoredPosition();
    if (horizontal && range.x > 0) p.x = -normalized.x * range.x;
    // The reverse of the formula in Awake: 0.75 with a range of 200 puts the content at 50.
    if (vertical && range.y > 0) p.y = (1 - normalized.y) * range.y;
    content->SetAnchoredPosition(p);
    // Remembered so that FollowContent doesn't take the view's own move for one made by code.
    placedAt = p;
}

void ScrollView::UpdateScrollbars() {
    Vec2 view = SizeOf(viewport ? viewport : GetNode());
    Vec2 inner = SizeOf(content);
    if (horizontalScrollbar) {
        // The bar's size is the visible share: a view of 100 on content of 400 gives 0.25.
        horizontalScrollbar->SetSize(inner.x > 0 ? view.x / inner.x : 1);
        horizontalScrollbar->SetValueWithoutNotify(normalized.x);
        // Read back from the bar, which may have snapped to a step. Comparing with the unsnapped
        // position, LateUpdate would see a drag that never happened.
        barH = horizontalScrollbar->value;
    }
    if (verticalScrollbar) {
        verticalScrollbar->SetSize(inner.y > 0 ? view.y / inner.y : 1);
        verticalScrollbar->SetValueWithoutNotify(normalized.y);
        barV = verticalScrollbar->value;
    }
}

void ScrollView::Changed() {
    // Handlers from data get no value; only listeners in code receive the position.
    onValueChanged.Invoke(Where(*this, "onValueChanged"), GetNode(), OpArg::None());
    valueListeners.Call(normalized);
}

void ScrollView::SetNormalizedPosition(Vec2 p) {
    p = {Clamp01(p.x), Clamp01(p.y)};
    // An axis that doesn't scroll keeps its position, whatever was asked.
    if (!horizontal) p.x = normalized.x;
    if (!vertical) p.y = normalized.y;
    if (p == normalized) return;
    normalized = p;
    // Content and bars are brought up to date before Changed, so handlers see them in agreement.
    PlaceContent();
    UpdateScrollbars();
    Changed();
}

bool ScrollView::DragBy(Vec2 delta) {
    if (!IsActiveAndEnabled() || !IsInteractableInHierarchy(GetNode())) return false;
    FollowContent();  // the drag starts from where the content stands now
    Vec2 range = Range();
    Vec2 want = normalized;
    // With a range of 200, a delta.x of 50 lowers x by 0.25, moving the content 50 to the right. A
    // delta.y of 50 raises y by 0.25, bringing it nearer the top.
    if (horizontal && range.x > 0) want.x -= delta.x / range.x;
    if (vertical && range.y > 0) want.y += delta.y / range.y;
    Vec2 before = normalized;
    SetNormalizedPosition(want);
    // False when the content was already at its end or the axis is locked.
    return normalized != before;
}

void ScrollView::LateUpdate() {
    // A scroll bar moved since this view last set it: the player dragged it.
    Vec2 want = normalized;
    bool barMoved = false;
    if (horizontalScrollbar && horizontalScrollbar->value != barH) {
        want.x = horizontalScrollbar->value;
        barMoved = true;
    }
    if (verticalScrollbar && verticalScrollbar->value != barV) {
        want.y = verticalScrollbar->value;
        barMoved = true;
    }
    if (barMoved) {
        // The bars' values are accepted first. If SetNormalizedPosition then changes nothing, as
        // on a locked axis, the same difference isn't taken for a new drag at the next update.
        barH = horizontalScrollbar ? horizontalScrollbar->value : barH;
        barV = verticalScrollbar ? verticalScrollbar->value : barV;
        SetNormalizedPosition(want);
        return;
    }
    FollowContent();
}

void ScrollView::FollowContent() {
    // Content moved by code, or grown or shrunk (rows added): the position follows it.
    if (!content) return;
    Vec2 range = Range();
    // Both are compared, because added rows change the range without moving the content.
    if (content->AnchoredPosition() == placedAt && range == followedRange) return;
    // The content stays within its range on the axes that scroll: a list that fits the view
    // stays at its top, whatever code asked. (Without sizes there is no range to keep.)
    Vec2 at = content->AnchoredPosition();
    const Node* view = viewport ? viewport : GetNode();
    if (content->rect && view->rect) {
        // With no range both limits are 0, which puts the content back at its start.
        if (horizontal) at.x = std::clamp(at.x, -range.x, 0.f);
        if (vertical) at.y = std::clamp(at.y, 0.f, range.y);
    }
    if (at != content->AnchoredPosition()) content->SetAnchoredPosition(at);
    // Stored before Changed, so a handler that scrolls the view starts from the new place.
    placedAt = at;
    followedRange = range;
    Vec2 p = normalized;
    if (range.x > 0) p.x = Clamp01(-placedAt.x / range.x);
    // Content that grows keeps its place and gets a new fraction: at y 50, a range going from 200
    // to 400 turns 0.75 into 0.875.
    if (range.y > 0) p.y = Clamp01(1 - placedAt.y / range.y);
    if (p == normalized) return;
    normalized = p;
    UpdateScrollbars();
    Changed();
}

// ---- canvas groups ----

float EffectiveAlpha(const Node* node) {
    float alpha = 1;
    for (const Node* n = node; n; n = n->Parent()) {
        auto* g = n->GetComponent<CanvasGroup>();
        // A disabled group is passed over entirely, its ignoreParentGroups included.
        if (!g || !g->IsEnabled()) continue;
        // Alphas multiply on the way up: 0.5 inside 0.5 gives 0.25.
        alpha *= g->alpha;
        // Tested after the group's own alpha was applied; only the groups above it are left out.
        if (g->ignoreParentGroups) break;
    }
    return alpha;
}

bool IsInteractableInHierarchy(const Node* node) {
    for (const Node* n = node; n; n = n->Parent()) {
        auto* g = n->GetComponent<CanvasGroup>();
        if (!g || !g->IsEnabled()) continue;
        // One refusing group is enough, unless a group below it ignores its parents and ends the
        // walk first.
        if (!g->interactable) return false;
        if (g->ignoreParentGroups) break;
    }
    return true;
}

bool BlocksRaycastsInHierarchy(const Node* node) {
    for (const Node* n = node; n; n = n->Parent()) {
        auto* g = n->GetComponent<CanvasGroup>();
        if (!g || !g->IsEnabled()) continue;
        if (!g->blocksRaycasts) return false;
        if (g->ignoreParentGroups) break;
    }
    return true;
}

// ---- drawing order ----

namespace {
// Lists a node before its children, so later items lie on top. The order is passed by value: a
// canvas changes it for its own subtree, not for its siblings.
void Collect(Node* node, int order, std::vector<VisibleItem>& out) {
    if (!node->ActiveSelf() || node->IsMarkedForDestroy()) return;
    if (auto* canvas = node->GetComponent<Canvas>(); canvas && canvas->IsEnabled()) order = canvas->sortingOrder;
    float alpha = -1;  // computed on first need
    auto base = [&](const char* kind, Color color) -> VisibleItem* {
        if (alpha < 0) alpha = EffectiveAlpha(node);
        // Skips only this item. The children are still visited, as a group that ignores its
        // parents can be visible under a transparent one.
        if (alpha <= 0 || color.a <= 0) return nullptr;
        VisibleItem item;
        item.node = node;
        item.path = node->Path();
        item.kind = kind;
        item.color = color;
        item.alpha = alpha;
        item.worldPosition = node->WorldPosition();
        item.rect = node->rect.value_or(RectTransform{});
        item.sortingOrder = order;
        auto* button = node->GetComponent<Button>();
        // Says nothing about layers lying over the button; CheckTap looks for those.
        item.pressable = button && button->CanPress() && BlocksRaycastsInHierarchy(node);
        out.push_back(std::move(item));
        // The pointer is good only until the next push_back, so the caller fills in the item at
        // once.
        return &out.back();
    };
    for (const auto& c : node->Components()) {
        if (!c->IsEnabled()) continue;
        if (auto* image = dynamic_cast<Image*>(c.get())) {
            if (auto* item = base("Image", image->color)) {
                item->sprite = image->SpriteName();
                item->sheet = image->sprite ? image->sprite->sheet : std::string();
                item->fillAmount = image->fillAmount;
            }
        } else if (auto* text = dynamic_cast<Text*>(c.get())) {
            if (auto* item = base("Text", text->color)) {
                item->text = text->text;
                item->font = text->font;
                item->fontStyle = text->fontStyle;
                item->alignment = text->alignment;
                item->fontSize = text->fontSize;
            }
        }
    }
    for (size_t i = 0; i < node->ChildCount(); ++i) Collect(node->Child(i), order, out);
}

void SortByCanvas(std::vector<VisibleItem>& out, size_t from) {
    // The sort is stable, so items of the same order keep their tree order. Entries already in the
    // list before `from` stay where they are.
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                     [](const VisibleItem& a, const VisibleItem& b) { return a.sortingOrder < b.sortingOrder; });
}
}  // namespace

void CollectVisible(const Scene& scene, std::vector<VisibleItem>& out) {
    size_t from = out.size();
    for (const auto& root : scene.Roots()) Collect(root.get(), 0, out);
    SortByCanvas(out, from);
}

void CollectVisible(Node* root, std::vector<VisibleItem>& out) {
    if (!root) return;
    size_t from = out.size();
    int order = 0;
    // Collect sees canvases only from the root down, so the nearest enabled one above it is found
    // here; the root's own is left to Collect.
    for (Node* n = root->Parent(); n; n = n->Parent())
        if (auto* canvas = n->GetComponent<Canvas>(); canvas && canvas->IsEnabled()) {
            order = canvas->sortingOrder;
            break;
        }
    // Collect checks each node's own switch only, so an inactive ancestor above the root has to be
    // caught here.
    if (root->ActiveInHierarchy()) Collect(root, order, out);
    SortByCanvas(out, from);
}

// Presses without looking for layers in front, unlike TapButton; Press still refuses a button that
// can't be used.
bool PressButtonAt(std::string_view path) {
    Node* n = Engine::Find(path);
    Button* button = n ? n->GetComponent<Button>() : nullptr;
    if (!button) {
        Log::Error(std::string(n ? "no button on \"" : "no object \"") + std::string(path) + "\" to press");
        return false;
    }
    return button->Press();
}

// ---- taps ----

namespace {
struct ScreenRect {
    float left, bottom, right, top;
    bool Overlaps(const ScreenRect& o) const {
        // Strict comparisons: rectangles that merely share an edge don't overlap.
        return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
};

std::optional<ScreenRect> RectOf(const Node* node) {
    if (!node->rect) return std::nullopt;
    Vec3 p = node->WorldPosition();
    Vec3 scale = node->LossyScale();
    // A mirrored node has a negative scale; the absolute value keeps left below right.
    float w = node->rect->size.x * std::abs(scale.x), h = node->rect->size.y * std::abs(scale.y);
    // The world position is that of the pivot: at x 100, a width of 40 scaled by 2 with a pivot of
    // 0.5 spans 60 to 140.
    float left = p.x - w * node->rect->pivot.x, bottom = p.y - h * node->rect->pivot.y;
    return ScreenRect{left, bottom, left + w, bottom + h};
}

// A node counts as its own ancestor.
bool IsAncestorOf(const Node* maybeAncestor, const Node* node) {
    for (const Node* n = node; n; n = n->Parent())
        if (n == maybeAncestor) return true;
    return false;
}

int SortingOrderOf(const Node* node) {
    for (const Node* n = node; n; n = n->Parent())
        if (auto* c = n->GetComponent<Canvas>(); c && c->IsEnabled()) return c->sortingOrder;
    // Without an enabled canvas the order is 0, the same start CollectVisible uses.
    return 0;
}

// A group that takes taps over the area: active, visible and blocking.
bool IsBlockingGroup(const Node* node) {
    auto* group = node->GetComponent<CanvasGroup>();
    return group && group->IsEnabled() && group->blocksRaycasts && BlocksRaycastsInHierarchy(node) &&
           EffectiveAlpha(node) > 0;
}

// The first blocking group drawn after `target` that overlaps it: later in tree order within
// the same sorting order, or in a canvas sorted above.
const Node* FindBlocker(const Node* target) {
    auto area = RectOf(target);
    // A button without a rectangle covers no area, so nothing is found to block it.
    if (!area) return nullptr;
    int order = SortingOrderOf(target);
    std::vector<const Node*> roots;
    if (Scene* scene = Engine::ActiveScene())
        for (const auto& r : scene->Roots()) roots.push_back(r.get());
    // Persistent roots are walked after the scene's, so at equal order they count as lying above
    // it.
    for (const auto& r : Engine::Persistent().Roots()) roots.push_back(r.get());
    bool passed = false;
    const Node* found = nullptr;
    std::function<void(const Node*)> walk = [&](const Node* n) {
        if (found || !n->ActiveSelf() || n->IsMarkedForDestroy()) return;
        if (n == target) {
            passed = true;
            return;  // the button's own children are part of it
        }
        int nOrder = SortingOrderOf(n);
        // For a target of order 0, a group of order 5 counts wherever it stands in the tree, one
        // of order 0 only once the walk has passed the target, and one of order -1 not at all.
        bool later = nOrder > order || (nOrder == order && passed);
        // A layer as large as the screen takes every tap, also on rows scrolled out of view.
        if (later && !IsAncestorOf(n, target) && IsBlockingGroup(n))
            if (auto r = RectOf(n);
                r && (r->Overlaps(*area) || (r->right - r->left >= static_cast<float>(Screen::width) &&
                                             r->top - r->bottom >= static_cast<float>(Screen::height)))) {
                found = n;
                return;
            }
        for (const auto& c : n->Children()) walk(c.get());
    };
    for (const Node* r : roots) walk(r);
    return found;
}
}  // namespace

// Gives the end of a sentence that starts with the button's path; a blocked tap also names the
// blocker.
std::string TapResult::Reason() const {
    switch (outcome) {
        case Outcome::Pressed: return "was pressed";
        case Outcome::NoObject: return "names no object";
        case Outcome::NoButton: return "has no button";
        case Outcome::Inactive: return "is not active";
        case Outcome::NotInteractable: return "is not interactable";
        case Outcome::Blocked: return "is behind " + blocker;
    }
    return "";
}

// Only examines the button. The tests run from the plainest reason to the costliest, as
// FindBlocker walks the trees; if none applies, the outcome keeps its default, which TapButton
// reads through Pressed.
TapResult CheckTap(const Button& button) {
    TapResult r;
    const Node* node = button.GetNode();
    if (!node->ActiveInHierarchy()) r.outcome = TapResult::Outcome::Inactive;
    else if (!button.CanPress() || !BlocksRaycastsInHierarchy(node)) r.outcome = TapResult::Outcome::NotInteractable;
    else if (const Node* blocker = FindBlocker(node)) {
        r.outcome = TapResult::Outcome::Blocked;
        r.blocker = blocker->Path();
    }
    return r;
}

TapResult TapButton(std::string_view path) {
    Node* n = Engine::Find(path);
    if (!n) return {TapResult::Outcome::NoObject, ""};
    auto* button = n->GetComponent<Button>();
    if (!button) return {TapResult::Outcome::NoButton, ""};
    TapResult r = CheckTap(*button);
    // CheckTap has already asked CanPress, so the result of Press isn't needed.
    if (r.Pressed()) button->Press();
    return r;
}

std::string ButtonLabel(const Button& button) {
    std::vector<Text*> texts;
    button.GetNode()->GetComponentsInChildren(texts, false);
    // The first enabled text is the label; a button without one has an empty label.
    for (Text* t : texts)
        if (t->IsEnabled()) return t->GetText();
    return "";
}

// ---- registration ----

namespace {
// The node references of a handler list, so that prefab copies remap them.
template <typename T>
void AddHandlerFields(const char* kindName, const std::string& prefix, HandlerList T::*list) {
    ComponentKind& kind = ComponentRegistry::Add(kindName, typeid(T));
    // The field's getter returns the address of the list's own vector, so a remapped node reaches
    // the handler through Invoke. For the prefix "onClick" the fields are "onClickTargets" and
    // "onClickObjects".
    kind.fields.insert_or_assign(
        prefix + "Targets", FieldInfo{prefix + "Targets", FieldType::NodeList,
                                      [list](Component& c) -> void* { return &(static_cast<T&>(c).*list).targets; }});
    kind.fields.insert_or_assign(
        prefix + "Objects", FieldInfo{prefix + "Objects", FieldType::NodeList,
                                      [list](Component& c) -> void* { return &(static_cast<T&>(c).*list).objects; }});
}

// The lambda runs during static initialization for its side effect; the constant itself is never
// read.
[[maybe_unused]] const bool registered = [] {
    RegisterKind<Text>("Text")
        .Op("SetText", &Text::SetText)
        .Op("SetFontStyle", &Text::SetFontStyle)
        .Op("SetAlignment", &Text::SetAlignment)
        .Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("color", &Text::color)
        .Field("fontSize", &Text::fontSize);
    RegisterKind<Image>("Image")
        .Op("SetFillAmount", &Image::SetFillAmount)
        .Field("color", &Image::color)
        .Field("fillAmount", &Image::fillAmount)
        .Field("raycastTarget", &Image::raycastTarget)
        .Field("cover", &Image::cover);
    RegisterKind<Button>("Button")
        .Op("Press", &Button::Press)
        .Op("SetInteractable", &Button::SetInteractable)
        .Field("interactable", &Button::interactable);
    // Uses the same kind name as the registration above it, so the handler fields join that kind.
    AddHandlerFields<Button>("Button", "onClick", &Button::onClick);
    // The value is registered as a plain member, not through SetValue, so it is Awake that brings
    // a loaded one into range.
    RegisterKind<Slider>("Slider")
        .Op("SetValue", &Slider::SetValue)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::value)
        .Field("interactable", &Slider::interactable)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect);
    AddHandlerFields<Slider>("Slider", "onValueChanged", &Slider::onValueChanged);
    // Text and limit are plain members too; Awake passes the text through SetText to apply the
    // limit and set the placeholder.
    RegisterKind<InputField>("InputField")
        .Op("SetText", &InputField::SetText)
        .Field("text", &InputField::text)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("interactable", &InputField::interactable)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder);
    AddHandlerFields<InputField>("InputField", "onEndEdit", &InputField::onEndEdit);
    RegisterKind<Scrollbar>("Scrollbar")
        .Op("SetValue", &Scrollbar::SetValue)
        .Field("value", &Scrollbar::value)
        .Field("size", &Scrollbar::size)
        .Field("numberOfSteps", &Scrollbar::numberOfSteps)
        .Field("interactable", &Scrollbar::interactable);
    AddHandlerFields<Scrollbar>("Scrollbar", "onValueChanged", &Scrollbar::onValueChanged);
    // Both scroll bar fields may be left empty, since Awake then looks for the children by name.
    RegisterKind<ScrollView>("ScrollView")
        .Op("SetHorizontalNormalizedPosition", &ScrollView::SetHorizontalNormalizedPosition)
        .Op("SetVerticalNormalizedPosition", &ScrollView::SetVerticalNormalizedPosition)
        .Field("content", &ScrollView::content)
        .Field("viewport", &ScrollView::viewport)
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Field("horizontalScrollbar", &ScrollView::horizontalScrollbar)
        .Field("verticalScrollbar", &ScrollView::verticalScrollbar);
    AddHandlerFields<ScrollView>("ScrollView", "onValueChanged", &ScrollView::onValueChanged);
    RegisterKind<VerticalLayoutGroup>("VerticalLayoutGroup")
        .Field("spacing", &VerticalLayoutGroup::spacing)
        .Field("padding", &VerticalLayoutGroup::padding);
    RegisterKind<CanvasGroup>("CanvasGroup")
        .Op("SetAlpha", &CanvasGroup::SetAlpha)
        .Op("BlockTaps", &CanvasGroup::BlockTaps)
        .Op("LetTapsThrough", &CanvasGroup::LetTapsThrough)
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    RegisterKind<Canvas>("Canvas")
        .Op("SetSortingOrder", &Canvas::SetSortingOrder)
        .Field("sortingOrder", &Canvas::sortingOrder);
    return true;
}();
}  // namespace

}  // namespace dovra
