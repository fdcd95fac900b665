#include "actors/actor_control.h"

#include <algorithm>

#include "platform/animator.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "shell/aplikacija.h"
#include "story/parser.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

StoryScene* CurrentScene() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    return book ? book->GetCurrentScene() : nullptr;
}

}  // namespace

// A placed copy keeps the asset's settings, never the runtime state of the original.
ActorControl::ActorControl(const ActorControl& other)
    : Component(other),
      anim(other.anim),
      hairBack(other.hairBack),
      hairFront(other.hairFront),
      hairMiddle(other.hairMiddle),
      hairCrown(other.hairCrown),
      eyeLeft(other.eyeLeft),
      eyeRight(other.eyeRight),
      listMouthColors(other.listMouthColors),
      ListOndraelParticle(other.ListOndraelParticle),
      meArmorHelmet(other.meArmorHelmet),
      dress(other.dress) {}

// The static pointer outlives the instances. It is cleared only when it points here, so removing
// another rig leaves the tested one in place.
ActorControl::~ActorControl() {
    if (tempTestActor == this) tempTestActor = nullptr;
}

void ActorControl::Awake() {
    std::string screen = ScreenManager::CurrentScreenName();
    // The test screen can be opened on its own, before any story book exists.
    if (screen == Aplikacija::kTestScreenName && !Session::Current().globals.storyBook) {
        Session::Current().globals.storyBook = std::make_unique<StoryBook>();
        Parser::ReadXMLBook();
        Parser::ReadEditorCharacter();
    }
    if (!anim) anim = GetNode()->GetComponent<Animator>();
    if (!anim) anim = GetNode()->GetComponentInChildren<Animator>();
    startPosition = GetNode()->localPosition;
    if (StoryScene* scene = CurrentScene()) isAvatar = scene->isAvatar;
    if (GetNode()->Name() == "Me") {
        isEditorScene = screen == "EditorCharacter";
        if (StoryBook* book = Session::Current().globals.storyBook.get()) SetAvatarParameter(book->myAvatarParameterMe);
        if (!GetNode()->IsMarkedForDestroy()) SetMeParameter(isAvatar);
    }
    ApplySceneRules();
}

void ActorControl::Start() {
    Log::Info("ActorControlStart : " + GetNode()->Name());
    StoryBook* book = Session::Current().globals.storyBook.get();
    myActorData = book ? book->dicActorsData.get(GetNode()->Name()) : nullptr;
    // The rig's animator file may light any layers at first; the face starts as one emotion.
    auto emotion = EnumName(emoToChange);
    const auto* layers = myActorData && emotion ? myActorData->dicEmoParameter.get(std::string(*emotion)) : nullptr;
    if (layers) ShowFace(*layers);
    // The rig the test screen opens with takes the emotion buttons before any rig button.
    if (ScreenManager::CurrentScreenName() == Aplikacija::kTestScreenName && !tempTestActor) tempTestActor = this;
}

std::string ActorControl::CleanName() const {
    std::string name = GetNode() ? GetNode()->Name() : std::string();
    constexpr std::string_view clone = "(Clone)";
    // Strips one suffix, at the end only: "Me(Clone)" has 9 characters and the suffix 7, so the
    // erase starts at 2 and leaves "Me". A shorter name would underflow the subtraction, hence the
    // size test first.
    if (name.size() >= clone.size() && name.compare(name.size() - clone.size(), clone.size(), clone) == 0)
        name.erase(name.size() - clone.size());
    return name;
}

// ---------------------------------------------------------------- layers

void ActorControl::SetLayerWeight(const std::string& layerName, float weight) {
    if (!anim) return;
    int layer = anim->GetLayerIndex(layerName);
    if (layer >= 0) anim->SetLayerWeight(layer, weight);
}

float ActorControl::GetLayerWeight(const std::string& layerName) const {
    if (!anim) return 0;
    int layer = anim->GetLayerIndex(layerName);
    return layer >= 0 ? anim->GetLayerWeight(layer) : 0;
}

// ---------------------------------------------------------------- emotions

bool ActorControl::ChangeEmotion(std::string emotionName) {
    auto wanted = GlobalEnum::GetEnum<GlobalEnum::ActorEmotion>(emotionName);
    emoCurrent = emoToChange;
    emoToChange = wanted;
    if (emoToChange == emoCurrent) return true;

    auto currentName = EnumName(emoCurrent);
    auto toChangeName = EnumName(emoToChange);
    const auto* currentLayers =
        myActorData && currentName ? myActorData->dicEmoParameter.get(std::string(*currentName)) : nullptr;
    const auto* toChangeLayers =
        myActorData && toChangeName ? myActorData->dicEmoParameter.get(std::string(*toChangeName)) : nullptr;
    if (!currentLayers || !toChangeLayers) return false;
    listEmoCurrent = *currentLayers;
    listEmoToChange = *toChangeLayers;
    ShowFace(listEmoToChange);
    return true;
}

