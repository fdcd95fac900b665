/*
 * Checks the story's records directly, without starting the program: how action strings are split,
 * how enum names are looked up, what a new record holds, and how a choice finds its answer and
 * response. Much of this reports trouble through the log and a fallback value instead of an
 * exception, so the tests compare both the result and the captured error lines. The choice tests
 * also depend on shared state, because a choice reads the selected answer from the current book's
 * cursor without being given the book.
 */
#include <gtest/gtest.h>

#include <set>

#include "story/action_names.h"
#include "story_fixture.h"

namespace dovra::testing {
namespace {

using Emotion = GlobalEnum::ActorEmotion;
using ::testing::ElementsAre;

class StoryModel : public StoryWorld {};

TEST_F(StoryModel, ActionStringsParseIntoFunctionAndParameters) {
    struct Case {
        const char* text;
        std::optional<std::string> function;
        std::vector<std::string> parameters;
        const char* error;  // the one error line expected, or nullptr
    };
    // The text is split at each underscore and the first piece is the function. Empty pieces are
    // kept: "A__B" gives "A" with "" and "B", and "_On" gives an empty function name. Only the
    // empty string has no function at all, which is why the field is optional. A name without
    // parameters is still usable but logs an error.
    const Case cases[] = {
        {"Finished_1", "Finished", {"1"}, nullptr},
        {"ClockSet_10_30", "ClockSet", {"10", "30"}, nullptr},
        {"StopMusic", "StopMusic", {}, "Action bez parametara: StopMusic"},
        {"", std::nullopt, {}, "Action prazana string."},
        {"NoteAdd_", "NoteAdd", {""}, nullptr},
        {"_On", "", {"On"}, nullptr},
        {"A__B", "A", {"", "B"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Captured lines pile up, so without this a case would also see the errors of the cases
        // before it.
        Log::ClearCapture();
        ActionStory action(c.text);
        EXPECT_EQ(action.function, c.function);
        EXPECT_EQ(action.listParameter, c.parameters);
        if (c.error) EXPECT_THAT(Errors(), ElementsAre(c.error));
        else EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(StoryModel, EnumLookupIsExactAndUnknownNamesGiveTheMemberCount) {
    EXPECT_EQ(GlobalEnum::GetEnumType<Emotion>("Joy"), 1);
    EXPECT_EQ(GlobalEnum::GetEnumType<Emotion>("Cry"), 8);
    EXPECT_TRUE(Errors().empty());
    // The result is an int one past the last member: emotions run from 0 to 8, so an unknown name
    // gives 9. Casting it makes a value with no name, as the EnumName check below shows.
    EXPECT_EQ(GlobalEnum::GetEnumType<Emotion>("joy"), 9);
    EXPECT_THAT(Errors(), ElementsAre("GetEnumType :joy_"));
    EXPECT_EQ(GlobalEnum::GetEnumType<GlobalEnum::ChapterStatus>("Unknown"), 5);
    EXPECT_EQ(GlobalEnum::GetEnumType<GlobalEnum::StoryItemType>("Joy "), 6);
    EXPECT_EQ(GlobalEnum::GetEnumType<GlobalEnum::HairType>("Loose"), 4);
    EXPECT_EQ(GlobalEnum::GetEnumType<ClothesType::ClothesBody>("Both"), 2);
    EXPECT_EQ(GlobalEnum::GetEnumType<ClothesType::ClothesBody>(""), 3);
    EXPECT_EQ(EnumName(static_cast<Emotion>(9)), std::nullopt);
    EXPECT_EQ(EnumName(Emotion::Fear), "Fear");
}

TEST_F(StoryModel, DefaultsOfTheRecords) {
    StoryScene scene;
    EXPECT_THAT(scene.listActors, ElementsAre("Me"));
    EXPECT_TRUE(scene.isBtnEditorAvatartON);
    EXPECT_EQ(scene.background, "empty");
    Line line;
    EXPECT_EQ(line.actor, "me");
    EXPECT_EQ(line.emotion, Emotion::Neutral);
    StoryChapter chapter;
    EXPECT_EQ(chapter.state, GlobalEnum::ChapterStatus::Lock);
    // A plain item counts as the end of the story; the derived records set their own type when
    // constructed.
    EXPECT_EQ(StoryItem().type, GlobalEnum::StoryItemType::TheEnd);
    EXPECT_EQ(Narator().type, GlobalEnum::StoryItemType::Narator);
    EXPECT_EQ(Response().type, GlobalEnum::StoryItemType::Response);

    ActorData actor("Mira", "actor_mira", 2, 1);
    EXPECT_FALSE(actor.isAnima2D);
    EXPECT_TRUE(actor.isTextOnMe);
    EXPECT_EQ(actor.hair, "Straight");
    EXPECT_EQ(actor.clothes, "Default");
}

TEST_F(StoryModel, ChoiceRestoresItsAnswerFromTheCursor) {
    // The book has to exist before the choice is asked, since its cursor is where the choice
    // looks.
    StoryBook& book = MakeBook({});
    Choices choice;
    choice.listAnswers.resize(2);
    choice.listAnswers[1].textAnswer = "second";

    book.SetCurrentAnswerIndex(-1);
    EXPECT_EQ(choice.GetAnswerSelected(), nullptr);

    book.SetCurrentAnswerIndex(1);
    // The first successful lookup is remembered, so moving the cursor back to -1 afterwards
    // doesn't clear the selection.
    Answer* answer = choice.GetAnswerSelected();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->textAnswer, "second");
    book.SetCurrentAnswerIndex(-1);
    EXPECT_EQ(choice.GetAnswerSelected(), answer) << "the restored answer stays selected";

    // The selection must lead into the copy's own list. A pointer carried over from the original
    // would dangle once that one is destroyed.
    Choices copy = choice;
    EXPECT_EQ(copy.GetAnswerSelected(), &copy.listAnswers[1]) << "a copy selects its own answer";
}

TEST_F(StoryModel, ChoiceWithAnAnswerOutsideItsListSelectsNothing) {
    // With two answers the valid positions are 0 and 1, so a stored 4 gives null and an error
    // line, not a read past the list.
    MakeBook({}).SetCurrentAnswerIndex(4);
    Choices choice;
    choice.listAnswers.resize(2);
    EXPECT_EQ(choice.GetAnswerSelected(), nullptr);
    EXPECT_FALSE(Errors().empty());

    // SetAnswer picks an answer without the cursor. Its idResponse of 3 matches nothing because
    // the choice has no responses, so callers must be ready for null here too.
    choice.SetAnswer(0);
    choice.listAnswers[0].idResponse = 3;
    EXPECT_EQ(choice.GetResponse(), nullptr);
    EXPECT_EQ(Errors().back(), "Ne postoji responese: 3");
}

TEST(ActionVocabulary, FortyOneDistinctNames) {
    // The set drops duplicates, so a name entered twice in the table would make the count fall
    // short of 41.
    std::set<std::string_view> names;
    for (const auto& row : ActionVocabulary()) names.insert(row.name);
    EXPECT_EQ(names.size(), 41u);
    EXPECT_EQ(names.count(""), 0u);
    EXPECT_TRUE(IsActionFunctionName("Piano"));
    EXPECT_FALSE(IsActionFunctionName("piano"));
    EXPECT_TRUE(IsActionFunctionName("AnalitcStoryItem"));
}

}  // namespace
}  // namespace dovra::testing
