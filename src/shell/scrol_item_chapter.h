#pragma once
// A row of the chapter list (and the end menu's next-chapter item): thumbnail, the chapter's
// name in the story language and a look that follows the chapter's state; a tap acts by
// state (play, the finish-previous pop-up, the store page).
#include "shell/scroll.h"
#include "story/story_model.h"

namespace dovra {

class ScrolItemChapter : public ScrollItem<StoryChapter> {
public:
    void SetData(const std::any& objData) override;
    void OnStatusChange();
    void OnClick() override;
    void OnLanguageChange() override {}
    void RefreshUnlockItemData() override {}

    // The chapter's name in the story language ("" when the chapter has none in it).
    static std::string TitleOf(const StoryChapter& chapter);
};

}  // namespace dovra
