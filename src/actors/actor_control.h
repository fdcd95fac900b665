#pragma once
// The control on the root of a rig actor: its face (each emotion a set of animator layers,
// switched whole; talking by the "Talk" layer), its start position and the test-screen buttons.
// The dressing side (outfits, hair, colours) lives on the same component.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "story/global_enum.h"

namespace dovra {

class Animator;
class ActorData;
class ClothesType;
class HairType;
class MyAvatarParameter;
class Renderer;
struct SpriteMesh;

class ActorControl : public Component {
public:
    // --- face ---
    Animator* anim = nullptr;                // the rig's animator (own node when unset)
    const ActorData* myActorData = nullptr;  // the rig's entry in the actor table
    GlobalEnum::ActorEmotion emoCurrent = GlobalEnum::ActorEmotion::Neutral;
    GlobalEnum::ActorEmotion emoToChange = GlobalEnum::ActorEmotion::Neutral;
    std::vector<std::string> listEmoCurrent;
    std::vector<std::string> listEmoToChange;
    std::string singleLayer = "none";

    // --- set-up ---
    Vec3 startPosition{};
    bool isAvatar = false;
    bool isEditorScene = false;

    // --- dressing (set in the rig asset) ---
    Node* hairBack = nullptr;  // hair pieces with a SpriteMeshPart each
    Node* hairFront = nullptr;
    Node* hairMiddle = nullptr;
    Node* hairCrown = nullptr;  // shown or hidden
    Renderer* eyeLeft = nullptr;
    Renderer* eyeRight = nullptr;
    std::vector<Node*> listMouthColors;      // nodes with a Renderer
    std::vector<Node*> ListOndraelParticle;  // nodes with a ParticleSystem (tail effect)
    Node* meArmorHelmet = nullptr;
    std::vector<std::string> dress{"Blue", "Wedding", "Glitter", "Gold", "Nar", "Purple", "Red", "Warrior", "Cape"};
    int indexClothesDress = 0;

    // The outfit parts in dressing order; each is the rig's child "Me_" + part.
    static const std::vector<std::string>& ClothesParts();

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

    // --- dressing ---
    void SetAvatarParameter(const MyAvatarParameter& param);
    void SetClothes(std::string clothesType, std::string clothesNames);
    // An id or entry the catalogue lacks keeps the current outfit (one error line).
    void SetClothesID(std::string clothesType, std::string clothesID);
    void SetClothesObject(std::string clothesType, const ClothesType* clothes);
    void SetClothesColor(std::string clothesType, Color color);
    void SetHair(const HairType& hairType);
    // By catalogue id; an unknown id keeps the current hair (one error line). False then.
    bool SetHairID(const std::string& hairTypeID);
    void SetHairColor(Color color);
    void SetEyeColor(Color color);
    void SetMouthColor(Color color);
    void SetMeParameter(bool isOndrael);
    void SetMeBowWepon(std::string onOff);
    void SetHiroHelmet(std::string onOff);
    void SetTestClothesDress(Node* button);

    // "Dovra/Outfits/" + type + "/Dress_" + name + "/Me_" + name + "_" + part
    static std::string ClothesPartPath(const std::string& clothesType, const std::string& clothesName,
                                       const std::string& part);

private:
    void SetClothesPart(const std::string& part, const std::string& clothesType, const std::string& clothesName);
    void ApplySceneRules();
    bool isArmorRig = false;  // the armoured player rig, which stands in for "Me" in armour scenes

    // Exactly these face layers at full weight, every other of the rig's emotions at 0.
    void ShowFace(const std::vector<std::string>& layers);
};

}  // namespace dovra
