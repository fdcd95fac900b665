// The loop both sound back ends share: what it asks of a back end as players start, play
// again, change volume, stop and go away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_voices.h"

using namespace dovra;

namespace {

// A back end that makes no sound: it writes down each request as a short text. The follower goes
// through every live player, so requests for ids other than the watched one are left out.
class Recorder : public VoiceOutput {
public:
    explicit Recorder(uint64_t watched) : watched(watched) {}
    bool Start(uint64_t id, const std::string& file, bool loop, float volume) override {
        // The volume is cut to three characters: 1.0 prints as "1.000000" and becomes "1.0". The
        // request is recorded even when the start is then reported as failed.
        Say(id, "start " + file + (loop ? " loop " : " once ") + std::to_string(volume).substr(0, 3));
        return startWorks;
    }
    void Stop(uint64_t id) override { Say(id, "stop"); }
    void SetVolume(uint64_t id, float volume) override { Say(id, "volume " + std::to_string(volume).substr(0, 3)); }
    // Hands over the lines and leaves the list empty, so each check sees just what was asked since
    // the last Take.
    std::vector<std::string> Take() { return std::exchange(said, {}); }
    bool startWorks = true;

private:
    void Say(uint64_t id, std::string what) {
        if (id == watched) said.push_back(std::move(what));
    }
    uint64_t watched;
    std::vector<std::string> said;
};

TEST(VoiceFollower, FollowsAPlayerThroughItsLife) {
    auto player = std::make_unique<AudioPlayer>();
    // The file need not exist, since the recorder never opens it.
    player->clip = AudioClip{"Dovra/Sound/Wind", "/no/such/Wind.ogg", 0};
    Recorder out(player->Id());
    VoiceFollower follower;
    using Said = std::vector<std::string>;

    follower.Sync(out);
    EXPECT_EQ(out.Take(), Said{}) << "a player that was never started is silent";

    player->loop = true;
    player->volume = 1.5f;  // clamped
    player->Play();
    follower.Sync(out);
    EXPECT_EQ(out.Take(), Said{"start /no/such/Wind.ogg loop 1.0"});
    follower.Sync(out);
    EXPECT_EQ(out.Take(), Said{}) << "nothing changed, nothing asked";

    player->volume = 0.5f;
    follower.Sync(out);
    EXPECT_EQ(out.Take(), Said{"volume 0.5"});

    // The player was playing before and after this call, so that alone can't show the restart; the
    // follower must still stop the old voice and start a new one.
    player->Play();  // from the beginning again
    follower.Sync(out);
    EXPECT_EQ(out.Take(), (Said{"stop", "start /no/such/Wind.ogg loop 0.5"}));

    player->Stop();
    follower.Sync(out);
    EXPECT_EQ(out.Take(), Said{"stop"});

    player->Play();
    follower.Sync(out);
    // Drops the start line, so the next check sees only the stop.
    out.Take();
    // The player is gone by the next Sync, so the follower has to stop the voice by the id it
    // kept.
    player.reset();
    follower.Sync(out);
    EXPECT_EQ(out.Take(), Said{"stop"}) << "a player that went away stops its voice";
}

TEST(VoiceFollower, ASoundThatCannotStartIsNeverStoppedOrTurnedAndStopAllStopsWhatSounds) {
    AudioPlayer player;
    player.clip = AudioClip{"Dovra/Sound/Knock", "", 0};
    Recorder out(player.Id());
    VoiceFollower follower;
    out.startWorks = false;
    player.Play();
    follower.Sync(out);
    player.volume = 0.2f;
    // The failed start isn't tried again here, and the new volume isn't passed on, because no
    // voice is sounding.
    follower.Sync(out);
    player.Stop();
    follower.Sync(out);
    EXPECT_EQ(out.Take().size(), 1u) << "only the start that failed";

    out.startWorks = true;
    player.Play();
    follower.Sync(out);
    out.Take();
    // The player is still playing: StopAll silences the voices without waiting for players to
    // stop.
    follower.StopAll(out);
    EXPECT_EQ(out.Take(), std::vector<std::string>{"stop"});
}

}  // namespace
