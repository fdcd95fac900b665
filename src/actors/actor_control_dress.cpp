// The dressing side of the actor control: outfits, hair, colours, the player rig's scene
// settings, the bow and helmet, and the fixed dress rules some rigs follow per scene.
#include "actors/actor_control.h"

#include <algorithm>

#include "platform/effects.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "story/my_avatar_parameter.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

// Null both without a story book and without a current scene; callers take either as "no scene
// rule applies".
StoryScene* CurrentScene() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    return book ? book->GetCurrentScene() : nullptr;
}

// Without a scene the name is empty, which matches none of the scene lists below.
std::string CurrentSceneName() {
    StoryScene* scene = CurrentScene();
    return scene ? scene->nameScene : std::string();
}

// The std::string on the left makes this a comparison of text, not of pointers, and of whole
// names: "scene_59" does not match "scene_59a".
bool OneOf(const std::string& value, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* v) { return value == v; });
}

SpriteMeshPart* MeshPartOf(Node* node) { return node ? node->GetComponent<SpriteMeshPart>() : nullptr; }

// Loads a sprite mesh, or logs the missing path as the dressing steps do.
std::optional<SpriteMesh> LoadMeshOrLog(const std::string& path) {
    // A missing mesh is not an error here: the empty result is handed on to SetMesh, which is how
    // an outfit without a veil, say, clears the veil of the one before.
    auto mesh = LoadSpriteMesh(path);
    if (!mesh) Log::Info("MESH is null for " + path + ".");
    return mesh;
}

}  // namespace

const std::vector<std::string>& ActorControl::ClothesParts() {
    // Each word serves twice, in the rig's node name and in the mesh path: "Foot_L" of the outfit
    // "Cape" is the node "Me_Foot_L" and the mesh "Me_Cape_Foot_L". A changed word has to match
    // both.
    static const std::vector<std::string> parts{"DanglyL", "DanglyR",   "Dress",     "ForearmL", "ForearmR",
                                                "Torso",   "UpperArmL", "UpperArmR", "Foot_L",   "Foot_R",
                                                "Hood",    "HoodBGD",   "Pants",     "CapeBGD",  "Veil"};
    return parts;
}

std::string ActorControl::ClothesPartPath(const std::string& clothesType, const std::string& clothesName,
                                          const std::string& part) {
    // "Dresses", "Cape" and "Hood" give the project name followed by
    // "/Outfits/Dresses/Dress_Cape/Me_Cape_Hood".
    return GlobalVariables::projectName + "/Outfits/" + clothesType + "/Dress_" + clothesName + "/Me_" + clothesName +
           "_" + part;
}

// ---------------------------------------------------------------- outfits

void ActorControl::SetClothes(std::string clothesType, std::string clothesNames) {
    Log::Info("SetClothes: " + clothesNames + " - clothesType : " + clothesType);
    // Goes through all parts, even those the new outfit has no mesh for; skipping them would leave
    // pieces of the old outfit on the rig.
    for (const std::string& part : ClothesParts()) {
        // The armour scene removes this rig while the first part is dressed.
        if (GetNode()->IsMarkedForDestroy()) return;
        SetClothesPart(part, clothesType, clothesNames);
    }
}

void ActorControl::SetClothesPart(const std::string& part, const std::string& clothesType,
                                  const std::string& clothesName) {
    auto mesh = LoadMeshOrLog(ClothesPartPath(clothesType, clothesName, part));
    Node* child = GetNode()->FindDeep("Me_" + part);
    SpriteMeshPart* meshPart = MeshPartOf(child);
    // A rig without this node, or with a node that carries no mesh part, loses only this part;
    // SetClothes goes on with the next.
    if (!meshPart) {
        Log::Error("SetClothesPart( " + part + ", " + clothesName + ")");
        return;
    }
    meshPart->SetMesh(std::move(mesh));
    // This also switches on Me_Hood and Me_HoodBGD when they are the part being dressed. The
    // SetMeParameter call below sets them back to what the scene asks for, so it has to come
    // after.
    child->SetActive(true);
    // The skinned renderer's update-when-off-screen setting has no equivalent here: parts
    // are always drawn from their current mesh.
    SetMeParameter(isAvatar);
}

void ActorControl::SetClothesID(std::string clothesType, std::string clothesID) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    // No story book at all ends the same way as an unknown id: an error line and no change.
    const ClothesType* clothes = book ? book->GetClothesType(clothesID) : nullptr;
    if (!clothes) {
        Log::Error("SetClothesID: no outfit \"" + clothesID + "\" in the catalogue; the current outfit stays");
        return;
    }
    SetClothesObject(std::move(clothesType), clothes);
}

void ActorControl::SetClothesObject(std::string clothesType, const ClothesType* clothes) {
    // Dressing the name "null" would leave every part empty; the current outfit stays instead.
    if (!clothes) return;
    SetClothes(std::move(clothesType), clothes->name);
}

