/*
 * Runs a test panel on the main menu that moves the story to a chosen chapter, scene and story
 * item, with some helpers for writing content. The panel's chapter number lives in the session,
 * and its buttons are named by number, so a press turns a node's name into an index. A scene press
 * goes through JumpTo, which checks the target and then sets both the book's cursor and the saved
 * preferences. A story-item press afterwards refines that position, so it relies on the scene
 * having been chosen first. A table of short scene names decides which scenes offer story-item
 * buttons.
 */
#include "testtools/help_test.h"

#include <cmath>
#include <ctime>

#include "platform/device.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "story/general_global_variables.h"
#include "story/parser.h"
#include "story/saved_line.h"
#include "story/session.h"

namespace dovra {

namespace {
constexpr const char* kMenuPath = "Canvas/MainMenu";

// Returns a reference into the session, so assigning to chapNum() changes the shared value and the
// chosen chapter doesn't depend on one HelpTest object.
int32_t& chapNum() { return Session::Current().chapNum; }

// The scenes of the bundled table and how many story-item buttons each offers.
const OrderedMap<std::string, int>& DefaultStoryItemTable() {
    // Built once, on the first call. The keys are text because some scenes carry a letter, such as
    // "23a" and "23b", and they must match what ShortName returns.
    static const OrderedMap<std::string, int> table = [] {
        OrderedMap<std::string, int> t;
        // Only the first entry spells out std::pair: it fixes the element type of the list, and
        // the plain braces after it convert to that type. Removing it stops the loop from
        // compiling.
        for (auto [name, count] : {std::pair{"1", 4},
                                   {"2", 9},
                                   {"7", 6},
                                   {"14", 3},
                                   {"16", 10},
                                   {"22", 7},
                                   {"23a", 3},
                                   {"23b", 3},
                                   {"27", 9},
                                   {"34", 6},
                                   {"36", 2},
                                   {"38", 3},
                                   {"46", 5},
                                   {"52", 8},
                                   {"54", 4},
                                   {"64", 5}})
            t[name] = count;
        return t;
    }();
    return table;
}

// Counts as a signed int, 0 without a book, so that "count - 1" gives -1 for an empty story
// instead of wrapping round.
int ChapterCount() {
    return Session::Current().globals.storyBook
               ? static_cast<int>(Session::Current().globals.storyBook->listChapter.size())
               : 0;
}

// Takes a zero-based index and answers nullptr for a missing book or an index out of range,
// including the -1 of a story without chapters. The pointer leads into the book's own list, so
// don't keep it across changes to that list.
StoryChapter* ChapterAt(int index) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book || index < 0 || index >= static_cast<int>(book->listChapter.size())) return nullptr;
    return &book->listChapter[static_cast<size_t>(index)];
}

// The panel opens on the last chapter, or, when that one has no scenes yet (a chapter
// announced in the book before it is written), on the last chapter that has some: an empty
// list offers nothing to jump to. -1 without chapters.
int LastChapterWithScenes() {
    int last = ChapterCount() - 1;
    // With three chapters of which the last is empty, index 2 is passed over and 1 is returned. If
    // every chapter is empty the loop finds nothing and the last index stands.
    for (int i = last; i >= 0; --i)
        if (!ChapterAt(i)->listStoryScene.empty()) return i;
    return last;
}

// A button's name read as its number; a name that is not one is a content fault and the
// press does nothing.
std::optional<int> ButtonNumber(const Node* button) {
    int n = 0;
    if (!button || !ParseInt(button->Name(), n)) return std::nullopt;
    return n;
}

void SetLabel(Node* node, const std::string& text) {
    if (!node) return;
    if (auto* label = node->GetComponent<Text>()) label->SetText(text);
}

std::string Num(int n) { return std::to_string(n); }
}  // namespace

bool HelpTest::IsTestName(std::string_view name) {
    return name == "Probator" || name == "SelfDrive1" || name == "SelfDrive2";
}

