/*
 * Opens and closes menus and panels by setting a flag on their animators, leaving the movement to
 * the animations. A Menu accepts input only once its animation has reached the open state.
 * MenuManager keeps two separate histories, one for menus and one for animated panels, each
 * holding the current item and the one before it. The "Single" methods and the re-open method
 * bypass both histories. The wrappers near the end let content pass nodes where the methods need
 * components.
 */
#include "shell/menu.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "story/general_global_variables.h"
#include "story/session.h"

namespace dovra {

namespace {

Animator* AnimatorOf(Node* node) { return node ? node->GetComponent<Animator>() : nullptr; }
}  // namespace

// ---- Menu ----

void Menu::TakeParts() {
    // Parts already set, by content or an earlier call, are kept. IsOpen and SetIsOpen call this
    // too, so they work even before Awake has run.
    if (!_animtor) _animtor = GetNode()->GetComponent<Animator>();
    if (!_cancvasGroup) _cancvasGroup = GetNode()->GetComponent<CanvasGroup>();
}

void Menu::Awake() {
    TakeParts();
    // The panel fills its anchors.
    RectTransform& rect = GetNode()->Rect();
    rect.offsetMin = {0, 0};
    rect.offsetMax = {0, 0};
}

// This reports the requested state: it turns true as soon as opening is asked for, while the
// animation may still be running.
bool Menu::IsOpen() {
    TakeParts();
    return _animtor && _animtor->GetBool(kOpenFlag);
}

void Menu::SetIsOpen(bool open) {
    TakeParts();
    if (_animtor) _animtor->SetBool(kOpenFlag, open);
}

void Menu::ResetObject() { GetNode()->SetActive(false); }

// Input follows the animation's actual state rather than the flag, so a panel still sliding in or
// out takes no taps and does not block those meant for what lies behind it.
void Menu::Update() {
    if (!_animtor || !_cancvasGroup) return;
    bool open = _animtor->GetCurrentStateName(0) == "Open";
    _cancvasGroup->interactable = open;
    _cancvasGroup->blocksRaycasts = open;
}

// ---- MenuManager ----

void MenuManager::Awake() {
    // Switching these off comes first; done after ShowMenu, it could hide a menu that had just
    // been shown.
    for (Node* node : disabledObjects)
        if (node) node->SetActive(false);
    if (Scene* scene = GetNode()->OwnerScene(); scene && scene->Name() == "EndMenu") ShowMenu(CurrentMenu);
}

void MenuManager::ShowMenu(Menu* menu) {
    if (!menu) return;
    // Showing the current menu again does nothing, except for one on a node named "MainMenu". That
    // one is closed and reopened in the same call, and becomes its own LastMenu.
    if (menu == CurrentMenu && menu->GetNode()->Name() != "MainMenu") return;
    Log::Info("MENU " + menu->GetNode()->Name());
    if (CurrentMenu) CurrentMenu->SetIsOpen(false);
    // Only one step back is kept. After A then B, LastMenu is A; ShowLastMenu shows A and makes B
    // the last, so repeated calls alternate between the two.
    LastMenu = CurrentMenu;
    CurrentMenu = menu;
    // The object may have been switched off by ResetObject, so it is activated before its flag is
    // set.
    menu->GetNode()->SetActive(true);
    menu->SetIsOpen(true);
}

void MenuManager::ShowLastMenu() {
    if (LastMenu) ShowMenu(LastMenu);
}

// Acts as a toggle with at most one tracked panel open. With A open, asking for A closes it;
// asking for B closes A, records it as lastOpenObject, then opens B.
void MenuManager::PlayOpenAnimation(Animator* animator) {
    if (!animator) return;
    if (openObject) Log::Info("Animator " + openObject->GetNode()->Name());
    if (!animator->GetNode()->ActiveSelf()) animator->GetNode()->SetActive(true);
    if (animator == openObject) {
        PlayStopAnimation(animator);
        return;
    }
    if (openObject) PlayStopAnimation(openObject);
    animator->SetBool(kOpenFlag, true);
    openObject = animator;
}

// The history moves on whichever animator is passed, even null: the tracked panel becomes the last
// one and none counts as open. PlayOpenAnimation therefore sets openObject after this call, not
// before.
void MenuManager::PlayStopAnimation(Animator* animator) {
    lastOpenObject = openObject;
    openObject = nullptr;
    if (animator && animator->GetBool(kOpenFlag)) animator->SetBool(kOpenFlag, false);
}

void MenuManager::ShowLastAnimation() {
    if (lastOpenObject) PlayOpenAnimation(lastOpenObject);
}

// Returns true only when this call opened the panel; a null or already open animator gives false.
bool MenuManager::PlayOpenSingleAnimaton(Animator* animator) {
    if (!animator || animator->GetBool(kOpenFlag)) return false;
    animator->SetBool(kOpenFlag, true);
    return true;
}

void MenuManager::PlayStopSingleAnimaton(Animator* animator) {
    if (animator) animator->SetBool(kOpenFlag, false);
}

void MenuManager::PlayOpenSingleAnimatonTrigger(Animator* animator) {
    if (animator) animator->SetTrigger("IsOpenTrigger");
}

// A closed panel opens at once. An open one is closed and opened again after a delay, which makes
// its opening animation play anew.
void MenuManager::PlayReOpenAnimation(Animator* animator) {
    if (!animator) return;
    if (!animator->GetBool(kOpenFlag)) {
        animator->SetBool(kOpenFlag, true);
        return;
    }
    animator->SetBool(kOpenFlag, false);
    // Stopping the earlier routine keeps at most one delayed opening pending per manager, so a new
    // request replaces the one before it.
    StopRoutine("ReOpen");
    StartRoutine("ReOpen", ReOpen(animator));
}

Routine MenuManager::ReOpen(Animator* animator) {
    // The delay comes from the session's settings and gives the closing animation time to run
    // before the flag is set again.
    co_await WaitSeconds(Session::Current().general.timeForScrollRefresh);
    animator->SetBool(kOpenFlag, true);
}

void MenuManager::ShowCloseBtnInsertName() {
    if (Node* button = Engine::Find("Canvas/InsertName/Panel/ButtonClose")) button->SetActive(true);
}

void MenuManager::SetSpeed(float speed) {
    // The session's value and the engine's time scale are set together so that they agree.
    Session::Current().general.speed = speed;
    Time::timeScale = speed;
}

bool MenuManager::IsCurrentMenuEdit() { return CurrentMenu && CurrentMenu->GetNode()->Name() == "BuildMode2"; }

// A missing node or component becomes null here, which each of the called methods accepts.
void MenuManager::ShowMenuObject(Node* menu) { ShowMenu(menu ? menu->GetComponent<Menu>() : nullptr); }
void MenuManager::PlayOpenAnimationObject(Node* panel) { PlayOpenAnimation(AnimatorOf(panel)); }
void MenuManager::PlayStopAnimationObject(Node* panel) { PlayStopAnimation(AnimatorOf(panel)); }
void MenuManager::PlayOpenSingleAnimatonObject(Node* panel) { PlayOpenSingleAnimaton(AnimatorOf(panel)); }
void MenuManager::PlayStopSingleAnimatonObject(Node* panel) { PlayStopSingleAnimaton(AnimatorOf(panel)); }
void MenuManager::PlayOpenSingleAnimatonTriggerObject(Node* panel) { PlayOpenSingleAnimatonTrigger(AnimatorOf(panel)); }
void MenuManager::PlayReOpenAnimationObject(Node* panel) { PlayReOpenAnimation(AnimatorOf(panel)); }

DOVRA_COMPONENT(Menu, "Menu")
    .Op("ResetObject", &Menu::ResetObject)
    .Op("SetIsOpen", &Menu::SetIsOpen)
    .Field("_animtor", &Menu::_animtor)
    .Field("_cancvasGroup", &Menu::_cancvasGroup);

DOVRA_COMPONENT(MenuManager, "MenuManager")
    .Op("ShowMenu", &MenuManager::ShowMenuObject)
    .Op("ShowLastMenu", &MenuManager::ShowLastMenu)
    .Op("PlayOpenAnimation", &MenuManager::PlayOpenAnimationObject)
    .Op("PlayStopAnimation", &MenuManager::PlayStopAnimationObject)
    .Op("ShowLastAnimation", &MenuManager::ShowLastAnimation)
    .Op("PlayOpenSingleAnimaton", &MenuManager::PlayOpenSingleAnimatonObject)
    .Op("PlayStopSingleAnimaton", &MenuManager::PlayStopSingleAnimatonObject)
    .Op("PlayOpenSingleAnimatonTrigger", &MenuManager::PlayOpenSingleAnimatonTriggerObject)
    .Op("PlayReOpenAnimation", &MenuManager::PlayReOpenAnimationObject)
    .Op("ShowCloseBtnInsertName", &MenuManager::ShowCloseBtnInsertName)
    .Op("SetSpeed", &MenuManager::SetSpeed)
    .Op("IsCurrentMenuEdit", &MenuManager::IsCurrentMenuEdit)
    .Field("CurrentMenu", &MenuManager::CurrentMenu)
    .Field("LastMenu", &MenuManager::LastMenu)
    .Field("openObject", &MenuManager::openObject)
    .Field("lastOpenObject", &MenuManager::lastOpenObject)
    .Field("disabledObjects", &MenuManager::disabledObjects);

}  // namespace dovra
