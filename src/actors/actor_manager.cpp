/*
 * Brings the story's speakers on and off the stage, one at a time. Awake loads the scene's rigs
 * under their holders, and Start then maps the cast names to nodes in dicActors, so Awake has to
 * run first. For a line, SetActor goes through ShowSpeaker to ShowActorChecked, which closes the
 * other entries, moves the camera or opens a panel, and ends with the name plate. A speaker that
 * has no node is shown in the common text panel instead. Two values carry state between calls:
 * currentActor, the last name shown or "none", and the session's actorToShow, the rig the camera
 * is on or "null".
 */
#include "actors/actor_manager.h"

#include <algorithm>
#include <cmath>

#include "actors/actor_control.h"
#include "actors/dialogue_box.h"
#include "actors/stage_paths.h"
#include "platform/animator.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/widgets.h"
#include "shell/menu.h"
#include "story/general_global_variables.h"
#include "story/global_enum.h"
#include "story/line_fault.h"
#include "story/session.h"
#include "story/story_flow.h"
#include "story/story_model.h"

namespace dovra {

namespace {

constexpr Vec3 kParkedPosition{0, 50, 0};
const std::string kPanelPrefix = stage_paths::kActorPanelPrefix;

// The session owns the book, and this is null while none is loaded. Callers fetch it again on each
// use instead of keeping the pointer.
StoryBook* Book() { return Session::Current().globals.storyBook.get(); }

// Null means either no book or a name outside the cast. Callers treat both alike, as a speaker
// nothing is known about.
const ActorData* ActorDataOf(const std::string& name) {
    StoryBook* book = Book();
    return book ? book->dicActorsData.get(name) : nullptr;
}

// A value without an enum name comes out as its number, so the log still says which value the line
// carried.
std::string EmotionText(GlobalEnum::ActorEmotion emotion) {
    if (auto name = EnumName(emotion)) return std::string(*name);
    return std::to_string(static_cast<int32_t>(emotion));
}

// Opacity and taps of a panel: its canvas group, or the first component that carries alpha.
void SetPanelVisible(Node* panel, float alpha, bool interactive) {
    // With a canvas group, opacity and input change together. Without one, only the first
    // component that carries alpha is changed and interactive has no effect.
    if (!panel) return;
    if (auto* group = panel->GetComponent<CanvasGroup>()) {
        group->SetAlpha(alpha);
        group->interactable = interactive;
        group->blocksRaycasts = interactive;
        return;
    }
    for (const auto& c : panel->Components())
        if (auto* target = dynamic_cast<AlphaTarget*>(c.get())) {
            target->SetAlpha(alpha);
            return;
        }
}

// Moves the direct children of "Actors", which are the holders. A rig inside a holder keeps its
// own local position.
void ParkAllRigs(Node* actors) {
    if (!actors) return;
    for (const auto& child : actors->Children()) child->localPosition = kParkedPosition;
}

}  // namespace

// ---------------------------------------------------------------- creation and start

void ActorManager::Awake() {
    if (Node* canvas = Engine::Find("Canvas")) _menuManager = canvas->GetComponent<MenuManager>();
    if (!actorCamera) actorCamera = Engine::Find(stage_paths::kActorCamera);
    if (actorCamera && !backgroundMover) backgroundMover = actorCamera->GetComponent("BackgroundMover");
    // The text "null" is the marker for no rig in view. ShowActorChecked compares against it to
    // choose the camera's direction.
    Session::Current().globals.actorToShow = "null";

    StoryBook* book = Book();
    StoryScene* scene = book ? book->GetCurrentScene() : nullptr;
    if (!scene) return;
    for (const std::string& actorName : scene->listActors)
        if (actorName != "Me") AddActorToScene(actorName);
}

// Maps an outfit variant to the actor whose holder and name it shares; a name without a variant
// entry comes back unchanged. The table is built once, on the first call.
std::string ActorManager::BaseActorName(const std::string& actorName) {
    static const OrderedMap<std::string, std::string> variants = [] {
        OrderedMap<std::string, std::string> m;
        for (const char* v : {"Christian_Armor", "Christian_Wedding", "Christian_Kosulja"}) m[v] = "Christian";
        for (const char* v : {"Philip_Armor", "Philip_Wedding", "Philip_Kosulja"}) m[v] = "Philip";
        m["Oliver_Wedding"] = "Oliver";
        m["Richard_CrownLess"] = "Richard";
        m["MeArmor"] = "Me";
        return m;
    }();
    const std::string* base = variants.get(actorName);
    return base ? *base : actorName;
}

// The holder is looked up by base name but the asset by full name. "Philip_Wedding" loads
// <project>/Prefabs/Philip_Wedding under Actors/Philip, and the new rig is then named "Philip". A
// missing holder or asset is logged and the actor is left out, while Awake goes on with the next
// one.
void ActorManager::AddActorToScene(const std::string& actorName) {
    std::string baseName = BaseActorName(actorName);
    Node* actors = Engine::Find("Actors");
    Node* holder = actors ? actors->FindChild(baseName) : nullptr;
    if (!holder) {
        Log::Error("AddActorToScene: no holder \"Actors/" + baseName + "\" for actor " + actorName);
        return;
    }
    std::string path = GlobalVariables::projectName + "/Prefabs/" + actorName;
    // Checked here so that a missing rig is one line naming the actor.
    if (!Resources::IsSafePath(path) || !Resources::Exists(path, ".json")) {
        Log::Error("AddActorToScene: no stage asset \"" + path + "\" for actor " + actorName);
        return;
    }
    Node* rig = ScreenLoader::InstantiatePrefab(path, holder);
    if (!rig) return;
    rig->SetName(baseName);
    rig->SetActive(true);
}

// Rebuilds dicActors from the book's cast. A panel on the canvas wins over a rig; for a rig, the
// entry is the holder's first child and not the holder itself, because ControlOf looks for
// ActorControl on the mapped node. Cast members with neither get no entry, and SetActor later
// sends their lines to ShowWithoutStageObject.
void ActorManager::Start() {
    dicActors.clear();
    Node* actors = Engine::Find("Actors");
    if (StoryBook* book = Book()) {
        for (const auto& [name, data] : book->dicActorsData) {
            if (Node* panel = Engine::Find(kPanelPrefix + name)) {
                dicActors[name] = panel;
            } else if (Node* holder = actors ? actors->FindChild(name) : nullptr; holder && holder->ChildCount() > 0) {
                dicActors[name] = holder->Child(0);
            } else {
                Log::Info("Nema ga odgovarajuci actor : _" + name + "_");
            }
        }
    }
    // Has to follow the loop above, since closing walks through dicActors and would find nothing
    // in an empty map.
    CloseAll();
    ParkAllRigs(actors);
    if (Node* textPanel = Engine::Find(stage_paths::kActorText)) {
        MoveTextBoxTo(textPanel);
        SetPanelVisible(textPanel, 1, true);
    }
}

// ---------------------------------------------------------------- helpers

Node* ActorManager::TalkPanel() const { return Engine::Find(stage_paths::kTalk); }

Node* ActorManager::ActorText() const { return Engine::Find(stage_paths::kActorText); }

ActorControl* ActorManager::ControlOf(Node* actor) { return actor ? actor->GetComponent<ActorControl>() : nullptr; }

// Returns true when the object has an Animator with the open flag and the open call reports
// success; ShowActorChecked reads false as "no opening animation will run". The menu manager does
// the opening when Awake found one, otherwise the flag is set directly.
bool ActorManager::OpenFlag(Node* object) {
    auto* anim = object ? object->GetComponent<Animator>() : nullptr;
    if (!anim || !anim->HasParameter(kOpenFlag)) return false;
    if (_menuManager) return _menuManager->OpenPanel(anim);
    return SetOpenFlag(*anim, true);
}

void ActorManager::CloseFlag(Node* object) {
    auto* anim = object ? object->GetComponent<Animator>() : nullptr;
    if (!anim || !anim->HasParameter(kOpenFlag)) return;
    if (_menuManager) _menuManager->ClosePanel(anim);
    else SetOpenFlag(*anim, false);
}

// With a canvas group only the opacity changes, so its interactable and blocksRaycasts settings
// stay as they were last set.
void ActorManager::ShowTextPanel(float alpha) {
    Node* panel = ActorText();
    if (!panel) return;
    if (auto* group = panel->GetComponent<CanvasGroup>()) group->SetAlpha(alpha);
    else SetPanelVisible(panel, alpha, alpha > 0);
}

// Used where neither a camera move nor an opening animation was started. It ends the box's scale
// animation and forces the full scale of 1, so the box can't be left at a partial size.
void ActorManager::StartTypingAtOnce() {
    DialogueBox* textBox = TextBoxOf();
    if (!textBox) return;
    textBox->AnimScaleFinish();
    textBox->BoxNode()->localScale = {1, 1, 1};
}

void ActorManager::MoveTextBoxTo(Node* panel) {
    if (DialogueBox* textBox = TextBoxOf(); textBox && panel) textBox->SetPosition(panel);
}

// The side becomes part of the trigger name: "Left" fires "MoveCameraLeft". Without a camera or an
// Animator nothing happens.
void ActorManager::MoveCamera(const std::string& side) {
    auto* anim = actorCamera ? actorCamera->GetComponent<Animator>() : nullptr;
    if (anim) anim->SetTrigger("MoveCamera" + side);
}

// ---------------------------------------------------------------- the speaker

void ActorManager::SetActor(const Line& line) {
    const std::string& actor = line.actor;
    if (!dicActors.contains(actor)) {
        ShowWithoutStageObject(actor);
        return;
    }
    if (!ShowSpeaker(line)) {
        Log::Error("GLUMAC GRESAN: " + actor + "! With emotion: " + EmotionText(line.emotion));
        ReportLineFault(WhyNotShown(line));
    }
}

// Without its object the speaker can't be brought forward; its line is typed in the common
// text panel under its name plate, so the story goes on.
void ActorManager::ShowWithoutStageObject(const std::string& actor) {
    const ActorData* data = ActorDataOf(actor);
    const std::string screen = GlobalVariables::projectName + "/Screens/scene_Template.json";
    if (!data) {
        ReportSpeakerNotInCast(actor);
    } else {
        Log::Error("Ne postoji actor : -" + actor + "-");
        ReportLineFault(
        data->isAnima2D
            ? "actor \"" + actor + "\" has no holder on the story screen: add an object \"" + actor +
                  "\" under \"Actors\" in " + screen + "; the line is shown in the common text panel"
            : "actor \"" + actor + "\" has no panel on the story screen: add an object \"Actor_" + actor +
                  "\" under \"Canvas/Panel/Talk\" in " + screen +
                  " (a copy of another speaker's panel, renamed); the line is shown in the common text panel");
    }
    // Closes every mapped actor, which also sets currentActor to "none". That is why the speaker's
    // name is stored only afterwards; stored earlier, it would be overwritten.
    ShowActorChecked("none");
    ShowTextPanel(1);
    if (Node* textPanel = ActorText()) MoveTextBoxTo(textPanel);
    StartTypingAtOnce();
    currentActor = actor;
    Node* const* textPanel = dicActors.get("Text");
    // The plate belongs to the "Text" entry of dicActors, so without that entry the line appears
    // with no name.
    if (Node* plate = textPanel && *textPanel ? (*textPanel)->FindChild("Name") : nullptr) {
        plate->SetActive(true);
        if (auto* text = plate->GetComponentInChildren<Text>()) text->SetText(StoryFlow::DisplayName(actor));
    }
}

// What the content lacks when a speaker with a stage object could not be shown.
std::string ActorManager::WhyNotShown(const Line& line) const {
    const std::string& actor = line.actor;
    const std::string language = Session::Current().general.strMyLanguage;
    const auto& names = Session::Current().globals.actorNamesByLang;
    const auto* byLanguage = names ? names->get(actor) : nullptr;
    if (actor != "Me" && byLanguage && !byLanguage->get(language))
        return "actor \"" + actor + "\" has no display name for \"" + language +
               "\": add <lang langauge=\"" + language + "\">NAME</lang> to its entry in Dovra/XML/ActorNames.xml";
    const std::string emotion(EnumName(line.emotion).value_or("?"));
    return "actor \"" + actor + "\" can't show the emotion \"" + emotion + "\": give its rig (Dovra/Prefabs/" +
           actor + ".json) that emotion, or the line another one";
}

// False means the speaker could not be shown as the line asks: its name entry lacks the current
// language, its rig has no ActorControl, or the rig can't change to the emotion. By then the stage
// has already switched to the speaker, so false doesn't undo anything.
bool ActorManager::ShowSpeaker(const Line& line) {
    const std::string& actor = line.actor;
    if (!ShowActorChecked(actor)) return false;

    Node* naratorButton = Engine::Find("Canvas/Panel/Talk/Actor_Narator/Btn");
    // A substring test, so names such as "Narator_Clock" count as the narrator too. They return
    // here and never reach the emotion code. The button is hidden when the current item is
    // Choices, and a later speaker who isn't the narrator turns it on again.
    if (actor.find("Narator") != std::string::npos) {
        StoryBook* book = Book();
        if (naratorButton && book && book->GetCurrentType() == GlobalEnum::StoryItemType::Choices)
            naratorButton->SetActive(false);
        return true;
    }
    if (naratorButton) naratorButton->SetActive(true);

    const ActorData* data = ActorDataOf(actor);
    // Relies on SetActor having found the name in dicActors before the call.
    Node* stageObject = dicActors.at(actor);
    if (data && data->isAnima2D) {
        ActorControl* control = ControlOf(stageObject);
        if (!control) return false;
        auto emotion = EnumName(line.emotion);
        if (!emotion || !control->ChangeEmotion(std::string(*emotion))) return false;
        // Text starting with '#' changes the emotion but doesn't start the talking animation. The
        // empty check comes first so that index 0 is read only when there is text.
        if (line.textLine.empty() || line.textLine[0] != '#') control->Talk(true);
        return true;
    }
    // A panel shows the emotion as a picture in its "emotion" slot, when it has one.
    Node* slot = stageObject->FindChild("emotion");
    auto* image = slot ? slot->GetComponent<Image>() : nullptr;
    // A panel without an emotion picture still counts as shown; only rigs fail over an emotion.
    if (!image || !data) return true;
    auto emotion = EnumName(line.emotion);
    const Sprite* sprite = emotion ? GlobalVariables::GetSpriteEmotion(*emotion, *data) : nullptr;
    if (sprite) image->SetSprite(sprite);
    // Without a sprite for this emotion the image is switched off, so the picture of an earlier
    // emotion doesn't stay on the panel.
    image->SetEnabled(sprite != nullptr);
    return true;
}

void ActorManager::ShowActor(std::string name) { ShowActorChecked(name); }

// Walks the whole map, closing each entry but the named one. A name that matches no entry, such as
// "none", therefore closes everything, which is how CloseAll works. The result comes from
// SetNamePlate alone.
bool ActorManager::ShowActorChecked(const std::string& name) {
    Log::Info("actorCamera move");
    // A reference into the session, so the assignments below are what the next call compares with.
    // Closing everything leaves it unchanged: if the same rig is shown again, the camera stays
    // put.
    std::string& inView = Session::Current().globals.actorToShow;
    for (auto& [entryName, stageObject] : dicActors) {
        if (entryName != name) {
            CloseFlag(stageObject);
            AnimationActorStop(stageObject);
            continue;
        }
        // An ActorControl marks a rig, which the camera has to turn to; other entries are panels,
        // which open over the view.
        if (ControlOf(stageObject)) {
            ShowTextPanel(1);
            if (inView != name) {
                // The side depends on who is in view before the update below. From "Me" to anyone
                // else is "Left", and from "null" to "Me" is also "Left"; from "null" or another
                // actor to "Layla" is "Right". Setting inView first would lose the information the
                // choice needs.
                std::string side = (inView == "Me" || (inView == "null" && name == "Me")) ? "Left" : "Right";
                inView = name;
                MoveCamera(side);
            } else {
                StartTypingAtOnce();
            }
        } else {
            const ActorData* data = ActorDataOf(entryName);
            // The common text panel is made transparent for a speaker with isTextOnMe, and also
            // for one without cast data.
            ShowTextPanel(!data || data->isTextOnMe ? 0.f : 1.f);
            // A panel has no place on the stage for the camera, so the view goes back to "null".
            // If it is there already, no trigger is fired.
            if (inView != "null") {
                std::string side = inView == "Me" ? "Left" : "Right";
                inView = "null";
                MoveCamera(side);
            }
            // Opening from closed: the panel's opening animation places the text box and
            // starts the typing.
            if (!OpenFlag(stageObject)) StartTypingAtOnce();
        }
    }
    currentActor = name;
    return SetNamePlate(name);
}

// Decides whether the plate shows and with which name. It returns false only when the speaker has
// a name entry that lacks the current language; a speaker with no entry gets an empty name and
// still counts as success, as does a text panel without a plate.
bool ActorManager::SetNamePlate(const std::string& name) {
    Node* const* textPanel = dicActors.get("Text");
    Node* plate = textPanel && *textPanel ? (*textPanel)->FindChild("Name") : nullptr;
    if (!plate) return true;
    const ActorData* data = ActorDataOf(name);
    // A speaker drawn on the stage needs no plate, unless a moment's picture covers the stage.
    Node* moments = Engine::Find(stage_paths::kMoments);
    // An active moments node doesn't cover anything by itself; it must also have a child.
    bool stageCovered = moments && moments->ActiveInHierarchy() && moments->ChildCount() > 0;
    if (data && !data->isTextOnMe && name != "Dexter" && !stageCovered) {
        plate->SetActive(false);
        return true;
    }
    plate->SetActive(true);
    std::string shown;
    if (name == "Me") {
        shown = Session::Current().globals.strMyName;
    } else if (Session::Current().globals.actorNamesByLang) {
        if (const auto* byLanguage = Session::Current().globals.actorNamesByLang->get(name)) {
            const std::string* display = byLanguage->get(Session::Current().general.strMyLanguage);
            if (!display) return false;  // names for other languages only
            shown = *display;
        }
    }
    if (auto* text = plate->GetComponentInChildren<Text>()) text->SetText(shown);
    TintNamePlate(plate, name);
    return true;
}

namespace {
// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
float Luminance(const Color& c) {
    auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}
// The result runs from 1 for equal luminance up to 21 for black against white, (1 + 0.05) / (0 +
// 0.05). The order of the arguments doesn't matter.
float Contrast(const Color& a, const Color& b) {
    float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
}  // namespace

// Colours the plate with the speaker's plateColor and picks the readable text colour. Without an
// image, cast data or plateColor the present colours stay, and a malformed colour is logged and
// changes nothing.
void TintNamePlate(Node* plate, const std::string& speaker) {
    auto* back = plate ? plate->GetComponent<Image>() : nullptr;
    const ActorData* data = ActorDataOf(speaker);
    if (!back || !data || data->plateColor.empty()) return;
    Color accent;
    if (!ColorFromHex(data->plateColor, accent)) {
        Log::Error("Actor " + speaker + ": plateColor \"" + data->plateColor + "\" is not #RRGGBB");
        return;
    }
    // The plate keeps its own opacity and takes only red, green and blue from the accent. The text
    // colours below keep the text's alpha in the same way.
    accent.a = back->color.a;
    back->color = accent;
    if (auto* text = plate->GetComponentInChildren<Text>()) {
        const Color ink{0x22 / 255.f, 0x22 / 255.f, 0x3b / 255.f, text->color.a};
        const Color sand{0xf1 / 255.f, 0xe3 / 255.f, 0xc8 / 255.f, text->color.a};
        // The candidate with the stronger contrast wins, and ink wins a tie. A black accent gives
        // about 1.4 against ink and 16.6 against sand, so the text becomes sand; a white one gives
        // about 15.4 and 1.3, so it becomes ink.
        text->color = Contrast(accent, ink) >= Contrast(accent, sand) ? ink : sand;
    }
}

void ActorManager::CloseAll() { ShowActor("none"); }

void ActorManager::CurrentActorStopTalk() {
    if (currentActor == "none") return;  // every actor has been closed: nobody talks
    const ActorData* data = ActorDataOf(currentActor);
    // Panel speakers have no talking animation to stop, so they leave without the error below.
    if (data && !data->isAnima2D) return;
    Node* const* actor = dicActors.get(currentActor);
    ActorControl* control = data && actor ? ControlOf(*actor) : nullptr;
    if (!control) {
        Log::Error("GLUMAC Talk: " + currentActor);
        return;
    }
    control->Talk(false);
}

Node* ActorManager::GetActor(std::string name) {
    Node* const* actor = dicActors.get(name);
    return actor ? *actor : nullptr;
}

Node* ActorManager::GetActorForTextBox() {
    Node* actor = GetActor("Actor_Text");
    SetPanelVisible(actor, 1, true);
    return actor;
}

void ActorManager::ResetLocalPosition(std::string actorName) {
    if (ActorControl* control = ControlOf(GetActor(actorName))) control->ResetLocalPosition();
}

// ---------------------------------------------------------------- actor animations

void ActorManager::AnimationActor(Node* actor) {
    std::string& pending = Session::Current().globals.strAnimActor;
    if (pending == "none") {
        Log::Info("Neman dodatnih animacija.");
        return;
    }
    Log::Info("+++++++++++Pustamo animaciju : " + pending);
    std::string objectName = actor ? actor->Name() : std::string();
    Node* phone = actor ? actor->FindChild("Phone") : nullptr;
    auto* phoneAnim = phone ? phone->GetComponent<Animator>() : nullptr;
    bool done = false;
    if (pending == "SMSnotif" || pending == "SMSopen") {
        if (objectName.find("SMS") != std::string::npos && phoneAnim) {
            phoneAnim->SetTrigger(pending == "SMSnotif" ? "notification" : "open");
            done = true;
        }
    } else if (pending == "Phone") {
        if (objectName.find("Phone") != std::string::npos && phone) {
            OpenFlag(phone);
            done = true;
        }
    } else if (pending == "LaylaMaramaOn" || pending == "LaylaMaramaOff") {
        // The scarf is always looked up on Layla's own rig, so the actor passed in plays no part
        // here.
        Node* layla = GetActor("Layla");
        Node* scarf = layla ? layla->Find("AnimaHolder/Layla/Sprites/LaylaScarf") : nullptr;
        if (auto* renderer = scarf ? scarf->GetComponent<Renderer>() : nullptr) {
            renderer->SetEnabled(pending == "LaylaMaramaOn");
            done = true;
        }
    } else if (pending == "Money") {
        // Only a node named "Actor_Ana" qualifies. Comparing the name first also keeps a null
        // actor from being used, since its objectName is empty.
        Node* money = objectName == "Actor_Ana" ? actor->FindChild("Money") : nullptr;
        if (auto* particles = money ? money->GetComponentInChildren<ParticleSystem>() : nullptr) {
            // Stopping first lets the effect start over when an earlier one is still emitting.
            particles->Stop();
            particles->Play();
            done = true;
        }
    }
    if (!done) {
        Log::Error("Neodgovarajuci format funkcije : " + pending + " - za Glumca: " + objectName);
        ReportLineFault("the actor animation \"" + pending + "\" doesn't play on \"" + objectName +
                        "\": give it to a speaker that holds it (the actions table of docs/writing-content.md says "
                        "which), or take it off this line; the line goes on without it");
    }
    // Cleared last because pending refers to the session's own string, which the tests and
    // messages above still read. Clearing it after a failure too keeps the request from being
    // tried again on the next speaker.
    pending = "none";
}

void ActorManager::AnimationActorCurrActor() { AnimationActor(GetActor(currentActor)); }

// Closes the extra animated part that certain panels hold, found by the panel's name. Other names
// have no such part and are left alone; a missing child is harmless, since CloseFlag accepts null.
void ActorManager::AnimationActorStop(Node* actor) {
    if (!actor) return;
    const std::string& name = actor->Name();
    const char* child = nullptr;
    if (name == "Actor_Narator_Clock") child = "HolderTexBox/Image/Shadow/Clock";
    else if (name.find("Phone") != std::string::npos) child = "Phone";
    else if (name == "Actor_Me") child = "HolderTexBox/Cloud";
    else if (name == "Actor_Narator_SchoolBell") child = "HolderTexBox/Image/Shadow";
    if (child) CloseFlag(actor->Find(child));
}

// ---------------------------------------------------------------- clock

bool ActorManager::SetClockHands(int h, int min) {
    Node* actor = GetActor(currentActor);
    Node* clock = actor ? actor->Find("HolderTexBox/Image/Shadow/Clock") : nullptr;
    if (!clock) return false;
    if (Node* hour = clock->FindChild("mala"))
        hour->localRotationZ = 360 + (static_cast<float>(min) / 60.f + static_cast<float>(h)) * -30.f;
    if (Node* minute = clock->FindChild("velika")) minute->localRotationZ = 360 + static_cast<float>(min) * -6.f;
    return true;
}

void ActorManager::ClockSet(int h, int min) {
    if (!SetClockHands(h, min)) StopRoutine("AnimaClock");
}

void ActorManager::AnimationClock(bool isOn) {
    animaH = 0;
    animaMin = 0;
    // The old routine has to stop before a new one starts, because both would advance the same
    // animaH and animaMin.
    StopRoutine("AnimaClock");
    if (isOn) StartRoutine("AnimaClock", AnimaClock());
}

Routine ActorManager::AnimaClock() {
    if (!SetClockHands(animaH, animaMin)) co_return;
    co_await NextFrame();
    // Each pass adds one minute, so a full run takes 40 * 60 = 2400 steps and asks for 12 seconds
    // of waiting in total. The clock is looked up again at every step, so the run ends early once
    // the current actor has no clock.
    while (animaH < 40) {
        if (++animaMin == 60) {
            ++animaH;
            animaMin = 0;
        }
        if (!SetClockHands(animaH, animaMin)) co_return;
        co_await WaitSeconds(0.005f);
    }
}

void ActorManager::FinishAnimationClock() {
    Node* talk = TalkPanel();
    // The cover is taken away by moving it, not by deactivating it.
    if (Node* cover = talk ? talk->FindChild("BlackCoverChoiceser") : nullptr) cover->SetAnchoredPosition({0, 2000});
}

// ---------------------------------------------------------------- background, clothes, hair

void ActorManager::BackgroundSet(std::string positionName) {
    const char* op = positionName == "Center"  ? "MoveCenter"
                     : positionName == "Left"  ? "MoveLeft"
                     : positionName == "Right" ? "MoveRight"
                                               : nullptr;
    if (!op) {
        Log::Error("BackgroundSet - invalid NAME : " + positionName);
        return;
    }
    // The mover is held as a plain component, so its operation is called by name through the
    // registry. Without a mover a valid position has no effect.
    if (backgroundMover) ComponentRegistry::Invoke(*backgroundMover, op);
}

void ActorManager::ChangeClothes(std::string typeClothe, std::string actorName) {
    // Only the player's own clothes are kept in the session; for other actors the call does
    // nothing.
    if (actorName == "Me") Session::Current().globals.SetMyClothes(typeClothe);
}

void ActorManager::ChangeHairStyle(std::string typeHair, std::string) {
    Log::Info("Menjam hairstyle, promeniti sprite : " + typeHair);
    GlobalEnum::GetEnumType<GlobalEnum::HairType>(typeHair);
}

// The bow and the helmet are parts of the outfits, which this version doesn't dress yet.
void ActorManager::SetBowMe(std::string active) {
    Log::Info("SetBowMe " + active + ": outfit parts are not played yet in this version");
}

void ActorManager::SetHelmetHiro(std::string active) {
    Log::Info("SetHelmetHiro " + active + ": outfit parts are not played yet in this version");
}

// ---------------------------------------------------------------- clearing the stage

void ActorManager::ShowCurrentActor(bool isShow) {
    DialogueBox* textBox = TextBoxOf();
    Node* textActor = GetActorForTextBox();
    if (!isShow) {
        // Must come before CloseAll, which sets currentActor to "none".
        lastShowActor = currentActor;
        Node* slot = textActor ? textActor->Find("HolderTexBox/PositionTexBox") : nullptr;
        if (textBox && slot) {
            textBox->BoxNode()->SetParent(slot);
            textBox->BoxNode()->SetAnchoredPosition({0, 0});
        }
        // The text is emptied on hiding and again on showing, so the previous line doesn't
        // reappear with the actor.
        if (textBox) textBox->SetText("");
        CloseAll();
        return;
    }
    Log::Info(currentActor + " - " + lastShowActor);
    ShowActor(lastShowActor);
    if (textBox) {
        if (textActor) textBox->SetPosition(textActor);
        textBox->SetText("");
    }
    if (Node* steven = Engine::Find("Canvas/Panel/Talk/Me_Steven")) steven->SetAsFirstSibling();
    else if (Node* michael = Engine::Find("Canvas/Panel/Talk/Me_Michael")) michael->SetAsFirstSibling();
    else if (Node* pedro = Engine::Find("Canvas/Panel/Talk/Flower_Pedro")) pedro->SetActive(false);
}

// The strings are the names under which other code can invoke these operations through the
// registry, so renaming one breaks callers that use the text. SetActor and ClockSet are not in the
// table and need a direct call.
DOVRA_COMPONENT(ActorManager, "ActorManager")
    .Op("ShowActor", &ActorManager::ShowActor)
    .Op("CloseAll", &ActorManager::CloseAll)
    .Op("CurrentActorStopTalk", &ActorManager::CurrentActorStopTalk)
    .Op("GetActor", &ActorManager::GetActor)
    .Op("GetActorForTextBox", &ActorManager::GetActorForTextBox)
    .Op("ResetLocalPosition", &ActorManager::ResetLocalPosition)
    .Op("AnimationActor", &ActorManager::AnimationActor)
    .Op("AnimationActorCurrActor", &ActorManager::AnimationActorCurrActor)
    .Op("AnimationActorStop", &ActorManager::AnimationActorStop)
    .Op("AnimationClock", &ActorManager::AnimationClock)
    .Op("FinishAnimationClock", &ActorManager::FinishAnimationClock)
    .Op("BackgroundSet", &ActorManager::BackgroundSet)
    .Op("SetBowMe", &ActorManager::SetBowMe)
    .Op("SetHelmetHiro", &ActorManager::SetHelmetHiro)
    .Op("ShowCurrentActor", &ActorManager::ShowCurrentActor)
    .Field("actorCamera", &ActorManager::actorCamera);

}  // namespace dovra
