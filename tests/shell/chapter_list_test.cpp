// The chapter list on the main menu: rows by state, the scroll to the furthest playable
// chapter, taps by state, rebuilding, and the end menu's next-chapter item.
#include "platform/arabic_shaper.h"
#include "platform/registry.h"
#include "platform/widgets.h"
#include "shell/menu.h"
#include "shell/scena_controler.h"
#include "shell/scrol_item_chapter.h"
#include "shell/scroll.h"
#include "shell_fixture.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

using Status = GlobalEnum::ChapterStatus;
constexpr const char* kScroll = "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll";

class ChapterList : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        Prefs::SetInt("isAppStarted", 1);
    }
    // A book of chapters "1".."n" in the given states, the main menu open on it.
    void MenuWith(std::vector<Status> states) {
        StoryBook& book = SmallBook(static_cast<int>(states.size()));
        for (size_t i = 0; i < states.size(); ++i) {
            book.listChapter[i].state = states[i];
            book.listChapter[i].dicNameLanguages.insert_or_assign("_usa", "Title " + book.listChapter[i].name);
            book.listChapter[i].dicNameLanguages.insert_or_assign("_ar", "الفصل");
        }
        Open("MainMenu");
    }
    void OpenList() {
        At("Canvas")->GetComponent<MenuManager>()->ShowMenuObject(At("Canvas/Chapters"));
        Engine::StepSeconds(1);
        At("Canvas")->GetComponent<ScenaControler>()->SetScrollChapters();
        Engine::StepFrames(4);  // removed rows go after one frame, the scroll-to after three
    }
    std::vector<Node*> Rows() { return At(kScroll)->GetComponent<Scroll>()->Rows(); }
    static bool Shown(Node* row, const char* path) { return row->Find(path)->ActiveSelf(); }
    static std::string TextOf(Node* row, const char* path) { return row->Find(path)->GetComponent<Text>()->GetText(); }
};

TEST_F(ChapterList, RowsShowEachStateAsTheTableSays) {
    MenuWith({Status::Unlock, Status::Lock, Status::End, Status::Promotion, static_cast<Status>(7)});
    OpenList();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    struct Case {
        size_t row;
        bool fill, text, textLock, youtube, badge;
        const char* thumb;
    };
    for (Case c :
         {Case{0, false, true, false, false, false, "chapter_1"}, Case{1, true, false, true, false, false, "chapter_2"},
          Case{2, false, true, false, true, false, "chapter_end"}, Case{3, false, true, false, false, true, ""},
          Case{4, true, false, true, false, false, ""}}) {
        SCOPED_TRACE(c.row);
        Node* row = rows[c.row];
        EXPECT_EQ(Shown(row, "Chapter_Img/Chapter_Img_Fill"), c.fill);
        EXPECT_EQ(Shown(row, "Chapter/Text"), c.text);
        EXPECT_EQ(Shown(row, "Chapter/TextLock"), c.textLock);
        EXPECT_EQ(Shown(row, "Button_youtube"), c.youtube);
        EXPECT_EQ(Shown(row, "Chapter_Img/ImgAd"), c.badge);
        EXPECT_FALSE(Shown(row, "Chapter/Button_play"));
        EXPECT_FALSE(row->Find("Chapter_Img/ImgLock")->GetComponent<Image>()->IsEnabled());
        EXPECT_EQ(row->Find("Chapter_Img")->GetComponent<Image>()->SpriteName(), c.thumb);
        EXPECT_EQ(TextOf(row, "Chapter/Text"), "Title " + std::to_string(c.row + 1));
    }
    // The locked look greys the plain name; a state the program doesn't know is locked and logged.
    EXPECT_NEAR(rows[1]->Find("Chapter/Text")->GetComponent<Text>()->color.r, 121.f / 255, 1e-4);
    EXPECT_TRUE(Log::HasLine("ScrolItemChapter: chapter 5 has the unknown state 7; it is shown locked"));
    // Missing thumbnails are reported by the sprite lookup.
    EXPECT_TRUE(Log::HasLine("Ne postoji Sprite sa imenom: chapter_4 , u tex : Texture/Ui_chapters_thumbs"));
}

TEST_F(ChapterList, RightToLeftNamesAreShapedAlsoOnLockedRowsAndFontsFollowTheLanguage) {
    Prefs::SetString("choosenLanguage", "_ar");
    MenuWith({Status::Unlock, Status::Lock});
    OpenList();
    std::string shaped = ShapeArabic("الفصل", {.removeDiacritics = true, .keepWesternDigits = true});
    for (Node* row : Rows()) {
        EXPECT_EQ(TextOf(row, "Chapter/Text"), shaped);
        EXPECT_EQ(TextOf(row, "Chapter/TextLock"), shaped);
        EXPECT_EQ(row->Find("Chapter/TextLock")->GetComponent<Text>()->font, "Fallback");
    }
}

