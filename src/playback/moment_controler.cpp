/*
 * Shows a scene's moments one at a time in a holder node on the story screen. Awake copies the
 * scene's list of moment names and finds the holder; ShowMoment then replaces the holder's content
 * with the prefab that indexMoment selects and remembers its animator for HideMoment. Awake has to
 * run before the rest, since an empty list or a missing holder turns those calls into early
 * returns. A separate component tints the skin parts of a moment's characters when it starts.
 */
#include "playback/moment_controler.h"

#include "platform/animator.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/screen_loader.h"
#include "story/session.h"

namespace dovra {

void MomentControler::Awake() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    StoryScene* scene = book ? book->GetCurrentScene() : nullptr;
    listMomentName = scene ? scene->listMoments : std::vector<std::string>{};
    if (listMomentName.empty()) Log::Info("Scena " + (scene ? scene->nameScene : std::string()) + " nema momente!!!");
    Node* panel = GetNode()->FindChild("Panel");
    Node* talk = panel ? panel->FindChild("Talk") : nullptr;
    holderMoments = talk ? talk->FindChild("Moments") : nullptr;
}

// An index outside the list returns before anything is destroyed, so the moment on show survives.
// With three names, 0 to 2 are accepted.
void MomentControler::ShowMoment() {
    if (indexMoment < 0 || static_cast<size_t>(indexMoment) >= listMomentName.size()) return;
    if (!holderMoments) {
        Log::Error("Nema objekta : Canvas/Panel/Talk/Moments");
        return;
    }
    // At most one moment is ever in the holder.
    while (holderMoments->ChildCount() > 0) DestroyNodeImmediate(holderMoments->Child(0));
    // The animator belonged to the moment just destroyed. Clearing it here keeps HideMoment from
    // using a dangling pointer if the new prefab fails to load.
    tempAnimator = nullptr;
    Node* moment = ScreenLoader::InstantiatePrefab(
        GlobalVariables::projectName + "/Prefabs/Moments/" + listMomentName[static_cast<size_t>(indexMoment)],
        holderMoments);
    if (!moment) return;  // the loader's error line names the missing asset
    moment->localPosition = {0, 0, 0};
    moment->localScale = {1, 1, 1};
    moment->SetActive(true);
    tempAnimator = moment->GetComponent<Animator>();
    // A moment shown after one was hidden in the same scene shows again.
    holderMoments->SetActive(true);
    // The holder's parent may have been switched off as well, and an inactive parent would keep
    // the moment invisible.
    if (Node* parent = holderMoments->Parent()) parent->SetActive(true);
}

// The index is checked before it is stored, so a bad one leaves indexMoment at its last value for
// the version without an argument.
void MomentControler::ShowMoment(int index) {
    if (index < 0 || static_cast<size_t>(index) >= listMomentName.size()) return;
    indexMoment = index;
    ShowMoment();
}

// The moment's node stays in the holder until the next ShowMoment replaces it; with the holder
// inactive, ShownMoment already returns nullptr.
void MomentControler::HideMoment() {
    if (holderMoments) holderMoments->SetActive(false);
    if (tempAnimator) tempAnimator->SetTrigger("Close");
}

// The wider second search runs only when the first finds no animator. Just the first animator
// found gets the trigger, even if the moment has several.
void MomentControler::SetSplitTrigger(std::string trigger) {
    if (!holderMoments) return;
    std::vector<Animator*> animators;
    holderMoments->GetComponentsInChildren(animators, false);
    if (animators.empty()) holderMoments->GetComponentsInChildren(animators, true);
    if (!animators.empty()) animators.front()->SetTrigger(trigger);
}

Node* MomentControler::ShownMoment() const {
    if (!holderMoments || !holderMoments->ActiveInHierarchy() || holderMoments->ChildCount() == 0) return nullptr;
    return holderMoments->Child(0);
}

namespace {
// Walks the whole subtree below the node, going on beneath untagged nodes too; the starting node
// itself is not tinted. Each part keeps its own alpha, so one at 0.5 stays half transparent
// whatever the skin's alpha.
void TintSkin(Node* node, Color skin) {
    for (const auto& child : node->Children()) {
        if (child->tag == "skin")
            if (auto* part = child->GetComponent<SpriteMeshPart>())
                part->color = Color{skin.r, skin.g, skin.b, part->color.a};
        TintSkin(child.get(), skin);
    }
}
}  // namespace

void SetUpSkinForMomentCharacter::Start() { TintSkin(GetNode(), skinColor); }

// ShowMoment is overloaded, so each cast picks one version, and the one with an index is
// registered under its own name.
DOVRA_COMPONENT(MomentControler, "MomentControler")
    .Op("ShowMoment", static_cast<void (MomentControler::*)()>(&MomentControler::ShowMoment))
    .Op("ShowMomentIndex", static_cast<void (MomentControler::*)(int)>(&MomentControler::ShowMoment))
    .Op("HideMoment", &MomentControler::HideMoment)
    .Op("SetSplitTrigger", &MomentControler::SetSplitTrigger)
    .Field("holderMoments", &MomentControler::holderMoments);

DOVRA_COMPONENT(SetUpSkinForMomentCharacter, "SetUpSkinForMomentCharacter")
    .Field("skinColor", &SetUpSkinForMomentCharacter::skinColor);

}  // namespace dovra
