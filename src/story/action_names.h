#pragma once
// The vocabulary of story actions: every function name an action string of the content may
// carry, with the parameters it needs and whether this version plays it. This table is the
// one list of actions: the dispatcher (ActionManager, playback/) registers a handler against
// each row, and the content checker in this layer reads it without playback linked in.
#include <span>
#include <string_view>

namespace dovra {

struct ActionSpec {
    std::string_view name;
    int parameters = 0;  // the parameters it reads; the content gives the others a dummy "On"
    bool played = true;  // false: documented, carried out by a part of the system not built yet
};

// In the order the content is written to (the dispatcher's order).
std::span<const ActionSpec> ActionVocabulary();
// Exact, case-sensitive, whole-name lookup; nullptr for a name no row has.
const ActionSpec* FindAction(std::string_view name);
bool IsActionFunctionName(std::string_view name);

// Marks a row played or not (tests of what a not-played action does).
void SetActionPlayedForTests(std::string_view name, bool played);

// The animations an "AnimationActor" action can play, and the text the speaking actor's
// name must hold for it ("" for any actor): "SMSnotif" and "SMSopen" play on a phone
// message panel, "Phone" on a phone panel, "Money" on Ana. Any other name plays nothing.
struct ActorAnimation {
    std::string_view name;
    std::string_view actorHolds;
};
inline constexpr ActorAnimation kActorAnimations[] = {
    {"SMSnotif", "SMS"},   {"SMSopen", "SMS"},     {"Phone", "Phone"},
    {"LaylaMaramaOn", ""}, {"LaylaMaramaOff", ""}, {"Money", "Ana"},
};

}  // namespace dovra
