#pragma once
// Playing a chapter through the story runner alone, with no story screen: for the runs
// whose output is the path only (the scenes reached and the ending), so that nothing is
// drawn, animated or loaded between two lines. The random tester's pacing is kept on a
// story clock in simulated seconds (the whole line one frame after it is shown, "next"
// 0.6 s after it has ended, an answer 1.5 s after the choice is up), so its time limit
// means what it means on the story screen.
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace dovra {

struct RunnerPlay {
    // Every scene a line was shown in, first visit order: (chapter index, scene name).
    std::vector<std::pair<int, std::string>> scenes;
    // "screen" (the story left for `screen`), "stuck" (at `stuckAt` nothing can be pressed),
    // "idle" (nothing more happens) or "time limit".
    std::string reason;
    std::string screen;
    std::string stuckAt;
    double seconds = 0;  // story time the run took
    int64_t lines = 0;   // lines shown
};

// Plays the chapter a StorySession has opened (`StorySession::Open`) from its cursor to
// the chapter's end, answering every choice with `random() % answers` as the random
// tester does on the story screen: the same seed takes the same answers there and here. A
// detour to an editor, where the tester presses nothing, and a line whose speaker isn't
// cast (it never completes on the screen) end the run "idle" after `idleSeconds` (a detour
// "screen" when this program has no such screen).
RunnerPlay PlayByRunner(std::mt19937& random, double maxSeconds, double idleSeconds);

}  // namespace dovra
