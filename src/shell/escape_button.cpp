/*
 * Turns the device's back key into a press of one on-screen button. Start derives a first state
 * from the screen's name, and content can change it later through the registered operation as
 * panels open. On each key press Update tries the pop-up, then the listed close buttons, then the
 * button for the state, and stops at the first level that applies.
 */
#include "shell/escape_button.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/widgets.h"

namespace dovra {

DOVRA_COMPONENT(EscapeButton, "EscapeButton")
    .Op("SetStateToEscape", &EscapeButton::SetStateToEscape)
    .Field("stateToEscape", &EscapeButton::stateToEscape)
    .Field("btnHome", &EscapeButton::btnHome)
    .Field("btnOptionsExit", &EscapeButton::btnOptionsExit)
    .Field("btnSetNameExit", &EscapeButton::btnSetNameExit)
    .Field("btnReadingExit", &EscapeButton::btnReadingExit)
    .Field("btnChapterExit", &EscapeButton::btnChapterExit)
    .Field("btnMomentsExit", &EscapeButton::btnMomentsExit)
    .Field("btnPopUpExitUpdate", &EscapeButton::btnPopUpExitUpdate)
    .Field("btnPopUpExitPrevious", &EscapeButton::btnPopUpExitPrevious)
    .Field("popUpMenu", &EscapeButton::popUpMenu)
    .Field("panelCloseButtons", &EscapeButton::panelCloseButtons);

namespace {
void PressIfSet(Button* button) {
    if (button) button->Press();
}
// An inactive parent also counts as hidden, so a button inside a closed panel does not qualify.
bool ObjectActive(const Button* button) { return button && button->GetNode()->ActiveInHierarchy(); }
}  // namespace

void EscapeButton::Start() {
    std::string screen = ScreenManager::CurrentScreenName();
    if (screen == "MainMenu") {
        stateToEscape = "exit";
    } else if (screen == "EditorCharacter") {
        stateToEscape = "editor";
    } else if (screen == "scene_CastleFlyby") {
        stateToEscape = "owlscene";
    } else {
        stateToEscape = "story";
        // Here a story screen's own home button replaces the configured one. If the path or its
        // Button is missing, the configured btnHome stays.
        if (screen.find("scene_") != std::string::npos) {
            if (Node* home = Engine::Find("Canvas/Panel/ButtonMainMenu"))
                if (auto* button = home->GetComponent<Button>()) btnHome = button;
        }
    }
}

void EscapeButton::Update() {
    if (!AppInput::GetKeyDownEscape()) return;
    // An open pop-up uses up the key press even when neither of its buttons is active, so nothing
    // behind it reacts.
    if (popUpMenu && popUpMenu->ActiveInHierarchy()) {
        Log::Info("Radimo escape za popUp!!!");
        if (ObjectActive(btnPopUpExitUpdate)) btnPopUpExitUpdate->Press();
        else if (ObjectActive(btnPopUpExitPrevious)) btnPopUpExitPrevious->Press();
        return;
    }
    // List order is priority: only the first usable button is pressed, and null entries are
    // skipped.
    for (Node* close : panelCloseButtons)
        if (auto* button = close ? close->GetComponent<Button>() : nullptr;
            button && button->CanPress() && EffectiveAlpha(close) > 0) {  // a panel faded out is closed
            button->Press();
            return;
        }
    Log::Info("Radimo escape za " + stateToEscape);
    const std::string& s = stateToEscape;
    // "exit" matches no branch, so on the main menu's first state the key is only logged.
    if (s == "chapters") PressIfSet(btnChapterExit);
    else if (s == "moments") PressIfSet(btnMomentsExit);
    else if (s == "options") PressIfSet(btnOptionsExit);
    else if (s == "name") PressIfSet(btnSetNameExit);
    else if (s == "reading") PressIfSet(btnReadingExit);
    else if (s == "story" || s == "editor" || s == "owlscene") PressIfSet(btnHome);
}

}  // namespace dovra
