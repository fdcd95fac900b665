// The avatar editor on the bundled screen: picks go to the rig and the working copy, only
// the confirm saves, a locked outfit is not confirmed, and a damaged file is set aside.
#include <gtest/gtest.h>

#include <map>

#include "../story/story_fixture.h"
#include "actors/actor_control.h"
#include "editor/editor_chapter_manager.h"
#include "editor/scrol_item_editor.h"
#include "platform/animator.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "render/draw_list.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// Path prefix of the outfit cards: the tests append a card's number, so "2" gives ButtonEmpty_2,
// and also paths below it such as "5/Image/Lock".
const std::string kCards = "Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View/Content/ButtonEmpty_";
const std::string kPicker = "Canvas/MainMenu/ColorPicker/";

class Editor : public StoryWorld {
protected:
    std::filesystem::path File() { return temp / "data" / "DovraAvatarParameter_Me.json"; }
    void Open() {
        Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
        Session::Current().globals.SetStoryBook();
        Session::Current().globals.isFirstSceneLoaded = true;  // reached from the story, not opened on its own
        ScreenManager::LoadScreen("EditorCharacter");
        Engine::StepSeconds(0.5);
        ASSERT_EQ(ScreenManager::CurrentScreenName(), "EditorCharacter") << ScreenManager::LastLoadError();
    }
    static EditorChapterManager& Controller() { return *Engine::Find("Canvas")->GetComponent<EditorChapterManager>(); }
    static MyAvatarParameter& Saved() { return Session::Current().globals.storyBook->myAvatarParameterMe; }
    static std::string Mesh(const std::string& part) {
        return Engine::Find("EditorStage/ActorView/Me/Me/" + part)->GetComponent<SpriteMeshPart>()->MeshName();
    }
    static void Tap(const std::string& path) {
        ASSERT_TRUE(TapButton(path).Pressed()) << path << ": " << TapButton(path).Reason();
        Engine::StepSeconds(0.5);
    }
    static void Slide(const std::string& slider, float value) {
        ASSERT_TRUE(Engine::Find(kPicker + slider)->GetComponent<Slider>()->Drag(value));
    }
    static std::vector<Node*> Cards() {
        std::vector<Node*> cards;
        for (const auto& child : Engine::Find(kCards.substr(0, kCards.size() - 13))->Children())
            if (child->Name() != "ButtonEmpty" && !child->IsMarkedForDestroy()) cards.push_back(child.get());
        return cards;
    }
    static std::string CardName(Node* card) { return card->Find("Image/Text")->GetComponent<Text>()->GetText(); }
    static float SliderValue(const std::string& slider) {
        return Engine::Find(kPicker + slider)->GetComponent<dovra::Slider>()->value;
    }
};

// The Eyes tab has eye-colour cards of its own: a pick tints both eyes, is written into the
// working copy and moves the picker there, and leaves the hair as it was.
TEST_F(Editor, TheEyesTabListsEyeCardsAndAPickChangesTheEyesNotTheHair) {
    Open();
    Tap("Canvas/MainMenu/Panel_Category_Girl/Button_Hair");
    Tap(kCards + "2");
    const std::string hair = Mesh("Head/HairBack");
    Tap("Canvas/MainMenu/Panel_Category_Girl/Button_Eye");
    auto cards = Cards();
    ASSERT_EQ(cards.size(), 6u);
    for (Node* card : cards) {
        EXPECT_NE(card->GetComponent<ScrolItemEditorEye>(), nullptr) << card->Name();
        EXPECT_EQ(card->GetComponent<ScrolItemEditorHair>(), nullptr) << card->Name();
    }
    EXPECT_EQ(CardName(cards[2]), "Green");
    Tap(kCards + "2");
    const ColorPair green{0.33f, 0.55f};
    EXPECT_EQ(Controller().tempAvatarParameter.eyeColor, green);
    EXPECT_EQ(Controller().tempAvatarParameter.hairTypeID, "2") << "the hair pick before stays";
    EXPECT_EQ(Mesh("Head/HairBack"), hair);
    Color expected = ColorHSVtoRGBE::GetColor(green);
    for (Renderer* eye : {Controller().actorMe->eyeLeft, Controller().actorMe->eyeRight}) {
        ASSERT_NE(eye, nullptr);
        EXPECT_NEAR(eye->materialColor.r, expected.r, 0.01f);
        EXPECT_NEAR(eye->materialColor.g, expected.g, 0.01f);
        EXPECT_NEAR(eye->materialColor.b, expected.b, 0.01f);
    }
    EXPECT_NEAR(SliderValue("SliderHue"), green.x, 1e-4);
    EXPECT_NEAR(SliderValue("SliderSaturation"), green.y, 1e-4);
}

