#pragma once
// The terminal player's view of the avatar editor screen: the categories, the card in the
// middle of the list with its neighbours, the colour as a hue/shade pair with a swatch of the
// terminal's nearest colour, and commands that press the screen's own buttons and sliders
// as a player's taps and drags would.
#include <string>
#include <string_view>
#include <vector>

namespace dovra::editor_view {

// The editor screen is the current screen.
bool Active();
// The view, at most `width` columns a line; `colour` draws the swatch with terminal colours.
std::vector<std::string> Compose(int width, bool colour);
// The commands, for the prompt.
std::string Help();
// Runs one command: 1-3 category, < and > the neighbouring card, p pick the middle card,
// h VALUE / s VALUE the sliders (h+ h- s+ s- a step), ok confirm, b back. The result says
// what happened, or why nothing did.
std::string Command(std::string_view command);
// The nearest colour of the terminal's 256-colour palette.
int NearestTerminalColour(int r, int g, int b);

}  // namespace dovra::editor_view
