#pragma once
// Menus and single panels open and close through one animator bool "IsOpen" (optional
// trigger "IsOpenTrigger"); a panel is fully open while its animator is in the state "Open".
// `Menu` marks a full menu panel; `MenuManager` (on "Canvas") switches menus and opens and
// closes single panels.
#include <vector>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/widgets.h"

namespace dovra {

class Menu : public Component {
public:
    Animator* _animtor = nullptr;
    CanvasGroup* _cancvasGroup = nullptr;

    // The animator's bool "IsOpen" (false without an animator).
    bool IsOpen();
    void SetIsOpen(bool open);
    // Deactivates the panel's object; called from the panel's animations.
    void ResetObject();

    void Awake() override;
    // Interactive and blocking input exactly while layer 0 is in the state "Open".
    void Update() override;

private:
    void TakeParts();
};

class MenuManager : public Component {
public:
    Menu* CurrentMenu = nullptr;
    Menu* LastMenu = nullptr;
    Animator* openObject = nullptr;
    Animator* lastOpenObject = nullptr;
    std::vector<Node*> disabledObjects;

    void Awake() override;

    void ShowMenu(Menu* menu);
    void ShowLastMenu();
    // Opens a single panel, closing the one open before; opening the open one closes it.
    void PlayOpenAnimation(Animator* animator);
    void PlayStopAnimation(Animator* animator);
    void ShowLastAnimation();
    // Sets "IsOpen" true; true when it was false before (something changed).
    bool PlayOpenSingleAnimaton(Animator* animator);
    // Sets "IsOpen" false.
    void PlayStopSingleAnimaton(Animator* animator);
    void PlayOpenSingleAnimatonTrigger(Animator* animator);
    // Opens a closed panel; an open one closes and opens again after timeForScrollRefresh.
    void PlayReOpenAnimation(Animator* animator);
    void ShowCloseBtnInsertName();
    // The game speed: the session's general.speed and the engine's time scale.
    void SetSpeed(float speed);
    bool IsCurrentMenuEdit();

    // The open flag protocol as the text box and actor manager use it: open reports whether
    // the flag was false before; close clears it.
    bool OpenPanel(Animator* animator) { return PlayOpenSingleAnimaton(animator); }
    void ClosePanel(Animator* animator) { PlayStopSingleAnimaton(animator); }

    // Bound forms: screen content passes the panel's object.
    void ShowMenuObject(Node* menu);
    void PlayOpenAnimationObject(Node* panel);
    void PlayStopAnimationObject(Node* panel);
    void PlayOpenSingleAnimatonObject(Node* panel);
    void PlayStopSingleAnimatonObject(Node* panel);
    void PlayOpenSingleAnimatonTriggerObject(Node* panel);
    void PlayReOpenAnimationObject(Node* panel);

private:
    Routine ReOpen(Animator* animator);
};

}  // namespace dovra