// Every card reads a name in the player's language, never the catalogue's internal one.
TEST_F(Editor, CardsAreNamedInThePlayersLanguage) {
    struct Case {
        const char* language;
        const char* tab;
        std::vector<std::string> firstNames;
    };
    const Case cases[] = {
        {"_usa", "Button_Dresses", {"School uniform", "Blue dress", "Sailor top"}},
        {"_de", "Button_Dresses", {"Schuluniform", "Blaues Kleid", "Matrosenhemd"}},
        {"_ja", "Button_Hair", {"髪型 1", "髪型 2", "髪型 3"}},
        {"_fr", "Button_Eye", {"Marron", "Noisette", "Verts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Prefs::SetString("choosenLanguage", c.language);
        Session::Current().globals.SetStoryBook();
        Open();
        Tap(std::string("Canvas/MainMenu/Panel_Category_Girl/") + c.tab);
        auto cards = Cards();
        ASSERT_GE(cards.size(), c.firstNames.size());
        for (size_t i = 0; i < c.firstNames.size(); ++i) EXPECT_EQ(CardName(cards[i]), c.firstNames[i]);
        for (Node* card : cards) {
            EXPECT_FALSE(CardName(card).empty());
            EXPECT_EQ(CardName(card).find("SchoolUniform"), std::string::npos);
        }
    }
}

TEST_F(Editor, PicksShowAtOnceButOnlyTheConfirmSaves) {
    Open();
    EXPECT_EQ(Controller().lastCategorySelected, "Dresses");
    // The first category raised the card list: its animator is on the list engine's parent.
    auto* list = Engine::Find("Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View")->GetComponent<Animator>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurrentStateName(), "ScaleUpScroll");
    Tap(kCards + "2");  // Sailor, tintable: the picker shows
    Slide("SliderHue", 2.f / 3);
    Slide("SliderSaturation", 1);
    EXPECT_EQ(Mesh("Me_Dress"), "Dovra/Outfits/Dresses/Dress_Sailor/Me_Sailor_Dress");
    // Hue 2/3 is 240 degrees on the colour wheel, and full saturation leaves no red or green,
    // hence pure blue.
    EXPECT_EQ(Engine::Find("EditorStage/ActorView/Me/Me/Me_Dress")->GetComponent<SpriteMeshPart>()->color,
              (Color{0, 0, 1, 1}));
    EXPECT_EQ(Controller().tempAvatarParameter.clothesDressID, "2");
    // The working copy keeps the hue and saturation pair, not the resulting colour, so the sliders
    // can be set from it again.
    EXPECT_EQ(Controller().tempAvatarParameter.clothesDressColor, (ColorPair{2.f / 3, 1}));
    Tap("Canvas/MainMenu/Panel_Category_Girl/Button_Hair");
    Tap(kCards + "3");
    // Card number and mesh number differ here: card 3 shows the mesh ending in 4, while the stored
    // ID is "3".
    EXPECT_EQ(Mesh("Head/HairBack"), "Dovra/Outfits/HairTypes/HairMe_Back4");

    EXPECT_EQ(Saved().clothesDressID, "0") << "the story book's set is untouched before the confirm";
    EXPECT_FALSE(std::filesystem::exists(File()));

    ASSERT_TRUE(Controller().SetAllParamOK());
    auto text = ReadWholeFile(File());
    ASSERT_TRUE(text);
    // Parsed back from disk, so this covers writing and reading as well as the values in memory.
    auto back = MyAvatarParameter::CreateFromJSON(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->clothesDressID, "2");
    EXPECT_EQ(back->clothesDressColor, (ColorPair{2.f / 3, 1}));
    EXPECT_EQ(back->hairTypeID, "3");
    EXPECT_EQ(Saved().hairTypeID, "3");
    for (const auto& entry : std::filesystem::directory_iterator(temp / "data"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file left";
}

// The screen as drawn at 1080×1920 in every tab: the cards stay clear of Back and OK, the
// colour picker lies on the band below the figure (never over the part of it that shows),
// and every button is at least 120 px tall.
TEST_F(Editor, CardsPickerAndFigureKeepTheirOwnPlacesInEveryTab) {
    Open();
    struct Step {
        const char* tab;
        const char* card;  // tapped so the picker shows where the tab has one
        bool wholeFigure;  // the outfits show all of her; hair and eyes a close-up cut by the band
    };
    for (const Step& step :
         {Step{"Button_Dresses", "1", true}, Step{"Button_Hair", "0", false}, Step{"Button_Eye", "2", false}}) {
        SCOPED_TRACE(step.tab);
        Tap(std::string("Canvas/MainMenu/Panel_Category_Girl/") + step.tab);
        Tap(kCards + step.card);
        DrawList list = BuildDrawList(1080, 1920);
        auto boxOf = [&](const std::string& path) {
            for (const DrawCommand& c : list.commands)
                if (c.path == path) return c.box;
            ADD_FAILURE() << path << " isn't drawn";
            return Rect{};
        };
        const Rect back = boxOf("Canvas/MainMenu/ButtonBack"), ok = boxOf("Canvas/MainMenu/ButtonConfirm");
        const Rect band = boxOf("Canvas/FooterBand"), picker = boxOf("Canvas/MainMenu/ColorPicker");
        for (const DrawCommand& c : list.commands) {
            if (c.path.find("/Content/ButtonEmpty_") != std::string::npos && c.path.ends_with("/Image")) {
                EXPECT_LT(c.box.y + c.box.height, std::min(back.y, ok.y)) << c.path;
                EXPECT_GT(c.box.y, picker.y + picker.height - 1) << c.path;
            }
            if (step.wholeFigure && c.path.starts_with("EditorStage/ActorView/Me/Me/")) {
                EXPECT_LE(c.box.y + c.box.height, band.y) << c.path << " is under the band the picker lies on";
            }
        }
        EXPECT_GE(picker.y, band.y);
        std::map<std::string, float> heights;  // a button's tallest region (its icon strip is a region too)
        for (const HitRegion& hit : list.hits)
            if (hit.pressable) heights[hit.button] = std::max(heights[hit.button], hit.box.height);
        EXPECT_GE(heights.size(), 7u);
        for (const auto& [button, height] : heights) EXPECT_GE(height, 120.f) << button;
    }
}

TEST_F(Editor, LockedOutfitIsTriedOnButNotConfirmed) {
    Open();
    Tap(kCards + "5");  // Wedding, locked
    EXPECT_EQ(Mesh("Me_Dress"), "Dovra/Outfits/Dresses/Dress_Wedding/Me_Wedding_Dress");
    EXPECT_TRUE(Engine::Find(kCards + "5/Image/Lock")->ActiveSelf());
    // Drops messages logged while opening and tapping, so the error below can only come from the
    // confirm.
    Log::ClearCapture();
    // The confirm still succeeds and writes the file; only the locked dress is held back, leaving
    // the default "0".
    ASSERT_TRUE(Controller().SetAllParamOK());
    EXPECT_TRUE(Log::HasError("SetAllParamOK: the outfit Wedding is locked; the saved outfit stays"));
    EXPECT_EQ(MyAvatarParameter::CreateFromJSON(*ReadWholeFile(File()))->clothesDressID, "0");
}

TEST_F(Editor, UntintedOutfitStoresNoTintAndLeavesTheSliders) {
    Open();
    Tap(kCards + "1");  // Blue, tintable
    // Gives the slider a known position that the untinted card must not disturb.
    Slide("SliderHue", 0.25f);
    Tap(kCards + "4");  // Festival, untinted
    // The pair {-1, 0} means no tint, and showing the palette with it must leave the hue at 0.25.
    EXPECT_EQ(Controller().tempAvatarParameter.clothesDressColor, (ColorPair{-1, 0}));
    Controller().ShowColorPalete();
    EXPECT_FLOAT_EQ(Engine::Find(kPicker + "SliderHue")->GetComponent<Slider>()->value, 0.25f);
    // The same category again does nothing.
    Controller().tempAvatarParameter.hairTypeID = "marker";
    // Dresses has been the selected category since the screen opened. No card gives "marker", so
    // it would vanish if the tap reset the working copy.
    Tap("Canvas/MainMenu/Panel_Category_Girl/Button_Dresses");
    EXPECT_EQ(Controller().tempAvatarParameter.hairTypeID, "marker");
}

TEST_F(Editor, DamagedFileIsSetAsideAndKeptUntilAConfirm) {
    std::filesystem::create_directories(temp / "data");
    WriteFileAtomic(File(), R"({"name":"Me","hairTypeID":)");
    Open();
    EXPECT_EQ(Errors().size(), 1u) << ::testing::PrintToString(Errors());
    EXPECT_EQ(Saved().hairTypeID, "0") << "defaults";
    EXPECT_FALSE(std::filesystem::exists(File()));
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "data"))
        if (entry.path().filename().string().starts_with("DovraAvatarParameter_Me.json.unreadable-"))
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(*ReadWholeFile(aside[0]), R"({"name":"Me","hairTypeID":)");
    // Leaving without a confirm writes nothing; the confirm writes a fresh file beside it.
    Session::Current().globals.SetStoryBook();
    EXPECT_FALSE(std::filesystem::exists(File()));
    Open();
    ASSERT_TRUE(Controller().SetAllParamOK());
    EXPECT_TRUE(MyAvatarParameter::CreateFromJSON(*ReadWholeFile(File())));
    EXPECT_EQ(*ReadWholeFile(aside[0]), R"({"name":"Me","hairTypeID":)");
}

}  // namespace
}  // namespace dovra::testing