// Shows or hides the button by the player name at this moment, so it has to run again after the
// name changes.
void HelpTest::CheckTestOnBtn() {
    if (Node* button = Engine::Find(std::string(kMenuPath) + "/TestON"))
        button->SetActive(IsTestName(Session::Current().globals.strMyName));
}

// Drops the first six characters, the length of "scene_": "scene_23a" becomes "23a". A name of six
// characters or fewer gives an empty string, since substr past the end would throw.
std::string HelpTest::ShortName(std::string_view sceneName) {
    return std::string(sceneName.size() > 6 ? sceneName.substr(6) : std::string_view());
}

// Takes zero-based indices and returns the reason for a refusal, or nullopt when the jump was
// made. The chapter is shown one higher in its message, as on the panel's label, while scenes and
// items are shown as they are counted here.
std::optional<std::string> HelpTest::JumpTo(int chapter, int scene, int item) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book) return "there is no story book";
    StoryChapter* target = ChapterAt(chapter);
    if (!target) return "there is no chapter " + Num(chapter + 1) + " (the story has " + Num(ChapterCount()) + ")";
    const int scenes = static_cast<int>(target->listStoryScene.size());
    if (scene < 0 || scene >= scenes)
        return "chapter " + target->name + " has no scene " + Num(scene) + " (its scenes are 0 to " + Num(scenes - 1) +
               ")";
    StoryScene& story = target->listStoryScene[static_cast<size_t>(scene)];
    // Item 0 is the scene's start and is accepted without reading the scene. For another item the
    // scene is read first, because the range check needs its list of items.
    if (item != 0) {
        Parser::ReadXMLScene(story);
        const int items = static_cast<int>(story.listStoryItems.size());
        if (item < 0 || item >= items)
            return story.nameScene + " has no story item " + Num(item) + " (its items are 0 to " + Num(items - 1) + ")";
    }
    // All checks are done by now, so a refused jump leaves the cursor and the preferences as they
    // were. The book and the five preference keys must receive the same values; answer and line
    // are reset because the old ones belong to the position being left.
    book->SetCurrentChapter(chapter);
    book->SetCurrentScene(scene);
    book->SetCurrentStoryItem(item);
    book->SetCurrentAnswerIndex(-1);
    book->SetCurrentLine(0);
    Prefs::SetInt("currentChapter", chapter);
    Prefs::SetInt("currentScene", scene);
    Prefs::SetInt("currentStoryItem", item);
    Prefs::SetInt("currentAnswer", -1);
    Prefs::SetInt("currentLine", 0);
    // The identity of an earlier saved line would pull the cursor back there on the next read.
    SavedLine::Store(*book);
    Prefs::Save();
    Log::Info("Test jump: chapter " + target->name + ", " + story.nameScene + ", story item " + Num(item));
    return std::nullopt;
}

// ---- the panel ----

void HelpTest::Awake() {
    // Hands the check to the session's globals, so that other code can repeat it without knowing
    // this component.
    Session::Current().globals.checkTestOnBtn = &HelpTest::CheckTestOnBtn;
    CheckTestOnBtn();
}

void HelpTest::Start() {
    // -1 means that no chapter has been chosen yet; a choice already in the session is kept. This
    // runs before the screen test below, so it takes effect on other screens too.
    if (chapNum() == -1) chapNum() = LastChapterWithScenes();
    Scene* scene = GetNode()->OwnerScene();
    if ((scene ? scene->Name() : ScreenManager::CurrentScreenName()) != "MainMenu") return;
    if (Node* chapter = Part("TestChapter")) chapBtn = chapter->GetComponent<Button>();
    if (chapBtn && !chapBtn->GetNode()->Children().empty())
        SetLabel(chapBtn->GetNode()->Children().front().get(), "Chapter " + Num(chapNum() + 1));
    RefereshTestBtnName();
}

