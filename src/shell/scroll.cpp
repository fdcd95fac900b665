/*
 * Builds scrolling lists by copying an inactive template row and attaching a row component created
 * by name from a shared registry. ScrollManager turns a category of the story book into record
 * pointers wrapped in std::any, and Scroll replaces its rows with one per pointer. Old rows with a
 * running row component leave one frame later, so the manager waits three frames before it scrolls
 * to the target chapter. Language and price refreshes are flags that LateUpdate consumes and
 * passes to the rows.
 */
#include "shell/scroll.h"

#include <sstream>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/widgets.h"
#include "shell/scrol_item_chapter.h"
#include "story/general_global_variables.h"
#include "story/session.h"

namespace dovra {

namespace {
constexpr const char* kTemplateName = "ButtonEmpty";

// Built on first use, so a kind registered during static initialisation finds a constructed map
// whatever order the source files initialise in.
std::unordered_map<std::string, ScrollItemKinds::Factory>& RowKinds() {
    static std::unordered_map<std::string, ScrollItemKinds::Factory> kinds;
    return kinds;
}

// Stream formatting gives the short form: 150 becomes "150", where std::to_string would give
// "150.000000".
std::string FloatText(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

float HeightOf(const Node* row) { return row->rect ? row->rect->size.y : 0.f; }

// Digits only: "12" passes, while "", "-1" and "2.5" do not.
bool IsWholeNumber(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

// ---- row kinds ----

void ScrollItemKinds::Register(std::string name, Factory factory) { RowKinds()[std::move(name)] = std::move(factory); }

// Each call makes a new row object; an unregistered name gives nullptr, which AddButton reports.
std::unique_ptr<ScrollItemBase> ScrollItemKinds::Create(std::string_view name) {
    auto it = RowKinds().find(std::string(name));
    return it == RowKinds().end() ? nullptr : it->second();
}

// ---- ScrollItemBase ----

void ScrollItemBase::Start() { StartUp(); }

void ScrollItemBase::StartUp() {
    button = GetNode()->GetComponent<Button>();
    ButtonSetup(button);
}

// Clearing first means a second set-up of the same button does not make one tap call OnClick
// twice.
void ScrollItemBase::ButtonSetup(Button* but) {
    if (!but) return;
    but->RemoveAllListeners();
    but->AddListener([this] {
        Log::Info("Button pressed!");
        OnClick();
    });
}

void ScrollItemBase::setOnOnClickAction(int index) {
    if (button) button->SetPersistentListenerState(index, true);
}

void ScrollItemBase::setOffOnClickAction(int index) {
    if (button) button->SetPersistentListenerState(index, false);
}

// The wait runs as a routine on the row itself, so the row must be active and enabled; ClearScroll
// checks that before calling.
void ScrollItemBase::DestroyScrollElement() {
    Log::Info("DestroyItem");
    StartRoutine("DestroyScrollElement", DestroyNextFrame());
}

Routine ScrollItemBase::DestroyNextFrame() {
    co_await NextFrame();
    // Detaching before DestroyNode takes the row out of the list's children at once, whenever the
    // node itself is freed.
    Node* row = GetNode();
    row->SetParent(nullptr, false);
    DestroyNode(row);
}

// ---- Scroll ----

void Scroll::Awake() {
    if (!buttonEmpty) buttonEmpty = GetNode()->FindChild(kTemplateName);
    if (buttonEmpty) buttonEmpty->SetActive(false);
}

// Returns a snapshot, which lets ClearScroll detach rows while it loops. Copies are named
// "ButtonEmpty_0" and so on, so the exact name match skips just the template. A row waiting in
// DestroyNextFrame is not marked yet and is still returned.
std::vector<Node*> Scroll::Rows() const {
    std::vector<Node*> rows;
    for (const auto& child : GetNode()->Children())
        if (child->Name() != kTemplateName && !child->IsMarkedForDestroy()) rows.push_back(child.get());
    return rows;
}

ScrollView* Scroll::View() const {
    Node* parent = GetNode()->Parent();
    return parent ? parent->GetComponent<ScrollView>() : nullptr;
}

// Each flag is cleared before its loop, so a request made by a row during the pass is kept for the
// next frame.
void Scroll::LateUpdate() {
    if (refreshLaguage) {
        refreshLaguage = false;
        for (Node* row : Rows())
            if (auto* item = row->GetComponent<ScrollItemBase>()) item->OnLanguageChange();
    }
    if (refreshPrice) {
        refreshPrice = false;
        for (Node* row : Rows())
            if (auto* item = row->GetComponent<ScrollItemBase>()) item->RefreshUnlockItemData();
    }
}

// The language flag makes the next LateUpdate call OnLanguageChange on the new rows.
void Scroll::AddList(const std::string& name, const std::vector<std::any>& listItems) {
    ClearScroll();
    for (const auto& item : listItems) AddButton(name, item);
    refreshLaguage = true;
}

// Numbering restarts here although rows with a running component stay children until the next
// frame, beside the rows added meanwhile.
void Scroll::ClearScroll() {
    nextRowNumber = 0;
    for (Node* row : Rows()) {
        if (auto* item = row->GetComponent<ScrollItemBase>(); item && item->IsActiveAndEnabled()) {
            item->DestroyScrollElement();
        } else {
            // A plain row (or one whose row kind can't run): taken out at once.
            row->SetParent(nullptr, false);
            DestroyNode(row);
        }
    }
}

Node* Scroll::AddButton() {
    if (!buttonEmpty) {
        Log::Error("Scroll " + GetNode()->Path() + ": no template row \"ButtonEmpty\"");
        return nullptr;
    }
    Node* row = Instantiate(*buttonEmpty, GetNode());
    // Rows are named by their place in the list, so front ends can address each one.
    row->SetName(buttonEmpty->Name() + "_" + std::to_string(nextRowNumber++));
    row->localPosition = buttonEmpty->localPosition;
    row->localRotationZ = buttonEmpty->localRotationZ;
    row->localScale = buttonEmpty->localScale;
    // The template was switched off in Awake, so the copy has to be switched on.
    row->SetActive(true);
    return row;
}

// With an unknown kind the plain row stays in the list and is returned; ClearScroll later removes
// such a row at once.
Node* Scroll::AddButton(const std::string& componentName, const std::any& data) {
    Node* row = AddButton();
    if (!row) return nullptr;
    auto item = ScrollItemKinds::Create(componentName);
    if (!item) {
        Log::Error("Scroll " + GetNode()->Path() + ": no row kind " + componentName);
        return row;
    }
    // The row node takes ownership of the component. The cast holds because the object just handed
    // over is a ScrollItemBase.
    auto* attached = static_cast<ScrollItemBase*>(row->AddComponent(std::move(item)));
    attached->SetData(data);
    return row;
}

// Picks the last chapter before the first Lock or End, stopping early at a FreeToUnlock one. With
// chapters "1" and "2" in other states, "3" FreeToUnlock and "4" Lock, the target is "3". If the
// first chapter is locked the name stays empty and ScrollToPosition moves nothing.
void Scroll::ScrollToLast() {
    tempNameScrollTo.clear();
    if (StoryBook* book = Session::Current().globals.storyBook.get()) {
        for (const auto& chapter : book->listChapter) {
            using S = GlobalEnum::ChapterStatus;
            if (chapter.state == S::Lock || chapter.state == S::End) break;
            tempNameScrollTo = chapter.name;
            if (chapter.state == S::FreeToUnlock) break;
        }
    }
    ScrollView* view = View();
    // A view without either scrollbar counts as vertical; a list without a view takes the
    // horizontal path.
    if (view && (view->verticalScrollbar || !view->horizontalScrollbar)) ScrollToPosition();
    else ScrollToPositionHorizontal();
}

// Adds up the heights of the chapter rows before the target, then stops a quarter of the preceding
// row short. With chapter rows 200 high and the third as target, s is 400, c is 50 and y becomes
// 350; for the first row y is 0. A target name that is not a whole number leaves the position
// alone.
void Scroll::ScrollToPosition() {
    Log::Info("ScrollToPosition : " + tempNameScrollTo);
    if (!IsWholeNumber(tempNameScrollTo)) return;
    float s = 0, c = 0;
    for (const auto& child : GetNode()->Children()) {
        if (child->Name() == kTemplateName || child->IsMarkedForDestroy()) continue;
        auto* row = child->GetComponent<ScrolItemChapter>();
        if (row && row->data) {
            if (row->data->name == tempNameScrollTo) break;
            s += HeightOf(child.get());
            c = HeightOf(child.get()) / 4;
        } else if (HeightOf(child.get()) > 0) {
            s -= HeightOf(child.get());
        }
    }
    float y = s - c;
    Log::Info("ScrollToPositionY : " + FloatText(y));
    Vec2 p = GetNode()->AnchoredPosition();
    GetNode()->SetAnchoredPosition({p.x, y});
}

// Ignores the target name: x is set to -50 and y is kept.
void Scroll::ScrollToPositionHorizontal() {
    Log::Info("Scroll to pozition horizontal");
    Vec2 p = GetNode()->AnchoredPosition();
    GetNode()->SetAnchoredPosition({-50, p.y});
}

// These rows have no row component, so the next ClearScroll removes them immediately.
void Scroll::Test(int num) {
    ClearScroll();
    for (int i = 0; i < num; ++i) AddButton();
}

// ---- ScrollManager ----

void ScrollManager::Awake() {
    if (!scroll) scroll = GetNode()->GetComponent<Scroll>();
}

// Rows keep pointers into the story book, so its records must stay in place while the list shows
// them. Without a book a known category gives an empty list; an unknown name leaves the current
// rows but still resets the scrollbar and schedules the scroll.
void ScrollManager::OpenScroll(std::string name) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    // Each std::any holds an exact pointer type, plain for chapters and const for the other
    // categories; ScrollItem::Bind tries both forms.
    std::vector<std::any> items;
    std::string rowKind;
    if (name == "Chapter") {
        rowKind = "TemplateStory.ScrolItemChapter";
        if (book)
            for (auto& chapter : book->listChapter) items.emplace_back(&chapter);
    } else if (name == "Dresses") {
        rowKind = "TemplateStory.ScrolItemEditorClothes";
        if (book)
            for (const ClothesType* c : book->GetAllClothes()) items.emplace_back(c);
    } else if (name == "Hair") {
        rowKind = "TemplateStory.ScrolItemEditorHair";
        if (book)
            for (const HairType* h : book->GetListHairType()) items.emplace_back(h);
    } else if (name == "Skin") {
        rowKind = "TemplateStory.ScrolItemEditorSkin";
        if (book)
            for (const MyColor* c : book->GetListSkinColors()) items.emplace_back(c);
    } else {
        Log::Error("Pozvana je kategorija sa razlicitim imenom: - " + name);
    }
    if (!rowKind.empty() && scroll) scroll->AddList(rowKind, items);
    if (ScrollView* view = scroll ? scroll->View() : nullptr) {
        if (view->verticalScrollbar) view->verticalScrollbar->SetValue(0);
        else if (view->horizontalScrollbar) view->horizontalScrollbar->SetValue(0);
    }
    // A scroll still pending from an earlier open is dropped, so the latest open decides.
    StopRoutine("ScrollToLast");
    StartRoutine("ScrollToLast", ScrollToLastAfterFrames());
}

Routine ScrollManager::ScrollToLastAfterFrames() {
    // Outlasts the one frame that replaced rows need to leave, so their heights do not enter the
    // sum in ScrollToPosition.
    for (int i = 0; i < 3; ++i) co_await NextFrame();
    if (scroll) scroll->ScrollToLast();
}

// Calling again during the wait starts it over with the new name; the earlier name is not opened.
void ScrollManager::OpenScrollAfter(std::string name) {
    StopRoutine("OpenScrollAfter");
    StartRoutine("OpenScrollAfter", OpenAfter(std::move(name)));
}

// The name is taken by value because the coroutine outlives the caller's argument.
Routine ScrollManager::OpenAfter(std::string name) {
    co_await WaitSeconds(Session::Current().general.timeForScrollRefresh);
    OpenScroll(name);
}

DOVRA_COMPONENT(Scroll, "Scroll")
    .Op("ClearScroll", &Scroll::ClearScroll)
    .Op("ScrollToLast", &Scroll::ScrollToLast)
    .Op("ScrollToPosition", &Scroll::ScrollToPosition)
    .Op("ScrollToPositionHorizontal", &Scroll::ScrollToPositionHorizontal)
    .Op("Test", &Scroll::Test)
    .Field("buttonEmpty", &Scroll::buttonEmpty)
    .Field("refreshLaguage", &Scroll::refreshLaguage)
    .Field("refreshPrice", &Scroll::refreshPrice)
    .Field("tempNameScrollTo", &Scroll::tempNameScrollTo);

DOVRA_COMPONENT(ScrollManager, "ScrollManager")
    .Op("OpenScroll", &ScrollManager::OpenScroll)
    .Op("OpenScrollAfter", &ScrollManager::OpenScrollAfter)
    .Field("scroll", &ScrollManager::scroll);

}  // namespace dovra
