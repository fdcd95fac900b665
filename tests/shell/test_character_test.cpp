// The test screen: a character model loaded directly, its buttons driving the rig.
#include "actors/actor_control.h"
#include "platform/effects.h"
#include "platform/widgets.h"
#include "shell_fixture.h"

namespace dovra::testing {
namespace {

class TestCharacter : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
        GeneralGlobalVariables::strMyLanguage = "_usa";
        GlobalVariables::isFirstSceneLoaded = true;
        Open("TestCharacter");
    }
    static void Tap(const std::string& path) {
        TapResult r = TapButton(path);
        ASSERT_TRUE(r.Pressed()) << path << " " << r.Reason();
        Engine::Step();
    }
    static std::string Mesh(const std::string& part) {
        return At("Actors/Me/" + part)->GetComponent<SpriteMeshPart>()->MeshName();
    }
};

TEST_F(TestCharacter, ButtonsShowEmotionsTalkingOutfitsAndHair) {
    // Loaded on its own, the screen reads the story book it needs.
    ASSERT_NE(GlobalVariables::storyBook, nullptr);
    Tap("Canvas/ButtonMe");
    ActorControl* me = At("Actors/Me")->GetComponent<ActorControl>();
    ASSERT_EQ(ActorControl::tempTestActor, me);

    Tap("Canvas/Emo_Joy");
    EXPECT_EQ(me->emoToChange, GlobalEnum::ActorEmotion::Joy);

    Tap("Canvas/ButtonTalk");
    Engine::StepSeconds(1);
    EXPECT_FLOAT_EQ(me->GetLayerWeight("Talk"), 1);
    EXPECT_EQ(At("Canvas/ButtonTalk")->GetComponent<Image>()->color.g, 0);  // red while talking
    Tap("Canvas/ButtonTalk");
    Engine::StepSeconds(1);
    EXPECT_FLOAT_EQ(me->GetLayerWeight("Talk"), 0);

    // The outfit button walks the rig's outfit list from its first entry.
    for (size_t i = 0; i < me->dress.size() + 1; ++i) {
        Tap("Canvas/ButtonOutfit");
        EXPECT_THAT(Mesh("Me_Dress"), ::testing::HasSubstr("Dress_" + me->dress[i % me->dress.size()] + "/"));
    }
    const std::string hair = Mesh("Head/HairBack");
    Tap("Canvas/ButtonHair");
    EXPECT_NE(Mesh("Head/HairBack"), hair);
    EXPECT_TRUE(Messages(LogLevel::Error).empty()) << Messages(LogLevel::Error)[0];

    // Another rig takes the stage; the first leaves it.
    Tap("Canvas/ButtonMira");
    EXPECT_TRUE(At("Actors/Mira")->ActiveSelf());
    EXPECT_FALSE(At("Actors/Me")->ActiveSelf());
    Tap("Canvas/ButtonBack");
    EXPECT_EQ(ScreenManager::CurrentScreenName(), "MainMenu");
}

}  // namespace
}  // namespace dovra::testing
