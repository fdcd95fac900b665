// The test panel of the bundled main menu, driven as a tester would: by its buttons.
#include "testtools/help_test.h"

#include "../shell/shell_fixture.h"
#include "platform/picture.h"
#include "platform/widgets.h"
#include "playback/story_runner.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// Opens the bundled main menu as an app that has been started before, with "Probator" as the
// stored player name. That is one of the names for which the menu shows its TestON switch, and the
// tests reach the panel through that switch.
class TestPanel : public ShellWorld {
protected:
    // The preferences are written before the menu opens because the menu reads them while it is
    // being built; the stored name, for one, decides whether TestON is visible.
    void SetUp() override {
        ShellWorld::SetUp();
        Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
        Session::Current().general.strMyLanguage = "_usa";
        Prefs::SetInt("isAppStarted", 1);
        Prefs::SetString("choosenLanguage", "_usa");
        Prefs::SetString("myname", "Probator");
        Prefs::Save();
        Open("MainMenu");
    }
    // A failed ASSERT here returns from Tap and not from the test that called it, so the test goes
    // on with the failure recorded. The engine step lets the effects of the press happen before
    // the caller looks.
    static void Tap(const std::string& path) {
        TapResult r = TapButton(path);
        ASSERT_TRUE(r.Pressed()) << path << " " << r.Reason();
        Engine::Step();
    }
    // A path that does not exist counts as hidden, and so does a node whose parent is switched
    // off.
    static bool Shown(const std::string& path) {
        Node* node = At(path);
        return node && node->ActiveInHierarchy();
    }
    // The path must lead to an existing node with a Button, since both pointers are used without a
    // check.
    static std::string Label(const std::string& path) { return ButtonLabel(*At(path)->GetComponent<Button>()); }
    // Presses the chapter button until the panel lists chapter `index` (0-based).
    static void ShowChapter(int index) {
        // The limit of 10 taps ends the loop when the chapter cannot be reached, and the assertion
        // after it reports that.
        for (int i = 0; i < 10 && Session::Current().chapNum != index; ++i) Tap("Canvas/MainMenu/TestChapter");
        ASSERT_EQ(Session::Current().chapNum, index);
    }
    // Lists the stored values in the same order as Cursor lists the live ones, so the two can be
    // compared with one expected vector. A missing key gives -99, which cannot be confused with
    // the -1 that stands for no answer.
    static std::vector<int> StoredCursor() {
        std::vector<int> out;
        for (const char* key : {"currentChapter", "currentScene", "currentStoryItem", "currentAnswer", "currentLine"})
            out.push_back(Prefs::GetInt(key, -99));
        return out;
    }
    static std::vector<int> Cursor() {
        StoryBook& b = *Session::Current().globals.storyBook;
        return {b.PeekCurrentChapter(), b.GetCurrentNumOfScene(), b.GetCurrentNumOfStoryItem(),
                b.GetCurrentAnswerIndex(), b.GetCurrentNumOfLine()};
    }
};

// The match is exact: "probator" and "ProbatorGate" both hide the switch. Shown and hidden cases
// alternate, so a switch stuck in one state would fail. The last case leaves "Probator" stored for
// the reopened menu below.
TEST_F(TestPanel, TestNamesShowTheSwitchAtOnceOthersHideIt) {
    struct Case {
        const char* name;
        bool shown;
    };
    for (const Case& c : {Case{"Player", false}, Case{"SelfDrive1", true}, Case{"probator", false},
                          Case{"SelfDrive2", true}, Case{"ProbatorGate", false}, Case{"Probator", true}}) {
        Session::Current().globals.SetMyName(c.name);
        EXPECT_EQ(Shown("Canvas/MainMenu/TestON"), c.shown) << c.name;
    }
    // The stored name decides when the menu is built again.
    Open("MainMenu");
    EXPECT_TRUE(Shown("Canvas/MainMenu/TestON"));
    Session::Current().globals.SetMyName("Mara");
    Open("MainMenu");
    EXPECT_FALSE(Shown("Canvas/MainMenu/TestON"));
}

