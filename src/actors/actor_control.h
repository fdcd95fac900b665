#pragma once
// The control on the root of a rig actor: its face (emotions cross-faded by animator layers,
// talking by fading the "Talk" layer), its start position and the test-screen buttons.
// The dressing side (outfits, hair, colours) lives on the same component.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "story/global_enum.h"

namespace dovra {

class Animator;
class ActorData;

class ActorControl : public Component {
public:
    // --- face ---
    Animator* anim = nullptr;                  // the rig's animator (own node when unset)
    const ActorData* myActorData = nullptr;    // the rig's entry in the actor table
    GlobalEnum::ActorEmotion emoCurrent = GlobalEnum::ActorEmotion::Neutral;
    GlobalEnum::ActorEmotion emoToChange = GlobalEnum::ActorEmotion::Neutral;
    std::vector<std::string> listEmoCurrent;
    std::vector<std::string> listEmoToChange;
    float speed = 4;                           // emotion cross-fade rate per second
    std::string singleLayer = "none";
    float singleLayerSpeed = 1;

    // --- set-up ---
    Vec3 startPosition{};
    bool isAvatar = false;
    bool isEditorScene = false;

    // --- test screen ---
    bool isTalk = false;
    static inline ActorControl* tempTestActor = nullptr;
    int indexHairType = 0;  // position in the catalogue's hair types last shown

    ActorControl() = default;
    ActorControl(const ActorControl& other);
    ~ActorControl() override;

    void Awake() override;
    void Start() override;

    // Shows an emotion by name. False when the emotion has no layer list for this rig (the
    // face stays as it was).
    bool ChangeEmotion(std::string emotionName);
    void Talk(bool isOn);
    void ResetLocalPosition();

    // Layer weights by layer name; an unknown layer reads 0 and ignores writes.
    void SetLayerWeight(const std::string& layerName, float weight);
    float GetLayerWeight(const std::string& layerName) const;

    // Test screen buttons.
    void SetTestActor();
    void SetTestMe();
    void SetTestOndrael();
    void SetTestEmo(Node* button);
    void TestTalk(Node* button);
    void RefreshTalk();
    void SetTestHairType();

    // Name of the rig without the "(Clone)" of a placed copy.
    std::string CleanName() const;


private:
    Routine ChangeEmotionWeightSmooth();
    Routine ChangeSingleWeightSmoothON();
    Routine ChangeSingleWeightSmoothOFF();
};

}  // namespace dovra
