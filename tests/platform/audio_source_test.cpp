/*
 * Checks the AudioSource component on a node in a scene: loading clips by path, playing as the
 * engine steps, reacting to its node going active or inactive, and exposing its settings as
 * registry fields. The fixture leaves waking to the tests, so they can set a clip or playOnAwake
 * first. Playback itself lives in the source's player member, which some tests set directly to do
 * without files.
 */
#include "platform/audio_source.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "temp_folder.h"

using namespace dovra;

namespace {

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        // The play total is shared by all players and would carry over from earlier tests.
        AudioPlayer::ResetCounts();
        auto scene = std::make_unique<Scene>("Test");
        root = scene->CreateRoot("Aplikacija");
        Engine::SetActiveScene(std::move(scene));
        node = root->CreateChild("Music");
        source = node->AddComponent<AudioSource>();
    }
    void TearDown() override {
        Engine::Reset();
        // One test points the content root at its own temporary folder, and later tests must not
        // go on looking there.
        Resources::Reset();
    }
    Node* root = nullptr;
    Node* node = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, ClipsLoadByPathAndAnUnknownOneIsAnErrorLine) {
    dovra::testing::TempFolder content;
    std::filesystem::create_directories(content / "Dovra/Sound");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the clip is looked up.
    std::ofstream(content / "Dovra/Sound/Rain.json") << R"({"file": "Rain.ogg", "length": 2})";
    Resources::SetContentRoot(content.path);

    EXPECT_TRUE(ComponentRegistry::Invoke(*source, "SetClip", OpArg::Text("Dovra/Sound/Rain")));
    EXPECT_EQ(source->ClipName(), "Dovra/Sound/Rain");
    EXPECT_FALSE(source->SetClip("Dovra/Sound/Thunder"));
    // A failed load clears the clip; the source doesn't keep Rain.
    EXPECT_EQ(source->ClipName(), "");
    EXPECT_TRUE(Log::HasError("Aplikacija/Music: no audio clip \"Dovra/Sound/Thunder\""));
}

TEST_F(AudioSourceTest, PlaysInRealTimeAndStopsWhenItsObjectGoesInactive) {
    source->player.clip = AudioClip{"Dovra/Sound/Knock", "", 0.5f};
    AwakeTree(root);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    Time::timeScale = 0;  // a paused story still finishes its sounds
    // 20 frames are less than the 0.5 s of the clip and 35 are more, so the sound ends in the
    // second run of frames.
    Engine::StepFrames(20);
    EXPECT_TRUE(source->IsPlaying());
    Engine::StepFrames(15);
    EXPECT_FALSE(source->IsPlaying());

    source->SetLoop(true);
    source->Play();
    Engine::StepFrames(60);
    EXPECT_TRUE(source->IsPlaying());
    node->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    // Going inactive stops the sound for good: coming back doesn't resume it, even though it
    // loops.
    node->SetActive(true);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenActivated) {
    source->player.clip = AudioClip{"Dovra/Sound/Wind", "", 0};
    source->playOnAwake = true;
    // Switched off before waking, so that playOnAwake has to wait for the activation below and
    // counts one play, not two.
    node->SetActive(false);
    AwakeTree(root);
    EXPECT_FALSE(source->IsPlaying());
    node->SetActive(true);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(AudioPlayer::TotalPlays(), 1);
}

TEST_F(AudioSourceTest, VolumeAndLoopAreFieldsOfTheSource) {
    const ComponentKind* kind = ComponentRegistry::Find("AudioSource");
    ASSERT_NE(kind, nullptr);
    // The field's address is an untyped pointer into this source, so the cast must match the real
    // type: float for volume, bool for loop. A write through it must show in the player as well.
    const FieldInfo* volume = kind->FindField("volume");
    ASSERT_NE(volume, nullptr);
    *static_cast<float*>(volume->address(*source)) = 0.25f;
    EXPECT_FLOAT_EQ(source->Volume(), 0.25f);
    const FieldInfo* loop = kind->FindField("loop");
    ASSERT_NE(loop, nullptr);
    *static_cast<bool*>(loop->address(*source)) = true;
    EXPECT_TRUE(source->player.loop);
}

}  // namespace
