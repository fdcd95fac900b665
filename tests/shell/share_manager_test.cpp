// The gallery's share and save buttons and the outside pages of the bundled main menu.
#include "shell/share_manager.h"

#include <fstream>

#include "platform/picture.h"
#include "platform/widgets.h"
#include "render/draw_list.h"
#include "shell/aplikacija.h"
#include "shell/moments_gallery.h"
#include "shell_fixture.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// The row of the first moment, the one that the saved position in SetUp makes available. Row 2 is
// still locked and shows neither button.
constexpr const char* kRow = "Canvas/Moments/Holder_Chapters/ChapterScroll/Scroll/1";

class Gallery : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        // Must follow ShellWorld::SetUp, which points the content root at the small fixture
        // screens; these tests need the bundled main menu and its real pictures.
        Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
        Session::Current().general.strMyLanguage = "_usa";
        Prefs::SetInt("isAppStarted", 1);
        Prefs::SetString("choosenLanguage", "_usa");
        // In chapter 2: chapter 1's moment is reached.
        for (auto [key, value] : {std::pair{"currentChapter", 1},
                                  {"currentScene", 0},
                                  {"currentStoryItem", 0},
                                  {"currentAnswer", -1},
                                  {"currentLine", 0}})
            Prefs::SetInt(key, value);
        Prefs::Save();
        Open("MainMenu");
        Engine::StepSeconds(2);
        Tap("Canvas/MainMenu/MomentsBtn");
        Engine::StepSeconds(1);
        // Saved pictures go into the test's own temporary folder. Clearing the calls afterwards
        // means Methods() lists just what the test itself sets off.
        CurrentDesktopDevice()->SetPicturesFolder(temp / "Pictures");
        CurrentDesktopDevice()->ClearActivityCalls();
    }
    static void Tap(const std::string& path) {
        TapResult r = TapButton(path);
        ASSERT_TRUE(r.Pressed()) << path << " " << r.Reason();
    }
    static const Sprite& RowSprite() { return *At(std::string(kRow) + "/Pic")->GetComponent<Image>()->sprite; }
    // Names come out in call order with repeats kept, so comparing the whole list also checks how
    // many calls there were.
    static std::vector<std::string> Methods() {
        std::vector<std::string> out;
        for (const auto& call : CurrentDesktopDevice()->ActivityCalls()) out.push_back(call.method);
        return out;
    }
};

// Each moment's card as drawn at 1080x1920: its number and buttons sit inside the card's
// foot, below the picture, and the picture is shown at its own proportions (not squeezed).
TEST_F(Gallery, NumbersAndButtonsSitInsideTheirCardsBelowThePicture) {
    DrawList list = BuildDrawList(1080, 1920);
    // Returns the first command drawn for a node path, or null if the node was not drawn. The
    // pointer refers into list.commands, so the list must stay unchanged while it is in use.
    auto drawn = [&](const std::string& path) -> const DrawCommand* {
        for (const DrawCommand& c : list.commands)
            if (c.path == path) return &c;
        return nullptr;
    };
    int rows = 0;
    for (const char* row : {"1", "2", "3"}) {
        std::string base = std::string("Canvas/Moments/Holder_Chapters/ChapterScroll/Scroll/") + row;
        const DrawCommand* card = drawn(base);
        const DrawCommand* pic = drawn(base + "/Pic");
        // A row that is not drawn, or whose card runs past the bottom edge at 1920, is left out.
        // The final check on rows keeps the test from passing with no row measured.
        if (!card || !pic || card->box.y + card->box.height > 1920) continue;  // scrolled out of view
        ++rows;
        SCOPED_TRACE(row);
        EXPECT_NEAR(pic->box.width / pic->box.height, pic->source.width / pic->source.height, 0.01f);
        for (const char* part : {"/Number", "/DownloadBtn", "/ShareBtn"}) {
            const DrawCommand* c = drawn(base + part);
            if (!c) continue;  // the buttons show only once the moment is reached
            // y grows downwards, so the part's top edge must lie at or below the picture's bottom
            // edge. The other three checks keep 10 pixels free inside the card: a card at y 100
            // with height 500 allows parts down to 590.
            EXPECT_GE(c->box.y, pic->box.y + pic->box.height) << part;
            EXPECT_LE(c->box.y + c->box.height, card->box.y + card->box.height - 10) << part;
            EXPECT_GE(c->box.x, card->box.x + 10) << part;
            EXPECT_LE(c->box.x + c->box.width, card->box.x + card->box.width - 10) << part;
        }
    }
    EXPECT_GE(rows, 1);
}

