/*
 * Runs the face and set-up of a rig: Awake finds the animator and applies the scene's settings,
 * Start looks up the rig's entry in the actor table, and later calls fade animator layers over
 * several frames. The fades are routines stopped by name before a new one starts. They read their
 * layer names and rates from fields, so these are filled before the start. A change of emotion
 * needs the entry found in Start, which holds the layer lists. The test-screen methods share one
 * static pointer to the actor on show, and talk and emotion go to that actor whichever instance
 * got the button press.
 */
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
#include "story/global_variables.h"
#include "story/parser.h"
#include "story/story_model.h"

namespace dovra {

namespace {

StoryScene* CurrentScene() {
    StoryBook* book = GlobalVariables::storyBook.get();
    return book ? book->GetCurrentScene() : nullptr;
}

}  // namespace

// A placed copy keeps the asset's settings, never the runtime state of the original.
ActorControl::ActorControl(const ActorControl& other)
    : Component(other),
      anim(other.anim),
      speed(other.speed),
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
    if (screen == Aplikacija::kTestScreenName && !GlobalVariables::storyBook) {
        // The book object comes first, because the parser calls take no target and work on the
        // global one.
        GlobalVariables::storyBook = std::make_unique<StoryBook>();
        Parser::ReadXMLBook();
        Parser::ReadEditorCharacter();
    }
    // An animator set in the asset wins, then one on this node, then one below it. With none
    // found, layer writes do nothing and reads give 0.
    if (!anim) anim = GetNode()->GetComponent<Animator>();
    if (!anim) anim = GetNode()->GetComponentInChildren<Animator>();
    startPosition = GetNode()->localPosition;
    // Read before the dressing below, because SetClothesPart passes isAvatar on to SetMeParameter
    // for each part it dresses.
    if (StoryScene* scene = CurrentScene()) isAvatar = scene->isAvatar;
    if (GetNode()->Name() == "Me") {
        isEditorScene = screen == "EditorCharacter";
        if (StoryBook* book = GlobalVariables::storyBook.get()) SetAvatarParameter(book->myAvatarParameterMe);
        // In an armour scene the dressing has by now detached this rig and marked it for
        // destruction, so it is left alone.
        if (!GetNode()->IsMarkedForDestroy()) SetMeParameter(isAvatar);
    }
    ApplySceneRules();
}

void ActorControl::Start() {
    Log::Info("ActorControlStart : " + GetNode()->Name());
    StoryBook* book = GlobalVariables::storyBook.get();
    // A null entry, from a missing book or an unlisted name, makes ChangeEmotion return false for
    // a new emotion. The entry isn't owned here.
    myActorData = book ? book->dicActorsData.get(GetNode()->Name()) : nullptr;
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
    // A fade still running would go on with the lists replaced below and write the same layers as
    // the new one.
    StopRoutine("ChangeEmotionWeightSmooth");
    auto wanted = GlobalEnum::GetEnum<GlobalEnum::ActorEmotion>(emotionName);
    // The emotion last asked for is the one to fade out. Both fields start as Neutral, so the
    // first change fades from Neutral.
    emoCurrent = emoToChange;
    emoToChange = wanted;
    if (emoToChange == emoCurrent) return true;

    auto currentName = EnumName(emoCurrent);
    auto toChangeName = EnumName(emoToChange);
    const auto* currentLayers =
        myActorData && currentName ? myActorData->dicEmoParameter.get(std::string(*currentName)) : nullptr;
    const auto* toChangeLayers =
        myActorData && toChangeName ? myActorData->dicEmoParameter.get(std::string(*toChangeName)) : nullptr;
    // Both sides need a layer list, the outgoing emotion as well as the coming one.
    if (!currentLayers || !toChangeLayers) return false;
    // Copies, because the fade reads them over many frames.
    listEmoCurrent = *currentLayers;
    listEmoToChange = *toChangeLayers;
    StartRoutine("ChangeEmotionWeightSmooth", ChangeEmotionWeightSmooth());
    return true;
}

