#pragma once
// Screen widgets: text labels, images, buttons, sliders, scroll bars, scroll views, canvas
// groups and canvases, and the list of what is visible in drawing order for front ends.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animator.h"
#include "platform/binding.h"
#include "platform/component.h"
#include "platform/listeners.h"
#include "platform/math.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"

namespace dovra {

class Scene;

// Handlers bound in screen content: each one switchable on and off by its number.
class HandlerList {
public:
    void Add(Binding binding);
    // Content reads handlers in file order but resolves them later: a slot keeps each
    // handler's number. A slot never filled (its content was faulty) is skipped.
    size_t AddSlot();
    void Fill(size_t i, Binding binding);
    // Reads the list under `key` of a component's content.
    void Read(const Json& data, const char* key, LoadContext& ctx);
    size_t Count() const { return bindings.size(); }
    const Binding& At(size_t i) const { return bindings[i]; }
    // Out-of-range numbers are ignored (off) with an error line naming `where`.
    void SetState(size_t i, bool on, const std::string& where);
    bool State(size_t i) const { return i < states.size() && states[i]; }
    void Clear();
    // Calls each switched-on handler in order. An object argument that names no object
    // stands for `self` (the widget's own node); a missing argument takes `value`.
    void Invoke(const std::string& where, Node* self, const OpArg& value) const;
    // Called by a handler whose failure the rest of the list must not hide (a confirm whose
    // save failed, followed by "go back to the story"): the list being run stops after it.
    static void StopRest();

    // The handlers' node references, kept in plain lists so that copying a prefab points
    // them at the copy's nodes like any other node field.
    std::vector<Node*> targets;
    std::vector<Node*> objects;

private:
    std::vector<Binding> bindings;
    std::vector<bool> states;
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

std::string_view FontStyleName(FontStyle style);
std::optional<FontStyle> ParseFontStyle(std::string_view name);  // "Normal", "Bold", "Italic", "BoldAndItalic"
std::string_view TextAnchorName(TextAnchor anchor);
std::optional<TextAnchor> ParseTextAnchor(std::string_view name);  // "UpperLeft" ... "LowerRight"

class Text : public Component, public ContentLoadable, public AlphaTarget {
public:
    std::string text;
    std::string font = "Default";
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color color{0.196f, 0.196f, 0.196f, 1};
    int fontSize = 14;

    void SetText(std::string value) { text = std::move(value); }
    const std::string& GetText() const { return text; }
    // By name, for content; an unknown name logs an error and keeps the style.
    void SetFontStyle(std::string name);
    void SetAlignment(std::string name);
    bool IsItalic() const { return fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic; }

    // "fontStyle" and "alignment" by name.
    void LoadContent(const Json& data, LoadContext& ctx) override;
    void SetAlpha(float a) override { color.a = Clamp01(a); }
    float GetAlpha() const override { return color.a; }
};

// A sprite named in content: {"sheet": "Texture/Ui", "name": "bg"}, or null for none.
std::optional<Sprite> ReadSprite(const Json& value, LoadContext& ctx);

class Image : public Component, public ContentLoadable, public AlphaTarget {
public:
    std::optional<Sprite> sprite;  // none: a plain coloured rectangle
    Color color{};
    float fillAmount = 1;  // 0..1, the part of the image shown
    bool raycastTarget = true;
    // The sprite keeps its proportions and covers the whole rectangle, what overflows cut
    // evenly from both ends (a backdrop on a screen taller or wider than its picture).
    bool cover = false;

    void SetSprite(const Sprite* s) { sprite = s ? std::optional<Sprite>(*s) : std::nullopt; }
    void SetFillAmount(float amount) { fillAmount = Clamp01(amount); }
    std::string SpriteName() const { return sprite ? sprite->name : std::string(); }

    void LoadContent(const Json& data, LoadContext& ctx) override;  // "sprite"
    void SetAlpha(float a) override { color.a = Clamp01(a); }
    float GetAlpha() const override { return color.a; }
};

class Button : public Component, public ContentLoadable {
public:
    bool interactable = true;
    HandlerList onClick;  // bound in content, switched on as they are added
    Listeners<> clickListeners;

    void AddPersistentHandler(Binding binding) { onClick.Add(std::move(binding)); }
    int GetPersistentEventCount() const { return static_cast<int>(onClick.Count()); }
    void SetPersistentListenerState(int index, bool on);
    bool GetPersistentListenerState(int index) const { return index >= 0 && onClick.State(index); }
    void AddListener(std::function<void()> handler) { clickListeners.Add(std::move(handler)); }
    // Runtime handlers only; the content's handlers stay.
    void RemoveAllListeners() { clickListeners.Clear(); }
    void SetInteractable(bool on) { interactable = on; }

