#pragma once
// The editor's card kinds in the list engine: an outfit card, a hair-style card and an
// eye-colour card. Each shows its item's name in the player's language and a picture, and
// hands a tap to the editor controller.
#include "shell/scroll.h"
#include "story/catalogue.h"
#include "story/my_avatar_parameter.h"

namespace dovra {

class EditorChapterManager;

class ScrolItemEditorClothes : public ScrollItem<ClothesType> {
public:
    EditorChapterManager* editorChapterManager = nullptr;

    void Start() override;
    void OnClick() override;
    void SetData(const std::any& objData) override;
    void OnLanguageChange() override { OnStatusChange(); }
    void RefreshUnlockItemData() override {}
    void OnStatusChange();
};

class ScrolItemEditorHair : public ScrollItem<HairType> {
public:
    EditorChapterManager* editorChapterManager = nullptr;

    void Start() override;
    void OnClick() override;
    void SetData(const std::any& objData) override;
    void OnLanguageChange() override { OnStatusChange(); }
    void RefreshUnlockItemData() override {}
    void OnStatusChange();
};

// One eye colour the Eyes tab offers: the colour pair and the language file's key of its name.
struct EyeCard {
    ColorPair colour;
    std::string key;
};

class ScrolItemEditorEye : public ScrollItem<EyeCard> {
public:
    EditorChapterManager* editorChapterManager = nullptr;

    void Start() override;
    void OnClick() override;
    void SetData(const std::any& objData) override;
    void OnLanguageChange() override { OnStatusChange(); }
    void RefreshUnlockItemData() override {}
    void OnStatusChange();
};

}  // namespace dovra
