#pragma once
// Moments: special animated illustrations shown over the stage at chosen lines, one at a
// time, in the holder "Canvas/Panel/Talk/Moments".
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace dovra {

class Animator;

class MomentControler : public Component {
public:
    std::vector<std::string> listMomentName;  // the current scene's moments, in order
    Node* holderMoments = nullptr;
    int indexMoment = 0;
    Animator* tempAnimator = nullptr;  // of the moment shown last

    void Awake() override;

    void ShowMoment();
    void ShowMoment(int index);
    void HideMoment();
    void SetSplitTrigger(std::string trigger);
    // The moment shown now (its copy under the holder), for front ends; nullptr when none.
    Node* ShownMoment() const;
};

// Tints the skin of the characters of a moment: every descendant tagged "skin".
class SetUpSkinForMomentCharacter : public Component {
public:
    Color skinColor{1, 1, 1, 1};

    void Start() override;
};

}  // namespace dovra
