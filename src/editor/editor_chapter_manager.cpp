/*
 * Runs the avatar editor: category buttons choose the list and the zoom, and picks and slider
 * moves change both the actor on show and a working copy of the look, tempAvatarParameter. The
 * category last pressed ties it together, since it decides which colour the picker shows and which
 * one a slide changes. Awake finds the list and subscribes to the picker, then Start loads the
 * working copy from the story book. Nothing goes back to the book or to disk until SetAllParamOK.
 * The functions at the end read the cards of the list on show and scroll to one of them.
 */
#include "editor/editor_chapter_manager.h"

#include "actors/actor_control.h"
#include "editor/category_editor_view.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "story/session.h"

#include <algorithm>
#include <cmath>

namespace dovra {

namespace {

// Sets `trigger` only while the animator is in `fromState`, so repeated calls do nothing.
void TriggerFrom(Node* node, const char* fromState, const char* trigger) {
    auto* anim = node ? node->GetComponent<Animator>() : nullptr;
    if (anim && anim->GetCurrentStateName(0) == fromState) anim->SetTrigger(trigger);
}

constexpr Color kWhite{1, 1, 1, 1};

}  // namespace

// A copy keeps the content's references, never the working state or the subscription.
EditorChapterManager::EditorChapterManager(const EditorChapterManager& other)
    : Component(other),
      actorMe(other.actorMe),
      textMyAvatarName(other.textMyAvatarName),
      scrollManager(other.scrollManager),
      colorHSVtoRGBE(other.colorHSVtoRGBE),
      btnFirstCategory(other.btnFirstCategory),
      categoryEditorView(other.categoryEditorView),
      eyeColours(other.eyeColours),
      eyeColourNames(other.eyeColourNames) {}

// Without the list the set-up ends early, with no subscription and no first category pressed. The
// first click comes last, so that a category handler it reaches already has scrollManager to work
// with.
void EditorChapterManager::Awake() {
    Node* content = GetNode()->Find("MainMenu/Panel_Elements_Ondrael/Scroll View/Content");
    scrollManager = content ? content->GetComponent("ScrollManager") : nullptr;
    if (!scrollManager) {
        Log::Error("Ne mogu da pronadjem objekat Chapters/ChapterScroll/Scroll");
        return;
    }
    subscription = ColorHSVtoRGBE::AddOnColorSlideChange([this](Color32 color, float hue, float saturation) {
        ColorHSVtoRGBE_OnColorSlideChange(color, hue, saturation);
    });
    if (btnFirstCategory) btnFirstCategory->InvokeClick();
}

// The working copy begins as a fresh "Me" look and takes the book's values when there is a book.
// The actor is dressed after that, so it shows the saved look, or the fresh one when no book is
// loaded.
void EditorChapterManager::Start() {
    tempAvatarParameter = MyAvatarParameter("Me");
    if (Node* bar = GetNode()->Find("MainMenu/Panel_Category_Girl")) {
        if (auto* view = bar->GetComponent<CategoryEditorView>()) categoryEditorView = view;
        bar->SetActive(true);
    }
    if (Node* camera = Engine::Find("Main Camera"))
        if (Node* background = camera->FindChild("Background_Ondrael")) DestroyNodeImmediate(background);
    if (StoryBook* book = Session::Current().globals.storyBook.get())
        tempAvatarParameter.FillData(book->myAvatarParameterMe);
    if (actorMe) actorMe->SetAvatarParameter(tempAvatarParameter);
    SetBtnMyAvatarName();
}

// The subscriber list is static and outlives this component, and the handler holds `this`; left in
// place, the next slide would call into a destroyed object. Ids are given out from 1, so 0 can
// stand for no subscription.
void EditorChapterManager::OnDestroy() {
    if (subscription) ColorHSVtoRGBE::RemoveOnColorSlideChange(subscription);
    subscription = 0;
}

void EditorChapterManager::OpenList(const std::string& name) {
    // The list is held as a plain Component, so its method is reached by name through the
    // registry.
    if (scrollManager) ComponentRegistry::Invoke(*scrollManager, "OpenScroll", OpArg::Text(name));
}

// ---------------------------------------------------------------- categories

void EditorChapterManager::OnCategoryButton(Node* b) {
    if (!b) return;
    // Category buttons are named with a 7-character prefix ("Button_") before the category.
    std::string category = SubstrCodePoints(b->Name(), 7);
    // A second press on the open tab changes nothing, so the list isn't filled again under the
    // player.
    if (category == lastCategorySelected) return;
    // Set before the branches run, because ShowColorPalete reads it to choose the pair for the
    // sliders, and the slide handler reads it to choose the colour to write.
    lastCategorySelected = category;
    if (category == "Dresses") {
        OpenList("Dresses");
        ZoomUpScroll();
        ZoomOutGirl();
        HideColorPalete();
    } else if (category == "Eye") {
        // The Eyes tab has cards of its own, so the list stays up as for the other tabs.
        OpenEyeList();
        ZoomUpScroll();
        ZoomInGirl();
        ShowColorPalete();
    } else if (category == "Hair") {
        OpenList("Hair");
        ZoomUpScroll();
        ZoomInGirl();
        HideColorPalete();
    }
}

// Builds a card from each two numbers in eyeColours, with the name at half the index. Five numbers
// and one name give two cards: the first named, the second with an empty name, and the fifth
// number left out because it has no partner.
void EditorChapterManager::OpenEyeList() {
    auto* scroll = scrollManager ? scrollManager->GetNode()->GetComponent<Scroll>() : nullptr;
    if (!scroll) return;
    eyeCards.clear();
    for (size_t i = 0; i + 1 < eyeColours.size(); i += 2)
        eyeCards.push_back({{eyeColours[i], eyeColours[i + 1]},
                            i / 2 < eyeColourNames.size() ? eyeColourNames[i / 2] : std::string()});
    // The list gets pointers into eyeCards, so addresses are taken only once every card has been
    // added. They hold until the next call clears the cards, which is why the cards live in a
    // member and not in a local.
    std::vector<std::any> items;
    for (const EyeCard& card : eyeCards) items.emplace_back(&card);
    scroll->AddList("TemplateStory.ScrolItemEditorEye", items);
    if (ScrollView* view = scroll->View(); view && view->horizontalScrollbar) view->horizontalScrollbar->SetValue(0);
}

void EditorChapterManager::ZoomUpScroll() {
    if (scrollManager) TriggerFrom(scrollManager->GetNode()->Parent(), "ScaleDownScroll", "isScaleUp");
}

void EditorChapterManager::ZoomDownScroll() {
    if (scrollManager) TriggerFrom(scrollManager->GetNode()->Parent(), "ScaleUpScroll", "isScaleDown");
}

// The zoom animator sits two levels above the actor. A missing actor, parent or grandparent gives
// null, which TriggerFrom accepts and ignores.
static Node* ActorView(ActorControl* actorMe) {
    Node* parent = actorMe ? actorMe->GetNode()->Parent() : nullptr;
    return parent ? parent->Parent() : nullptr;
}

void EditorChapterManager::ZoomOutGirl() { TriggerFrom(ActorView(actorMe), "ActorEditorZoomIn", "isActorOut"); }
void EditorChapterManager::ZoomInGirl() { TriggerFrom(ActorView(actorMe), "ActorEditorZoomOut", "isActorIn"); }

// ---------------------------------------------------------------- the colour picker

void EditorChapterManager::ShowColorPalete() {
    if (!colorHSVtoRGBE) return;
    colorHSVtoRGBE->Show();
    // Any other category has no colour of its own here, so the picker opens with its sliders where
    // they were.
    const ColorPair* pair = lastCategorySelected == "Dresses" ? &tempAvatarParameter.clothesDressColor
                            : lastCategorySelected == "Eye"   ? &tempAvatarParameter.eyeColor
                            : lastCategorySelected == "Hair"  ? &tempAvatarParameter.hairTypeColor
                                                              : nullptr;
    // The copy matters because the two sliders are set one after the other. With (0.6, 0.9) stored
    // and the sliders at (0.1, 0.4), setting the hue reports a slide and stores (0.6, 0.4); the
    // copy still holds 0.9 for the second slider, so the pair ends as (0.6, 0.9).
    if (pair) colorHSVtoRGBE->SetColorSliders(*pair);  // a copy: the sliders write the working copy back
}

void EditorChapterManager::HideColorPalete() {
    if (colorHSVtoRGBE) colorHSVtoRGBE->Hide();
}

// The actor is tinted with the 8-bit colour brought back to 0..1 (51 becomes 0.2), while the
// working copy keeps the hue and saturation as the sliders gave them, free of that rounding. A
// slide while none of the three categories is selected changes nothing.
void EditorChapterManager::ColorHSVtoRGBE_OnColorSlideChange(Color32 color, float hue, float saturation) {
    Color c{color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f};
    if (lastCategorySelected == "Dresses") {
        tempAvatarParameter.clothesDressColor = {hue, saturation};
        if (actorMe) actorMe->SetClothesColor("Dresses", c);
    } else if (lastCategorySelected == "Eye") {
        tempAvatarParameter.eyeColor = {hue, saturation};
        if (actorMe) actorMe->SetEyeColor(c);
    } else if (lastCategorySelected == "Hair") {
        tempAvatarParameter.hairTypeColor = {hue, saturation};
        if (actorMe) actorMe->SetHairColor(c);
    }
}

// ---------------------------------------------------------------- picks

void EditorChapterManager::OnScrollItemClothesClicked(const ClothesType& clothesData) {
    // Every pick dresses the actor, but only one from "Dresses" puts its id and colour into the
    // working copy here.
    if (actorMe) actorMe->SetClothes(clothesData.category, clothesData.name);
    bool dresses = clothesData.category == "Dresses";
    if (clothesData.isColor) {
        // Comes before the colour is read: it moves the sliders to the stored pair, so the new
        // outfit takes the old one's tint. If the last outfit had no tint, the stored x is -1, the
        // sliders stay put and their present colour is used.
        ShowColorPalete();
        if (actorMe && colorHSVtoRGBE)
            actorMe->SetClothesColor(lastCategorySelected, colorHSVtoRGBE->GetLastSetColor());
        if (dresses && colorHSVtoRGBE) tempAvatarParameter.clothesDressColor = colorHSVtoRGBE->GetLastColorVector2();
    } else {
        HideColorPalete();
        if (actorMe) actorMe->SetClothesColor(lastCategorySelected, kWhite);
        // An x below 0 marks an outfit without a tint; SetColorSliders ignores such a pair.
        if (dresses) tempAvatarParameter.clothesDressColor = {-1, 0};
    }
    if (dresses) tempAvatarParameter.clothesDressID = clothesData.idClothes;
}

void EditorChapterManager::OnScrollItemHairClicked(const HairType& hairData) {
    if (actorMe) actorMe->SetHair(hairData);
    tempAvatarParameter.hairTypeID = hairData.idHairType;
    if (hairData.isColor) {
        // As with clothes, the picker is brought to the stored pair first, and the colour read
        // from it afterwards.
        ShowColorPalete();
        if (actorMe && colorHSVtoRGBE) actorMe->SetHairColor(colorHSVtoRGBE->GetLastSetColor());
    } else {
        HideColorPalete();
        if (actorMe) actorMe->SetHairColor(kWhite);
    }
}

void EditorChapterManager::OnScrollItemEyeClicked(const EyeCard& card) {
    tempAvatarParameter.eyeColor = card.colour;
    if (actorMe) actorMe->SetEyeColor(ColorHSVtoRGBE::GetColor(card.colour));
    // The picker follows, so that a nudge of its sliders starts from the card's colour.
    if (colorHSVtoRGBE && lastCategorySelected == "Eye") colorHSVtoRGBE->SetColorSliders(card.colour);
}

// The button's object name is the key into the catalogue. A null button, a missing book and an
// unknown name all end in the same logged error, with the actor unchanged.
void EditorChapterManager::ColorPickerHair(Node* b) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    const MyColor* color = book && b ? book->GetHairColor(b->Name()) : nullptr;
    if (!color) {
        Log::Error("ColorPickerHair: no hair colour \"" + (b ? b->Name() : std::string()) + "\" in the catalogue");
        return;
    }
    if (actorMe) actorMe->SetHairColor(color->col);
    chooseHairColor = color->idCol;
}