// Reads the optional "storyItems" object, for example {"7": 6}. A bad entry is reported and
// skipped while the others still load.
void HelpTest::LoadContent(const Json& data, LoadContext& ctx) {
    auto table = data.find("storyItems");
    if (table == data.end()) return;
    if (!table->is_object()) return ctx.Error("storyItems must be an object of scene short names and counts");
    // Set even for an empty object, so content can switch the built-in table off by listing no
    // scenes.
    tableFromContent = true;
    for (const auto& [name, count] : table->items()) {
        // The range is tested on the 64-bit value, before it is narrowed to int; 0 and 1000 are
        // both accepted.
        if (!count.is_number_integer() || count.get<int64_t>() < 0 || count.get<int64_t>() > 1000) {
            ctx.Error("storyItems: \"" + name + "\" needs a whole number of buttons");
            continue;
        }
        dicsShowStoryItem[name] = count.get<int>();
    }
}

// Falls back on the built-in table only when content gave none, copying it into the member on
// first use.
const OrderedMap<std::string, int>& HelpTest::StoryItemTable() {
    if (!tableFromContent && dicsShowStoryItem.empty()) dicsShowStoryItem = DefaultStoryItemTable();
    return dicsShowStoryItem;
}

Node* HelpTest::Part(std::string_view name) const {
    return Engine::Find(std::string(kMenuPath) + "/" + std::string(name));
}

// Finds the button by its name, the index in decimal, and not by its position among the children.
// A gap in the numbering gives nullptr, which the callers skip.
Button* HelpTest::SceneButton(int index) const {
    Node* holder = Part("TestCoshka");
    Node* node = holder ? holder->FindChild(Num(index)) : nullptr;
    return node ? node->GetComponent<Button>() : nullptr;
}

Button* HelpTest::ItemButton(int index) const {
    Node* holder = Part("TestCoshkaItems");
    Node* node = holder ? holder->FindChild(Num(index)) : nullptr;
    return node ? node->GetComponent<Button>() : nullptr;
}

// Steps to the next chapter and wraps round: with three chapters, 2 becomes 0. Without chapters it
// just counts on, because a remainder by zero is undefined.
void HelpTest::SetChapNum() {
    int chapters = ChapterCount();
    chapNum() = chapters > 0 ? (chapNum() + 1) % chapters : chapNum() + 1;
    if (chapBtn && !chapBtn->GetNode()->Children().empty())
        SetLabel(chapBtn->GetNode()->Children().front().get(), "Chapter " + Num(chapNum() + 1));
    RefereshTestBtnName();
}

// Fits the scene buttons to the current chapter: button i stands for scene i, and buttons beyond
// the last scene are hidden. Call it after each change of chapNum().
void HelpTest::RefereshTestBtnName() {
    StoryChapter* chapter = ChapterAt(chapNum());
    const auto& table = StoryItemTable();
    for (int i = 0; i < kButtons; ++i) {
        Button* button = SceneButton(i);
        if (!button) continue;
        bool shown = chapter && static_cast<int>(chapter->listStoryScene.size()) > i;
        button->GetNode()->SetActive(shown);
        if (!shown) continue;
        std::string shortName = ShortName(chapter->listStoryScene[static_cast<size_t>(i)].nameScene);
        SetLabel(button->GetNode()->FindChild("Text"), shortName);
        // A scene with story-item buttons keeps the panel open for the item's choice.
        bool listed = table.find(shortName) != table.end();
        // Index 3 exists only with four or more listeners. For "scene_7", which the built-in table
        // lists, listeners 1 and 2 go off and 3 goes on; an unlisted scene gets the reverse.
        // Listener 0 is left alone.
        if (button->GetPersistentEventCount() > 3) {
            button->SetPersistentListenerState(1, !listed);
            button->SetPersistentListenerState(2, !listed);
            button->SetPersistentListenerState(3, listed);
        }
    }
}