// The bundled book announces chapters that have no scenes yet after the written ones; the
// panel opens on the last chapter that has scenes, so its list is never empty at first.
TEST_F(TestPanel, ChapterButtonStartsAtTheLastChapterWithScenesAndWraps) {
    Tap("Canvas/MainMenu/TestON");
    const auto& chapters = Session::Current().globals.storyBook->listChapter;
    ASSERT_GE(chapters.size(), 2u);
    // Without a chapter that has no scenes at the end, starting at the last written chapter and
    // starting at the last chapter would look the same.
    ASSERT_TRUE(chapters.back().listStoryScene.empty()) << "the fixture this test means: an announced chapter last";
    int last = static_cast<int>(chapters.size()) - 1;
    while (chapters[static_cast<size_t>(last)].listStoryScene.empty()) --last;
    // Labels count from 1 while `last` is an index: index 2 reads "Chapter 3".
    EXPECT_EQ(Label("Canvas/MainMenu/TestChapter"), "Chapter " + std::to_string(last + 1));
    EXPECT_TRUE(Shown("Canvas/MainMenu/TestCoshka/0"));
    // Walks through the announced chapters after the starting one. The tap after this loop is the
    // one that goes past the end and wraps to chapter 1.
    for (int i = last + 1; i < static_cast<int>(chapters.size()); ++i) {
        Tap("Canvas/MainMenu/TestChapter");
        EXPECT_EQ(Label("Canvas/MainMenu/TestChapter"), "Chapter " + std::to_string(i + 1));
    }
    Tap("Canvas/MainMenu/TestChapter");
    EXPECT_EQ(Label("Canvas/MainMenu/TestChapter"), "Chapter 1");
    // Scene buttons name the chapter's scenes; the rest are hidden.
    const auto& scenes = Session::Current().globals.storyBook->listChapter[0].listStoryScene;
    // Scene buttons are filled from the front: with 5 scenes, buttons 0 to 4 are shown and the
    // others hidden.
    for (int i = 0; i < HelpTest::kButtons; ++i) {
        std::string button = "Canvas/MainMenu/TestCoshka/" + std::to_string(i);
        ASSERT_EQ(Shown(button), i < static_cast<int>(scenes.size())) << i;
        if (i < static_cast<int>(scenes.size())) {
            EXPECT_EQ(Label(button), HelpTest::ShortName(scenes[i].nameScene));
        }
    }
    // The chosen chapter survives leaving the menu.
    Open("MainMenu");
    // Still the chapter chosen by tapping, index 0, although a newly opened panel would start at
    // the last chapter with scenes.
    EXPECT_EQ(Session::Current().chapNum, 0);
}

// Goes through the scenes of each chapter and then through the story items listed for each scene.
// After a jump both the live cursor and the stored one are compared with the expected place, in
// the order chapter, scene, item, answer, line.
TEST_F(TestPanel, EveryJumpLandsOnItsSceneAndItemWithTheCursorStored) {
    // The panel open on chapter c; after a jump that started the story, back on the menu.
    auto panelAt = [](int c) {
        // The switch is tapped just when the panel is hidden, since after a scene tap it may
        // already be open.
        if (!Shown("Canvas/MainMenu/TestCoshka")) Tap("Canvas/MainMenu/TestON");
        ShowChapter(c);
    };
    auto backToMenu = [this] {
        // RunUntil also comes back when its limit runs out, so the screen name is checked before
        // the menu is opened again.
        Engine::RunUntil([] { return ScreenManager::CurrentScreenName() == "scene_Template"; }, 600);
        ASSERT_EQ(ScreenManager::CurrentScreenName(), "scene_Template");
        Open("MainMenu");
        Engine::StepSeconds(2);  // the cover that opens the menu takes taps only once it is open
    };
    const int chapters = static_cast<int>(Session::Current().globals.storyBook->listChapter.size());
    int listedScenes = 0;
    for (int c = 0; c < chapters; ++c) {
        // The book is fetched from the session at each use. Going back to the menu builds it
        // again, so a reference kept from an earlier pass would point to scenes that are gone.
        const int scenes = static_cast<int>(Session::Current().globals.storyBook->listChapter[c].listStoryScene.size());
        for (int s = 0; s < scenes; ++s) {
            std::string shortName =
                HelpTest::ShortName(Session::Current().globals.storyBook->listChapter[c].listStoryScene[s].nameScene);
            SCOPED_TRACE("chapter " + std::to_string(c) + " scene " + shortName);
            panelAt(c);
            const auto& table = At("Canvas")->GetComponent<HelpTest>()->dicsShowStoryItem;
            auto listed = table.find(shortName);
            // Copied out as a number because the panel that owns the table is replaced when the
            // menu opens again. A scene not in the table counts as having 0 items.
            const int items = listed == table.end() ? 0 : listed->second;
            Tap("Canvas/MainMenu/TestCoshka/" + std::to_string(s));
            EXPECT_EQ(Cursor(), (std::vector<int>{c, s, 0, -1, 0}));
            EXPECT_EQ(StoredCursor(), (std::vector<int>{c, s, 0, -1, 0}));
            // Shows that the cursor has been saved already and is not waiting for a later write.
            EXPECT_FALSE(Prefs::HasPendingWrites());
            if (items == 0) {
                // An unlisted scene starts the story there at once.
                backToMenu();
                EXPECT_EQ(Cursor(), (std::vector<int>{c, s, 0, -1, 0}));
                continue;
            }
            ++listedScenes;
            EXPECT_TRUE(Shown("Canvas/MainMenu/TestCoshka"));
            for (int i = 0; i < HelpTest::kButtons; ++i)
                EXPECT_EQ(Shown("Canvas/MainMenu/TestCoshkaItems/" + std::to_string(i)), i < items) << i;
            for (int i = 0; i < items; ++i) {
                // Item 0 goes on from the scene tap above. For later items the menu has been
                // opened anew, so the chapter and scene must be chosen again first.
                if (i > 0) {
                    panelAt(c);
                    Tap("Canvas/MainMenu/TestCoshka/" + std::to_string(s));
                }
                Tap("Canvas/MainMenu/TestCoshkaItems/" + std::to_string(i));
                EXPECT_EQ(Cursor(), (std::vector<int>{c, s, i, -1, 0})) << "item " << i;
                EXPECT_EQ(StoredCursor(), (std::vector<int>{c, s, i, -1, 0})) << "item " << i;
                backToMenu();
                // The menu builds the book again from the store: the cursor is where the jump put it.
                EXPECT_EQ(Cursor(), (std::vector<int>{c, s, i, -1, 0})) << "item " << i;
            }
        }
    }
    // Guards against a pass in which the item buttons were hardly tried: if the table matched no
    // scene, each pass would end at the `continue` above.
    EXPECT_GE(listedScenes, 3);
}