    // What a tap does: when the button is active, enabled, interactable and not under a
    // canvas group that refuses input, runs the switched-on content handlers in order, then
    // the runtime ones. False when the button didn't take the press.
    bool Press();
    bool CanPress() const;
    // Runs the click handlers as Press does, but without the tap's checks: for code that
    // performs a button's click actions while the button may be hidden (a line still typing).
    void InvokeClick();

    void LoadContent(const Json& data, LoadContext& ctx) override { onClick.Read(data, "onClick", ctx); }
};

class Slider : public Component, public ContentLoadable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    bool interactable = true;
    // Optional pictures that show the value: the fill image's fill amount follows it and
    // the handle moves along the slider's width (centre-anchored child of the slider).
    Node* fillRect = nullptr;
    Node* handleRect = nullptr;
    HandlerList onValueChanged;  // a handler without an argument is given the new value
    Listeners<float> valueListeners;

    void Awake() override;  // brings a value set by content into range, silently

    // Clamped to the range (and rounded for whole numbers); a change tells the handlers.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void SetMinValue(float v);
    void SetMaxValue(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float t);
    // A drag by the player: refused like a tap on a button that can't be pressed.
    bool Drag(float v);

    void AddListener(std::function<void(float)> handler) { valueListeners.Add(std::move(handler)); }
    void RemoveAllListeners() { valueListeners.Clear(); }
    void AddPersistentHandler(Binding binding) { onValueChanged.Add(std::move(binding)); }
    void LoadContent(const Json& data, LoadContext& ctx) override { onValueChanged.Read(data, "onValueChanged", ctx); }
    int GetPersistentEventCount() const { return static_cast<int>(onValueChanged.Count()); }
    void SetPersistentListenerState(int index, bool on);

private:
    float ClampValue(float v) const;
    void ShowValue();
    void Set(float v, bool notify);
};

// A one-line text entry. `textComponent` shows what was entered; a player's entry ends with
// the end-edit handlers (a handler without an argument is given the text).
class InputField : public Component, public ContentLoadable {
public:
    std::string text;
    int characterLimit = 0;  // code points; 0: no limit
    bool interactable = true;
    Text* textComponent = nullptr;
    Node* placeholder = nullptr;  // shown while the field is empty
    HandlerList onEndEdit;
    Listeners<std::string> endEditListeners;

    void Awake() override;
    // Sets the text (cut to the limit) without telling anyone.
    void SetText(std::string value);
    // What the player typing and confirming does: refused, like a tap on a button that
    // can't take it, when the field is inactive, not interactable or under a group that
    // refuses input. Tells the end-edit handlers.
    bool Type(std::string value);
    bool CanEdit() const;

    void LoadContent(const Json& data, LoadContext& ctx) override { onEndEdit.Read(data, "onEndEdit", ctx); }

private:
    void Show();
};

class Scrollbar : public Component, public ContentLoadable {
public:
    float value = 0;        // 0..1
    float size = 1;         // part of the content in view, 0..1
    int numberOfSteps = 0;  // 0 or 1: continuous
    bool interactable = true;
    // Optional pictures that show the value: the fill image's fill amount follows it and
    // the handle moves along the slider's width (centre-anchored child of the slider).
    Node* fillRect = nullptr;
    Node* handleRect = nullptr;
    HandlerList onValueChanged;  // a handler without an argument is given the new value
    Listeners<float> valueListeners;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void SetSize(float s) { size = Clamp01(s); }
    bool Drag(float v);

    void AddListener(std::function<void(float)> handler) { valueListeners.Add(std::move(handler)); }
    void RemoveAllListeners() { valueListeners.Clear(); }
    void AddPersistentHandler(Binding binding) { onValueChanged.Add(std::move(binding)); }
    void LoadContent(const Json& data, LoadContext& ctx) override { onValueChanged.Read(data, "onValueChanged", ctx); }

private:
    float Quantize(float v) const;
    void Set(float v, bool notify);
};

// A scrolled area: `content` moves inside the view (`viewport`, or this node). Position
// (0, 1) is the content's top-left corner at the view's top-left: x grows to the right end,
// y falls towards the bottom, as the scroll bars show it.
class ScrollView : public Component, public ContentLoadable {
public:
    Node* content = nullptr;
    Node* viewport = nullptr;
    bool horizontal = true;
    bool vertical = true;
    Scrollbar* horizontalScrollbar = nullptr;  // or a child "Scrollbar Horizontal"
    Scrollbar* verticalScrollbar = nullptr;    // or a child "Scrollbar Vertical"
    HandlerList onValueChanged;
    Listeners<Vec2> valueListeners;

    void Awake() override;
    // Follows content moved by code and scroll bars moved by the player; tells the
    // handlers when the position changed.
    void LateUpdate() override;

