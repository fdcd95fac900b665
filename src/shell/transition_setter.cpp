/*
 * Picks by scene name how to switch on the cover below this node; in scenes not named here nothing
 * changes.
 */
#include "shell/transition_setter.h"

#include "platform/registry.h"
#include "platform/scene.h"

namespace dovra {

void TransitionSetter::Awake() {
    Scene* scene = GetNode()->OwnerScene();
    if (!scene) return;
    const std::string& screen = scene->Name();
    if (screen == "EndMenu" || screen == "EditorCharacter" || screen == "scene_CastleFlyby") {
        Node* panel = GetNode()->FindChild("Panel");
        if (!panel) return;
        // The panel is switched on too, because a cover under an inactive parent wouldn't show.
        // The template scene below switches only the cover.
        panel->SetActive(true);
        if (Node* cover = panel->FindChild("TransitionCover")) cover->SetActive(true);
    } else if (screen == "scene_Template") {
        if (Node* cover = GetNode()->Find("Panel/TransitionCover")) cover->SetActive(true);
    }
}

DOVRA_COMPONENT(TransitionSetter, "TransitionSetter");

}  // namespace dovra