TEST_F(Gallery, ShareWritesThePictureAndHandsItOnThreeFramesLater) {
    // A tap between frames is taken in the next one, the first of the share's four.
    Tap(std::string(kRow) + "/ShareBtn");
    // The tap is taken in the first of these steps, and nothing may reach the device during three
    // of them. The fourth step, after the loop, makes the ShareToAll call.
    for (int frame = 1; frame <= 3; ++frame) {
        Engine::Step();
        EXPECT_TRUE(Methods().empty()) << "frame " << frame;
    }
    Engine::Step();
    ASSERT_EQ(Methods(), std::vector<std::string>{"ShareToAll"});
    const auto& call = CurrentDesktopDevice()->ActivityCalls()[0];
    const auto file = temp / "data" / "ShareScreenShoot.png";
    EXPECT_EQ(call.textArgs, (std::vector<std::string>{file.string(), Aplikacija::Instance()->rateUrlGooglePlay}));
    // "Pic" keeps the picture upright, the sprite's own size, opaque.
    auto shared = LoadPng(file);
    ASSERT_TRUE(shared.has_value());
    auto block = SpritePicture(RowSprite());
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(shared->width, block->width);
    EXPECT_EQ(shared->height, block->height);
    // The pixel is compared with alpha forced to 1, since the shared file is opaque even where the
    // sprite is not. Taking it a third of the way down, not at the centre, lets an upside-down
    // picture show up.
    Color c = block->GetPixel(block->width / 2, block->height / 3);
    c.a = 1;
    EXPECT_EQ(shared->GetPixel(block->width / 2, block->height / 3), c);
    // Sharing again replaces the same file, whole: no temporary file is left beside it.
    Tap(std::string(kRow) + "/ShareBtn");
    Engine::StepFrames(4);
    EXPECT_EQ(Methods().size(), 2u);
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(temp / "data")) files += f.path().extension() == ".png";
    EXPECT_EQ(files, 1);
}

TEST_F(Gallery, AnyOtherImageIsTurnedAQuarterTurnCounterClockwise) {
    auto block = SpritePicture(RowSprite());
    // Passing false asks for the turned form; the share of "Pic" in the test above is the upright
    // one. Width and height change places in the result.
    auto turned = ShareManager::SharePicture(RowSprite(), false);
    ASSERT_TRUE(block && turned);
    const int w = block->width, h = block->height;
    ASSERT_EQ(turned->width, h);
    ASSERT_EQ(turned->height, w);
    // The source's top-left ends at the bottom-left, its top-right at the top-left.
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w / 2, h / 3}, {w - 1, h - 1}}) {
        Color c = block->GetPixel(x, y);
        c.a = 1;
        // A source pixel (x, y) lands at (y, w - 1 - x). With a source 4 wide and 3 high the
        // result is 3 wide and 4 high: (0, 0) goes to (0, 3), the bottom-left, and (3, 0) goes to
        // (0, 0), the top-left.
        EXPECT_EQ(turned->GetPixel(y, w - 1 - x), c) << x << "," << y;
    }
}

TEST_F(Gallery, ShareWithoutAnImageIsOneErrorLineAndNothingShared) {
    // The cast gives the null a definite type, so the call is settled on the version that takes a
    // Node.
    At("Canvas/Moments")->GetComponent<ShareManager>()->SetShareDesign(static_cast<Node*>(nullptr));
    // Four frames are what a successful share needs, so an empty call list after them means that
    // nothing was started, not that it is still on its way.
    Engine::StepFrames(4);
    EXPECT_TRUE(Log::HasLine("SetShareDesign get null for Image UI"));
    EXPECT_TRUE(Methods().empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "data" / "ShareScreenShoot.png"));
}