// ---------------------------------------------------------------- names and confirm

void EditorChapterManager::SetMyAvatarName(Node* txtName) {
    auto* label = txtName ? txtName->GetComponent<Text>() : nullptr;
    // A node without a Text stores an empty name. The button's label is then refreshed from the
    // globals, so it shows the name that was stored.
    Session::Current().globals.SetMyAvatartName(label ? label->GetText() : std::string());
    SetBtnMyAvatarName();
}

void EditorChapterManager::SetBtnMyAvatarName() {
    if (textMyAvatarName) textMyAvatarName->SetText(Session::Current().globals.strMyAvatarName);
}

// Confirms the look: the working copy goes into the book, then to disk, and true comes back only
// after the write has succeeded. Either failure leaves its reason in saveFailure, calls
// HandlerList::StopRest and returns false.
bool EditorChapterManager::SetAllParamOK() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book) {
        saveFailure = "there is no story book";
        Log::Error("SetAllParamOK: no story book; the look is not saved");
        HandlerList::StopRest();
        return false;
    }
    // Kept for two uses: it gives back the saved outfit when the new one is locked, and the whole
    // look when the write fails.
    MyAvatarParameter before = book->myAvatarParameterMe;
    book->myAvatarParameterMe.FillData(tempAvatarParameter);
    // A locked outfit can be tried on but not confirmed: the saved one stays, the rest is saved.
    const ClothesType* outfit = book->GetClothesType(tempAvatarParameter.clothesDressID);
    // Id and colour go back together, because the tint belongs to the outfit. With outfit 2 saved
    // and a locked 5 tried on along with new hair, the book gets outfit 2 in its old colour and
    // the new hair; the working copy still has 5.
    if (outfit && outfit->locked != 0) {
        Log::Error("SetAllParamOK: the outfit " + outfit->name + " is locked; the saved outfit stays");
        book->myAvatarParameterMe.clothesDressID = before.clothesDressID;
        book->myAvatarParameterMe.clothesDressColor = before.clothesDressColor;
    }
    std::string why;
    if (!book->myAvatarParameterMe.SaveToDisk(&why)) {
        // Puts the book back in step with the last saved look. The working copy isn't touched, so
        // the player can confirm again without redoing the picks.
        book->myAvatarParameterMe = before;
        saveFailure = "can't write " + why;
        Log::Error("SetAllParamOK: " + saveFailure + "; the saved look stays as it was, the editor keeps the new one");
        HandlerList::StopRest();
        return false;
    }
    saveFailure.clear();
    Log::Info("SetAllParamOK: saved " + before.FileName());
    return true;
}

