/*
 * Checks how one actor rig fades between its layers, by giving its control a command, stepping the
 * engine a known number of frames and reading the weights back. Most of the expected numbers come
 * from frames times speed at 60 frames a second, so the order of command, step and check matters.
 * LoadAnna sets the pointer that W reads through, so it has to run before any weight is asked for.
 */
#include "stage_fixture.h"

namespace dovra::testing {
namespace {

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
    EXPECT_FLOAT_EQ(anna->speed, 4);
}

TEST_F(ActorControlTest, CrossFadeTakesAQuarterSecond) {
    LoadAnna();
    // The first step is written at once: coming at 0, leaving at 1.
    EXPECT_TRUE(anna->ChangeEmotion("Joy"));
    EXPECT_FLOAT_EQ(W("Joy_Face"), 0);
    EXPECT_FLOAT_EQ(W("Neutral_Face"), 1);
    Engine::StepFrames(6);  // 0.1 s of frame time later
    // Speed 4 over frames of 1/60 s gives 6 * 4 / 60 = 0.4 for the emotion coming and 0.6 for the
    // one leaving.
    EXPECT_NEAR(W("Joy_Face"), 6 * 4 / 60.f, 1e-4);
    EXPECT_NEAR(W("Neutral_Face"), 1 - 6 * 4 / 60.f, 1e-4);
    Engine::StepFrames(10);  // 16 frames, about a quarter second
    EXPECT_NEAR(W("Joy_Face"), 1, 1e-4);
    EXPECT_NEAR(W("Neutral_Face"), 0, 1e-4);
    // The routine outlives the visible fade: the weights are exact one frame later, and the
    // routine is gone only on the frame after that.
    EXPECT_TRUE(anna->IsRoutineRunning("ChangeEmotionWeightSmooth"));
    Engine::Step();
    EXPECT_FLOAT_EQ(W("Joy_Face"), 1);
    EXPECT_FLOAT_EQ(W("Neutral_Face"), 0);
    Engine::Step();
    EXPECT_FALSE(anna->IsRoutineRunning("ChangeEmotionWeightSmooth"));
    // After a finished fade emoCurrent still holds the emotion that was left; the one on the face
    // is emoToChange.
    EXPECT_EQ(anna->emoCurrent, GlobalEnum::ActorEmotion::Neutral);
    EXPECT_EQ(anna->emoToChange, GlobalEnum::ActorEmotion::Joy);
}

TEST_F(ActorControlTest, SameEmotionAgainChangesNothing) {
    LoadAnna();
    anna->ChangeEmotion("Joy");
    Engine::StepSeconds(0.5);
    // The half weight is a marker: a restarted fade would write 0 at once and end at 1, so an
    // untouched 0.5 proves that none ran.
    anna->SetLayerWeight("Joy_Face", 0.5f);
    EXPECT_TRUE(anna->ChangeEmotion("Joy"));
    Engine::StepSeconds(0.5);
    EXPECT_FLOAT_EQ(W("Joy_Face"), 0.5f);
}

TEST_F(ActorControlTest, NewEmotionMidFadeStartsFromTheOneComing) {
    LoadAnna();
    anna->ChangeEmotion("Joy");
    Engine::StepFrames(6);
    // About 0.6 after six frames. The second fade handles just Joy and Sad, so Neutral stays
    // frozen at this value to the end.
    float neutralThen = W("Neutral_Face");
    anna->ChangeEmotion("Sad");
    EXPECT_FLOAT_EQ(W("Sad_Face"), 0);
    EXPECT_FLOAT_EQ(W("Joy_Face"), 1);  // jumps to full and fades out
    EXPECT_FLOAT_EQ(W("Neutral_Face"), neutralThen);
    Engine::StepSeconds(0.5);
    EXPECT_FLOAT_EQ(W("Sad_Face"), 1);
    EXPECT_FLOAT_EQ(W("Joy_Face"), 0);
    EXPECT_FLOAT_EQ(W("Neutral_Face"), neutralThen);
}

TEST_F(ActorControlTest, EmptyLayerListStillTakesTheWholeFade) {
    LoadAnna();
    anna->ChangeEmotion("Angry");  // no layers of its own
    // Eight of the fade's fifteen steps: Neutral has come down to about 0.47, so the fade did not
    // jump to its end.
    Engine::StepFrames(8);
    EXPECT_TRUE(anna->IsRoutineRunning("ChangeEmotionWeightSmooth"));
    EXPECT_GT(W("Neutral_Face"), 0);
    Engine::StepSeconds(0.5);
    EXPECT_FLOAT_EQ(W("Neutral_Face"), 0);
}

TEST_F(ActorControlTest, MissingOrUnknownEmotionFailsAndKeepsTheFace) {
    LoadAnna();
    // Fear is a valid emotion name without layers on this rig, so emoToChange has already moved
    // when the call fails. Grumpy fails earlier, when the name is turned into the enum.
    EXPECT_FALSE(anna->ChangeEmotion("Fear"));
    EXPECT_EQ(anna->emoToChange, GlobalEnum::ActorEmotion::Fear);
    EXPECT_FALSE(anna->ChangeEmotion("Grumpy"));
    EXPECT_TRUE(Log::HasError("GetEnumType :Grumpy_"));
    Engine::StepSeconds(0.5);
    EXPECT_FLOAT_EQ(W("Neutral_Face"), 1);
}

TEST_F(ActorControlTest, TalkFadesTheTalkLayer) {
    LoadAnna();
    anna->Talk(true);
    EXPECT_EQ(anna->singleLayer, "Talk");
    EXPECT_FLOAT_EQ(anna->singleLayerSpeed, 4);
    Engine::StepFrames(12);  // 0.2 s, in steps of frame time * 0.5 * 4
    EXPECT_NEAR(W("Talk"), 0.4f, 1e-4);
    anna->Talk(false);
    EXPECT_NEAR(W("Talk"), 0.4f, 1e-4);
    // Each frame takes off 1/30, so eleven leave about 0.03 of the 0.4; two more pass zero with a
    // frame to spare for rounding.
    Engine::StepFrames(11);
    EXPECT_GT(W("Talk"), 0);
    Engine::StepFrames(2);
    EXPECT_FLOAT_EQ(W("Talk"), 0);

    anna->Talk(true);
    Engine::StepSeconds(0.6);
    EXPECT_FLOAT_EQ(W("Talk"), 1);
}

TEST_F(ActorControlTest, TestScreenButtons) {
    LoadStage();
    ActorControl& me = Control("Actors/Me/Me");
    ActorControl& anna = Control("Actors/Anna/Anna");
    me.SetTestActor();
    EXPECT_EQ(ActorControl::tempTestActor, &me);
    EXPECT_EQ(me.GetNode()->localPosition, (Vec3{0, 0, 0}));

    // Talk button: green switches talking on and turns red.
    Node* talkButton = At("Canvas")->CreateChild("TalkButton");
    auto* image = talkButton->AddComponent<Image>();
    image->color = {0, 1, 0, 1};
    me.TestTalk(talkButton);
    EXPECT_TRUE(me.isTalk);
    EXPECT_EQ(image->color, (Color{1, 0, 0, 1}));

    // Another rig takes over the talking switch; the previous one is hidden.
    anna.SetTestActor();
    EXPECT_FALSE(me.GetNode()->ActiveSelf());
    EXPECT_TRUE(anna.isTalk);
    Engine::StepSeconds(0.6);
    EXPECT_FLOAT_EQ(anna.GetLayerWeight("Talk"), 1);

    Node* emoButton = At("Canvas")->CreateChild("EmoButton");
    auto* label = emoButton->CreateChild("Text")->AddComponent<Text>();
    label->SetText("Cry");
    // The emotion's name is read from the button's label, and a refused name does not block the
    // next press.
    anna.SetTestEmo(emoButton);
    EXPECT_TRUE(Log::HasError("Emotion : Cry : doesnt exist!!!"));
    label->SetText("Sad");
    anna.SetTestEmo(emoButton);
    Engine::StepSeconds(0.5);
    EXPECT_FLOAT_EQ(anna.GetLayerWeight("Sad_Face"), 1);
}

}  // namespace
}  // namespace dovra::testing