// A linear cross-fade. With speed 4 and frames of 0.05 s each weight moves by 0.2 a frame: the
// coming layers go 0, 0.2 and so on to 1 while the outgoing ones go from 1 to 0, in about a
// quarter of a second.
Routine ActorControl::ChangeEmotionWeightSmooth() {
    auto fireTrigger = [this](const std::string& layer) {
        std::string trigger = "Trigger_" + layer;
        // The trigger is optional: a layer whose animator has no such parameter is only faded.
        if (anim && anim->HasParameter(trigger)) anim->SetTrigger(trigger);
    };
    float wCurrent = 1;
    float wToChange = 0;
    bool firstFrame = true;
    // The slack of 0.01 at both ends lets the frame that lands on 1 and 0, give or take rounding,
    // still be written.
    while (wCurrent > -0.01f && wToChange < 1.01f) {
        for (const std::string& layer : listEmoToChange) {
            wToChange = std::min(wToChange, 1.f);
            SetLayerWeight(layer, wToChange);
            if (firstFrame) fireTrigger(layer);
        }
        wToChange += Time::deltaTime * speed;
        // Written after the coming emotion, so a layer shared by both ends at 0.
        for (const std::string& layer : listEmoCurrent) {
            if (wCurrent < 0.01f) wCurrent = 0;
            SetLayerWeight(layer, wCurrent);
            if (firstFrame) fireTrigger(layer);
        }
        wCurrent -= Time::deltaTime * speed;
        firstFrame = false;
        co_await NextFrame();
    }
    // A long frame can jump past the ends: 0.5 s at speed 4 moves the weights by 2 and ends the
    // loop after one pass, with the old face still showing. These lines set the end values, the
    // outgoing list last as in the loop.
    for (const std::string& layer : listEmoToChange) SetLayerWeight(layer, 1);
    for (const std::string& layer : listEmoCurrent) SetLayerWeight(layer, 0);
    co_await NextFrame();
}

// ---------------------------------------------------------------- talking

void ActorControl::Talk(bool isOn) {
    // Both fields are set before a routine starts, since the routines read them. With the factor
    // 0.5 a rate of 4 moves the weight by 2 a second, so a full fade takes half a second.
    singleLayerSpeed = 4;
    singleLayer = "Talk";
    // Both directions are stopped, or an opposite fade would pull on the same layer.
    StopRoutine("ChangeSingleWeightSmoothON");
    StopRoutine("ChangeSingleWeightSmoothOFF");
    if (isOn) StartRoutine("ChangeSingleWeightSmoothON", ChangeSingleWeightSmoothON());
    else StartRoutine("ChangeSingleWeightSmoothOFF", ChangeSingleWeightSmoothOFF());
}

Routine ActorControl::ChangeSingleWeightSmoothON() {
    float w = GetLayerWeight(singleLayer);
    while (w < 1.01f) {
        SetLayerWeight(singleLayer, w);
        w += Time::deltaTime * 0.5f * singleLayerSpeed;
        co_await NextFrame();
    }
    SetLayerWeight(singleLayer, 1);
    co_await NextFrame();
}

Routine ActorControl::ChangeSingleWeightSmoothOFF() {
    // Starts from the present weight, so the mouth doesn't jump when a fade-in is cut short: from
    // 0.6 the way down takes 0.3 s at rate 4.
    float w = GetLayerWeight(singleLayer);
    while (w > -0.01f) {
        SetLayerWeight(singleLayer, w);
        w -= Time::deltaTime * 0.5f * singleLayerSpeed;
        co_await NextFrame();
    }
    SetLayerWeight(singleLayer, 0);
    co_await NextFrame();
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

void ActorControl::TestTalk(Node* button) {
    if (auto* image = button ? button->GetComponent<Image>() : nullptr) {
        // The button's colour is the switch: some green means the press turns talking on and
        // paints it red, no green means off and back to green. Without an image the present state
        // is just sent again.
        if (image->color.g > 0) {
            isTalk = true;
            image->color = {1, 0, 0, image->color.a};
        } else {
            isTalk = false;
            image->color = {0, 1, 0, image->color.a};
        }
    }
    RefreshTalk();
}

void ActorControl::RefreshTalk() {
    if (tempTestActor) tempTestActor->Talk(isTalk);
}

void ActorControl::SetTestHairType() {
    StoryBook* book = GlobalVariables::storyBook.get();
    if (!book || book->dicHairType.empty()) return;
    // Steps before it shows: with three hair types the presses show 1, 2, 0. The test for an empty
    // table above also keeps this from dividing by zero.
    indexHairType = (indexHairType + 1) % static_cast<int>(book->dicHairType.size());
    SetHair((book->dicHairType.begin() + indexHairType)->second);
}

// The strings are the names by which operations are invoked and fields are set, so a renamed
// method must keep its string or its users must change too.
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
    .Field("speed", &ActorControl::speed)
    .Field("hairBack", &ActorControl::hairBack)
    .Field("hairFront", &ActorControl::hairFront)
    .Field("hairMiddle", &ActorControl::hairMiddle)
    .Field("hairCrown", &ActorControl::hairCrown)
    .Field("eyeLeft", &ActorControl::eyeLeft)
    .Field("eyeRight", &ActorControl::eyeRight)
    .Field("listMouthColors", &ActorControl::listMouthColors)
    .Field("ListOndraelParticle", &ActorControl::ListOndraelParticle)
    .Field("meArmorHelmet", &ActorControl::meArmorHelmet)
    .Field("dress", &ActorControl::dress);

}  // namespace dovra