    Vec2 NormalizedPosition() const { return normalized; }
    void SetNormalizedPosition(Vec2 p);
    float HorizontalNormalizedPosition() const { return normalized.x; }
    float VerticalNormalizedPosition() const { return normalized.y; }
    void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalized.y}); }
    void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalized.x, y}); }
    // A finger dragging the content by `delta` reference pixels (x right, y down), or a
    // mouse wheel: the content follows, held to its range. False when the view can't move
    // that way (inactive, not interactable, or the content fits).
    bool DragBy(Vec2 delta);

    void AddListener(std::function<void(Vec2)> handler) { valueListeners.Add(std::move(handler)); }
    void RemoveAllListeners() { valueListeners.Clear(); }
    void AddPersistentHandler(Binding binding) { onValueChanged.Add(std::move(binding)); }
    void LoadContent(const Json& data, LoadContext& ctx) override { onValueChanged.Read(data, "onValueChanged", ctx); }

private:
    Vec2 Range() const;  // how far the content can move each way
    void PlaceContent();
    void UpdateScrollbars();
    void Changed();
    void FollowContent();

    Vec2 normalized{0, 1};
    Vec2 placedAt{};             // where this view last put (or saw) the content
    Vec2 followedRange{-1, -1};  // the content's range when the position last followed it
    float barH = -1, barV = -1;  // the scroll bar values this view last set or saw
};

// Stacks the active children of its node top-down (after the frame's updates), each below
// the one before with `spacing` between, and makes the node as tall as the stack, so a list
// built at run time needs no placement of its own. Children's x stays theirs.
class VerticalLayoutGroup : public Component {
public:
    float spacing = 0;
    float padding = 0;  // above the first child and below the last

    void LateUpdate() override;
};

class CanvasGroup : public Component, public AlphaTarget {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void SetAlpha(float a) override { alpha = Clamp01(a); }
    float GetAlpha() const override { return alpha; }
    // For animation events: a cover fading away lets taps through to what it reveals.
    void BlockTaps() { blocksRaycasts = true; }
    void LetTapsThrough() { blocksRaycasts = false; }
};

// A drawing root: screens drawn in sortingOrder, lowest first.
class Canvas : public Component {
public:
    int sortingOrder = 0;
    void SetSortingOrder(int order) { sortingOrder = order; }
};

// Opacity of a node: the product of the alphas of the enabled canvas groups on it and its
// parents, up to a group that ignores its parents.
float EffectiveAlpha(const Node* node);
// False when an enabled canvas group on the node or a parent refuses input.
bool IsInteractableInHierarchy(const Node* node);
// False when an enabled canvas group on the node or a parent lets taps through.
bool BlocksRaycastsInHierarchy(const Node* node);

struct VisibleItem {
    Node* node = nullptr;
    std::string path;
    std::string kind;  // "Text" or "Image"
    std::string text;  // Text
    std::string font;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    int fontSize = 0;
    std::string sprite;  // Image: sprite name, "" for none
    std::string sheet;
    float fillAmount = 1;
    Color color{};
    float alpha = 1;  // effective canvas-group alpha (the colour's own alpha is apart)
    Vec3 worldPosition{};
    RectTransform rect{};
    int sortingOrder = 0;    // of the nearest canvas
    bool pressable = false;  // a button on this node would take a tap now
};

// The enabled texts and images on active nodes whose opacity is above zero, in drawing
// order: canvases by sorting order, then tree order with parents before children.
void CollectVisible(const Scene& scene, std::vector<VisibleItem>& out);
void CollectVisible(Node* root, std::vector<VisibleItem>& out);

// Front ends tap a button by object path (current screen, then surviving objects). No such
// object or no button on it is an error line; a button that can't take the tap is not.
bool PressButtonAt(std::string_view path);

// A player's tap, as every front end (terminal, screen driver, window, web page) makes it:
// refused when the button's object is inactive, the button is not interactable (itself,
// disabled, or under a canvas group that refuses input), or it lies behind a blocking
// group: an active, visible canvas group that blocks taps, drawn after the button and
// overlapping it (a pop-up or panel open over it).
struct TapResult {
    enum class Outcome { Pressed, NoObject, NoButton, Inactive, NotInteractable, Blocked };
    Outcome outcome = Outcome::Pressed;
    std::string blocker;  // Blocked: the path of the group in front

    bool Pressed() const { return outcome == Outcome::Pressed; }
    // "is not interactable", "is behind Canvas/PopUp", ...
    std::string Reason() const;
};
// What a tap on the button would meet now, without pressing it.
TapResult CheckTap(const Button& button);
TapResult TapButton(std::string_view path);
// The text a button shows: the first enabled text on its object or below it ("" for none).
std::string ButtonLabel(const Button& button);

}  // namespace dovra
