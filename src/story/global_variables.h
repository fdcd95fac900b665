#pragma once
// The process-wide story state and its saved form in the preference store: the one story
// book, the player's names and outfit, screen-flow flags, the branching rules, and the
// shared sprite lookup and right-to-left stop helper.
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
    static std::unique_ptr<StoryBook> storyBook;
    static std::optional<ActorNames> actorNamesByLang;
    static std::optional<BackgroundTexturesAll> backgroundTexturesAll;
    static std::string strMyName;  // empty: none
    // The longest name the name panels take, in code points; longer ones are cut there.
    static constexpr size_t kMaxNameLength = 20;
    static std::string strMyAvatarName;
    static std::string strMyChlothes;
    static std::string strWeponBowOnMe;
    static std::string strAnimActor;
    static std::string actorToShow;      // "null"
    static std::string backgroundToSet;  // "Background_BeachFront_Day"
    static bool isFirstSceneLoaded;
    static int32_t isNextScene;
    static int32_t isChoserAnima;
    static bool MoveHorseFlag;

    // --- building and restoring ---
    static void SetStoryBook();

    // --- cursor ---
    static void SaveCurrentProgress();
    static void ResetStory();
    static void SetChapterStory(int32_t chapterIndex);
    // The stored position points outside the story: log it once, put the cursor at the
    // start of its chapter (the story's start when the chapter itself is outside) and store
    // that.
    static void RestartChapterAfterBadPosition();

    // --- chapters ---
    static void SetChapterStatus(int32_t chapterIndex, int32_t status);
    static int32_t GetChapterStatus(int32_t chapterIndex);
    static void SetFinished(std::string_view chapterName);

    // --- player ---
    static void SetMyName(std::string_view name);
    static void SetMyAvatartName(std::string_view name);
    static void SetMyClothes(std::string_view clothes);
    static void SetWeponBowOnMe(std::string_view value);
    static bool ShowStartLanguage();

    // --- branching ---
    static void SetNextScene(std::string_view value);
    static int32_t GetNextScene();
    static int32_t GetStartScene();
    // For content checks: whether a scene ending on the value "Check" has a rule of the check
    // table, and whether a later chapter's start rule looks for `value` stored by `sceneName`.
    static bool HasCheckRule(std::string_view sceneName);
    static bool IsStartRuleValue(std::string_view sceneName, std::string_view value);
    // Whether a check row or a start rule looks at the stored value of `sceneName` (tools
    // that walk the story keep such values for as long as the story runs).
    static bool IsReadByRules(std::string_view sceneName);

    // --- shared helpers ---
    static void SetTackaForArabian(std::string& text);
    static const Sprite* GetSpriteByName(std::string_view spriteName, std::string_view sheetPath);
    static const Sprite* GetSpriteEmotion(std::string_view emotionName, const ActorData& actor);

    // Called by SetMyName with the new name; the test panel installs its name check here.
    static void (*checkTestOnBtn)();

    // Back to the values of process start (the story book and catalogues dropped).
    static void ResetForTests();
};

}  // namespace dovra
