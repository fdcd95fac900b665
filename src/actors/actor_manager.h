#pragma once
// The cast of the story screen: loads the scene's rigs, maps actor names to their panel or
// rig, and for every line opens the speaker, closes the others, moves the actor camera,
// sets the name plate, the emotion and the talking. Also the actor-related story actions.
#include <optional>
#include <string>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ordered_map.h"

namespace dovra {

class Animator;
class Line;
class MenuManager;
class ActorControl;
class ActorData;
class DialogueBox;

// Gives the name plate (its Image) the speaker's accent colour from the story book and, for
// the name (its Text), whichever of ink and sand reads better on it. A speaker without an
// accent leaves the plate's colour as it is.
void TintNamePlate(Node* plate, const std::string& speaker);

class ActorManager : public Component {
public:
    OrderedMap<std::string, Node*> dicActors;  // actor name → panel or rig
    std::string currentActor = "none";
    std::string lastShowActor = "none";
    Node* actorCamera = nullptr;           // "Actor Camera"
    Component* backgroundMover = nullptr;  // the background slide on the actor camera
    int animaH = 0;
    int animaMin = 0;
    MenuManager* _menuManager = nullptr;

    // The dialogue box registers itself here when it is created (as it does with the
    // playback controller).
    void SetDialogueBox(DialogueBox* box) { dialogueBox = box; }

    void Awake() override;
    void Start() override;

    // Loads the rig of a scene actor under its holder in "Actors".
    void AddActorToScene(const std::string& actorName);
    // The actor name with its outfit variant stripped ("Christian_Armor" → "Christian").
    static std::string BaseActorName(const std::string& actorName);

    void SetActor(const Line& line);
    void ShowActor(std::string name);
    void CloseAll();
    void CurrentActorStopTalk();
    Node* GetActor(std::string name);
    Node* GetActorForTextBox();
    void ResetLocalPosition(std::string actorName);

    void AnimationActor(Node* actor);
    void AnimationActorCurrActor();
    void AnimationActorStop(Node* actor);

    void ClockSet(int h, int min);
    void AnimationClock(bool isOn);
    void FinishAnimationClock();

    void BackgroundSet(std::string positionName);
    void ChangeClothes(std::string typeClothe, std::string actorName);
    void ChangeHairStyle(std::string typeHair, std::string actorName);
    void SetBowMe(std::string active);
    void SetHelmetHiro(std::string active);

    void ShowCurrentActor(bool isShow);

private:
    Routine AnimaClock();
    Node* TalkPanel() const;  // "Canvas/Panel/Talk"
    Node* ActorText() const;  // the common text panel
    DialogueBox* TextBoxOf() const { return dialogueBox; }
    static ActorControl* ControlOf(Node* actor);
    // False when a step fails and the speaker's remaining steps are skipped.
    bool ShowSpeaker(const Line& line);
    bool ShowActorChecked(const std::string& name);
    void ShowWithoutStageObject(const std::string& actor);
    std::string WhyNotShown(const Line& line) const;
    bool SetNamePlate(const std::string& name);
    bool SetClockHands(int h, int min);
    // "IsOpen" on an object's animator; true when it was false before.
    bool OpenFlag(Node* object);
    void CloseFlag(Node* object);
    void ShowTextPanel(float alpha);
    void StartTypingAtOnce();
    void MoveTextBoxTo(Node* panel);
    void MoveCamera(const std::string& side);
    DialogueBox* dialogueBox = nullptr;
};

}  // namespace dovra
