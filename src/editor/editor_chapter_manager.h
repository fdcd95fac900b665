#pragma once
// The avatar editor screen's controller (on "Canvas"): categories, the picks of the item
// lists and the colour picker shown on the editor's "Me" rig and written into a working
// copy, and the confirm that makes the copy the saved look.
#include <string>
#include <vector>

#include "editor/color_hsv_to_rgbe.h"
#include "editor/scrol_item_editor.h"
#include "platform/component.h"
#include "story/my_avatar_parameter.h"

namespace dovra {

class ActorControl;
class Button;
class CategoryEditorView;
class ClothesType;
class HairType;
class Text;

// A card of the item list on show, as the player reads it.
struct EditorCard {
    std::string label;  // the card's name as it shows it (the node's name when it has no text)
    bool locked = false;
    std::string path;   // its button's object path
};

class EditorChapterManager : public Component {
public:
    ActorControl* actorMe = nullptr;
    Text* textMyAvatarName = nullptr;
    MyAvatarParameter tempAvatarParameter{"Me"};  // the working copy
    Component* scrollManager = nullptr;           // the list engine's ScrollManager
    ColorHSVtoRGBE* colorHSVtoRGBE = nullptr;
    Button* btnFirstCategory = nullptr;
    std::string lastCategorySelected = "null";
    CategoryEditorView* categoryEditorView = nullptr;
    std::string chooseHairColor = "0";
    // The Eyes tab's cards (screen content): colour pairs as hue, shade, hue, shade, ... and
    // the language file's key of each one's name.
    std::vector<float> eyeColours;
    std::vector<std::string> eyeColourNames;

    EditorChapterManager() = default;
    EditorChapterManager(const EditorChapterManager& other);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnCategoryButton(Node* b);
    void OnScrollItemClothesClicked(const ClothesType& clothesData);
    void OnScrollItemHairClicked(const HairType& hairData);
    // An eye-colour card: the eyes (rig and working copy) take its colour, the picker shows it.
    void OnScrollItemEyeClicked(const EyeCard& card);
    void ColorHSVtoRGBE_OnColorSlideChange(Color32 color, float hue, float saturation);
    void ShowColorPalete();
    void HideColorPalete();
    void ColorPickerHair(Node* b);
    void SetMyAvatarName(Node* txtName);
    void SetBtnMyAvatarName();
    // Confirm: the working copy becomes the story book's "Me" set and is saved. A locked
    // outfit is not taken (the saved outfit stays); a failed write keeps both the old file
    // and the old set, keeps the editor's choices, and stops the rest of the click (going
    // back to the story). False when nothing was saved.
    bool SetAllParamOK();
    // Why the last confirm saved nothing ("can't write ...: No space left on device"); empty
    // after one that saved.
    const std::string& SaveFailure() const { return saveFailure; }
    // The cards of the list on show, in the list's order.
    std::vector<EditorCard> ShownCards() const;
    // The card whose centre is nearest the middle of the list's visible area; -1 when the
    // list is empty.
    int MiddleCard() const;
    // Scrolls the list so that card `index` stands in the middle, as a swipe would. A list
    // filled the frame before is laid out over the next frames and may not move yet.
    void CentreCard(int index);
    void ZoomUpScroll();
    void ZoomDownScroll();
    void ZoomInGirl();
    void ZoomOutGirl();

private:
    void OpenList(const std::string& name);
    void OpenEyeList();
    std::vector<EyeCard> eyeCards;  // what the Eyes tab's cards point at
    int subscription = 0;
    std::string saveFailure;
};

}  // namespace dovra