// The strings are the names by which methods and fields are reached at run time, so a renamed
// member has to keep its string for whatever still uses it.
DOVRA_COMPONENT(EditorChapterManager, "EditorChapterManager")
    .Op("OnCategoryButton", &EditorChapterManager::OnCategoryButton)
    .Op("ShowColorPalete", &EditorChapterManager::ShowColorPalete)
    .Op("HideColorPalete", &EditorChapterManager::HideColorPalete)
    .Op("ColorPickerHair", &EditorChapterManager::ColorPickerHair)
    .Op("SetMyAvatarName", &EditorChapterManager::SetMyAvatarName)
    .Op("SetBtnMyAvatarName", &EditorChapterManager::SetBtnMyAvatarName)
    .Op("SetAllParamOK", &EditorChapterManager::SetAllParamOK)
    .Op("ZoomUpScroll", &EditorChapterManager::ZoomUpScroll)
    .Op("ZoomDownScroll", &EditorChapterManager::ZoomDownScroll)
    .Op("ZoomInGirl", &EditorChapterManager::ZoomInGirl)
    .Op("ZoomOutGirl", &EditorChapterManager::ZoomOutGirl)
    .Field("actorMe", &EditorChapterManager::actorMe)
    .Field("textMyAvatarName", &EditorChapterManager::textMyAvatarName)
    .Field("colorHSVtoRGBE", &EditorChapterManager::colorHSVtoRGBE)
    .Field("btnFirstCategory", &EditorChapterManager::btnFirstCategory)
    .Field("categoryEditorView", &EditorChapterManager::categoryEditorView)
    .Field("eyeColours", &EditorChapterManager::eyeColours)
    .Field("eyeColourNames", &EditorChapterManager::eyeColourNames)
    .Field("lastCategorySelected", &EditorChapterManager::lastCategorySelected);

