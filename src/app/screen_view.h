#pragma once
// Any screen read generically from its scene graph, for the terminal player: the labels a
// player could see, and what can be tapped or typed into now, each with a key. Screens
// without a front end of their own (menus, gallery, editor, sound editor) work through it.
#include <string>
#include <vector>

namespace dovra {

struct ScreenItem {
    std::string path;
    std::string label;        // the button's text ("" when it shows none); an input field's text
    bool input = false;       // an input field rather than a button
    bool lockedLook = false;  // the label is a row's locked-look text ("TextLock")
    char key = 0;
};

struct ScreenView {
    std::string screen;
    std::vector<std::string> texts;  // visible labels that are not on a button, in drawing order
    std::vector<ScreenItem> items;   // buttons that take a tap and fields that take typing, in drawing order
};

ScreenView ReadScreen();
// The item with that key, or nullptr.
const ScreenItem* ItemForKey(const ScreenView& view, char key);

// Arabic-script text as a terminal without its own shaping shows it: text still in logical
// order is shaped into display order, its marks kept after their letters; text the app
// already shaped is left alone.
std::string TerminalDisplay(const std::string& text);
bool IsRightToLeftText(const std::string& text);

}  // namespace dovra