TEST_F(ChapterList, ScrollsToTheFurthestPlayableChapter) {
    struct Case {
        std::vector<Status> states;
        const char* target;
        float y;
    };
    const Case cases[] = {
        {{Status::Lock, Status::Unlock}, "", 0},                     // first chapter locked: not moved
        {{Status::Unlock, Status::Unlock, Status::Lock}, "2", 150},  // row "1" less a quarter of it
        {{Status::Unlock, Status::Promotion, Status::Unlock, Status::Lock}, "3", 400 - 50},
        {{Status::Unlock, Status::Promotion, Status::Lock}, "2", 150},  // a promotion before the first lock
        {{Status::Unlock, Status::FreeToUnlock, Status::Unlock}, "2", 150},
        {{Status::Unlock, Status::End, Status::Unlock}, "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        MenuWith(c.states);
        At(kScroll)->SetAnchoredPosition({0, 0});
        OpenList();
        Scroll* scroll = At(kScroll)->GetComponent<Scroll>();
        EXPECT_EQ(scroll->tempNameScrollTo, c.target);
        EXPECT_FLOAT_EQ(At(kScroll)->AnchoredPosition().y, c.y);
    }
    // A target that is no number leaves the list where it is.
    MenuWith({Status::Unlock});
    Session::Current().globals.storyBook->listChapter[0].name = "GardenOfClocks";
    At(kScroll)->SetAnchoredPosition({0, 77});
    OpenList();
    EXPECT_FLOAT_EQ(At(kScroll)->AnchoredPosition().y, 77);
}

TEST_F(ChapterList, OpeningTwiceLeavesOneRowPerChapterAndResetsTheScrollbar) {
    MenuWith({Status::Unlock, Status::Unlock, Status::Lock});
    auto* manager = At(kScroll)->GetComponent<ScrollManager>();
    manager->OpenScroll("Chapter");
    manager->OpenScroll("Chapter");
    EXPECT_EQ(At("Canvas/Chapters/Holder_Chapters/ChapterScroll/Bar")->GetComponent<Scrollbar>()->value, 0);
    Engine::StepFrames(4);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[2]->Name(), "ButtonEmpty_2");
    // An unknown category changes no row.
    manager->OpenScroll("Hats");
    Engine::StepFrames(4);
    EXPECT_TRUE(Log::HasLine("Pozvana je kategorija sa razlicitim imenom: - Hats"));
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(ChapterList, TapsActByState) {
    MenuWith({Status::Unlock, Status::Unlock, Status::Lock, Status::End});
    Session::Current().globals.storyBook->SetCurrentScene(1);
    Session::Current().globals.storyBook->SetCurrentStoryItem(3);
    OpenList();
    auto rows = Rows();
    auto tap = [&](size_t i) { ASSERT_TRUE(rows[i]->GetComponent<Button>()->Press()); };

    // A locked row on the main menu explains itself in the pop-up.
    tap(2);
    EXPECT_TRUE(Log::HasLine("Klikno na ItemChapter 3"));
    EXPECT_TRUE(IsOpen("Canvas/PopUp"));
    EXPECT_TRUE(At("Canvas/PopUp/PanelUpdate")->ActiveSelf());
    EXPECT_FALSE(At("Canvas/PopUp/ButtonUpdate")->ActiveSelf());
    EXPECT_EQ(At("Canvas/PopUp/PanelUpdate/Text")->GetComponent<Text>()->GetText(), "Complete all previous chapters!");
    EXPECT_EQ(Session::Current().globals.storyBook->listChapter[2].state, Status::Lock);

    // The test name opens it instead, and the row redraws.
    Session::Current().globals.strMyName = "ProbatorGate";
    tap(2);
    EXPECT_EQ(Session::Current().globals.storyBook->listChapter[2].state, Status::Unlock);
    EXPECT_EQ(Prefs::GetInt("ChapterStatus_2", -1), 0);
    EXPECT_TRUE(Shown(rows[2], "Chapter/Text"));

    // A finished chapter does nothing.
    tap(3);
    EXPECT_EQ(Session::Current().globals.isNextScene, 0);

    // The cursor's own chapter resumes where it was; another one starts from its beginning.
    tap(0);
    EXPECT_EQ(Session::Current().globals.storyBook->GetCurrentNumOfStoryItem(), 3);
    EXPECT_EQ(Session::Current().globals.isNextScene, 1);
    EXPECT_TRUE(At("Canvas/TransitionCover")->ActiveSelf());
    tap(1);
    EXPECT_EQ(Session::Current().globals.storyBook->PeekCurrentChapter(), 1);
    EXPECT_EQ(Session::Current().globals.storyBook->GetCurrentNumOfStoryItem(), 0);
    EXPECT_EQ(Prefs::GetInt("currentChapter", -1), 1);
}

TEST_F(ChapterList, EndMenuOffersTheNextChapterAndOpensIt) {
    StoryBook& book = SmallBook(3);
    book.listChapter[0].state = Status::Unlock;
    book.SetCurrentChapter(1);  // the story has just finished chapter "1"
    Session::Current().globals.isFirstSceneLoaded = true;
    Open("EndMenu");
    EXPECT_EQ(book.listChapter[1].state, Status::Unlock);
    EXPECT_EQ(Prefs::GetInt("ChapterStatus_1", -1), 0);
    auto* item = At("Canvas/MainMenu/ButtonEmptyEnd")->GetComponent<ScrolItemChapter>();
    ASSERT_TRUE(item && item->data);
    EXPECT_EQ(item->data->name, "2");
    EXPECT_TRUE(At("Canvas/MainMenu/ButtonEmptyEnd/Chapter/Text")->ActiveSelf());
    // A locked row on the end menu does nothing; the unlocked one plays.
    ASSERT_TRUE(At("Canvas/MainMenu/ButtonEmptyEnd")->GetComponent<Button>()->Press());
    EXPECT_EQ(Session::Current().globals.isNextScene, 1);

    // After the last chapter there is nothing to offer.
    book.SetCurrentChapter(3);
    Open("EndMenu");
    EXPECT_FALSE(At("Canvas/MainMenu/ButtonEmptyEnd")->ActiveSelf());
}

}  // namespace
}  // namespace dovra::testing