// The features switch in one frame: a cross-fade of two emotions' layers would show both
// sets of brows, eyes and mouths ghosted over each other. Every face layer of the rig's
// emotions goes off and the coming emotion's come on, so a layer two emotions share stays
// lit and whatever was shown before (another emotion, a weight left half-way) is cleared.
void ActorControl::ShowFace(const std::vector<std::string>& layers) {
    auto coming = [&](const std::string& layer) {
        return std::find(layers.begin(), layers.end(), layer) != layers.end();
    };
    if (myActorData)
        for (const auto& [emotion, emotionLayers] : myActorData->dicEmoParameter)
            for (const std::string& layer : emotionLayers)
                if (!coming(layer)) SetLayerWeight(layer, 0);
    for (const std::string& layer : layers) {
        SetLayerWeight(layer, 1);
        std::string trigger = "Trigger_" + layer;
        if (anim && anim->HasParameter(trigger)) anim->SetTrigger(trigger);
    }
}

// ---------------------------------------------------------------- talking

// The "Talk" layer cycles the mouth through closed, half and open; it is switched whole,
// since a layer at half weight shows the emotion's mouth and a talking one at half alpha.
void ActorControl::Talk(bool isOn) {
    singleLayer = "Talk";
    SetLayerWeight(singleLayer, isOn ? 1.f : 0.f);
}

void ActorControl::ResetLocalPosition() { GetNode()->localPosition = startPosition; }

// ---------------------------------------------------------------- test screen

void ActorControl::SetTestActor() {
    // The new actor takes over the talk state of the one it hides, which must be read before the
    // pointer changes. RefreshTalk goes through the pointer and so comes after it.
    if (tempTestActor && tempTestActor != this) {
        tempTestActor->GetNode()->SetActive(false);
        isTalk = tempTestActor->isTalk;
    }
    tempTestActor = this;
    GetNode()->SetActive(true);
    RefreshTalk();
    GetNode()->localPosition = {0, 0, 0};
}

void ActorControl::SetTestMe() {
    SetTestActor();
    SetMeParameter(false);
}

void ActorControl::SetTestOndrael() {
    SetTestActor();
    SetMeParameter(true);
}

void ActorControl::SetTestEmo(Node* button) {
    auto* label = button ? button->GetComponentInChildren<Text>() : nullptr;
    // The button's label is the emotion's name and must match a key of the shown actor's layer
    // table.
    std::string emotion = label ? label->GetText() : std::string();
    if (!tempTestActor || !tempTestActor->myActorData) return;
    // A name the rig lacks stops here, before ChangeEmotion moves the current and wanted emotions.
    if (!tempTestActor->myActorData->dicEmoParameter.contains(emotion)) {
        Log::Error("Emotion : " + emotion + " : doesnt exist!!!");
        return;
    }
    tempTestActor->ChangeEmotion(emotion);
}

// The switch follows `isTalk`, not the button's colour, so that the button can wear the
// story's colours: roof red while the rig talks (press to stop), foam while it is silent.
void ActorControl::TestTalk(Node* button) {
    isTalk = !isTalk;
    if (auto* image = button ? button->GetComponent<Image>() : nullptr) {
        auto rgb = [&](int r, int g, int b) { return Color{r / 255.f, g / 255.f, b / 255.f, image->color.a}; };
        image->color = isTalk ? rgb(0xe7, 0x6f, 0x51) : rgb(0xa8, 0xda, 0xdc);
    }
    RefreshTalk();
}

void ActorControl::RefreshTalk() {
    if (tempTestActor) tempTestActor->Talk(isTalk);
}

void ActorControl::SetTestHairType() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book || book->dicHairType.empty()) return;
    indexHairType = (indexHairType + 1) % static_cast<int>(book->dicHairType.size());
    SetHair((book->dicHairType.begin() + indexHairType)->second);
}

DOVRA_COMPONENT(ActorControl, "ActorControl")
    .Op("ChangeEmotion", &ActorControl::ChangeEmotion)
    .Op("Talk", &ActorControl::Talk)
    .Op("ResetLocalPosition", &ActorControl::ResetLocalPosition)
    .Op("SetTestActor", &ActorControl::SetTestActor)
    .Op("SetTestMe", &ActorControl::SetTestMe)
    .Op("SetTestOndrael", &ActorControl::SetTestOndrael)
    .Op("SetTestEmo", &ActorControl::SetTestEmo)
    .Op("TestTalk", &ActorControl::TestTalk)
    .Op("RefreshTalk", &ActorControl::RefreshTalk)
    .Op("SetTestHairType", &ActorControl::SetTestHairType)
    .Op("SetMeParameter", &ActorControl::SetMeParameter)
    .Op("SetMeBowWepon", &ActorControl::SetMeBowWepon)
    .Op("SetHiroHelmet", &ActorControl::SetHiroHelmet)
    .Op("SetTestClothesDress", &ActorControl::SetTestClothesDress)
    .Op("SetHairID", &ActorControl::SetHairID)
    .Field("dress", &ActorControl::dress)
    .Field("anim", &ActorControl::anim)
    .Field("hairBack", &ActorControl::hairBack)
    .Field("hairFront", &ActorControl::hairFront)
    .Field("hairMiddle", &ActorControl::hairMiddle)
    .Field("hairCrown", &ActorControl::hairCrown)
    .Field("eyeLeft", &ActorControl::eyeLeft)
    .Field("eyeRight", &ActorControl::eyeRight)
    .Field("listMouthColors", &ActorControl::listMouthColors)
    .Field("ListOndraelParticle", &ActorControl::ListOndraelParticle)
    .Field("meArmorHelmet", &ActorControl::meArmorHelmet);

}  // namespace dovra
