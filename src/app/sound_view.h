#pragma once
// The terminal player's view of the sound editor screen: the places whose ambience can be
// edited, the effects of the one open with their volumes, and commands that press the
// screen's own buttons and drag its sliders as a player's taps and drags would.
#include <string>
#include <string_view>
#include <vector>

namespace dovra::sound_view {

// The sound editor is the current screen.
bool Active();
// The view, at most `width` columns a line; `colour` marks the chosen effect in bold.
std::vector<std::string> Compose(int width, bool colour);
// The commands, for the line-mode prompt.
std::string Help();
// Runs one command: N picks effect N, N VALUE sets its volume (0 to 1), + and - (or N+ N-)
// a step of 0.1, m (or m N) mutes, < and > the neighbouring place, o opens the place's
// panel again, save, reset, close, b back to the story. The result says what happened, or
// why nothing did.
std::string Command(std::string_view command);
// A key of the full-screen player as a command; nullptr for a key that means nothing here.
const char* KeyCommand(char key);
// The keys, for the full-screen player's bottom line.
constexpr const char* kKeys =
    "1-9 effect  +/- volume  m mute  </> place  o open  s save  r reset  c close  b back  q quit";

}  // namespace dovra::sound_view
