#pragma once
// The editor's two card kinds in the list engine: an outfit card and a hair-style card.
// Each shows its item's name and thumbnail and hands a tap to the editor controller.
#include "shell/scroll.h"
#include "story/catalogue.h"

namespace dovra {

class EditorChapterManager;

class ScrolItemEditorClothes : public ScrollItem<ClothesType> {
public:
    EditorChapterManager* editorChapterManager = nullptr;

    void Start() override;
    void OnClick() override;
    void SetData(const std::any& objData) override;
    void OnLanguageChange() override {}
    void RefreshUnlockItemData() override {}
    void OnStatusChange();
};

class ScrolItemEditorHair : public ScrollItem<HairType> {
public:
    EditorChapterManager* editorChapterManager = nullptr;

    void Start() override;
    void OnClick() override;
    void SetData(const std::any& objData) override;
    void OnLanguageChange() override {}
    void RefreshUnlockItemData() override {}
    void OnStatusChange();
};

}  // namespace dovra
