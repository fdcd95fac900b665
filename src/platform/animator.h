#pragma once
// Animators: a state machine per layer driven by parameters (bool, trigger, integer, float),
// with timed events that call registered operations and keyframed property tracks so that
// panels slide and fade. Controllers are data files "Dovra/Animators/<Name>" (format in
// docs/screen-content.md); a controller may be written compactly as the common open/close
// panel ("template": "Panel": states "Closed", "Opening", "Open", "Closing" on "IsOpen").
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/binding.h"
#include "platform/component.h"
#include "platform/screen_loader.h"

namespace dovra {

// Implemented by the components that carry a node's opacity (canvas group, image); the
// animator's alpha tracks write through it.
struct AlphaTarget {
    virtual ~AlphaTarget() = default;
    virtual void SetAlpha(float alpha) = 0;
    virtual float GetAlpha() const = 0;
};

enum class ParameterType { Bool, Trigger, Int, Float };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Bool;
    float value = 0;  // bools and triggers 0/1; integers kept exactly (within float range)
};

struct AnimatorCondition {
    enum class Mode { True, False, Equals, NotEquals, Greater, Less };
    std::string parameter;
    Mode mode = Mode::True;  // a trigger condition is True: set, and consumed by the transition
    float threshold = 0;
};

struct AnimatorTransition {
    std::string from;  // state name; "" means from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalized time of the state at which the transition may leave
};

struct AnimatorEvent {
    float time = 0;  // seconds into the state
    Binding call;    // targetPath "" is the animator's node, "./A/B" below it, else absolute
};

enum class TrackProperty { Position, AnchoredPosition, Alpha, Scale };

struct AnimatorKeyframe {
    float time = 0;
    Vec3 value{};  // alpha uses x; anchored position x and y
};

struct AnimatorTrack {
    std::string path;  // below the animator's node; "" is the node itself
    TrackProperty property = TrackProperty::Position;
    std::vector<AnimatorKeyframe> keys;  // sorted by time
    Vec3 Sample(float time) const;
};

struct AnimatorState {
    std::string name;
    float duration = 0;  // seconds
    bool loop = false;
    float speed = 1;
    std::vector<AnimatorTrack> tracks;
    std::vector<AnimatorEvent> events;  // sorted by time
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;          // start weight (the first layer always counts fully)
    std::string defaultState;  // "" is the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // any-state ones are checked first
    int FindState(std::string_view stateName) const;
};

struct AnimatorController {
    std::string name;  // resource path
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
};

// Reads a controller from JSON (the full form or a template). Faults are error lines
// naming `file`; nullptr when nothing usable is left.
std::shared_ptr<const AnimatorController> ReadAnimatorController(const Json& data, const std::string& file);
// Loads (and caches) the controller at a resource path such as "Dovra/Animators/Panel".
std::shared_ptr<const AnimatorController> LoadAnimatorController(std::string_view resourcePath);
void ReleaseAnimatorControllers();

class Animator : public Component, public ContentLoadable {
public:
    float speed = 1;            // multiplies the scaled frame time
    bool unscaledTime = false;  // advance with real time (menus shown while the game is paused)

    void SetController(std::shared_ptr<const AnimatorController> controller);
    bool LoadController(std::string_view resourcePath);  // false after an error line
    const AnimatorController* Controller() const { return controller.get(); }

