/*
 * Finds the handler for a story action by name in a table that is built once, and runs it after a
 * fixed series of checks. DoAction is the single entry: text actions reach it through
 * DoActionString, and a check that fails logs or returns before the handler is called. Handlers
 * forward to the story or actor manager, to the sound manager, to the session's globals or to
 * nodes looked up on the spot. The two manager pointers come from the node "Aplikacija" and are
 * filled in Awake and Start, so an action that needs them must come after that.
 */
#include "playback/action_manager.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "actors/actor_control.h"
#include "actors/actor_manager.h"
#include "actors/scene_effects.h"
#include "actors/stage_paths.h"
#include "platform/animator.h"
#include "platform/audio_source.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "playback/phone.h"
#include "playback/story_manager.h"
#include "playback/text_box.h"
#include "shell/aplikacija.h"
#include "sound/sound_manager.h"
#include "story/action_names.h"
#include "story/global_enum.h"
#include "story/line_fault.h"
#include "story/session.h"

namespace dovra {

// The lookup runs here and again in Start, so an "Aplikacija" node that is absent at the first
// call can still be found at the second.
void ActionManager::Awake() { FindReferences(); }

void ActionManager::Start() { FindReferences(); }

// Without the node both pointers keep the value they had. With it they are overwritten, and become
// null when the component is missing, which is why DoAction tests them on each run.
void ActionManager::FindReferences() {
    Node* app = Engine::Find("Aplikacija");
    if (!app) return;
    _actorManager = app->GetComponent<ActorManager>();
    _storyManager = app->GetComponent<StoryManager>();
}

// Splitting the text is left to the ActionStory constructor; the result then passes the same
// checks as any other action.
void ActionManager::DoActionString(std::string actionString) { DoAction(ActionStory(actionString)); }

namespace {
// Names of the actions already told to be not played yet in this run: one line each.
std::set<std::string, std::less<>>& ToldNotPlayed() {
    // One set for the whole process, shared by all ActionManager instances, so a manager created
    // for another screen does not tell the same name again.
    static std::set<std::string, std::less<>> names;
    return names;
}
}  // namespace

// Clears only the names already told. Flags changed through SetPlayedForTests stay as they are.
void ActionManager::ResetForTests() { ToldNotPlayed().clear(); }

// The vocabulary's rows (story/action_names.h), each with the handler registered for it.
const std::vector<ActionManager::ActionRow>& ActionManager::Table() { return Rows(); }

// Both places are written because each table row holds its own copy of the spec: changing the
// vocabulary alone would leave DoAction reading the old flag once the table has been built.
void ActionManager::SetPlayedForTests(std::string_view name, bool played) {
    SetActionPlayedForTests(name, played);
    for (auto& row : Rows())
        if (row.spec.name == name) row.spec.played = played;
}

// Hands out the one modifiable table. Table() exposes it as const, and SetPlayedForTests is the
// caller that writes to it.
std::vector<ActionManager::ActionRow>& ActionManager::Rows() {
    using P = const std::vector<std::string>&;
    using M = ActionManager&;
    constexpr Needs story = Needs::Story, actors = Needs::Actors, none = Needs::Nothing;
    struct Handler {
        std::string_view name;
        Needs needs;
        void (*run)(ActionManager&, const std::vector<std::string>&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Handler. They
    // index p without looking at its size and, when marked story or actors, use the manager
    // without a null test: DoAction has checked both. The parameter count in the vocabulary must
    // therefore cover the highest index used here; a handler reading p[1] needs a count of at
    // least 2. A handler marked none that touches a manager, or takes optional parameters like
    // SMSConversation, has to check for itself.
    static const Handler handlers[] = {
        {"FadeIn", story, [](M m, P) { m._storyManager->FadeInAnimation(); }},
        {"ShowChapterName", story, [](M m, P) { m._storyManager->ShowChapterName(); }},
        {"FoundItem", story, [](M m, P) { m._storyManager->FoundItem(); }},
        {"ShowItem", story, [](M m, P p) { m._storyManager->ShowItem(p[0]); }},
        {"Particle", story, [](M m, P p) { m._storyManager->ParticleOn(p[0]); }},
        {"ShowChoiceser", story, [](M m, P) { m._storyManager->ShowChoiceser(); }},
        {"NoteAdd", story, [](M m, P) { m._storyManager->NoteAdd(); }},
        {"Moment", story, [](M m, P p) { m._storyManager->MomentAnimationText(p[0]); }},
        {"MomentAnim", story, [](M m, P) { m._storyManager->MomentAnimation(); }},
        {"MomentAnimShare", story, [](M m, P) { m._storyManager->MomentAnimationShare(); }},
        {"MomentAnimStay1", story, [](M m, P p) { m._storyManager->MomentAnimationStay1(p[0]); }},
        {"MomentAnimStay2", story, [](M m, P p) { m._storyManager->MomentAnimationStay2(p[0]); }},
        {"MomentGrandpa", story, [](M m, P p) { m._storyManager->MomentGrandpa(p[0]); }},
        {"MomentSplit", story, [](M m, P p) { m._storyManager->MomentAnimationSplit(p[0]); }},
        {"AnimationActor", none, [](M m, P p) { m.AnimationActor(p[0]); }},
        {"AnimationActorStop",
         none,
         [](M m, P p) {
             // This call already stores the name and runs AnimationActorCurrActor once; the line
             // after it runs it a second time. The null test there stays silent because
             // AnimationActor has logged the missing manager.
             m.AnimationActor(p[0]);
             if (m._actorManager) m._actorManager->AnimationActorCurrActor();
         }},
        {"ClockSet",
         actors,
         [](M m, P p) {
             // Both texts must parse before the clock is touched, so "7" and "30" give ClockSet(7,
             // 30), while "7" and "x" log an error and leave the clock as it was.
             int hour = 0, minute = 0;
             if (!ParseInt(p[0], hour) || !ParseInt(p[1], minute)) {
                 Log::Error("ClockSet: sat i minut nisu brojevi : " + p[0] + " " + p[1]);
                 return;
             }
             m._actorManager->ClockSet(hour, minute);
         }},
        {"ClockAnima", actors, [](M m, P p) { m._actorManager->AnimationClock(p[0] == "On"); }},
        {"MoveBackground", actors, [](M m, P p) { m._actorManager->BackgroundSet(p[0]); }},
        {"Shake", none, [](M m, P) { m.Shake(); }},
        {"LightRoom", none, [](M m, P p) { m.LightRoom(p[0]); }},
        {"HorseMove", none, [](M, P) { Session::Current().globals.MoveHorseFlag = true; }},
        {"ChangeClothes", none, [](M m, P p) { m.ChangeClothes(p[0]); }},
        {"ChangeClothesOther", none, [](M m, P p) { m.ChangeClothesOther(p[0], p[1]); }},
        {"ChangeHairstyle", none, [](M m, P p) { m.ChangeHairstyle(p[0], "Me"); }},
        {"ChangeHairstyleOther", none, [](M m, P p) { m.ChangeHairstyle(p[0], p[1]); }},
        {"SoundOn", none, [](M, P p) { SoundManager::SoundAction(p[0]); }},
        {"SoundOff", none, [](M, P p) { SoundManager::SoundStopAction(p[0]); }},
        {"SoundBackgroundChange", none, [](M, P p) { SoundManager::SoundBackgroundAction(p[0]); }},
        {"StopMusic", none, [](M m, P) { m.StopMusic(); }},
        {"SMSConversation",
         none,
         [](M m, P p) { m.StartSmsConversation(p.size() > 0 ? p[0] : "", p.size() > 1 ? p[1] : ""); }},
        {"MenuSlide", none, [](M m, P) { m.PhoneSlideStart(); }},
        {"MenuSlideNext", none, [](M m, P) { m.PhoneSlideNext(); }},
        {"Piano", none, [](M m, P) { m.StartPiano(); }},
        {"ShowEditAvatar", none, [](M m, P) { m.ShowEditAvatar(); }},
        {"ShowEditBackground", none, [](M m, P) { m.ShowEditBackground(); }},
        {"ShowOwlScene", none, [](M m, P) { m.ShowOwlScene(); }},
        {"ShowOwlRibbonScene", none, [](M m, P) { m.ShowOwlRibbonScene(); }},
        {"NextScene", none, [](M, P p) { Session::Current().globals.SetNextScene(p[0]); }},
        {"Finished", none, [](M, P p) { Session::Current().globals.SetFinished(p[0]); }},
        {"AnalitcStoryItem", none, [](M m, P p) { m.AnalitcStoryItem(p[0], p[1]); }},
    };
    // The lambda is called at once and its result kept in a static, so the table is built at the
    // first call of Rows and not again.
    static std::vector<ActionRow> rows = [] {
        std::vector<ActionRow> table;
        for (const ActionSpec& spec : ActionVocabulary()) {
            // Names are compared exactly, including case. A vocabulary entry without a handler
            // still gets a row, with a null run, and DoAction treats that row like an unknown
            // name.
            auto h = std::find_if(std::begin(handlers), std::end(handlers),
                                  [&](const Handler& handler) { return handler.name == spec.name; });
            table.push_back({spec, h == std::end(handlers) ? Needs::Nothing : h->needs,
                             h == std::end(handlers) ? nullptr : h->run});
        }
        // A handler for a name the vocabulary lacks gets a row too, so that the table and
        // the vocabulary differ and the test of the table says so.
        for (const Handler& h : handlers)
            if (!FindAction(h.name)) table.push_back({{h.name, 0}, h.needs, h.run});
        return table;
    }();
    return rows;
}

// The order of the checks decides which message appears: unknown name, not played yet, too few
// parameters, missing manager. An action that is not played yet is passed over before its
// parameters are counted, so it is not reported as short of them.
void ActionManager::DoAction(const ActionStory& action) {
    // A part of the story without an action is no error and leaves only an information line.
    if (!action.function) {
        Log::Info("Nema akcije za ovaj deo price!!!");
        return;
    }
    const std::string& name = *action.function;
    const auto& table = Table();
    auto row = std::find_if(table.begin(), table.end(), [&](const ActionRow& r) { return r.spec.name == name; });
    // Covers a name without a row as well as a row without a handler; past this point run can be
    // called.
    if (row == table.end() || !row->run) {
        Log::Error("Ne postoji HANDLER za funkciju : " + name);
        ReportLineFault("the action \"" + name +
                        "\" is not one this program plays: use an action of the table in docs/writing-content.md "
                        "(dovra check lists the unknown ones); the line goes on without it");
        return;
    }
    if (!row->spec.played) {
        // insert reports true only when the name was not in the set, so the first use logs the
        // line and later uses are skipped in silence.
        if (ToldNotPlayed().insert(name).second)
            Log::Info("The action " + name + " is not played yet in this version; the story goes on without it");
        return;
    }
    const std::vector<std::string>& p = action.listParameter;
    // An action short of its parameters is skipped with one error line.
    const size_t needed = static_cast<size_t>(row->spec.parameters);
    // Only a shortage stops the action. With 2 needed, a list of 1 is refused, while a list of 3
    // passes whole to the handler, which ignores what it does not read.
    if (p.size() < needed) {
        Log::Error("Akcija " + name + " trazi " + std::to_string(needed) + " parametra, ima " +
                   std::to_string(p.size()));
        return;
    }
    // Only the manager named by the row is tested, so an action that needs the actors still runs
    // when the story manager is missing, and the other way round.
    if (row->needs == Needs::Story && !_storyManager) {
        Log::Error("Akcija " + name + ": nema StoryManager na \"Aplikacija\"");
        return;
    }
    if (row->needs == Needs::Actors && !_actorManager) {
        Log::Error("Akcija " + name + ": nema ActorManager na \"Aplikacija\"");
        return;
    }
    row->run(*this, p);
}

// The name goes into the session's globals before the call, since AnimationActorCurrActor takes no
// argument. It stays stored even when there is no manager.
void ActionManager::AnimationActor(const std::string& anima) {
    Session::Current().globals.strAnimActor = anima;
    if (_actorManager) _actorManager->AnimationActorCurrActor();
    else Log::Error("AnimationActor: nema ActorManager na \"Aplikacija\"");
}

void ActionManager::Shake() {
    Node* background = Engine::Find(stage_paths::kBackground);
    auto* shake = background ? background->GetComponent<BackgroundShake>() : nullptr;
    // A missing background node and a node without the component both end here.
    if (!shake) {
        Log::Error("Nema BackgroundShake na \"Actor Camera/Background\"");
        return;
    }
    shake->Shake();
}

// The line being shown is the next message of the exchange, sent by `me`.
void ActionManager::StartSmsConversation(const std::string& actorConversation, const std::string& me) {
    // The upper-case copy serves only the comparison with "OFF", so "off" and "Off" count too; the
    // panel lookup below keeps the original case. The cast to unsigned char is needed because
    // toupper is undefined for negative char values.
    std::string upper = actorConversation;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // No parameters at all arrive as an empty name, and this is a normal end without an error
    // line.
    if (actorConversation.empty() || upper == "OFF") return;
    // An actor met face to face as well keeps the phone in the panel of its phone variant.
    PhoneSMSConversation* phone = nullptr;
    // For "Owl" the names ending in "Owl" and then "Owl_Phone" are tried. The test is for the
    // phone component and not for the panel, so a talk panel without a phone does not stop the
    // search.
    for (const char* variant : {"", "_Phone"}) {
        Node* panel = Engine::Find(stage_paths::kActorPanelPrefix + actorConversation + variant);
        phone = panel ? panel->GetComponentInChildren<PhoneSMSConversation>() : nullptr;
        if (phone) break;
    }
    if (!phone) {
        Log::Error("Nema PhoneSMSConversation u Canvas/Panel/Talk/Actor_" + actorConversation);
        ReportLineFault("the phone conversation \"" + actorConversation +
                        "\" names no phone: the story screen has no \"Actor_" + actorConversation + "\" or \"Actor_" +
                        actorConversation +
                        "_Phone\" panel holding a PhoneSMSConversation; name one of its phones, or add that panel "
                        "to Dovra/Screens/scene_Template.json; the line is shown without the phone");
        return;
    }
    // Each link may be null; without a current line the phone gets an empty text.
    const Line* line = _storyManager && _storyManager->_textBox ? _storyManager->_textBox->GetLine() : nullptr;
    // Set before SetText so that the phone already knows its conversation partner when the text
    // arrives.
    phone->mainActor = actorConversation;
    phone->SetText(line ? line->textLine.str() : std::string(), me);
}

void ActionManager::LightRoom(const std::string& parameter) {
    Node* camera = Engine::Find(stage_paths::kActorCamera);
    Node* cover = camera ? camera->FindDeep("BlackCoverLight") : nullptr;
    if (!cover) {
        Log::Error("Nema objekta : Actor Camera/BlackCoverLight");
        return;
    }
    // The node is a dark cover, so the sense is reversed: "On" hides it, and any other text, "on"
    // included, shows it.
    cover->SetActive(parameter != "On");
}

// Only the wedding outfit is a story-driven change of the player's clothes.
void ActionManager::ChangeClothes(const std::string& typeClothe) {
    if (typeClothe != "WeddingDress") return;
    Node* me = Engine::Find(stage_paths::kMe);
    // The else branch covers a missing node as well as a node without ActorControl.
    if (auto* control = me ? me->GetComponent<ActorControl>() : nullptr) control->SetClothes("Dresses", "Wedding");
    else Log::Error("ChangeClothes: no rig at Actors/Me/Me");
}

void ActionManager::ChangeClothesOther(const std::string& typeClothe, const std::string& actor) {
    // For any other actor the action ends without effect and without a log line.
    if (actor == "Me") Session::Current().globals.SetMyClothes(typeClothe);
}

void ActionManager::ChangeHairstyle(const std::string& typeHair, const std::string& /*actor*/) {
    Log::Info("Menjam hairstyle, promeniti sprite : " + typeHair);
    GlobalEnum::GetEnumType<GlobalEnum::HairType>(typeHair);
}

// Acts directly on the source attached to "Canvas", whereas the SoundOn, SoundOff and
// SoundBackgroundChange actions go through SoundManager.
void ActionManager::StopMusic() {
    Node* canvas = Engine::Find("Canvas");
    AudioSource* music = canvas ? canvas->GetComponent<AudioSource>() : nullptr;
    if (!music) {
        Log::Error("StopMusic: nema AudioSource na \"Canvas\"");
        return;
    }
    music->Stop();
}

void ActionManager::PhoneSlideStart() {
    Node* canvas = Engine::Find("Canvas");
    Node* menu = canvas ? canvas->Find("Panel/Talk/Actor_Menu") : nullptr;
    // A screen without this menu is passed over silently here, while PhoneSlideNext logs an error
    // for it.
    if (!menu) return;
    if (Node* bg = menu->Find("Phone/Menu Restaurant/Bg")) bg->SetActive(true);
}

void ActionManager::PhoneSlideNext() {
    Node* canvas = Engine::Find("Canvas");
    Node* menu = canvas ? canvas->Find("Panel/Talk/Actor_Menu") : nullptr;
    if (!menu) {
        Log::Error("Nema hga Actor_Menu");
        return;
    }
    // The greeting is hidden first, then the trigger goes to the animator on the same "Bg" node
    // that PhoneSlideStart makes active.
    if (Node* welcome = menu->Find("Phone/Menu Restaurant/Bg/Texts/Welcome")) welcome->SetActive(false);
    Node* bg = menu->Find("Phone/Menu Restaurant/Bg");
    Animator* animator = bg ? bg->GetComponent<Animator>() : nullptr;
    if (animator) animator->SetTrigger("OnSlide");
}

void ActionManager::StartPiano() {
    Node* app = Engine::Find("Aplikacija");
    Node* piano = app ? app->FindChild("Piano") : nullptr;
    if (!piano) {
        Log::Error("Nema objekta : Aplikacija/Piano");
        return;
    }
    piano->SetActive(true);
}

// Each of the four detours has a marker key of its own, so one that waits for its return does not
// disturb the others.
void ActionManager::ShowEditAvatar() { ScreenDetour("ShowEditAvatar", "Panel/ButtonEditor"); }
void ActionManager::ShowEditBackground() { ScreenDetour("ShowEditBackground", "Panel/ButtonEditorBackground"); }
void ActionManager::ShowOwlScene() { ScreenDetour("DovraShowOwlScene", "Panel/ButtonOWL"); }
void ActionManager::ShowOwlRibbonScene() { ScreenDetour("DovraShowOwlRibbonScene", "Panel/ButtonOWLribbon"); }

// The first time the line is shown the detour is taken; back on the same line, the story
// goes on by itself and the marker is cleared for the next time.
void ActionManager::ScreenDetour(const char* markerKey, const char* buttonPath) {
    Node* canvas = Engine::Find("Canvas");
    // Paths are relative to "Canvas"; a missing canvas, node or button ends in the same error
    // line.
    auto press = [canvas](const std::string& path) {
        Node* node = canvas ? canvas->Find(path) : nullptr;
        Button* button = node ? node->GetComponent<Button>() : nullptr;
        // The handlers run whether or not the button is shown: the line's own typing
        // has just hidden "ButtonNext".
        if (button) button->InvokeClick();
        else Log::Error("No button Canvas/" + path + " for a screen detour");
    };
    // The marker alone tells the two visits apart. For ShowEditAvatar the first pass finds no key,
    // presses "Panel/ButtonEditor" and sets the key; the next pass finds it, presses "ButtonNext"
    // and deletes it, so a third pass would start the detour again.
    if (Prefs::HasKey(markerKey)) {
        press("Panel/Talk/ButtonNext");
        Prefs::DeleteKey(markerKey);
    } else {
        press(buttonPath);
        Prefs::SetInt(markerKey, 1);
    }
    Prefs::Save();
}

void ActionManager::AnalitcStoryItem(const std::string& scene, const std::string& item) {
    // Scene "3" and item "Ring" give "StortyItem|scene|3|item|Ring". The same text goes to the
    // device directly when there is no Aplikacija instance.
    const std::string event = "StortyItem|scene|" + scene + "|item|" + item;
    if (Aplikacija* app = Aplikacija::Instance()) app->FlurryEvent(event);
    else Device().CallActivity("flurryAnalytics", event);
}

// The operation registered as "DoAction" is the text version, DoActionString, not the member of
// that name, which takes an ActionStory.
DOVRA_COMPONENT(ActionManager, "ActionManager").Op("DoAction", &ActionManager::DoActionString);

}  // namespace dovra
