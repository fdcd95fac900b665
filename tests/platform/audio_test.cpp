/*
 * Checks AudioPlayer on its own, without an engine or a scene: time moves only when a test calls
 * Advance. The play total and the list of live players are shared by all players, so the fixture
 * clears the counts, and the lifetime test compares the list with its size at the start.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio.h"

using namespace dovra;

namespace {
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { AudioPlayer::ResetCounts(); }
    static AudioClip Clip(float length) { return {"Dovra/Audio/Theme", "Theme.ogg", length}; }
    // The pointer is only compared, never followed, so it may belong to a player that is already
    // gone.
    static bool IsLive(const AudioPlayer* p) {
        const auto& live = AudioPlayer::Live();
        return std::find(live.begin(), live.end(), p) != live.end();
    }
};
}  // namespace

TEST_F(AudioTest, PlayAndStopCountPlays) {
    AudioPlayer player;
    player.Play();  // no clip yet: nothing happens
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.PlayCount(), 0);

    player.clip = Clip(10);
    player.Play();
    player.Play();  // a second Play restarts: counted again
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.PlayCount(), 2);
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    // The total matches this player's two plays: the call without a clip added nothing, and Stop
    // takes nothing away.
    EXPECT_EQ(AudioPlayer::TotalPlays(), 2);
}

TEST_F(AudioTest, DisabledPlayerIsSilentAndResumesWhenEnabled) {
    AudioPlayer player;
    player.clip = Clip(10);
    player.enabled = false;
    // A Play while disabled is dropped, not kept for later, and isn't counted.
    player.Play();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.PlayCount(), 0);

    player.enabled = true;
    player.Play();
    // Disabling a player that has started only holds it. Enabling it again resumes the same play,
    // so the count stays at 1.
    player.enabled = false;
    EXPECT_FALSE(player.IsPlaying());
    player.enabled = true;
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.PlayCount(), 1);
}

TEST_F(AudioTest, AdvanceEndsOrLoopsTheClip) {
    struct Case {
        bool loop;
        float length;
        float advance;
        bool playing;
        float time;
    };
    // For a clip of 2 s, 1.5 s is still inside. 2.5 s ends it and puts the time back to 0, or with
    // loop wraps to 2.5 - 2 = 0.5. A length of 0 sets no end, so the time just runs on to 100.
    for (auto c : {Case{false, 2, 1.5f, true, 1.5f}, Case{false, 2, 2.5f, false, 0}, Case{true, 2, 2.5f, true, 0.5f},
                   Case{false, 0, 100, true, 100}}) {
        AudioPlayer player;
        player.clip = Clip(c.length);
        player.loop = c.loop;
        player.Play();
        player.Advance(c.advance);
        EXPECT_EQ(player.IsPlaying(), c.playing) << c.loop << " " << c.advance;
        EXPECT_FLOAT_EQ(player.Time(), c.time) << c.loop << " " << c.advance;
    }
}

TEST_F(AudioTest, LiveRegistryFollowsLifetimes) {
    // Other players may exist already, so the checks count from this size.
    auto before = AudioPlayer::Live().size();
    AudioPlayer* seen = nullptr;
    {
        AudioPlayer music;
        music.clip = Clip(3);
        music.volume = 0.25f;
        music.loop = true;
        music.Play();
        AudioPlayer copy = music;  // a copy is a player of its own, with the settings, not playing
        seen = &copy;
        EXPECT_TRUE(IsLive(&music));
        EXPECT_TRUE(IsLive(&copy));
        EXPECT_EQ(AudioPlayer::Live().size(), before + 2);
        EXPECT_EQ(copy.clip, music.clip);
        EXPECT_FLOAT_EQ(copy.volume, 0.25f);
        EXPECT_TRUE(copy.loop);
        EXPECT_FALSE(copy.IsPlaying());
    }
    // Both players ended with the block. The old address of the copy serves only as a value to
    // search for.
    EXPECT_FALSE(IsLive(seen));
    EXPECT_EQ(AudioPlayer::Live().size(), before);
}
