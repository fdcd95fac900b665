/*
 * Tests particle playback, sprite mesh loading, the registered names of visual components, and the
 * camera's conversion between screen and world points. The fixture builds an active scene with one
 * root, and each test hangs its components below it. Particle tests set up activity and
 * playOnAwake before calling AwakeTree, because waking is what may start playback. The camera
 * tests extend the fixture with one camera at a known place, so expected points can be worked out
 * by hand.
 */
#include "platform/effects.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "temp_folder.h"

using namespace dovra;

namespace {

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        AppInput::Reset();
        auto scene = std::make_unique<Scene>("Test");
        // The engine takes the scene over below, and root stays valid because moving the
        // unique_ptr doesn't move the scene itself.
        root = scene->CreateRoot("Actors");
        Engine::SetActiveScene(std::move(scene));
    }
    void TearDown() override { Engine::Reset(); }
    Node* root = nullptr;
};

TEST_F(EffectsTest, ParticleSystemPlaysWhenActivatedAndStopsByOperation) {
    Node* n = root->CreateChild("Particle");
    auto* ps = n->AddComponent<ParticleSystem>();
    // Deactivated before AwakeTree, so that waking the tree doesn't start it.
    n->SetActive(false);
    AwakeTree(root);
    EXPECT_FALSE(ps->IsPlaying());

    n->SetActive(true);  // plays on becoming active
    EXPECT_TRUE(ps->IsEmitting());
    // Invokes operations by name, as content does, so the text "false" has to be converted to the
    // bool that SetEmission takes.
    ComponentRegistry::Invoke(*ps, "SetEmission", OpArg::Text("false"));
    ComponentRegistry::Invoke(*ps, "Stop");
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_FALSE(ps->emissionEnabled);

    ps->SetEmission(true);
    ps->Play();
    EXPECT_TRUE(ps->IsEmitting());
    n->SetActive(false);
    EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(EffectsTest, ParticleSystemWithoutPlayOnAwakeWaitsForPlay) {
    auto* ps = root->CreateChild("Money")->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    AwakeTree(root);
    EXPECT_FALSE(ps->IsPlaying());
    // Stopping a system that isn't playing has no effect on the later Play. The count of 1 also
    // shows that waking didn't start it.
    ps->Stop();
    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_EQ(ps->PlayCount(), 1);
}

// Paths are given without an extension: one mesh here exists only as .json, the other only as
// .png, and both load.
TEST_F(EffectsTest, SpriteMeshesLoadByResourcePathAndUnknownOnesLeaveThePartEmpty) {
    dovra::testing::TempFolder content;
    std::filesystem::create_directories(content / "Dovra/Outfits/HairTypes");
    std::ofstream(content / "Dovra/Outfits/HairTypes/HairMe_Back1.json") << "{}";
    std::ofstream(content / "Dovra/Outfits/HairTypes/HairMe_Front1.png") << "png";
    Resources::SetContentRoot(content.path);

    auto* part = root->CreateChild("Me_Hood")->AddComponent<SpriteMeshPart>();
    EXPECT_TRUE(part->SetMeshPath("Dovra/Outfits/HairTypes/HairMe_Back1"));
    EXPECT_EQ(part->MeshName(), "Dovra/Outfits/HairTypes/HairMe_Back1");
    EXPECT_TRUE(LoadSpriteMesh("Dovra/Outfits/HairTypes/HairMe_Front1").has_value());

    // A failed load also clears the mesh set before, and a missing mesh is not an error.
    EXPECT_FALSE(part->SetMeshPath("Dovra/Outfits/HairTypes/Missing"));
    EXPECT_FALSE(part->mesh.has_value());
    EXPECT_EQ(Log::CountErrors(), 0);

    // Unlike a missing file, a path that climbs with ".." is logged as an error.
    EXPECT_FALSE(LoadSpriteMesh("Dovra/../secret").has_value());
    EXPECT_EQ(Log::CountErrors(), 1);
    Resources::Reset();
}

// Content refers to these kinds and fields by string, so renaming one would break it without a
// compile error.
TEST_F(EffectsTest, RendererColoursAreFieldsContentCanSet) {
    const ComponentKind* kind = ComponentRegistry::Find("Renderer");
    ASSERT_NE(kind, nullptr);
    for (const char* field : {"color", "materialColor", "sortingLayerName", "sortingOrder"})
        EXPECT_NE(kind->FindField(field), nullptr) << field;
    for (const char* k : {"ParticleSystem", "SpriteMeshPart", "Camera"})
        EXPECT_NE(ComponentRegistry::Find(k), nullptr) << k;
}

class CameraTest : public EffectsTest {
protected:
    void SetUp() override {
        // Must run first, since it creates the root the camera is added to.
        EffectsTest::SetUp();
        Node* n = root->CreateChild("Actor Camera");
        n->localPosition = {2, 1, -10};
        camera = n->AddComponent<Camera>();
        camera->orthographicSize = 5;
    }
    Camera* camera = nullptr;
};

TEST_F(CameraTest, ScreenCornersMapToTheEdgesOfTheView) {
    // 1080 x 1920: the view is 10 units high and 5.625 wide around the camera.
    struct Case {
        Vec3 screen, world;
    };
    // The size of 5 is half the view's height, so y runs from 1 - 5 = -4 to 1 + 5 = 6. Half the
    // width is 5 * 1080 / 1920 = 2.8125, so x runs from -0.8125 to 4.8125. Screen z is the
    // distance from the camera: 10 gives -10 + 10 = 0.
    for (auto c : {Case{{0, 0, 10}, {-0.8125f, -4, 0}}, Case{{1080, 0, 10}, {4.8125f, -4, 0}},
                   Case{{540, 960, 10}, {2, 1, 0}}, Case{{1080, 1920, 0}, {4.8125f, 6, -10}}}) {
        Vec3 w = camera->ScreenToWorldPoint(c.screen, 1080, 1920);
        EXPECT_NEAR(w.x, c.world.x, 1e-4);
        EXPECT_NEAR(w.y, c.world.y, 1e-4);
        EXPECT_NEAR(w.z, c.world.z, 1e-4);
    }
}

TEST_F(CameraTest, ScreenToWorldAndBackIsTheSamePoint) {
    struct Case {
        float aspect, width, height;
        Vec3 screen;
    };
    // The last case sets an aspect of 2 on a screen whose own ratio is 800 / 600 = 1.33, so the
    // way back has to use the same aspect as the way out.
    for (auto c : {Case{0, 1080, 1920, {13, 1700, 4}}, Case{0, 1920, 1080, {1919, 1, 0}},
                   Case{2, 800, 600, {400.5f, 123.25f, 7}}}) {
        camera->aspect = c.aspect;
        Vec3 back =
            camera->WorldToScreenPoint(camera->ScreenToWorldPoint(c.screen, c.width, c.height), c.width, c.height);
        // x and y are in pixels, up to 1919 here, so float rounding needs a wider tolerance than
        // z.
        EXPECT_NEAR(back.x, c.screen.x, 1e-2);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2);
        EXPECT_NEAR(back.z, c.screen.z, 1e-4);
    }
}

TEST_F(CameraTest, WithoutASizeGivenTheCurrentScreenIsUsed) {
    Screen::width = 1920;
    Screen::height = 1080;
    Vec3 w = camera->ScreenToWorldPoint(Vec3{1920, 0, 0});
    // Half the width is 5 * 1920 / 1080 = 8.889, so the right edge lies at 10.889.
    EXPECT_NEAR(w.x, 2 + 5 * 1920.f / 1080.f, 1e-4);
    EXPECT_NEAR(w.y, -4, 1e-4);
}

}  // namespace
