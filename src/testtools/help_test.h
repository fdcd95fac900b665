#pragma once
// The main menu's hidden test panel, for the people who write and check the story. The
// player names "Probator", "SelfDrive1" and "SelfDrive2" show its switch "TestON"; the
// panel's buttons (screen content) jump to any scene of any chapter or to a listed story
// item of a scene, clear the preference store and take screenshots. A few static authoring
// utilities (clipboard snippets of scene-file lines, checks of an object tree) sit here too.
//
// The panel's objects, under "Canvas/MainMenu": "TestON", "TestChapter" (its first child is
// its label), "TestCoshka" (scene buttons "0".."17", each with a label "Text") and
// "TestCoshkaItems" (story-item buttons "0".."17").
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/ordered_map.h"
#include "platform/screen_loader.h"

namespace dovra {

class Button;

class HelpTest : public Component, public ContentLoadable {
public:
    // The chapter whose scenes the panel lists is the session's (`Session::chapNum`).
    static constexpr int kButtons = 18;

    Button* chapBtn = nullptr;
    // Scene short name → how many story-item buttons it offers. Read from the content key
    // "storyItems" ({"23a": 3, ...}) when the screen gives one, else the built-in table;
    // built on first use.
    OrderedMap<std::string, int> dicsShowStoryItem;

    static bool IsTestName(std::string_view name);
    // Shows "Canvas/MainMenu/TestON" exactly when the player's name is a test name.
    static void CheckTestOnBtn();
    // The scene's name without its "scene_" prefix (its first 6 characters).
    static std::string ShortName(std::string_view sceneName);

    // Puts the cursor at chapter `chapter`, scene `scene`, story item `item` (all 0-based),
    // answer -1, line 0, stores the five values (and the line's identity) and saves the
    // store. When there is no such chapter, scene or item (the scene's file is read to
    // count its items), nothing moves and the reason is returned.
    static std::optional<std::string> JumpTo(int chapter, int scene, int item);

    void Awake() override;
    void Start() override;
    void LoadContent(const Json& data, LoadContext& ctx) override;  // "storyItems"

    void SetChapNum();
    void RefereshTestBtnName();
    void SetNextSceneParam(Node* btnSceneIndex);
    void RefereshTestStoryItemBtn(int sceneNum);
    void SetNextStoryItemIndex(Node* btnSceneIndex);
    void SetNextSceneIndex(int index);
    void ResetPlayerPrefs();
    // The file written, or none (one error line).
    std::optional<std::filesystem::path> SaveScreenShoot();
    void SaveScreenShootOp() { SaveScreenShoot(); }
    // Opening and closing the panel: its three parts shown or hidden together.
    void OpenTestPanel();
    void CloseTestPanel();

    // --- authoring utilities; no screen or story path calls them ---
    static void ActionToClipBoard(const std::string& action, const std::string& param);
    static void ActionToClipBoard(const std::string& action, const std::string& param, const std::string& action2,
                                  const std::string& param2);
    static void ActionToClipBoardEmpty(const std::string& action, const std::string& param);
    static void ActionToClipBoardEmpty(const std::string& action, const std::string& param, const std::string& action2,
                                       const std::string& param2);
    // Depth first below root: logs "C " + name for every object with a sprite mesh and
    // returns the first whose mesh's centre x is not a number.
    static Node* CheckInfinityError(Node* root);
    // Depth first below root: the first object with a button whose click action the
    // content got wrong (a handler left without an operation when the screen loaded).
    static Node* CheckScriptMissing(Node* root);

private:
    const OrderedMap<std::string, int>& StoryItemTable();
    bool tableFromContent = false;
    Node* Part(std::string_view name) const;
    Button* SceneButton(int index) const;
    Button* ItemButton(int index) const;
};

}  // namespace dovra