// Jumps to the start of the pressed scene in the panel's chapter, then offers its story items.
// After a refusal the item buttons stay unchanged, as they would otherwise belong to a scene that
// isn't current.
void HelpTest::SetNextSceneParam(Node* btnSceneIndex) {
    auto scene = ButtonNumber(btnSceneIndex);
    if (!scene) return;
    if (auto error = JumpTo(chapNum(), *scene, 0)) {
        Log::Error("Test jump refused: " + *error);
        return;
    }
    RefereshTestStoryItemBtn(*scene);
}

void HelpTest::RefereshTestStoryItemBtn(int sceneNum) {
    StoryChapter* chapter = ChapterAt(chapNum());
    if (!chapter || sceneNum < 0 || sceneNum >= static_cast<int>(chapter->listStoryScene.size())) return;
    const auto& table = StoryItemTable();
    auto listed = table.find(ShortName(chapter->listStoryScene[static_cast<size_t>(sceneNum)].nameScene));
    if (listed == table.end()) return;
    // A count of 9 shows buttons 0 to 8 and hides the rest; a count above kButtons shows no more
    // than kButtons.
    for (int i = 0; i < kButtons; ++i)
        if (Button* button = ItemButton(i)) button->GetNode()->SetActive(i < listed->second);
}

// Moves only the story item within the book's current scene; chapter, scene, answer and line keep
// the values they had.
void HelpTest::SetNextStoryItemIndex(Node* btnSceneIndex) {
    auto item = ButtonNumber(btnSceneIndex);
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!item || !book) return;
    StoryScene* scene = book->GetCurrentScene();
    if (!scene) return;
    Parser::ReadXMLScene(*scene);
    const int items = static_cast<int>(scene->listStoryItems.size());
    // Item 0 passes even when the scene has no items, matching JumpTo.
    if (*item < 0 || (*item >= items && *item != 0)) {
        Log::Error("Test jump refused: " + scene->nameScene + " has no story item " + Num(*item) +
                   " (its items are 0 to " + Num(items - 1) + ")");
        return;
    }
    book->SetCurrentStoryItem(*item);
    Prefs::SetInt("currentStoryItem", *item);
    SavedLine::Store(*book);
}

// Always jumps within the first chapter, whatever chapter the panel shows.
void HelpTest::SetNextSceneIndex(int index) {
    if (auto error = JumpTo(0, index, 0)) Log::Error("Test jump refused: " + *error);
}

void HelpTest::ResetPlayerPrefs() {
    Log::Info("ResetPlayerPrefs");
    Prefs::DeleteAll();
    Prefs::Save();
}

std::optional<std::filesystem::path> HelpTest::SaveScreenShoot() {
    std::filesystem::path folder = GeneralGlobalVariables::GetDataPath();
    std::error_code ec;
    // The error_code form doesn't throw when the folder can't be made.
    std::filesystem::create_directories(folder, ec);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. Numbers aren't padded, so a
    // picture taken at 9:07:03 ends in "_9_7_3.png", and two within the same second get the same
    // name.
    std::string name = "/scr_" + Num(local.tm_year + 1900) + "_" + Num(local.tm_mon + 1) + "_" + Num(local.tm_mday) +
                       "_" + Num(local.tm_hour) + "_" + Num(local.tm_min) + "_" + Num(local.tm_sec) + ".png";
    auto file = DataFilePath(name);
    if (!file) return std::nullopt;
    auto picture = ScreenCapture::Capture();
    if (!picture || !SavePng(*picture, *file)) return std::nullopt;
    Log::Info("--- TakeScreenShot : " + file->string());
    return file;
}

void HelpTest::OpenTestPanel() {
    for (const char* part : {"TestCoshka", "TestChapter", "TestCoshkaItems"})
        if (Node* node = Part(part)) node->SetActive(true);
    // Story-item buttons wait for a listed scene to be chosen.
    for (int i = 0; i < kButtons; ++i)
        if (Button* button = ItemButton(i)) button->GetNode()->SetActive(false);
    RefereshTestBtnName();
}

