/*
 * Drives one rig's ActorControl on a loaded stage and checks the layer weights that its emotion
 * and talk calls leave behind. The emotion-to-layer table comes from the session's story book, so
 * a test that extends it does so before loading the stage. Weights are read right after a call and
 * again after stepped frames, which catches both a slow fade and a later overwrite. The
 * test-screen case also follows static state that passes from one rig to the next.
 */
#include "stage_fixture.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// The stage is loaded by LoadAnna rather than in SetUp, which leaves a test room to edit the story
// book first; W needs LoadAnna to have run.
class ActorControlTest : public StageWorld {
protected:
    ActorControl* anna = nullptr;
    void LoadAnna() {
        LoadStage();
        anna = &Control("Actors/Anna/Anna");
    }
    float W(const char* layer) const { return anna->GetLayerWeight(layer); }
};

TEST_F(ActorControlTest, SetUpTakesItsTableEntryAndStartPosition) {
    LoadAnna();
    EXPECT_TRUE(Log::HasLine("ActorControlStart : Anna"));
    ASSERT_NE(anna->myActorData, nullptr);
    EXPECT_EQ(anna->myActorData->name, "Anna");
    EXPECT_EQ(anna->startPosition, (Vec3{1, 2, 0}));
}

// An emotion's layers come on and every other emotion's go off in the same frame; a layer
// two emotions share stays on, and a weight something else left half-way is cleared.
TEST_F(ActorControlTest, EmotionSwitchesItsLayersWhole) {
    // Surprise shares one layer with Joy and one with Sad: going from Joy to Surprise must keep
    // Joy_Face at 1, and going back must drop just Sad_Face.
    Session::Current().globals.storyBook->dicActorsData["Anna"].dicEmoParameter["Surprise"] = {"Joy_Face", "Sad_Face"};
    LoadAnna();
    struct Step {
        const char* emotion;
        float neutral, joy, sad;
    };
    for (Step step : {Step{"Joy", 0, 1, 0}, Step{"Surprise", 0, 1, 1}, Step{"Joy", 0, 1, 0}, Step{"Angry", 0, 0, 0},
                      Step{"Neutral", 1, 0, 0}}) {
        SCOPED_TRACE(step.emotion);
        // Lifts Sad_Face to at least half, so that a leftover exists before each switch: before
        // Angry it goes from 0 to 0.5 and must end at 0, before Surprise it must end at 1.
        anna->SetLayerWeight("Sad_Face", std::max(W("Sad_Face"), 0.5f));
        EXPECT_TRUE(anna->ChangeEmotion(step.emotion));
        for (int frame = 0; frame < 3; ++frame, Engine::Step()) {
            EXPECT_FLOAT_EQ(W("Neutral_Face"), step.neutral);
            EXPECT_FLOAT_EQ(W("Joy_Face"), step.joy);
            EXPECT_FLOAT_EQ(W("Sad_Face"), step.sad);
        }
    }
    // The last switch was Angry to Neutral: emoCurrent holds the emotion that was left,
    // emoToChange the one asked for.
    EXPECT_EQ(anna->emoCurrent, GlobalEnum::ActorEmotion::Angry);
    EXPECT_EQ(anna->emoToChange, GlobalEnum::ActorEmotion::Neutral);
}

TEST_F(ActorControlTest, SameEmotionAgainChangesNothing) {
    LoadAnna();
    anna->ChangeEmotion("Joy");
    Engine::StepSeconds(0.5);
    // Half weight serves as a marker: applying Joy a second time would put the layer back to 1.
    anna->SetLayerWeight("Joy_Face", 0.5f);
    EXPECT_TRUE(anna->ChangeEmotion("Joy"));
    Engine::StepSeconds(0.5);
    EXPECT_FLOAT_EQ(W("Joy_Face"), 0.5f);
}

TEST_F(ActorControlTest, MissingOrUnknownEmotionFailsAndKeepsTheFace) {
    LoadAnna();
    EXPECT_FALSE(anna->ChangeEmotion("Fear"));
    // The request is recorded even though it fails, so emoToChange does not tell which face is
    // showing.
    EXPECT_EQ(anna->emoToChange, GlobalEnum::ActorEmotion::Fear);
    EXPECT_FALSE(anna->ChangeEmotion("Grumpy"));
    EXPECT_TRUE(Log::HasError("GetEnumType :Grumpy_"));
    Engine::StepSeconds(0.5);
    EXPECT_FLOAT_EQ(W("Neutral_Face"), 1);
}

// Talking switches the "Talk" layer whole: at half weight the emotion's mouth and a talking
// one would show together.
TEST_F(ActorControlTest, TalkSwitchesTheTalkLayer) {
    LoadAnna();
    for (bool on : {true, false, true, true, false}) {
        anna->Talk(on);
        EXPECT_EQ(anna->singleLayer, "Talk");
        EXPECT_FLOAT_EQ(W("Talk"), on ? 1 : 0);
        Engine::StepSeconds(0.3);
        EXPECT_FLOAT_EQ(W("Talk"), on ? 1 : 0);
    }
}

TEST_F(ActorControlTest, TestScreenButtons) {
    LoadStage();
    ActorControl& me = Control("Actors/Me/Me");
    ActorControl& anna = Control("Actors/Anna/Anna");
    me.SetTestActor();
    EXPECT_EQ(ActorControl::tempTestActor, &me);
    EXPECT_EQ(me.GetNode()->localPosition, (Vec3{0, 0, 0}));

    // Talk button: switches talking on and turns roof red, then off and foam.
    Node* talkButton = At("Canvas")->CreateChild("TalkButton");
    auto* image = talkButton->AddComponent<Image>();
    // Green is neither of the button's two colours, so each comparison below proves that TestTalk
    // wrote one.
    image->color = {0, 1, 0, 1};
    me.TestTalk(talkButton);
    EXPECT_TRUE(me.isTalk);
    EXPECT_EQ(image->color, (Color{0xe7 / 255.f, 0x6f / 255.f, 0x51 / 255.f, 1}));
    me.TestTalk(talkButton);
    EXPECT_FALSE(me.isTalk);
    EXPECT_EQ(image->color, (Color{0xa8 / 255.f, 0xda / 255.f, 0xdc / 255.f, 1}));
    // A third press leaves talking on, so the next rig has a state to take over.
    me.TestTalk(talkButton);

    // Another rig takes over the talking switch; the previous one is hidden.
    anna.SetTestActor();
    EXPECT_FALSE(me.GetNode()->ActiveSelf());
    EXPECT_TRUE(anna.isTalk);
    Engine::StepSeconds(0.6);
    EXPECT_FLOAT_EQ(anna.GetLayerWeight("Talk"), 1);

    Node* emoButton = At("Canvas")->CreateChild("EmoButton");
    auto* label = emoButton->CreateChild("Text")->AddComponent<Text>();
    label->SetText("Cry");
    anna.SetTestEmo(emoButton);
    EXPECT_TRUE(Log::HasError("Emotion : Cry : doesnt exist!!!"));
    label->SetText("Sad");
    anna.SetTestEmo(emoButton);
    Engine::StepSeconds(0.5);
    EXPECT_FLOAT_EQ(anna.GetLayerWeight("Sad_Face"), 1);
}

}  // namespace
}  // namespace dovra::testing
