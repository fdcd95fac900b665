/*
 * Reads story books, character catalogues and background catalogues from content files and checks
 * the resulting objects, the session's globals and the captured log. A test uses either the
 * content StoryWorld supplies or, after OwnContent, files it writes itself. Stored chapter states
 * are applied while the book is read, so Prefs must be set before BuildBook. The book belongs to
 * the session, and the reference BuildBook returns is good only as long as the session keeps that
 * book. Broken input is expected to leave a shorter or empty book and an error line, not to end
 * the run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/arabic_shaper.h"
#include "story/session.h"
#include "story_fixture.h"

namespace dovra::testing {
namespace {

using Status = GlobalEnum::ChapterStatus;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class BookReader : public StoryWorld {
protected:
    // Returns the isLast flags in scene order, so one ElementsAre checks both how many scenes are
    // final and which ones.
    static std::vector<bool> LastFlags(const StoryChapter& chapter) {
        std::vector<bool> out;
        for (const auto& s : chapter.listStoryScene) out.push_back(s.isLast);
        return out;
    }
    // A story book file of chapters given as (name, state, scene names).
    static std::string BookFile(
        const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>& chapters) {
        // Names and states go into the XML unescaped, so callers must pass text without quotes,
        // ampersands or angle brackets. The scenes differ only in name, and there is no cast.
        std::string xml = "<story>\n";
        for (const auto& [name, state, scenes] : chapters) {
            xml += "<chapter name=\"" + name + "\" state=\"" + state + "\"><nameLanguages><lang langauge=\"_eng\">T" +
                   name + "</lang></nameLanguages>\n";
            for (const auto& s : scenes)
                xml += "<scene name=\"" + s +
                       "\" isAvatar=\"0\" background=\"b\" side=\"Center\" sound=\"s\" isEditAvatar=\"0\"/>\n";
            xml += "</chapter>\n";
        }
        return xml + "</story>\n";
    }
};

TEST_F(BookReader, ReadsChaptersScenesAndCast) {
    StoryBook& book = BuildBook();
    ASSERT_EQ(book.listChapter.size(), 5u);
    // Five entries but three story chapters: the promotion and the end chapter, at indexes 3 and
    // 4, are not counted.
    EXPECT_EQ(book.numberOfStoryChapter, 3);
    const StoryChapter& first = book.listChapter[0];
    EXPECT_EQ(first.name, "1");
    EXPECT_EQ(first.state, Status::Unlock);
    ASSERT_EQ(first.dicNameLanguages.size(), 2u);
    // The titles keep the order of the file. A map sorted by key would put "_ar" first.
    EXPECT_EQ(first.dicNameLanguages.begin()->first, "_eng");
    EXPECT_EQ(*first.dicNameLanguages.get("_ar"), "الميناء");

    const StoryScene& s1 = first.listStoryScene[0];
    EXPECT_EQ(s1.nameChapter, "1");
    EXPECT_TRUE(s1.isAvatar);
    EXPECT_EQ(s1.backgroundSide, "Left");
    EXPECT_TRUE(s1.isBtnEditorAvatartON);
    EXPECT_TRUE(s1.isKapuljacaON);
    // The list keeps repeats, so "Me" stands in it twice.
    EXPECT_THAT(s1.listActors, ElementsAre("Me", "Mira", "Me"));
    EXPECT_THAT(s1.listMoments, ElementsAre("Moment_1"));
    EXPECT_THAT(s1.listParticles, ElementsAre("Rain"));
    EXPECT_TRUE(s1.listStoryItems.empty());
    EXPECT_FALSE(first.listStoryScene[1].isKapuljacaON) << "only \"1\" is true";
    EXPECT_FALSE(first.listStoryScene[1].isBtnEditorAvatartON);
    EXPECT_TRUE(first.listStoryScene[2].isMeArmor);
    EXPECT_TRUE(first.listStoryScene[2].isMeArmorHelmetOff);

    ASSERT_EQ(book.dicActorsData.size(), 3u);
    EXPECT_EQ(book.dicActorsData.begin()->first, "Me");
    const ActorData& me = *book.dicActorsData.get("Me");
    EXPECT_TRUE(me.isAnima2D);
    EXPECT_EQ(me.texture, "actor_me");
    ASSERT_EQ(me.dicEmoParameter.size(), 2u);
    // An emotion maps to a list of parameters, again in file order.
    EXPECT_THAT(*me.dicEmoParameter.get("Joy"), ElementsAre("Mouth_Smile", "Eyes_Happy"));
    const ActorData& mira = *book.dicActorsData.get("Mira");
    EXPECT_FALSE(mira.isAnima2D);
    EXPECT_TRUE(mira.isTextOnMe);

    EXPECT_TRUE(Log::HasLine("+ Number of Story chapter + 3"));
    EXPECT_TRUE(Log::HasLine("+ Finished ReadXMLBook + 5 : 3"));
    // The message after << is built only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The letter at the end of the chapter's last scene name says how many scenes at the end are
// final: "a" one, "b" two, "c" three, "d" four. With four scenes and "b", indexes 2 and 3 are
// flagged.
TEST_F(BookReader, FinalScenesFollowTheLastSceneSuffix) {
    StoryBook& book = BuildBook();
    EXPECT_THAT(LastFlags(book.listChapter[0]), ElementsAre(false, false, true, true));       // ends in "b"
    EXPECT_THAT(LastFlags(book.listChapter[1]), ElementsAre(false, true, true, true));        // "c"
    EXPECT_THAT(LastFlags(book.listChapter[2]), ElementsAre(false, true, true, true, true));  // "d"
    EXPECT_TRUE(book.listChapter[0].listStoryScene[0].isFirst);
    EXPECT_FALSE(book.listChapter[0].listStoryScene[1].isFirst);

    OwnContent();
    Write("Dovra/XML/StoryBook.xml", BookFile({{"1", "Unlock", {"scene_1", "scene_2a"}},
                                               {"2", "Lock", {"scene_3", "scene_4b"}},
                                               {"3", "Lock", {"scene_5d"}}}));
    StoryBook& own = BuildBook();
    EXPECT_THAT(LastFlags(own.listChapter[0]), ElementsAre(false, true));  // "a": only the last
    // Both scenes are final here, so the first one carries isFirst and isLast together, as the
    // next check shows.
    EXPECT_THAT(LastFlags(own.listChapter[1]), ElementsAre(true, true));   // two scenes, "b"
    EXPECT_TRUE(own.listChapter[1].listStoryScene[0].isFirst);
    // "d" asks for four final scenes and the chapter has one. The count stops at the start of the
    // list.
    EXPECT_THAT(LastFlags(own.listChapter[2]), ElementsAre(true));  // "d" with one scene
}

TEST_F(BookReader, StoredChapterStateWinsOverTheFile) {
    // One row is the state written in the file, the stored number if there is one, and the number
    // the chapter must end up with. Read from the rows without a stored value, Unlock is 0,
    // FreeToUnlock is 1, Lock is 2 and an unknown word becomes 5.
    struct Case {
        std::string fileState;
        std::optional<int> stored;
        int want;
    };
    const Case cases[] = {
        {"Lock", 0, 0},
        {"Unlock", 2, 2},
        {"Lock", std::nullopt, 2},
        {"Unlock", std::nullopt, 0},
        {"FreeToUnlock", std::nullopt, 1},
        {"Lock", 3, 3},
        {"Nonsense", std::nullopt, 5},
        {"Nonsense", 0, 0},
    };
    OwnContent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileState + " stored " + (c.stored ? std::to_string(*c.stored) : "none"));
        // Without this a number stored by one row would still be there for the next, and the rows
        // with nothing stored would test the wrong thing.
        Prefs::DeleteAll();
        // The number in the key is one less than the chapter's name: ChapterStatus_1 belongs to
        // chapter "2", which is listChapter[1].
        if (c.stored) Prefs::SetInt("ChapterStatus_1", *c.stored);
        Write("Dovra/XML/StoryBook.xml", BookFile({{"1", "Unlock", {"scene_1"}}, {"2", c.fileState, {"scene_2"}}}));
        StoryBook& book = BuildBook();
        ASSERT_EQ(book.listChapter.size(), 2u);
        EXPECT_EQ(static_cast<int>(book.listChapter[1].state), c.want);
        EXPECT_EQ(book.numberOfStoryChapter, 2) << "counted by the file state";
    }
}

TEST_F(BookReader, StoredStateOfTheWrongKindReadsAsAbsent) {
    // The key holds a string where a number is expected. The chapter falls back to the file's
    // state, Lock, and the error names the key so that the bad entry can be found.
    Prefs::SetString("ChapterStatus_1", "Unlock");
    StoryBook& book = BuildBook();
    EXPECT_EQ(book.listChapter[1].state, Status::Lock);
    EXPECT_THAT(Errors(), ::testing::Contains(HasSubstr("ChapterStatus_1")));
}

TEST_F(BookReader, PromotionAndEndChapters) {
    StoryBook& book = BuildBook();
    const StoryChapter& promo = book.listChapter[3];
    EXPECT_EQ(promo.name, "more-stories");
    EXPECT_EQ(promo.state, Status::Promotion);
    // A promotion entry carries store links in place of scenes, so code that takes the first scene
    // of a chapter must check for an empty list.
    EXPECT_TRUE(promo.listStoryScene.empty());
    EXPECT_EQ(promo.linkgp, "https://play.example/dovra");
    EXPECT_EQ(promo.linkios, "https://apps.example/dovra");

    const StoryChapter& end = book.listChapter[4];
    EXPECT_EQ(end.state, Status::End);
    ASSERT_EQ(end.listStoryScene.size(), 1u);
    // The only scene of the end chapter is first and last by position, yet neither flag is set:
    // the flags are for story chapters.
    EXPECT_FALSE(end.listStoryScene[0].isFirst);
    EXPECT_FALSE(end.listStoryScene[0].isLast);
    EXPECT_EQ(book.numberOfStoryChapter, 3);
}

// The titles look into the book file's text: a chapter moved out of the book, a copy of its
// titles and a copied title keep theirs after the book is gone (the sanitizer build sees a
// dangling one).
TEST_F(BookReader, TitlesTakenOutOfTheBookOutliveIt) {
    StoryBook& book = BuildBook();
    // Read as views: building the strings here would leave the titles no longer views.
    const std::string english(book.listChapter[0].dicNameLanguages.get("_eng")->view());
    // These strings own their text, so they can serve as the expected values once the book is
    // gone.
    const std::string arabic(book.listChapter[0].dicNameLanguages.get("_ar")->view());
    ASSERT_FALSE(english.empty());
    // Three ways out of the book are tried: a copy of the whole map, a copy of one title and a
    // move of the chapter. Both copies must be taken before the move empties the chapter in the
    // book.
    auto copied = book.listChapter[0].dicNameLanguages;
    SceneText title = *book.listChapter[0].dicNameLanguages.get("_ar");
    StoryChapter moved = std::move(book.listChapter[0]);
    // Destroys the book, so the reference named book must not be used below; only the locals may
    // be read.
    Session::Current().globals.storyBook.reset();
    EXPECT_EQ(*moved.dicNameLanguages.get("_eng"), english);
    EXPECT_EQ(*copied.get("_ar"), arabic);
    EXPECT_EQ(title, arabic);
    moved.dicNameLanguages.insert_or_assign("_fr", "Le port");  // grows the map: its texts move
    EXPECT_EQ(*moved.dicNameLanguages.get("_eng"), english);
}

TEST_F(BookReader, EndChapterTakesTheStoredStateOfItsNumber) {
    Prefs::SetInt("ChapterStatus_3", 0);  // chapter "4" reads the state of index 3
    StoryBook& book = BuildBook();
    // The key follows the chapter's name, not its place in the list: this chapter stands at index
    // 4 but is named "4", so it reads ChapterStatus_3.
    EXPECT_EQ(book.listChapter[4].state, Status::Unlock);
    EXPECT_EQ(book.listChapter[3].state, Status::Promotion) << "a Promotion entry never consults the store";
    EXPECT_EQ(book.numberOfStoryChapter, 3);
}

TEST_F(BookReader, ActorDisplayNamesAreShapedForRightToLeftOnly) {
    BuildBook();
    // The names are kept in the session's globals, not in the book, and this check guards the
    // dereference that follows.
    ASSERT_TRUE(Session::Current().globals.actorNamesByLang);
    const auto& names = *Session::Current().globals.actorNamesByLang;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(*names.get("Mira")->get("_eng"), "Aunt Mira");
    EXPECT_EQ(*names.get("Mira")->get("_ar"), ShapeArabic("ميرا", {.removeDiacritics = true}));
    // The line above computes its expected text with the same shaper, so it would also pass if
    // shaping changed nothing. This check rules that out.
    EXPECT_NE(*names.get("Mira")->get("_ar"), "ميرا");
    EXPECT_EQ(*names.get("Narator")->get("_eng"), "ميرا") << "the same text under _eng is kept as written";
}

TEST_F(BookReader, ContentErrorStopsTheReadAndKeepsWhatWasRead) {
    OwnContent();
    Write("Dovra/XML/StoryBook.xml", R"(<story>
  <chapter name="1" state="Unlock"><nameLanguages/><scene name="scene_1" isAvatar="0" background="b" side="c" sound="s" isEditAvatar="0"/></chapter>
  <chapter name="two" state="Lock"><nameLanguages/><scene name="scene_2" isAvatar="0" background="b" side="c" sound="s" isEditAvatar="0"/></chapter>
  <chapter name="3" state="Lock"><nameLanguages/><scene name="scene_3" isAvatar="0" background="b" side="c" sound="s" isEditAvatar="0"/></chapter>
  <actor name="Me" texture="t" isAnima2D="1" isTextOnMe="0"/>
</story>)");
    StoryBook& book = BuildBook();
    // The name "two" stops the whole read, not just its own chapter. Chapter "3" and the actor
    // after it are well formed but are not reached.
    ASSERT_EQ(book.listChapter.size(), 1u);
    EXPECT_TRUE(book.dicActorsData.empty());
    EXPECT_THAT(Errors(), ::testing::Contains(HasSubstr("Dovra/XML/StoryBook: chapter name is not a decimal integer")));
    // The line with the chapter count is missing after a stopped read, so it can be taken as a
    // sign that the chapters were read to the end.
    EXPECT_FALSE(Log::HasLine("+ Number of Story chapter + 1"));
}

TEST_F(BookReader, RepeatedActorStopsTheRead) {
    OwnContent();
    Write("Dovra/XML/StoryBook.xml", R"(<story>
  <actor name="A" texture="t" isAnima2D="1" isTextOnMe="0"/>
  <actor name="A" texture="t" isAnima2D="1" isTextOnMe="0"/>
  <actor name="B" texture="t" isAnima2D="x" isTextOnMe="0"/>
</story>)");
    StoryBook& book = BuildBook();
    // The first "A" stays, the second stops the read, and "B" after it is never added.
    EXPECT_EQ(book.dicActorsData.size(), 1u);
    EXPECT_THAT(Errors(), ::testing::Contains(HasSubstr("a second actor \"A\"")));
}

TEST_F(BookReader, MalformedBookKeepsTheChaptersCompletedBeforeTheBreak) {
    OwnContent();
    std::string good = BookFile({{"1", "Unlock", {"scene_1", "scene_2"}}, {"2", "Lock", {"scene_3", "scene_4"}}});
    // Cut inside the second chapter, in the middle of its second scene's attributes.
    std::string cut = good.substr(0, good.find("scene_4") + 3);
    Write("Dovra/XML/StoryBook.xml", cut);
    StoryBook& book = BuildBook();
    // The second chapter is dropped as a whole, including scene_3, which was complete before the
    // cut. A chapter joins the book only once its closing tag has been read.
    ASSERT_EQ(book.listChapter.size(), 1u);
    EXPECT_EQ(book.listChapter[0].listStoryScene.size(), 2u);
    EXPECT_EQ(book.numberOfStoryChapter, 1);
    EXPECT_THAT(Errors(), ::testing::Contains(HasSubstr("Dovra/XML/StoryBook: XML error at byte ")));

    // Cut just after the last chapter closed: every chapter is complete and kept.
    Write("Dovra/XML/StoryBook.xml", good.substr(0, good.rfind("</chapter>") + 10));
    // The 10 is the length of the closing chapter tag, so the cut falls right behind it and only
    // the closing story tag is lost.
    EXPECT_EQ(BuildBook().listChapter.size(), 2u);
}

TEST_F(BookReader, MissingBookIsOneErrorLine) {
    OwnContent();
    StoryBook& book = BuildBook();
    // The caller gets an empty book, not a null one, so it can go on without a special case. The
    // background catalogue is missing as well and reports that on its own line.
    EXPECT_TRUE(book.listChapter.empty());
    EXPECT_TRUE(Log::HasError("Resource not found: Dovra/XML/StoryBook"));
    EXPECT_TRUE(Log::HasError("Nisam ucitao jason : Dovra/XML/backgroundAll !!!"));
    EXPECT_FALSE(Session::Current().globals.backgroundTexturesAll);
}

TEST_F(BookReader, AppearanceCatalogue) {
    StoryBook& book = BuildBook();
    const MyColor* skin = book.GetSkinColor("0");
    ASSERT_NE(skin, nullptr);
    // The channels are scaled by 255, so 128 becomes about 0.502, and alpha is 1.
    EXPECT_EQ(skin->col, (Color{1.f, 128 / 255.f, 0.f, 1.f}));
    // This is the word "null" as text, so code that looks for a missing shader must compare
    // strings.
    EXPECT_EQ(skin->shader, "null");
    EXPECT_EQ(book.GetSkinColor("1")->shader, "Skin");
    // An unknown id gives a null pointer, which callers must check before using the colour.
    EXPECT_EQ(book.GetSkinColor("9"), nullptr);
    EXPECT_EQ(book.GetListSkinColors().size(), 2u);
    EXPECT_NE(book.GetHairColor("0"), nullptr);

    EXPECT_FALSE(book.GetHairType("0")->isCrown);
    EXPECT_TRUE(book.GetHairType("0")->isColor);
    EXPECT_FALSE(book.GetHairType("1")->isCrown) << "\"true\" is not \"1\"";
    EXPECT_EQ(book.GetHairType("1")->side, "M2");
    EXPECT_EQ(book.GetListHairType().size(), 2u);

    EXPECT_EQ(book.GetClothesType("1")->isOndrael, ClothesType::ClothesBody::Ondrael);
    EXPECT_EQ(book.GetClothesType("2")->isOndrael, ClothesType::ClothesBody::Both);
    EXPECT_EQ(book.GetClothesType("1")->locked, 3);
    std::vector<std::string> ids;
    for (const auto* c : book.GetAllClothes("Dresses")) ids.push_back(c->idClothes);
    EXPECT_THAT(ids, ElementsAre("0", "1", "2")) << "every category, file order";

    ASSERT_TRUE(Session::Current().globals.backgroundTexturesAll);
    const auto& backgrounds = *Session::Current().globals.backgroundTexturesAll;
    ASSERT_NE(backgrounds.GetBackgroundTextures("Hall"), nullptr);
    EXPECT_EQ(backgrounds.GetBackgroundTextures("Hall")->prefabName, "Hall_Decor");
    EXPECT_EQ(backgrounds.GetBackgroundTextures("Attic"), nullptr);
}

TEST_F(BookReader, RepeatedCatalogueIdStopsThatRead) {
    OwnContent();
    Write("Dovra/XML/EditorCharacter.xml", R"(<e><colorSkin><color id="0" red="1" green="2" blue="3"/>
      <color id="0" red="1" green="2" blue="3"/></colorSkin><colorHair><color id="5" red="1" green="2" blue="3"/></colorHair></e>)");
    StoryBook& book = BuildBook();
    EXPECT_EQ(book.dicColorSkin.size(), 1u);
    // The hair colour is valid but stands after the repeated skin colour. The repeat ends the read
    // of the whole file, not only of its section.
    EXPECT_TRUE(book.dicColorHair.empty());
    EXPECT_THAT(Errors(), ::testing::Contains(HasSubstr("a second skin colour \"0\"")));
}

TEST_F(BookReader, BrokenBackgroundCatalogueKeepsTheEntriesReadBeforeTheBreak) {
    auto all = BackgroundTexturesAll::CreateFromJSON(
        R"({"listBackgroundTexture": [{"backgroundName": "A", "prefabName": "PA"}, {"backgroundName": "B", "pre)",
        "bg");
    ASSERT_TRUE(all);
    // Entry "A" was closed before the text breaks off; "B" is cut inside its second key and is
    // dropped.
    ASSERT_EQ(all->listBackgroundTexture.size(), 1u);
    EXPECT_EQ(all->listBackgroundTexture[0].prefabName, "PA");
    // Asks for exactly one error, so it has to stand before the next calls, which may log more.
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("bg: JSON error at byte ")));
    // A root that is not an object gives no catalogue at all, while an empty object gives a
    // catalogue with an empty list.
    EXPECT_FALSE(BackgroundTexturesAll::CreateFromJSON("[1, 2]", "bg"));
    EXPECT_TRUE(BackgroundTexturesAll::CreateFromJSON("{}", "bg")->listBackgroundTexture.empty());
}

TEST_F(BookReader, ContentRootIsNeverLeftByChapterNames) {
    OwnContent();
    Write("Dovra/XML/StoryBook.xml", BookFile({{"1", "Unlock", {"scene_1"}}}));
    StoryBook& book = BuildBook();
    StoryScene& scene = book.listChapter[0].listStoryScene[0];
    // The chapter's name becomes part of the path of the scene's file, so this value would climb
    // out of the content folder. It is changed after the book was read, to try the scene reader
    // alone.
    scene.nameChapter = "../../../../etc";
    // Only the book file was written, so building the book may have logged errors of its own.
    // Dropping them makes the count of one below stand for ReadXMLScene alone.
    Log::ClearCapture();
    Parser::ReadXMLScene(scene);
    EXPECT_TRUE(scene.listStoryItems.empty());
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("Refused resource path outside the content root"));
}

}  // namespace
}  // namespace dovra::testing