void ActorControl::SetClothesColor(std::string clothesType, Color color) {
    // Only the "Dresses" type takes a colour, and only its Me_Dress part is tinted; other types
    // are ignored without a log line.
    if (clothesType != "Dresses") return;
    if (SpriteMeshPart* part = MeshPartOf(GetNode()->FindDeep("Me_Dress"))) part->SetColor(color);
}

// ---------------------------------------------------------------- hair and colours

void ActorControl::SetHair(const HairType& hairType) {
    const std::string folder = GlobalVariables::projectName + "/Outfits/HairTypes/";
    // The catalogue's "side" mesh belongs on the hairMiddle node.
    for (auto [piece, fileName] : {std::pair{hairBack, &hairType.back}, std::pair{hairFront, &hairType.front},
                                   std::pair{hairMiddle, &hairType.side}}) {
        auto mesh = LoadMeshOrLog(folder + *fileName);
        // Tested before the mesh is moved away on the next line. A missing mesh empties the piece
        // but leaves its active state alone.
        if (mesh && piece) piece->SetActive(true);
        if (SpriteMeshPart* part = MeshPartOf(piece)) part->SetMesh(std::move(mesh));
    }
    // Set both ways, so that a crown from the previous style goes away with it.
    if (hairCrown) hairCrown->SetActive(hairType.isCrown);
}

bool ActorControl::SetHairID(const std::string& hairTypeID) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    const HairType* hair = book ? book->GetHairType(hairTypeID) : nullptr;
    if (!hair) {
        Log::Error("SetHair: no hair style \"" + hairTypeID + "\" in the catalogue; the current hair stays");
        return false;
    }
    SetHair(*hair);
    return true;
}

void ActorControl::SetHairColor(Color color) {
    for (Node* piece : {hairBack, hairFront, hairMiddle})
        if (SpriteMeshPart* part = MeshPartOf(piece)) part->SetColor(color);
}

void ActorControl::SetEyeColor(Color color) {
    for (Renderer* eye : {eyeLeft, eyeRight})
        if (eye) eye->SetMaterialColor(color);
}

void ActorControl::SetMouthColor(Color color) {
    for (Node* node : listMouthColors)
        if (auto* r = node ? node->GetComponent<Renderer>() : nullptr)
            // Opaque: the face layer's own alpha (its emotion's weight) does the fading.
            r->SetMaterialColor({color.r, color.g, color.b, 1});
}

// ---------------------------------------------------------------- the saved avatar

void ActorControl::SetAvatarParameter(const MyAvatarParameter& param) {
    SetMouthColor(ColorOfPair(param.mouthColor));
    SetEyeColor(ColorOfPair(param.eyeColor));
    StoryBook* book = Session::Current().globals.storyBook.get();
    // An id the catalogue lacks, or no book, counts as not tintable, and the hair is then coloured
    // white.
    auto tintable = [&](const std::string& id) {
        const HairType* hair = book ? book->GetHairType(id) : nullptr;
        return hair && hair->isColor;
    };
    StoryScene* scene = CurrentScene();
    // In a hood scene the cape replaces the saved outfit, and the saved dress colour is not
    // applied to it.
    if (scene && scene->isKapuljacaON) {
        SetClothes("Dresses", "Cape");
        bool tinted = tintable(param.hairTypeID);
        SetHairColor(tinted ? ColorOfPair(param.hairTypeColor) : Color{1, 1, 1, 1});
        // The hair worn with the hood comes in two styles: a saved style with isColor set becomes
        // "c6" in the saved colour, any other becomes "6" in white.
        SetHairID(tinted ? "c6" : "6");
        return;
    }
    std::string sceneName = scene ? scene->nameScene : std::string();
    // The wedding dress depends on the screen as well as the scene: on the "EditorCharacter"
    // screen the saved outfit is shown even while the story stands at scene_88a.
    if (ScreenManager::CurrentScreenName() == "scene_Template" &&
        OneOf(sceneName, {"scene_88a", "scene_88b", "scene_88c"}))
        SetClothes("Dresses", "Wedding");
    else SetClothesID("Dresses", param.clothesDressID);
    SetClothesColor("Dresses", ColorOfPair(param.clothesDressColor));
    SetHairID(param.hairTypeID);
    SetHairColor(tintable(param.hairTypeID) ? ColorOfPair(param.hairTypeColor) : Color{1, 1, 1, 1});
}

// ---------------------------------------------------------------- scene settings

void ActorControl::SetMeParameter(bool isOndrael) {
    // Emission is set both ways, so a call with false also stops a tail effect that is running.
    for (Node* node : ListOndraelParticle)
        if (auto* particles = node ? node->GetComponent<ParticleSystem>() : nullptr) particles->SetEmission(isOndrael);
    StoryScene* scene = CurrentScene();
    bool hood = scene && scene->isKapuljacaON;
    for (const char* name : {"Me_Hood", "Me_HoodBGD"})
        if (Node* child = GetNode()->FindDeep(name)) child->SetActive(hood);
    // The armoured rig has to be exempt, or it would remove itself in the very scene it is meant
    // for. The mark check keeps a second call from destroying the same node again.
    if (scene && scene->isMeArmor && !isArmorRig && !GetNode()->IsMarkedForDestroy()) {
        // The armoured rig, loaded as a scene actor, takes this rig's place on stage.
        GetNode()->SetParent(nullptr);
        // The node is only marked at this point: callers up the stack still use it and ask
        // IsMarkedForDestroy, as SetClothes does before each part and Awake does before its own
        // call here.
        DestroyNode(GetNode());
    }
}