    // Parameters. Unknown names are one error line and change nothing (reads give false / 0).
    bool HasParameter(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    // Layers by name (-1 when there is none) and weights clamped to 0..1.
    int GetLayerIndex(std::string_view layerName) const;
    size_t LayerCount() const { return layers.size(); }
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;

    // Current state per layer; "" when the layer doesn't exist.
    std::string GetCurrentStateName(int layer = 0) const;
    bool IsInState(int layer, std::string_view stateName) const;
    float GetNormalizedTime(int layer = 0) const;  // time / duration; past 1 in looping states
    float GetStateTime(int layer = 0) const;       // seconds in the current state
    // Jumps to a state at once (its time 0 events fire on the next advance).
    void Play(std::string_view stateName, int layer = 0);

    // Advances by seconds: events passed, then at most one transition per layer, then tracks.
    void Advance(float seconds);

    void Awake() override;
    void Update() override;
    void LoadContent(const Json& data, LoadContext& ctx) override;

private:
    struct TrackTarget {
        Node* node = nullptr;
        AlphaTarget* alpha = nullptr;  // alpha tracks: the node's opacity carrier
        TrackProperty property = TrackProperty::Position;
        Vec3 value{};  // the track's constant sample, while the layer is settled
    };
    static constexpr float kNever = std::numeric_limits<float>::infinity();
    struct LayerRuntime {
        int state = -1;
        float time = 0;
        bool fresh = true;  // just entered: events at time 0 are still due
        float weight = 1;
        // parameterWrites when a look at the current state's transitions took none; while
        // no parameter changes (and none of the layer's transitions waits for an exit
        // time) the next look would take none either. 0: not looked since entering.
        uint64_t quietAt = 0;
        float quietUntil = kNever;  // normalized time at which a transition's exit time opens
        // The current state's track targets, looked up at `targetsVersion` of the tree.
        int targetsState = -1;
        uint64_t targetsVersion = 0;
        std::vector<TrackTarget> targets;
        bool valuesKept = false;  // `targets` hold the settled state's values
        // Settled: no event of the state is left to fire, the last look at its transitions
        // was quiet, and its tracks sample to constant values (kept in `targets`). While
        // that holds, a frame only advances the time and writes those values again, without
        // reading the controller: the conditions below are checked on every frame.
        bool settled = false;
        bool tracks = false;               // the state has tracks
        float speed = 1, duration = 0;     // the state's
        float lastEvent = -kNever;         // the state's last event time
        float constantFrom = kNever;       // the tracks' samples are constant from this time on
        int constantKeysState = -1;        // the state whose tracks `constantKeys` describes
        bool constantKeys = false;         // every track of it has one value throughout
    };
    AnimatorParameter* Param(std::string_view name, ParameterType type, bool quiet = false);
    const AnimatorParameter* Param(std::string_view name, ParameterType type) const;
    void Reinitialize();
    void Enter(size_t layer, int state);
    void FireEvent(const AnimatorEvent& e);
    void ApplyTracks(size_t layer);
    void RefreshTargets(size_t layer);
    void Settle(size_t layer);
    bool StaysSettled(size_t layer, float seconds) const;
    bool AdvanceSettled(float seconds);
    void StepSettled(size_t layer, float seconds);
    std::string Where() const;

    // A transition's names resolved to positions once per controller, so that a frame
    // compares numbers, not texts.
    struct TransitionIndex {
        int fromState = -1;  // -1 from any state; -2 names no state
        int toState = -1;
        bool hasTrigger = false;      // a trigger among its conditions
        std::vector<int> parameters;  // per condition: the first parameter of that name, or -1
        std::vector<int> triggers;    // every trigger parameter its conditions name
    };
    bool ConditionsHold(const AnimatorTransition& t, const TransitionIndex& index) const;

    std::shared_ptr<const AnimatorController> controller;
    std::vector<AnimatorParameter> parameters;
    std::vector<LayerRuntime> layers;
    std::vector<std::vector<TransitionIndex>> transitionIndex;  // per layer, per transition
    std::vector<bool> layerHasExitTime;                         // per layer: a transition of it waits for an exit time
    uint64_t parameterWrites = 1;                               // counts every change of a parameter
};

// The common panel controller's flag: a panel opens when "IsOpen" turns true and closes when
// it turns false. The menu manager sets it for panels of a screen that has one; this is what
// the controllers do where there is none. Returns whether the flag changed (for opening:
// the panel was closed).
inline constexpr const char* kOpenFlag = "IsOpen";
bool SetOpenFlag(Animator& animator, bool open);

}  // namespace dovra
