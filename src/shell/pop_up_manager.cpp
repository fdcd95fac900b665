/*
 * Prepares a screen's one pop-up panel for either of two notices and opens it through the canvas's
 * MenuManager. Both notices begin with DisableAll and then turn on their own parts, so nothing of
 * the notice shown before stays visible.
 */
#include "shell/pop_up_manager.h"

#include "i18n/language_manager.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/widgets.h"
#include "shell/menu.h"

namespace dovra {

void PopUpManager::DisableAll() {
    if (btnUpdate) btnUpdate->GetNode()->SetActive(false);
    if (panelUpdate) panelUpdate->SetActive(false);
    if (lockMark) lockMark->SetActive(false);
}

void PopUpManager::ShowPopUpMenu() {
    Node* canvas = Engine::Find("Canvas");
    // PlayOpenAnimation toggles, so calling this while the pop-up is already open closes it.
    // Without a "Canvas" or a MenuManager on it, nothing opens.
    if (auto* menus = canvas ? canvas->GetComponent<MenuManager>() : nullptr)
        menus->PlayOpenAnimation(GetNode()->GetComponent<Animator>());
}

void PopUpManager::ShowUpdate() {
    DisableAll();
    if (btnUpdate) btnUpdate->GetNode()->SetActive(true);
    if (panelUpdate) panelUpdate->SetActive(true);
    ShowPopUpMenu();
    if (textMessageUpdate) textMessageUpdate->SetText(LanguageManager::updatePopUp);
}

void PopUpManager::ShowFinishPrevious() {
    DisableAll();
    ShowPopUpMenu();
    // The button stays hidden from DisableAll; this notice shows the padlock in its place.
    if (panelUpdate) panelUpdate->SetActive(true);
    if (lockMark) lockMark->SetActive(true);
    if (textMessageUpdate) textMessageUpdate->SetText(LanguageManager::completPrevious);
}

DOVRA_COMPONENT(PopUpManager, "PopUpManager")
    .Op("ShowPopUpMenu", &PopUpManager::ShowPopUpMenu)
    .Op("ShowUpdate", &PopUpManager::ShowUpdate)
    .Op("ShowFinishPrevious", &PopUpManager::ShowFinishPrevious)
    .Op("DisableAll", &PopUpManager::DisableAll)
    .Field("panelUpdate", &PopUpManager::panelUpdate)
    .Field("textMessageUpdate", &PopUpManager::textMessageUpdate)
    .Field("btnUpdate", &PopUpManager::btnUpdate)
    .Field("lockMark", &PopUpManager::lockMark);

}  // namespace dovra