void ActorControl::SetMeBowWepon(std::string onOff) {
    // Compared without "(Clone)", so a placed copy of the rig may carry the bow too.
    if (CleanName() != "Me") {
        Log::Error("Samo Me moze da nosi Bow!");
        return;
    }
    // Only the exact text "On" shows the bow; anything else, "on" included, hides it. The text is
    // stored in the globals as given, even when the rig has no bow node.
    if (Node* bow = GetNode()->Find("SpriteMeshes/Body/SPRITE_Me_Weapon")) bow->SetActive(onOff == "On");
    Session::Current().globals.SetWeponBowOnMe(onOff);
}

void ActorControl::SetHiroHelmet(std::string onOff) {
    if (CleanName() != "Hiro") {
        Log::Error("Samo Hiro moze da nosi Helmet!");
        return;
    }
    // The same "On" rule as for the bow, but nothing is stored in the globals, and a rig without
    // the node is skipped silently.
    if (Node* helmet =
            GetNode()->Find("BONE_Hips/BONE_Spine_1/BONE_Spine_2/BONE_Spine_3/BONE_Neck/BONE_Head/SPRITE_Hiroki_Slem"))
        helmet->SetActive(onOff == "On");
}

void ActorControl::SetTestClothesDress(Node*) {
    if (dress.empty()) return;
    // The list is a field of the rig asset and may be shorter than the index, so the index is
    // wrapped before use; the empty check above keeps this from dividing by zero.
    indexClothesDress %= static_cast<int>(dress.size());
    SetClothes("Dresses", dress[indexClothesDress]);
    // With the nine default names the button goes from "Blue" at 0 to "Cape" at 8, then back to 0.
    indexClothesDress = (indexClothesDress + 1) % static_cast<int>(dress.size());
}

// ---------------------------------------------------------------- per-scene dress rules

// Weapons and belts of the knights, and the armoured player's helmet, by rig name and the
// current scene; in any other scene a rig keeps the state of its asset.
void ActorControl::ApplySceneRules() {
    std::string rig = CleanName();
    std::string scene = CurrentSceneName();
    // A missing node is logged rather than skipped, since these fixed paths depend on how the rig
    // asset is built.
    auto setActive = [&](const std::string& path, bool on) {
        if (Node* node = GetNode()->Find(path)) node->SetActive(on);
        else Log::Error(rig + ": no object " + path + " for the dress rule of " + scene);
    };
    auto showKnightGear = [&] {
        for (const char* item : {"KnightClothes_Holster", "KnightClothes_Sword", "KnightClothes_SwordBelt"})
            setActive(std::string("KnightMeshes/") + item, true);
    };
    if (rig == "Oliver") {
        // These rules run at the end of Awake and switch in one direction only: here gear goes
        // off, for Christian, Philip and Richard it comes on, and nothing here switches it back.
        if (OneOf(scene, {"scene_56", "scene_86c", "scene_87a", "scene_87b", "scene_87c", "scene_89c"})) {
            setActive("KnightMeshes/KnightClothes_Sword", false);
            setActive("Hips/Spine1/Spine2/ShoulderL/OliverClothes_Quiver", false);
            setActive("Hips/Spine1/Spine2/ShoulderR/OliverClothes_Bow", false);
        }
    } else if (rig == "Christian") {
        if (OneOf(scene, {"scene_59c", "scene_59a", "scene_73b", "scene_74b", "scene_74c", "scene_75b", "scene_75c",
                          "scene_76b", "scene_77b", "scene_78b", "scene_79b", "scene_83b", "scene_84b"}))
            showKnightGear();
    } else if (rig == "Philip") {
        if (OneOf(scene, {"scene_59b", "scene_73a", "scene_74a", "scene_75a", "scene_76a", "scene_77a", "scene_78a",
                          "scene_79a", "scene_83a", "scene_84a"}))
            showKnightGear();
    } else if (rig == "Richard") {
        if (OneOf(scene, {"scene_88a", "scene_88b", "scene_88c"})) showKnightGear();
    } else if (rig == "MeArmor") {
        // The copy constructor leaves this flag out, so each placed rig sets it in its own Awake,
        // before later dressing calls reach the check in SetMeParameter.
        isArmorRig = true;
        StoryScene* s = CurrentScene();
        if (s && s->isMeArmorHelmetOff && meArmorHelmet) meArmorHelmet->SetActive(false);
    }
}

}  // namespace dovra