TEST_F(Gallery, SavingTwiceKeepsBothPicturesInTheAlbum) {
    // No frames are stepped between the taps and the check: a save reaches the device straight
    // away, while a share is spread over several frames.
    Tap(std::string(kRow) + "/DownloadBtn");
    Tap(std::string(kRow) + "/DownloadBtn");
    EXPECT_EQ(Methods(), (std::vector<std::string>{"SaveToSD", "SaveToSD"}));
    const auto album = temp / "Pictures" / "VistrelMoments";
    EXPECT_TRUE(std::filesystem::exists(album / (RowSprite().name + ".png")));
    // The second save of the same sprite gets "-2" added before the extension instead of
    // overwriting the first file.
    EXPECT_TRUE(std::filesystem::exists(album / (RowSprite().name + "-2.png")));
    // The locked rows offer neither button.
    EXPECT_FALSE(At("Canvas/Moments/Holder_Chapters/ChapterScroll/Scroll/2/ShareBtn")->ActiveSelf());
    EXPECT_FALSE(At("Canvas/Moments/Holder_Chapters/ChapterScroll/Scroll/2/DownloadBtn")->ActiveSelf());
}

TEST_F(Gallery, ASaveThePicturesFolderRefusesSaysSoWithTheActivityLayersReason) {
    // An ordinary file stands where the pictures folder should be, so no album can be created
    // inside it. The stream is a temporary and closes at the end of this statement, before the
    // device meets the file.
    std::ofstream(temp / "NotAFolder") << "a file";
    CurrentDesktopDevice()->SetPicturesFolder(temp / "NotAFolder");
    Log::ClearCapture();
    Tap(std::string(kRow) + "/DownloadBtn");
    EXPECT_TRUE(Log::HasLine("Error Contacting Android!"));
    // The capture was cleared just before the tap, so the count covers this save alone. One error
    // means that the "Error Contacting Android!" line is not itself logged as an error.
    EXPECT_EQ(Log::CountErrors(), 1) << "the reason, from the activity layer";
    EXPECT_TRUE(std::filesystem::exists(temp / "data" / (RowSprite().name + ".png"))) << "the picture stays";
}

TEST_F(Gallery, OutsidePagesOpenThroughTheDevice) {
    // The outside pages are reached from the main menu, so the gallery is left first. Each panel
    // gets a second to finish its animation before the next button is tapped.
    Tap("Canvas/Moments/ButtonBack");
    Engine::StepSeconds(1);
    Tap("Canvas/MainMenu/LikeUsBtn");
    Engine::StepSeconds(1);
    Aplikacija* app = Aplikacija::Instance();
    struct Case {
        const char* button;
        std::string url;
    };
    // Seven of the addresses come from Aplikacija and are simply opened. The Facebook one belongs
    // to the device and goes through an activity call, which is why Methods() holds the single
    // entry "ShareFBlink" after the loop.
    for (const Case& c :
         {Case{"Rate", app->rateUrlGooglePlay}, Case{"FAQ", app->faqUrl}, Case{"Web", app->webUrl},
          Case{"Instagram", app->instagramUrl}, Case{"Twitter", app->twitterUrl}, Case{"YouTube", app->youTubeUrl},
          Case{"VKontakte", app->vkUrl}, Case{"Facebook", CurrentDesktopDevice()->facebookPageUrl}}) {
        Tap(std::string("Canvas/LikeUs/Panel/") + c.button);
        // Stops here if nothing was opened, because back() on an empty list is undefined.
        ASSERT_FALSE(CurrentDesktopDevice()->OpenedUrls().empty()) << c.button;
        EXPECT_EQ(CurrentDesktopDevice()->OpenedUrls().back(), c.url) << c.button;
        EXPECT_TRUE(DesktopDevice::IsOpenableUrl(c.url)) << c.button;
    }
    EXPECT_EQ(Methods(), std::vector<std::string>{"ShareFBlink"});
    app->SetPivotPanel(At("Canvas/LikeUs/Panel"));
    EXPECT_EQ(At("Canvas/LikeUs/Panel")->Rect().pivot, (Vec2{0.5f, 0.4f}));
}

}  // namespace
}  // namespace dovra::testing
