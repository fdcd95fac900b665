#pragma once
// The device back key: every frame it went down, presses the button that leaves whatever
// part of the screen is open (the pop-up first, else the button of the current state).
#include <string>
#include <vector>

#include "platform/component.h"

namespace dovra {

class Button;
class Node;

class EscapeButton : public Component {
public:
    // "exit", "chapters", "editor", "moments", "owlscene", "name", "story", "options".
    std::string stateToEscape;
    Button* btnHome = nullptr;
    Button* btnOptionsExit = nullptr;
    Button* btnSetNameExit = nullptr;
    Button* btnReadingExit = nullptr;  // the options' reading panel
    Button* btnChapterExit = nullptr;
    Button* btnMomentsExit = nullptr;
    Button* btnPopUpExitUpdate = nullptr;
    Button* btnPopUpExitPrevious = nullptr;
    Node* popUpMenu = nullptr;
    // Close buttons of panels opened over the screen (the ♥ panel, the sound editor's
    // preview): while one of them shows, the back key presses it before anything else.
    std::vector<Node*> panelCloseButtons;

    const std::string& StateToEscape() const { return stateToEscape; }
    void SetStateToEscape(std::string state) { stateToEscape = std::move(state); }

    void Start() override;
    void Update() override;
};

}  // namespace dovra
