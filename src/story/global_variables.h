#pragma once
// The state of one story being played and its saved form in the preference store: the story
// book, the player's names and outfit, screen-flow flags and the branching rules. One of
// these lives in each Session (story/session.h). The static parts are shared by every
// session: the branching tables, the sprite lookup and the right-to-left stop helper.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ordered_map.h"
#include "platform/resources.h"
#include "story/catalogue.h"
#include "story/story_model.h"

namespace dovra {

class GlobalVariables {
public:
    using ActorNames =
        OrderedMap<std::string, OrderedMap<std::string, std::string>>;  // actor → (language suffix → name)

    static const std::string projectName;  // "Dovra"
    std::unique_ptr<StoryBook> storyBook;
    std::optional<ActorNames> actorNamesByLang;
    std::optional<BackgroundTexturesAll> backgroundTexturesAll;
    std::string strMyName;  // empty: none
    // The longest name the name panels take, in code points; longer ones are cut there.
    static constexpr size_t kMaxNameLength = 20;
    std::string strMyAvatarName;
    std::string strMyChlothes;
    std::string strWeponBowOnMe;
    std::string strAnimActor;
    std::string actorToShow = "null";
    std::string backgroundToSet = "Background_BeachFront_Day";
    bool isFirstSceneLoaded = false;
    int32_t isNextScene = 0;
    int32_t isChoserAnima = 0;
    bool MoveHorseFlag = false;

    // --- building and restoring ---
    void SetStoryBook();

    // --- cursor ---
    void SaveCurrentProgress();
    void ResetStory();
    void SetChapterStory(int32_t chapterIndex);
    // The stored position points outside the story: log it once, put the cursor at the
    // start of its chapter (the story's start when the chapter itself is outside) and store
    // that.
    void RestartChapterAfterBadPosition();

    // --- chapters ---
    void SetChapterStatus(int32_t chapterIndex, int32_t status);
    int32_t GetChapterStatus(int32_t chapterIndex) const;
    void SetFinished(std::string_view chapterName);

    // --- player ---
    void SetMyName(std::string_view name);
    void SetMyAvatartName(std::string_view name);
    void SetMyClothes(std::string_view clothes);
    void SetWeponBowOnMe(std::string_view value);
    bool ShowStartLanguage();

    // --- branching ---
    void SetNextScene(std::string_view value);
    int32_t GetNextScene();
    int32_t GetStartScene();
    // For content checks, under the story's own rules (`rules`; nullptr: the built-in
    // tables): whether a scene ending on the value "Check" has a check rule, and whether a
    // chapter's start rule looks for `value` stored by `sceneName`.
    static bool HasCheckRule(const BranchingRules* rules, std::string_view sceneName);
    static bool IsStartRuleValue(const BranchingRules* rules, std::string_view sceneName, std::string_view value);
    // Whether a check rule or a start rule looks at the stored value of `sceneName` (tools
    // that walk the story keep such values for as long as the story runs).
    static bool IsReadByRules(const BranchingRules* rules, std::string_view sceneName);
    // Whether a rule can tell the answer `value` stored by `sceneName` apart from no value
    // at all (at the scene's own end the two go on alike, in order).
    static bool TellsApart(const BranchingRules* rules, std::string_view sceneName, std::string_view value);

    // --- shared helpers ---
    static void SetTackaForArabian(std::string& text);
    static const Sprite* GetSpriteByName(std::string_view spriteName, std::string_view sheetPath);
    static const Sprite* GetSpriteEmotion(std::string_view emotionName, const ActorData& actor);

    // Called by SetMyName with the new name; the test panel installs its name check here.
    void (*checkTestOnBtn)() = nullptr;
};

}  // namespace dovra