// ---------------------------------------------------------------- the item list on show

namespace {

// The counterpart, from the top of the scene, of the path Awake follows from its own node; a
// change to the layout has to reach both.
constexpr const char* kListContent = "Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View/Content";

// The cards in child order, without the "ButtonEmpty" filler, hidden nodes and nodes waiting to be
// destroyed. ShownCards, MiddleCard and CentreCard all count from this list, so an index from one
// fits the others as long as the list doesn't change.
std::vector<Node*> CardNodes() {
    std::vector<Node*> cards;
    Node* content = Engine::Find(kListContent);
    if (!content) return cards;
    for (const auto& child : content->Children())
        if (child->Name() != "ButtonEmpty" && child->ActiveSelf() && !child->IsMarkedForDestroy())
            cards.push_back(child.get());
    return cards;
}

float Width(const Node* node) { return node && node->rect ? node->rect->size.x : 0; }

}  // namespace

std::vector<EditorCard> EditorChapterManager::ShownCards() const {
    std::vector<EditorCard> out;
    for (Node* card : CardNodes()) {
        Node* label = card->Find("Image/Text");
        auto* text = label ? label->GetComponent<Text>() : nullptr;
        Node* lock = card->Find("Image/Lock");
        // A card with no text label goes by its node name, and one with no Image/Lock node counts
        // as unlocked.
        out.push_back({text ? text->GetText() : card->Name(), lock && lock->ActiveSelf(), card->Path()});
    }
    return out;
}

