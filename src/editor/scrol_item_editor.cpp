/*
 * Draws the editor's three kinds of list card from the item each is bound to, and passes a tap on
 * to the controller found on "Canvas". SetData binds the item, runs Start if the card has no
 * button yet, then OnStatusChange fills in label and pictures; a language change runs
 * OnStatusChange again. With no item bound, drawing and tapping both do nothing. The cards work
 * through a pointer to the item and hand the controller that same object, so the item must outlive
 * the binding.
 */
#include "editor/scrol_item_editor.h"

#include <cctype>

#include "editor/color_hsv_to_rgbe.h"
#include "editor/editor_chapter_manager.h"
#include "i18n/language_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/widgets.h"
#include "story/general_global_variables.h"
#include "story/session.h"

namespace dovra {

namespace {

constexpr const char* kCardSheet = "Texture/editorClothes";
constexpr const char* kHairCardSheet = "Texture/editorHair";  // the hair pictures have a sheet of their own
constexpr const char* kEyeCardSheet = "Texture/ui_menu";

// Gives null when there is no "Canvas" or it carries no controller; the cards keep the result and
// test it at each tap.
EditorChapterManager* FindController() {
    Node* canvas = Engine::Find("Canvas");
    return canvas ? canvas->GetComponent<EditorChapterManager>() : nullptr;
}

// Null when the node or its component is missing, so a card built without that part is drawn
// without it.
template <typename T>
T* Below(Node* card, const char* path) {
    Node* n = card->Find(path);
    return n ? n->GetComponent<T>() : nullptr;
}

// The label "Text" under the card's first child.
void SetLabel(Node* card, const std::string& text) {
    // The child count is tested first, so a card with no children simply gets no label.
    Node* face = card->ChildCount() ? card->Child(0) : nullptr;
    Node* label = face ? face->FindChild("Text") : nullptr;
    if (auto* t = label ? label->GetComponent<Text>() : nullptr) t->SetText(text);
}

// A name of the language file, or `fallback` when the file has none.
std::string Named(const std::string& key, const std::string& fallback) {
    // Asks first because NamedText logs an error for an unknown key and returns the key itself
    // instead of the fallback.
    return LanguageManager::HasNamedText(key) ? LanguageManager::NamedText(key) : fallback;
}

}  // namespace

// ---------------------------------------------------------------- outfit card

void ScrolItemEditorClothes::Start() {
    StartUp();
    editorChapterManager = FindController();
}

void ScrolItemEditorClothes::SetData(const std::any& objData) {
    // Binding comes before drawing, since OnStatusChange returns at once while there is no item.
    Bind(objData);
    if (!button) Start();  // drawn before the card has started
    OnStatusChange();
}

void ScrolItemEditorClothes::OnStatusChange() {
    if (!data) return;
    // An outfit named "Red" looks up "outfit_Red" and shows plain "Red" when the file lacks it;
    // the picture goes by idClothes instead.
    SetLabel(GetNode(), Named("outfit_" + data->name, data->name));
    if (auto* thumb = Below<Image>(GetNode(), "Image/Thumb"))
        thumb->SetSprite(GlobalVariables::GetSpriteByName("clothes_" + data->idClothes, kCardSheet));
    // A locked outfit shows its padlock, when the card has one.
    if (Node* lock = GetNode()->Find("Image/Lock")) lock->SetActive(data->locked != 0);
}

void ScrolItemEditorClothes::OnClick() {
    if (!data) return;
    Log::Info("Klikno na ItemChapter " + data->name);
    // A locked outfit is handed on as well; it is the controller's confirm that leaves it out of
    // the saved look.
    if (editorChapterManager) editorChapterManager->OnScrollItemClothesClicked(*data);
}

// ---------------------------------------------------------------- hair card

void ScrolItemEditorHair::Start() {
    StartUp();
    editorChapterManager = FindController();
}

void ScrolItemEditorHair::SetData(const std::any& objData) {
    Bind(objData);
    if (!button) Start();
    OnStatusChange();
}

void ScrolItemEditorHair::OnStatusChange() {
    if (!data) return;
    // Hair styles have no names of their own: "Style 3" by their place in the catalogue.
    int place = 1;
    // Counts from 1 up to the bound style, so the third entry gets 3. The match is by address: the
    // item must be the catalogue's own object, not a copy. Without a story book the number stays
    // 1.
    if (StoryBook* book = Session::Current().globals.storyBook.get())
        for (const HairType* h : book->GetListHairType()) {
            if (h == data) break;
            ++place;
        }
    // Right-to-left names are shaped in display order: the number then goes on their left.
    std::string style = Named("editorStyle", "Style"), number = std::to_string(place);
    SetLabel(GetNode(), GeneralGlobalVariables::IsRightToLeftLanguage(LanguageManager::chosenLanguage)
                            ? number + " " + style
                            : style + " " + number);
    // Tintable styles ("c6") share the picture of their plain twin ("6").
    std::string key =
        data->isColor && data->idHairType.size() > 1 && !std::isdigit(static_cast<unsigned char>(data->idHairType[0]))
            ? data->idHairType.substr(1)
            : data->idHairType;
    // For a tintable "c6" the key is "6" and the sprite "hair_6". An id that starts with a digit,
    // or has a single character, is used whole.
    const Sprite* sprite = GlobalVariables::GetSpriteByName("hair_" + key, kHairCardSheet);
    Node* thumb = GetNode()->Find("Image/Thumb");
    Node* thumbC = GetNode()->Find("Image/ThumbC");
    // Both nodes get the picture, but only one is then shown: "Thumb" for a plain style, "ThumbC"
    // for a tintable one.
    for (Node* n : {thumb, thumbC})
        if (auto* image = n ? n->GetComponent<Image>() : nullptr) image->SetSprite(sprite);
    if (thumb) thumb->SetActive(!data->isColor);
    if (thumbC) thumbC->SetActive(data->isColor);
}

void ScrolItemEditorHair::OnClick() {
    if (!data) return;
    Log::Info("Klikno na ItemChapter " + data->idHairType);
    if (editorChapterManager) editorChapterManager->OnScrollItemHairClicked(*data);
}

// ---------------------------------------------------------------- eye-colour card

void ScrolItemEditorEye::Start() {
    StartUp();
    editorChapterManager = FindController();
}

void ScrolItemEditorEye::SetData(const std::any& objData) {
    Bind(objData);
    if (!button) Start();
    OnStatusChange();
}

// The card's picture is an eye: its white in "Thumb", its iris in "ThumbC" tinted with the colour.
void ScrolItemEditorEye::OnStatusChange() {
    if (!data) return;
    // The key doubles as the fallback, so a colour with no translation shows its key.
    SetLabel(GetNode(), Named(data->key, data->key));
    if (Node* white = GetNode()->Find("Image/Thumb")) {
        if (auto* image = white->GetComponent<Image>())
            image->SetSprite(GlobalVariables::GetSpriteByName("EyeCardWhite", kEyeCardSheet));
        // The eye needs both layers at once, unlike the hair card, which hides one of them.
        white->SetActive(true);
    }
    if (Node* iris = GetNode()->Find("Image/ThumbC")) {
        if (auto* image = iris->GetComponent<Image>()) {
            image->SetSprite(GlobalVariables::GetSpriteByName("EyeCardIris", kEyeCardSheet));
            // Only the iris takes the tint; the white keeps its own colour.
            image->color = ColorHSVtoRGBE::GetColor(data->colour);
        }
        iris->SetActive(true);
    }
    // An eye colour has no locked state, so the padlock is hidden on every redraw.
    if (Node* lock = GetNode()->Find("Image/Lock")) lock->SetActive(false);
}

void ScrolItemEditorEye::OnClick() {
    if (!data) return;
    Log::Info("Klikno na ItemChapter " + data->key);
    // The controller gets the card's item by reference, and it has to stay in place while cards
    // point at it.
    if (editorChapterManager) editorChapterManager->OnScrollItemEyeClicked(*data);
}

namespace {
// These objects exist for their constructors, which register each card class under its full name
// while the program starts.
RegisterScrollItem<ScrolItemEditorClothes> registerClothes("TemplateStory.ScrolItemEditorClothes");
RegisterScrollItem<ScrolItemEditorHair> registerHair("TemplateStory.ScrolItemEditorHair");
RegisterScrollItem<ScrolItemEditorEye> registerEye("TemplateStory.ScrolItemEditorEye");
}  // namespace

DOVRA_COMPONENT(ScrolItemEditorClothes, "ScrolItemEditorClothes").Op("OnClick", &ScrolItemEditorClothes::OnClick);
DOVRA_COMPONENT(ScrolItemEditorHair, "ScrolItemEditorHair").Op("OnClick", &ScrolItemEditorHair::OnClick);
DOVRA_COMPONENT(ScrolItemEditorEye, "ScrolItemEditorEye").Op("OnClick", &ScrolItemEditorEye::OnClick);

}  // namespace dovra
