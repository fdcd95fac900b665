#pragma once
// Keyboard play: the buttons a finger could press now, in reading order, and the one the
// keyboard has focused. Tab moves the focus on (Shift-Tab back), Enter taps the focused
// button in its middle, exactly as a finger would; the focus ring is drawn over it.
#include <optional>
#include <string>
#include <vector>

#include "render/draw_list.h"

namespace dovra {

struct FocusableButton {
    std::string button;  // the button's object path
    std::string label;   // its texts as written, joined
    Rect box;            // target pixels
};

// Every button that takes a tap now and whose middle nothing covers, top to bottom and,
// on a row, from left to right.
std::vector<FocusableButton> FocusableButtons(const DrawList& list);

class KeyboardFocus {
public:
    // Moves the focus to the next (or previous) button on screen, from the first one when
    // none has it; the button focused, none when nothing can be pressed.
    std::optional<FocusableButton> Move(const DrawList& list, bool forward);
    // Taps the focused button as a finger would. False when it is not on screen any more.
    bool Press(const DrawList& list);
    // The focused button as it stands now; none once it has left the screen. A button that
    // takes its place (the story's "whole line" button becoming "next") takes the focus.
    std::optional<FocusableButton> Focused(const DrawList& list);
    // Adds the focus ring (four bars around the focused button) to the list's drawing.
    void DrawRing(DrawList& list);

private:
    std::string focused;  // the button's path
    Rect focusedBox;
};

}  // namespace dovra