void HelpTest::CloseTestPanel() {
    for (const char* part : {"TestCoshka", "TestChapter", "TestCoshkaItems"})
        if (Node* node = Part(part)) node->SetActive(false);
}

// ---- authoring utilities ----

void HelpTest::ActionToClipBoard(const std::string& action, const std::string& param) {
    // The leading space lets the text be pasted straight after another attribute: "Show" and "cat"
    // give action="Show_cat".
    Device().SetClipboard(" action=\"" + action + "_" + param + "\"");
}

void HelpTest::ActionToClipBoard(const std::string& action, const std::string& param, const std::string& action2,
                                 const std::string& param2) {
    // Two actions share one attribute, joined by "#", as in "Show_cat#Hide_dog".
    Device().SetClipboard(" action=\"" + action + "_" + param + "#" + action2 + "_" + param2 + "\"");
}

void HelpTest::ActionToClipBoardEmpty(const std::string& action, const std::string& param) {
    Device().SetClipboard("<line actor=\"Empty\" emotion=\"Neutral\" action=\"" + action + "_" + param + "\"></line>");
}

void HelpTest::ActionToClipBoardEmpty(const std::string& action, const std::string& param, const std::string& action2,
                                      const std::string& param2) {
    Device().SetClipboard("<line actor=\"Empty\" emotion=\"Neutral\" action=\"" + action + "_" + param + "#" + action2 +
                          "_" + param2 + "\"></line>");
}

// Searches depth first, each child before its own children, and returns the first mesh node whose
// world x is NaN. The root itself isn't tested. Each mesh node is logged before its test, so the
// last name in the log is the one found.
Node* HelpTest::CheckInfinityError(Node* root) {
    if (!root) return nullptr;
    for (const auto& child : root->Children()) {
        if (auto* part = child->GetComponent<SpriteMeshPart>(); part && part->mesh) {
            Log::Info("C " + child->Name());
            if (std::isnan(child->WorldPosition().x)) return child.get();
        }
        if (Node* found = CheckInfinityError(child.get())) return found;
    }
    return nullptr;
}

// Returns the first node below the root whose button has a click action without an operation name,
// or nullptr when there is none.
Node* HelpTest::CheckScriptMissing(Node* root) {
    if (!root) return nullptr;
    for (const auto& child : root->Children()) {
        if (auto* button = child->GetComponent<Button>())
            for (size_t i = 0; i < button->onClick.Count(); ++i)
                if (button->onClick.At(i).op.empty()) return child.get();
        if (Node* found = CheckScriptMissing(child.get())) return found;
    }
    return nullptr;
}

// "SaveScreenShoot" is bound to SaveScreenShootOp, not to the method of the same name, which
// returns the picture's path.
DOVRA_COMPONENT(HelpTest, "HelpTest")
    .Op("SetChapNum", &HelpTest::SetChapNum)
    .Op("RefereshTestBtnName", &HelpTest::RefereshTestBtnName)
    .Op("SetNextSceneParam", &HelpTest::SetNextSceneParam)
    .Op("RefereshTestStoryItemBtn", &HelpTest::RefereshTestStoryItemBtn)
    .Op("SetNextStoryItemIndex", &HelpTest::SetNextStoryItemIndex)
    .Op("SetNextSceneIndex", &HelpTest::SetNextSceneIndex)
    .Op("ResetPlayerPrefs", &HelpTest::ResetPlayerPrefs)
    .Op("SaveScreenShoot", &HelpTest::SaveScreenShootOp)
    .Op("OpenTestPanel", &HelpTest::OpenTestPanel)
    .Op("CloseTestPanel", &HelpTest::CloseTestPanel)
    .Field("chapBtn", &HelpTest::chapBtn);

}  // namespace dovra
