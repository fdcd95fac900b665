/*
 * Draws the outfit and hair cards from the catalogue item bound to each, and passes taps to the
 * controller found on the "Canvas" node. SetData binds the item, runs Start itself when the card
 * has no button yet, then redraws through OnStatusChange. OnClick and OnStatusChange do nothing
 * until an item is bound.
 */
#include "editor/scrol_item_editor.h"

#include <cctype>

#include "editor/editor_chapter_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/widgets.h"
#include "story/global_variables.h"

namespace dovra {

namespace {

constexpr const char* kCardSheet = "Texture/editorClothes";
constexpr const char* kHairCardSheet = "Texture/editorHair";  // the hair pictures have a sheet of their own

// Null when there is no "Canvas" node or it carries no controller, so OnClick tests the stored
// pointer before it hands over the item.
EditorChapterManager* FindController() {
    Node* canvas = Engine::Find("Canvas");
    return canvas ? canvas->GetComponent<EditorChapterManager>() : nullptr;
}

// A missing node and a missing component both give null, so the caller has one test to make.
template <typename T>
T* Below(Node* card, const char* path) {
    Node* n = card->Find(path);
    return n ? n->GetComponent<T>() : nullptr;
}

// The label "Text" under the card's first child.
void SetLabel(Node* card, const std::string& text) {
    Node* face = card->ChildCount() ? card->Child(0) : nullptr;
    Node* label = face ? face->FindChild("Text") : nullptr;
    if (auto* t = label ? label->GetComponent<Text>() : nullptr) t->SetText(text);
}

}  // namespace

// ---------------------------------------------------------------- outfit card

void ScrolItemEditorClothes::Start() {
    StartUp();
    editorChapterManager = FindController();
}

void ScrolItemEditorClothes::SetData(const std::any& objData) {
    Bind(objData);
    if (!button) Start();  // drawn before the card has started
    OnStatusChange();
}

void ScrolItemEditorClothes::OnStatusChange() {
    if (!data) return;
    SetLabel(GetNode(), data->name);
    if (auto* thumb = Below<Image>(GetNode(), "Image/Thumb"))
        thumb->SetSprite(GlobalVariables::GetSpriteByName("clothes_" + data->idClothes, kCardSheet));
    // A locked outfit shows its padlock, when the card has one.
    if (Node* lock = GetNode()->Find("Image/Lock")) lock->SetActive(data->locked != 0);
}

void ScrolItemEditorClothes::OnClick() {
    if (!data) return;
    Log::Info("Klikno na ItemChapter " + data->name);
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
    // The label keeps the whole id, prefix included; only the picture's name is shortened below.
    SetLabel(GetNode(), data->idHairType);
    // Tintable styles ("c6") share the picture of their plain twin ("6").
    std::string key =
        data->isColor && data->idHairType.size() > 1 && !std::isdigit(static_cast<unsigned char>(data->idHairType[0]))
            ? data->idHairType.substr(1)
            : data->idHairType;
    // A tintable "c6" asks for "hair_6", while a tintable "6" and a plain "c6" keep their full
    // ids. The length test stops a one-letter id from being cut down to nothing.
    const Sprite* sprite = GlobalVariables::GetSpriteByName("hair_" + key, kHairCardSheet);
    Node* thumb = GetNode()->Find("Image/Thumb");
    Node* thumbC = GetNode()->Find("Image/ThumbC");
    for (Node* n : {thumb, thumbC})
        if (auto* image = n ? n->GetComponent<Image>() : nullptr) image->SetSprite(sprite);
    // Both pictures were given the sprite, and isColor decides which one shows. Setting both
    // states on each redraw means a card bound to another style keeps nothing from the one before.
    if (thumb) thumb->SetActive(!data->isColor);
    if (thumbC) thumbC->SetActive(data->isColor);
}

void ScrolItemEditorHair::OnClick() {
    if (!data) return;
    Log::Info("Klikno na ItemChapter " + data->idHairType);
    if (editorChapterManager) editorChapterManager->OnScrollItemHairClicked(*data);
}

namespace {
// These file-scope objects register the card kinds while the program starts, under names separate
// from the component names below.
RegisterScrollItem<ScrolItemEditorClothes> registerClothes("TemplateStory.ScrolItemEditorClothes");
RegisterScrollItem<ScrolItemEditorHair> registerHair("TemplateStory.ScrolItemEditorHair");
}  // namespace

DOVRA_COMPONENT(ScrolItemEditorClothes, "ScrolItemEditorClothes").Op("OnClick", &ScrolItemEditorClothes::OnClick);
DOVRA_COMPONENT(ScrolItemEditorHair, "ScrolItemEditorHair").Op("OnClick", &ScrolItemEditorHair::OnClick);

}  // namespace dovra