TEST_F(TestPanel, ItemJumpOpensTheStoryAtThatItem) {
    Tap("Canvas/MainMenu/TestON");
    ShowChapter(0);
    Tap("Canvas/MainMenu/TestCoshka/0");  // scene_1, listed
    EXPECT_TRUE(Shown("Canvas/MainMenu/TestCoshka"));
    Tap("Canvas/MainMenu/TestCoshkaItems/2");
    Engine::RunUntil([] { return StoryRunner::Current().present; }, 600);
    ASSERT_EQ(ScreenManager::CurrentScreenName(), "scene_Template");
    StoryScene& scene = Session::Current().globals.storyBook->listChapter[0].listStoryScene[0];
    // Items count from 0, so button 2 opens the third one. The cast gives null when that item is
    // not a StoryLine, and the next check then stops the test.
    auto* block = dynamic_cast<StoryLine*>(scene.listStoryItems.at(2).get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(StoryRunner::Current().storedText, block->listLines.at(0).textLine);
    // The story screen names the scene for a tester.
    EXPECT_TRUE(Shown("Canvas/Panel/textCurentScene"));
    EXPECT_EQ(At("Canvas/Panel/textCurentScene")->GetComponent<Text>()->GetText(), "scene_1");
}

TEST_F(TestPanel, JumpsOutsideTheStoryAreRefusedWithoutAMove) {
    Tap("Canvas/MainMenu/TestON");
    ShowChapter(0);
    Tap("Canvas/MainMenu/TestCoshka/1");
    // The cursor now stands on scene 1, so a refused jump that still moved to scene 0 would be
    // noticed.
    const std::vector<int> before = Cursor();
    struct Case {
        int chapter, scene, item;
        const char* says;
    };
    // Arguments count from 0, but the message gives the chapter counted from 1: 99 is reported as
    // "chapter 100" and -1 as "chapter 0". Scene and item numbers appear as they were passed.
    for (const Case& c : {Case{99, 0, 0, "no chapter 100"}, Case{-1, 0, 0, "no chapter 0"},
                          Case{0, 40, 0, "no scene 40"}, Case{0, -1, 0, "no scene -1"},
                          Case{0, 0, 6, "scene_1 has no story item 6"}, Case{0, 0, -2, "no story item -2"}}) {
        auto error = HelpTest::JumpTo(c.chapter, c.scene, c.item);
        ASSERT_TRUE(error.has_value()) << c.says;
        EXPECT_THAT(*error, ::testing::HasSubstr(c.says));
        EXPECT_EQ(Cursor(), before);
        EXPECT_EQ(StoredCursor(), before);
    }
    // A story-item button beyond what the scene holds is one error line and no move.
    Log::ClearCapture();
    // The handler gets the button's node directly, so the check does not depend on button 17 being
    // visible and able to take a tap.
    At("Canvas")->GetComponent<HelpTest>()->SetNextStoryItemIndex(At("Canvas/MainMenu/TestCoshkaItems/17"));
    EXPECT_EQ(Cursor(), before);
    EXPECT_EQ(Messages(LogLevel::Error).size(), 1u);
}

TEST_F(TestPanel, ClearingTheStoreGoesBackToAFirstRunAndKeepsTheFiles) {
    std::filesystem::create_directories(temp / "data");
    // Stands for a file that clearing the preferences must leave alone. The folder is made first
    // because opening a stream does not create it.
    std::ofstream(temp / "data" / "DovraAvatarParameter_Me.json") << "{}";
    Tap("Canvas/MainMenu/TestON");
    Tap("Canvas/MainMenu/TestCoshka/ButtonScreenShoot");
    // Uses TapButton and not Tap, which would also step the engine. The store has to be seen empty
    // here, before the menu opens again and writes its first-run values.
    ASSERT_TRUE(TapButton("Canvas/MainMenu/TestCoshka/ButtonReset").Pressed());
    EXPECT_TRUE(Log::HasLine("ResetPlayerPrefs"));
    EXPECT_TRUE(Prefs::All().empty());
    EXPECT_FALSE(Prefs::HasPendingWrites());
    EXPECT_TRUE(std::filesystem::exists(temp / "data" / "DovraAvatarParameter_Me.json"));
    // Counts the names that start with "scr_": rfind with position 0 can match at the very start
    // alone, and each match adds 1.
    int pictures = 0;
    for (const auto& f : std::filesystem::directory_iterator(temp / "data"))
        pictures += f.path().filename().string().rfind("scr_", 0) == 0;
    EXPECT_EQ(pictures, 1);
    // The panel's reset goes back to the menu, which opens as on a first run.
    Engine::Step();
    Engine::Step();
    EXPECT_EQ(ScreenManager::CurrentScreenName(), "MainMenu");
    EXPECT_TRUE(Shown("Canvas/StartLanguage"));
    // The default of -1 differs from the expected 0, so this passes just when the first run has
    // really stored the chapter.
    EXPECT_EQ(Prefs::GetInt("currentChapter", -1), 0);
    EXPECT_EQ(Prefs::GetString("myname"), "Player");
    EXPECT_FALSE(Shown("Canvas/MainMenu/TestON"));
}

TEST_F(TestPanel, ScreenshotIsAPngOfTheScreensSizeInTheDataFolder) {
    // A size set by the test, with unequal sides, so a picture with width and height swapped would
    // fail below.
    Screen::width = 360;
    Screen::height = 640;
    auto file = At("Canvas")->GetComponent<HelpTest>()->SaveScreenShoot();
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->parent_path(), temp / "data");
    EXPECT_THAT(file->filename().string(),
                ::testing::MatchesRegex("scr_20[0-9][0-9]_[1-9][0-9]?_[1-9][0-9]?_[0-9]+_[0-9]+_[0-9]+\\.png"));
    int w = 0, h = 0;
    // Reads the size from the file itself; loading the whole picture afterwards shows that the
    // rest of it can be decoded too.
    ASSERT_TRUE(ReadPngSize(*file, w, h));
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
    auto picture = LoadPng(*file);
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(Log::HasLine("--- TakeScreenShot : " + file->string()));
}

// Runs without the panel's fixture, so it resets the shared device itself, at the start for an
// empty clipboard and at the end so that later tests do not find this text.
TEST(TestPanelSnippets, ClipboardLinesFollowTheSceneFileSyntax) {
    ResetDevice();
    HelpTest::ActionToClipBoard("Particle", "On");
    // The leading space lets the snippet be pasted straight after another attribute inside a tag.
    EXPECT_EQ(Device().GetClipboard(), " action=\"Particle_On\"");
    HelpTest::ActionToClipBoard("Particle", "On", "Shake", "2");
    // Two actions share one attribute, separated by "#", and each is its function and parameter
    // joined by "_": "Shake" and "2" give "Shake_2".
    EXPECT_EQ(Device().GetClipboard(), " action=\"Particle_On#Shake_2\"");
    HelpTest::ActionToClipBoardEmpty("Moment", "1", "SoundOn", "Bell");
    EXPECT_EQ(Device().GetClipboard(),
              "<line actor=\"Empty\" emotion=\"Neutral\" action=\"Moment_1#SoundOn_Bell\"></line>");
    ResetDevice();
}

}  // namespace
}  // namespace dovra::testing
