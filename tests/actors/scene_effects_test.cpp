// The stage effects' end states: the background slides and shakes, the horse walks.
#include "../story/story_fixture.h"

#include "actors/scene_effects.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// Builds a small camera scene in code, then steps the engine and judges each effect by the
// position, angle and scale it leaves on a node. The raw pointers still work after the scene is
// handed over, because moving the unique_ptr leaves the scene at the same address.
class SceneEffectsTest : public StoryWorld {
protected:
    Node* camera = nullptr;
    Node* holder = nullptr;
    BackgroundMover* mover = nullptr;

    void SetUp() override {
        StoryWorld::SetUp();
        auto scene = std::make_unique<Scene>("scene_Template");
        camera = scene->CreateRoot("Actor Camera");
        camera->localPosition = {0, 0, -10};
        camera->AddComponent<Camera>()->orthographicSize = 5;
        // The camera sits at z -10, so a local z of 10 puts both anchors at world z 0.
        camera->CreateChild("AnchoreBackgroundLeft")->localPosition = {0, 0, 10};
        camera->CreateChild("AnchoreBackgroundRight")->localPosition = {0, 0, 10};
        holder = camera->CreateChild("Background");
        holder->AddComponent<BackgroundShake>();
        mover = camera->AddComponent<BackgroundMover>();
        Node* root = camera;
        Engine::SetActiveScene(std::move(scene));
        // Comes last, so that the anchors, the holder and both components exist in the active
        // scene when they wake.
        AwakeTree(root);
    }
    float X() const { return holder->localPosition.x; }
};

TEST_F(SceneEffectsTest, SlidesStopAtTheScreenEdgesAndComeBack) {
    // A 1080 × 1920 screen 10 units high is 5.625 units wide: the 16.72 wide background can
    // go 5.5475 units either way.
    EXPECT_NEAR(mover->maxRight, 5.5475f, 1e-3f);
    EXPECT_NEAR(mover->maxLeft, -5.5475f, 1e-3f);
    // MoveLeft raises x and MoveRight lowers it: 0.5 s at 4 units a second gives x = 2, and the
    // later run to the right ends at the negative limit.
    mover->MoveLeft();
    Engine::StepSeconds(0.5);
    EXPECT_NEAR(X(), 2.0f, 0.1f);  // 4 units a second
    mover->MoveRight();            // turns back from where it is
    Engine::StepSeconds(0.25);
    EXPECT_LT(X(), 2.0f);
    Engine::StepSeconds(5);
    EXPECT_FLOAT_EQ(X(), mover->maxLeft);
    mover->MoveCenter();
    Engine::StepSeconds(3);
    EXPECT_FLOAT_EQ(X(), 0);
    // Drops the lines of the earlier moves, so the match below can only come from this last call.
    Log::ClearCapture();
    mover->MoveCenter();  // already centred: ends after its log line
    Engine::StepFrames(2);
    EXPECT_TRUE(Log::HasLine("MoveBackgroundLeft()0 > 0"));
    EXPECT_FALSE(mover->IsRoutineRunning("MoveBackgroundLeft"));
}

TEST_F(SceneEffectsTest, ShakeSwingsAndSettles) {
    auto* shake = holder->GetComponent<BackgroundShake>();
    shake->Shake();
    float widest = 0, biggest = 0;
    // The peaks are sampled frame by frame, because the settled state of angle 0 and scale 1 no
    // longer shows them.
    for (int i = 0; i < 60; ++i) {
        Engine::Step();
        widest = std::max(widest, std::fabs(holder->localRotationZ));
        biggest = std::max(biggest, holder->localScale.x);
    }
    shake->Shake();  // restarts from angle 0
    Engine::StepFrames(2);
    EXPECT_LT(std::fabs(holder->localRotationZ), 0.5f);
    Engine::StepSeconds(2);
    EXPECT_FLOAT_EQ(widest, 3);
    EXPECT_NEAR(biggest, 1.06f, 1e-4f);
    EXPECT_FLOAT_EQ(holder->localRotationZ, 0);
    EXPECT_FLOAT_EQ(holder->localScale.x, 1);
    EXPECT_FALSE(shake->IsRoutineRunning("Shake"));
}

TEST_F(SceneEffectsTest, TheHorseWalksFromTheLeftOnTheFlag) {
    Node* horse = camera->CreateChild("Horse");
    auto* walk = horse->AddComponent<HorseWalk>();
    walk->speed = 10;
    AwakeTree(horse);
    Session::Current().globals.MoveHorseFlag = true;
    // Ten units in one second end near x = -5, so the walk starts near -15.
    Engine::StepSeconds(1);
    EXPECT_FALSE(Session::Current().globals.MoveHorseFlag);
    EXPECT_NEAR(horse->localPosition.x, -5, 0.5f);
    Session::Current().globals.MoveHorseFlag = true;  // again: back to the start
    Engine::StepFrames(2);
    EXPECT_LT(horse->localPosition.x, -14);
    // At speed 10, five seconds allow 50 units, more than the 32 from -15 to 17.
    Engine::StepSeconds(5);
    EXPECT_GE(horse->localPosition.x, 17);
}

}  // namespace
}  // namespace dovra::testing