int EditorChapterManager::MiddleCard() const {
    Node* content = Engine::Find(kListContent);
    std::vector<Node*> cards = CardNodes();
    if (!content || cards.empty()) return -1;
    // The middle of the view in the content's own coordinates. With a view 600 wide and the
    // content at x -450 it is 300 + 450 = 750; of two cards 200 wide at 500 and 700, the middles
    // are 600 and 800, so the second wins, 50 away against 150. On a tie the earlier card is kept.
    float centre = Width(content->Parent()) / 2 - content->AnchoredPosition().x;
    int best = 0;
    float bestDistance = INFINITY;
    for (size_t i = 0; i < cards.size(); ++i) {
        float d = std::fabs(cards[i]->AnchoredPosition().x + Width(cards[i]) / 2 - centre);
        if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
    }
    return best;
}

void EditorChapterManager::CentreCard(int index) {
    Node* content = Engine::Find(kListContent);
    auto* view = content && content->Parent() ? content->Parent()->GetComponent<ScrollView>() : nullptr;
    std::vector<Node*> cards = CardNodes();
    if (!view || index < 0 || index >= static_cast<int>(cards.size())) return;
    float W = Width(content->Parent());
    float range = Width(content) - W;
    // Content no wider than the view has nowhere to scroll, and a range of 0 would be divided by
    // below.
    if (range <= 0) return;
    // The offset that puts the card's middle in the middle of the view. With a view of 600,
    // content of 2000 and a card 200 wide at 700, it is 800 - 300 = 500, and 500 / 1400 is about
    // 0.36. A first card at 0 gives -200, which is clamped to 0, so cards near the ends come only
    // as close to the middle as the list can scroll.
    float x = cards[index]->AnchoredPosition().x + Width(cards[index]) / 2 - W / 2;
    view->SetHorizontalNormalizedPosition(std::clamp(x / range, 0.f, 1.f));
}

}  // namespace dovra
