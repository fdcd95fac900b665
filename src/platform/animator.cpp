/*
 * Reads animator controllers from JSON and plays them on a node tree. A controller is shared and
 * constant once read; an Animator keeps what changes, namely its own parameter values and one
 * runtime record per layer. Update hands scaled time to Advance, which for a layer moves the
 * clock, fires the events passed, takes at most one transition and writes the sampled tracks to
 * their nodes. The counter parameterWrites ties this together: while it stands still, a layer may
 * skip the transition search, and a settled layer just rewrites kept values. Code that changes a
 * parameter must therefore raise it.
 */
#include "platform/animator.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/diagnostics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/resources.h"

namespace dovra {

DOVRA_COMPONENT(Animator, "Animator").Field("speed", &Animator::speed).Field("unscaledTime", &Animator::unscaledTime);

// ---------------------------------------------------------------------------------------
// Controller files

namespace {
// Holds one reference to a loaded controller; animators hold their own, so clearing the cache
// doesn't end a controller in use.
std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllerCache;

// The order must match ParameterType: ReadParameters casts a position in this list to the enum,
// and Animator::Param uses the enum as an index to name the type in its message.
const char* const kParamTypes[] = {"bool", "trigger", "int", "float"};

// Reports faults against one content file while reading goes on. It keeps a reference to the file
// name, so that string must outlive it.
struct Reader {
    const std::string& file;
    bool ok = true;
    void Error(const std::string& message) { ErrorIn("", message); }
    // A fault of one state or layer: `where` is "state Opening" or "layer Base".
    void ErrorIn(const std::string& where, const std::string& message) {
        Diagnostics::ContentError(file, where, message);
        ok = false;
    }
};

// A bare number is a uniform factor for a scale and the x component otherwise: 2 reads as {2, 2,
// 2} or {2, 0, 0}. Alpha uses this form, since BlendInto takes alpha from x.
bool ReadVec(const Json& j, TrackProperty property, Vec3& out) {
    bool isScale = property == TrackProperty::Scale;
    if (j.is_number()) {
        float v = j.get<float>();
        out = isScale ? Vec3{v, v, v} : Vec3{v, 0, 0};
        return true;
    }
    if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
    for (const auto& e : j)
        if (!e.is_number()) return false;
    // With two numbers z becomes 1 for a scale and 0 for the rest: [3, 4] gives {3, 4, 1} as a
    // scale, which leaves the depth unscaled.
    out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : (isScale ? 1.f : 0.f)};
    return true;
}

bool ReadProperty(const std::string& name, TrackProperty& out) {
    static const std::pair<const char*, TrackProperty> names[] = {{"position", TrackProperty::Position},
                                                                  {"anchoredPosition", TrackProperty::AnchoredPosition},
                                                                  {"alpha", TrackProperty::Alpha},
                                                                  {"scale", TrackProperty::Scale}};
    for (auto& [n, p] : names)
        if (name == n) {
            out = p;
            return true;
        }
    return false;
}

// Returns false at the first fault, with `out` perhaps half filled, and the callers then drop the
// event. The kind and operation are looked up in the registry here, so a misspelt name is reported
// when the controller is read; the kinds must be registered by then.
bool ReadEvent(const Json& j, float duration, const std::string& stateName, Reader& r, AnimatorEvent& out) {
    const std::string where = "state " + stateName;
    if (!j.is_object() || !j.contains("kind") || !j.contains("op") || !j["kind"].is_string() || !j["op"].is_string()) {
        r.ErrorIn(where, "an event needs \"kind\" and \"op\"");
        return false;
    }
    Binding& b = out.call;
    b.kind = j["kind"].get<std::string>();
    b.op = j["op"].get<std::string>();
    b.targetPath = j.value("target", "");
    if (j.contains("arg") && !ReadOpArg(j["arg"], b)) {
        r.ErrorIn(where, "event " + b.kind + "." + b.op + ": \"arg\" is a string, a number or {\"object\": path}");
        return false;
    }
    // An event without a time is due at 0. The conditional yields a temporary, whose life the
    // reference extends.
    const Json& t = j.contains("time") ? j["time"] : Json(0);
    // "end" is turned into seconds now: in a state of 0.5 seconds the event gets the time 0.5.
    if (t.is_string() && t.get<std::string>() == "end") out.time = duration;
    else if (t.is_number()) out.time = t.get<float>();
    else {
        r.ErrorIn(where, "event " + b.kind + "." + b.op + ": \"time\" is a number of seconds or \"end\"");
        return false;
    }
    const ComponentKind* kind = ComponentRegistry::Find(b.kind);
    if (!kind) {
        r.ErrorIn(where, "no component kind " + b.kind);
        return false;
    }
    if (!kind->FindOp(b.op)) {
        r.ErrorIn(where, "no operation " + b.kind + "." + b.op);
        return false;
    }
    return true;
}

// A bad key is reported and left out while the other keys stay; a track left with no key is
// dropped.
void ReadTrack(const Json& j, const std::string& stateName, Reader& r, AnimatorState& state) {
    AnimatorTrack track;
    // Anything but an object gives an empty name, which ReadProperty refuses before the member
    // reads below, and those throw on a non-object.
    std::string prop = j.is_object() ? j.value("property", "") : "";
    if (!ReadProperty(prop, track.property)) {
        r.ErrorIn("state " + stateName, "unknown track property \"" + prop + "\"");
        return;
    }
    track.path = j.value("path", "");
    for (const auto& k : j.value("keys", Json::array())) {
        AnimatorKeyframe key;
        if (!k.is_object() || !k.contains("time") || !k["time"].is_number() || !k.contains("value") ||
            !ReadVec(k["value"], track.property, key.value)) {
            r.ErrorIn("state " + stateName, "a " + prop + " key needs a number \"time\" and a \"value\"");
            continue;
        }
        key.time = k["time"].get<float>();
        track.keys.push_back(key);
    }
    // Sample expects keys in time order. Equal times keep their file order, so two keys at one
    // time make a jump: with B and then C at 1 second, time 1 gives B and any later time starts
    // from C.
    std::stable_sort(track.keys.begin(), track.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    if (!track.keys.empty()) state.tracks.push_back(std::move(track));
}

void ReadState(const Json& j, Reader& r, AnimatorLayer& layer) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
        r.ErrorIn("layer " + layer.name, "a state needs a \"name\"");
        return;
    }
    AnimatorState s;
    s.name = j["name"].get<std::string>();
    // A negative duration becomes 0. A state without length counts as finished from its first
    // frame.
    s.duration = std::max(0.f, j.value("duration", 0.f));
    s.loop = j.value("loop", false);
    s.speed = j.value("speed", 1.f);
    for (const auto& t : j.value("tracks", Json::array())) ReadTrack(t, s.name, r, s);
    // Read after the duration, because ReadEvent needs it to resolve "end".
    for (const auto& e : j.value("events", Json::array())) {
        AnimatorEvent ev;
        if (ReadEvent(e, s.duration, s.name, r, ev)) s.events.push_back(std::move(ev));
    }
    // Advance fires events in list order, so the list must follow time; events at the same time
    // keep the order of the file.
    std::stable_sort(s.events.begin(), s.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    layer.states.push_back(std::move(s));
}

// The parameter must already be in `params`, so a file's parameters have to be read before its
// layers.
bool ReadCondition(const Json& j, const std::vector<AnimatorParameter>& params, Reader& r, AnimatorCondition& out) {
    static const std::pair<const char*, AnimatorCondition::Mode> modes[] = {
        {"true", AnimatorCondition::Mode::True},       {"false", AnimatorCondition::Mode::False},
        {"equals", AnimatorCondition::Mode::Equals},   {"notEquals", AnimatorCondition::Mode::NotEquals},
        {"greater", AnimatorCondition::Mode::Greater}, {"less", AnimatorCondition::Mode::Less}};
    // A condition that isn't an object gets an empty name. No parameter has one, so it is refused
    // before the member reads below.
    out.parameter = j.is_object() ? j.value("parameter", "") : "";
    auto known = std::find_if(params.begin(), params.end(), [&](auto& p) { return p.name == out.parameter; });
    if (known == params.end()) {
        r.Error("a condition names no parameter \"" + out.parameter + "\"");
        return false;
    }
    std::string mode = j.value("mode", "true");
    auto m = std::find_if(std::begin(modes), std::end(modes), [&](auto& e) { return mode == e.first; });
    if (m == std::end(modes)) {
        r.Error("unknown condition mode \"" + mode + "\"");
        return false;
    }
    out.mode = m->second;
    // A missing value is 0: "greater" without one holds for anything above 0. The modes "true" and
    // "false" don't look at it.
    out.threshold = j.value("value", 0.f);
    return true;
}

void ReadTransition(const Json& j, const std::vector<AnimatorParameter>& params, Reader& r, AnimatorLayer& layer) {
    AnimatorTransition t;
    t.from = j.value("from", "any");
    // From here on an empty `from` stands for any state, and Reinitialize turns it into the index
    // -1. A state that is itself called "any" can't be named as a source.
    if (t.from == "any") t.from.clear();
    t.to = j.value("to", "");
    // Both ends are checked against the layer, so its states must have been read before its
    // transitions.
    if ((!t.from.empty() && layer.FindState(t.from) < 0) || layer.FindState(t.to) < 0) {
        r.ErrorIn("layer " + layer.name,
                  "a transition names no state \"" + (layer.FindState(t.to) < 0 ? t.to : t.from) + "\"");
        return;
    }
    // Without an exit time the transition is open as soon as its conditions hold. The exit time is
    // a fraction of the source state's duration: 0.5 in a state of 2 seconds is reached at state
    // time 1.
    if (j.contains("exitTime")) {
        t.hasExitTime = true;
        t.exitTime = j.value("exitTime", 1.f);
    }
    for (const auto& c : j.value("conditions", Json::array())) {
        AnimatorCondition cond;
        // One bad condition drops the whole transition; kept without it, the transition would open
        // more easily than the file asks.
        if (!ReadCondition(c, params, r, cond)) return;
        t.conditions.push_back(std::move(cond));
    }
    layer.transitions.push_back(std::move(t));
}

void ReadParameters(const Json& list, Reader& r, std::vector<AnimatorParameter>& out) {
    for (const auto& p : list) {
        AnimatorParameter param;
        param.name = p.is_object() ? p.value("name", "") : "";
        std::string type = p.is_object() ? p.value("type", "bool") : "";
        auto t = std::find(std::begin(kParamTypes), std::end(kParamTypes), type);
        if (param.name.empty() || t == std::end(kParamTypes)) {
            r.Error("a parameter needs a \"name\" and a \"type\" (bool, trigger, int or float)");
            continue;
        }
        param.type = static_cast<ParameterType>(t - std::begin(kParamTypes));
        if (p.contains("default")) {
            const Json& d = p["default"];
            // Values of all four types are kept as floats: a bool as 1 or 0, and a default that is
            // neither a bool nor a number as 0.
            param.value = d.is_boolean() ? (d.get<bool>() ? 1.f : 0.f) : (d.is_number() ? d.get<float>() : 0.f);
        }
        // The last entry of a name wins, which keeps names unique. It also lets a Panel file give
        // IsOpen another default than the template's.
        std::erase_if(out, [&](auto& q) { return q.name == param.name; });
        out.push_back(std::move(param));
    }
}

// The order matters: the default state and the transitions are checked with FindState, so the
// states come first.
void ReadLayer(const Json& j, const std::vector<AnimatorParameter>& params, Reader& r, AnimatorLayer& layer) {
    layer.name = j.value("name", layer.name);
    layer.weight = Clamp01(j.value("weight", layer.weight));
    for (const auto& s : j.value("states", Json::array())) ReadState(s, r, layer);
    layer.defaultState = j.value("defaultState", layer.defaultState);
    if (!layer.defaultState.empty() && layer.FindState(layer.defaultState) < 0) {
        r.ErrorIn("layer " + layer.name, "no default state \"" + layer.defaultState + "\"");
        // With the name cleared, Reinitialize starts the layer in its first state.
        layer.defaultState.clear();
    }
    for (const auto& t : j.value("transitions", Json::array())) ReadTransition(t, params, r, layer);
}

// The open/close panel: "IsOpen" drives Closed -> Opening -> Open -> Closing -> Closed, an
// opening or closing panel turns round when the flag changes, and the trigger
// "IsOpenTrigger" plays the opening again from any state but Opening.
AnimatorLayer PanelLayer(const Json& j, Reader& r, bool startOpen) {
    AnimatorLayer layer;
    layer.name = "Base Layer";
    float openDuration = std::max(0.f, j.value("openDuration", 0.25f));
    float closeDuration = std::max(0.f, j.value("closeDuration", 0.25f));
    auto state = [](const char* name, float duration) {
        AnimatorState s;
        s.name = name;
        s.duration = duration;
        return s;
    };
    // Closed and Open have no length and hold a single pose; only the two states between them
    // move.
    AnimatorState closed = state("Closed", 0), opening = state("Opening", openDuration), open = state("Open", 0),
                  closing = state("Closing", closeDuration);
    for (const auto& t : j.value("tracks", Json::array())) {
        AnimatorTrack track;
        std::string prop = t.is_object() ? t.value("property", "") : "";
        Vec3 closedValue, openValue;
        if (!ReadProperty(prop, track.property) || !t.contains("closed") || !t.contains("open") ||
            !ReadVec(t["closed"], track.property, closedValue) || !ReadVec(t["open"], track.property, openValue)) {
            r.Error(
                "a panel track needs a \"property\" (position, anchoredPosition, alpha or scale), \"closed\" and "
                "\"open\"");
            continue;
        }
        track.path = t.value("path", "");
        auto with = [&](std::vector<AnimatorKeyframe> keys) {
            AnimatorTrack copy = track;
            copy.keys = std::move(keys);
            return copy;
        };
        // One closed/open pair becomes a track in each of the four states. With closed 0, open 1
        // and an openDuration of 0.25, Opening goes from 0 to 1 and gives 0.5 at 0.125 seconds.
        closed.tracks.push_back(with({{0, closedValue}}));
        opening.tracks.push_back(with({{0, closedValue}, {openDuration, openValue}}));
        open.tracks.push_back(with({{0, openValue}}));
        closing.tracks.push_back(with({{0, openValue}, {closeDuration, closedValue}}));
    }
    // The events below look their states up in the layer, so the finished states must be moved in
    // first.
    for (auto* s : {&closed, &opening, &open, &closing}) layer.states.push_back(std::move(*s));
    for (const auto& e : j.value("events", Json::array())) {
        std::string stateName = e.is_object() ? e.value("state", "") : "";
        int idx = layer.FindState(stateName);
        if (idx < 0) {
            r.Error("a panel event names no state \"" + stateName + "\" (Closed, Opening, Open or Closing)");
            continue;
        }
        AnimatorState& s = layer.states[idx];
        AnimatorEvent ev;
        if (ReadEvent(e, s.duration, s.name, r, ev)) s.events.push_back(std::move(ev));
    }
    // The file may list panel events in any order and for any of the four states, so each state's
    // list is sorted once all are in.
    for (auto& s : layer.states)
        std::stable_sort(s.events.begin(), s.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    using M = AnimatorCondition::Mode;
    // These transitions have no exit time, so a changed flag turns a panel round without waiting
    // for the running state to end.
    auto when = [](const char* from, const char* to, M mode) {
        return AnimatorTransition{from, to, {{"IsOpen", mode, 0}}, false, 1};
    };
    auto trigger = [](const char* from) {
        return AnimatorTransition{from, "Opening", {{"IsOpenTrigger", M::True, 0}}, false, 1};
    };
    // Order is priority, since Advance takes the first transition that holds: an Opening whose
    // flag has gone false turns to Closing even if its time is up. The flag also outranks the
    // trigger's effect: with IsOpen false, a triggered Opening turns to Closing on the next frame.
    layer.transitions = {when("Closed", "Opening", M::True),
                         when("Opening", "Closing", M::False),
                         {"Opening", "Open", {}, true, 1},
                         when("Open", "Closing", M::False),
                         when("Closing", "Opening", M::True),
                         {"Closing", "Closed", {}, true, 1},
                         trigger("Closed"),
                         trigger("Open"),
                         trigger("Closing")};
    // Matches the default that ReadAnimatorController gives IsOpen, so a panel that starts open
    // stands in Open at once and plays no opening.
    layer.defaultState = startOpen ? "Open" : "Closed";
    return layer;
}

// One track's value blended into its target by the layer's weight.
void BlendInto(Node* n, AlphaTarget* alpha, TrackProperty property, const Vec3& v, float w) {
    // Blends from what the node holds now, so a layer builds on what lower layers wrote this
    // frame. Weight 1 overwrites; weight 0.5 takes a 10 towards 20 to 15, and to 17.5 on the next
    // frame if nothing has written the node in between.
    switch (property) {
        case TrackProperty::Position: n->localPosition = Lerp(n->localPosition, v, w); break;
        case TrackProperty::Scale: n->localScale = Lerp(n->localScale, v, w); break;
        case TrackProperty::AnchoredPosition:
            n->SetAnchoredPosition(Lerp(n->AnchoredPosition(), Vec2{v.x, v.y}, w));
            break;
        case TrackProperty::Alpha:
            // The pointer is null when the node has no component that takes an alpha; the track
            // then has no effect.
            if (alpha) alpha->SetAlpha(Lerp(alpha->GetAlpha(), v.x, w));
            break;
    }
}
}  // namespace

// Names aren't checked for duplicates when states are read, and the first match wins. Callers rely
// on -1 for an unknown name.
int AnimatorLayer::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// Holds the first value before the first key and the last value after the last one. Between them
// it blends linearly: keys of 0 at 1 second and 10 at 3 seconds give 2.5 at 1.5 seconds. The keys
// must be sorted by time.
Vec3 AnimatorTrack::Sample(float time) const {
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (time <= keys[i].time) {
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            float span = b.time - a.time;
            return span <= 0 ? b.value : Lerp(a.value, b.value, (time - a.time) / span);
        }
    }
    return keys.back().value;
}

// Returns null only when nothing can be played: no JSON object, an unknown template or no usable
// layer. Smaller faults are reported and the item concerned is left out. A member of an unfit
// type, such as a text for a duration, makes the JSON library throw.
std::shared_ptr<const AnimatorController> ReadAnimatorController(const Json& data, const std::string& file) {
    Reader r{file};
    if (!data.is_object()) {
        r.Error("an animator controller is a JSON object");
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    c->name = file;
    std::string tmpl = data.value("template", "");
    if (!tmpl.empty() && tmpl != "Panel") {
        r.Error("unknown controller template \"" + tmpl + "\"");
        return nullptr;
    }
    if (tmpl == "Panel") {
        bool startOpen = data.value("startOpen", false);
        // Set before the file's own parameters and layers are read, so that both can refer to
        // IsOpen and IsOpenTrigger.
        c->parameters = {{"IsOpen", ParameterType::Bool, startOpen ? 1.f : 0.f},
                         {"IsOpenTrigger", ParameterType::Trigger, 0}};
    }
    ReadParameters(data.value("parameters", Json::array()), r, c->parameters);
    // The panel goes in first and becomes layer 0, the base that plays at full weight; layers from
    // the file blend over it.
    if (tmpl == "Panel") c->layers.push_back(PanelLayer(data, r, data.value("startOpen", false)));
    for (const auto& l : data.value("layers", Json::array())) {
        AnimatorLayer layer;
        // The number counts layers kept so far: beside a panel the first unnamed layer is "Layer
        // 1", and a dropped layer uses up no number.
        layer.name = "Layer " + std::to_string(c->layers.size());
        if (!l.is_object()) {
            r.Error("a layer is a JSON object");
            continue;
        }
        ReadLayer(l, c->parameters, r, layer);
        // A layer without states can't be kept: Reinitialize would start it at state 0, which
        // wouldn't exist.
        if (layer.states.empty()) r.Error("layer " + layer.name + " has no states");
        else c->layers.push_back(std::move(layer));
    }
    if (c->layers.empty()) {
        r.Error("the controller has no layers");
        return nullptr;
    }
    return c;
}

// Animators that name the same resource share one controller through the cache. A failed load
// isn't cached, so the next call tries again.
std::shared_ptr<const AnimatorController> LoadAnimatorController(std::string_view resourcePath) {
    std::string key = Resources::CacheKey(resourcePath);
    if (auto it = controllerCache.find(key); it != controllerCache.end()) return it->second;
    auto res = Resources::LoadTextWithExtension(resourcePath, ".json");
    std::string name(resourcePath);
    if (!res) {
        if (Resources::IsSafePath(resourcePath)) Diagnostics::ContentError(name, "", "no such animator controller");
        return nullptr;
    }
    auto json = ParseJson(res->text, name);
    if (!json) return nullptr;
    std::shared_ptr<const AnimatorController> c;
    // Members of the wrong type throw while being read; here that becomes a content error and a
    // null result.
    try {
        c = ReadAnimatorController(*json, name);
    } catch (const nlohmann::json::exception& e) {
        Diagnostics::ContentError(name, "", e.what());
        return nullptr;
    }
    if (c) controllerCache.emplace(key, c);
    return c;
}

// Animators keep playing on their own references. A later load reads the file again and gives a
// separate controller object.
void ReleaseAnimatorControllers() { controllerCache.clear(); }

// ---------------------------------------------------------------------------------------
// Animator

std::string Animator::Where() const {
    return (GetNode() ? GetNode()->Path() : std::string("(no object)")) + ": animator";
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    controller = std::move(c);
    Reinitialize();
}

// On failure the present controller goes on with its values and states; on success both start
// afresh.
bool Animator::LoadController(std::string_view resourcePath) {
    auto c = LoadAnimatorController(resourcePath);
    if (!c) return false;
    SetController(std::move(c));
    return true;
}

// Returns parameters to the controller's defaults and layers to their default states, so values
// set earlier are lost. It also turns the names in transitions into indexes, which spares Advance
// the string comparisons on each frame.
void Animator::Reinitialize() {
    parameters.clear();
    layers.clear();
    if (!controller) return;
    parameters = controller->parameters;
    for (const auto& l : controller->layers) {
        LayerRuntime rt;
        // An empty default means the first state. A default that isn't found gives -1, and Advance
        // passes over such a layer.
        rt.state = l.defaultState.empty() ? 0 : l.FindState(l.defaultState);
        // The first layer is the base for the others, so it gets weight 1 whatever its file says.
        rt.weight = &l == &controller->layers.front() ? 1.f : l.weight;
        layers.push_back(rt);
    }
    transitionIndex.clear();
    layerHasExitTime.clear();
    ++parameterWrites;
    for (const auto& l : controller->layers) {
        layerHasExitTime.push_back(
            std::any_of(l.transitions.begin(), l.transitions.end(), [](const auto& t) { return t.hasExitTime; }));
        auto& indexes = transitionIndex.emplace_back();
        for (const auto& t : l.transitions) {
            TransitionIndex index;
            index.fromState = t.from.empty() ? -1 : l.FindState(t.from);
            // -1 already means any state, so an unknown source gets -2, which equals no state
            // index. Left at -1, the transition would open from everywhere.
            if (index.fromState < 0 && !t.from.empty()) index.fromState = -2;
            index.toState = l.FindState(t.to);
            for (const auto& c : t.conditions) {
                // The first parameter of the name is the one tested. If there is none, -1 stays
                // and ConditionsHold refuses the transition.
                int first = -1;
                for (size_t p = 0; p < parameters.size(); ++p) {
                    if (parameters[p].name != c.parameter) continue;
                    if (first < 0) first = static_cast<int>(p);
                    if (parameters[p].type == ParameterType::Trigger) {
                        index.hasTrigger = true;
                        index.triggers.push_back(static_cast<int>(p));
                    }
                }
                // One entry is pushed per condition, found or not, because ConditionsHold pairs
                // the two lists by position.
                index.parameters.push_back(first);
            }
            indexes.push_back(std::move(index));
        }
    }
}

// Bool and trigger stand in for each other, and so do int and float; a name of the other pair
// counts as missing. The pointer leads into `parameters` and is good only until the next
// Reinitialize.
AnimatorParameter* Animator::Param(std::string_view name, ParameterType type, bool quiet) {
    auto matches = [type](ParameterType t) {
        if (type == ParameterType::Bool || type == ParameterType::Trigger)
            return t == ParameterType::Bool || t == ParameterType::Trigger;
        return t == ParameterType::Int || t == ParameterType::Float;
    };
    for (auto& p : parameters)
        if (p.name == name && matches(p.type)) return &p;
    if (!quiet)
        Log::Error(Where() + " has no " + kParamTypes[static_cast<int>(type)] + " parameter \"" + std::string(name) +
                   "\"");
    return nullptr;
}

const AnimatorParameter* Animator::Param(std::string_view name, ParameterType type) const {
    // The cast only lets the getters share the search. They ask quietly, so reading an unknown
    // parameter gives a default without a log entry.
    return const_cast<Animator*>(this)->Param(name, type, true);
}

bool Animator::HasParameter(std::string_view name) const {
    return std::any_of(parameters.begin(), parameters.end(), [&](auto& p) { return p.name == name; });
}

void Animator::SetBool(std::string_view name, bool value) {
    // Only a real change raises the counter, so setting the same value on every frame doesn't wake
    // settled layers.
    if (auto* p = Param(name, ParameterType::Bool); p && p->value != (value ? 1.f : 0.f)) {
        p->value = value ? 1.f : 0.f;
        ++parameterWrites;
    }
}
bool Animator::GetBool(std::string_view name) const {
    auto* p = Param(name, ParameterType::Bool);
    return p && p->value != 0;
}
// A trigger is a flag that stays up until a transition testing it is taken or ResetTrigger clears
// it, so one set too early waits. A parameter declared as bool isn't cleared by a transition.
void Animator::SetTrigger(std::string_view name) { SetBool(name, true); }
void Animator::ResetTrigger(std::string_view name) { SetBool(name, false); }

void Animator::SetInteger(std::string_view name, int value) {
    if (auto* p = Param(name, ParameterType::Int); p && p->value != static_cast<float>(value)) {
        // Whole numbers up to 16777216 in size are exact as floats; larger ones may be rounded.
        p->value = static_cast<float>(value);
        ++parameterWrites;
    }
}
int Animator::GetInteger(std::string_view name) const {
    auto* p = Param(name, ParameterType::Int);
    // Rounds to the nearest whole number, so a float parameter of 2.7 reads as 3.
    return p ? static_cast<int>(std::lround(p->value)) : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (auto* p = Param(name, ParameterType::Float); p && p->value != value) {
        p->value = value;
        ++parameterWrites;
    }
}
float Animator::GetFloat(std::string_view name) const {
    auto* p = Param(name, ParameterType::Float);
    return p ? p->value : 0.f;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    if (!controller) return -1;
    for (size_t i = 0; i < controller->layers.size(); ++i)
        if (controller->layers[i].name == layerName) return static_cast<int>(i);
    return -1;
}

// Needs no raise of parameterWrites, since frames read the weight anew. A layer lifted from 0
// after settling has no kept values for its state, so StaysSettled sends it through a full frame.
// For layer 0 the weight is stored, but playback uses 1.
void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || static_cast<size_t>(layer) >= layers.size()) {
        Log::Error(Where() + " has no layer " + std::to_string(layer));
        return;
    }
    layers[layer].weight = Clamp01(weight);
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers.size()) return 0;
    return layers[layer].weight;
}

std::string Animator::GetCurrentStateName(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers.size() || layers[layer].state < 0) return "";
    return controller->layers[layer].states[layers[layer].state].name;
}

bool Animator::IsInState(int layer, std::string_view stateName) const {
    // The range check can't be left to GetCurrentStateName: it returns an empty name for a bad
    // layer, which would match an empty stateName.
    return layer >= 0 && static_cast<size_t>(layer) < layers.size() && GetCurrentStateName(layer) == stateName;
}

// The clock is neither wrapped nor clamped, so it runs past the duration in looping and finished
// states alike.
float Animator::GetStateTime(int layer) const {
    return layer >= 0 && static_cast<size_t>(layer) < layers.size() ? layers[layer].time : 0.f;
}

float Animator::GetNormalizedTime(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= layers.size() || layers[layer].state < 0) return 0;
    float d = controller->layers[layer].states[layers[layer].state].duration;
    // A looping state counts on past 1: time 5 in a state of 2 seconds gives 2.5. A state without
    // length gives 1, so an exit time of 1 is reached at once.
    return d > 0 ? layers[layer].time / d : 1.f;
}

// Restarts the state even if the layer is already in it. Parameters stay as they are, so a
// transition whose conditions hold may leave it again on the next frame. Without a controller
// there are no layers, so the range check also guards the pointer.
void Animator::Play(std::string_view stateName, int layer) {
    int idx =
        layer >= 0 && static_cast<size_t>(layer) < layers.size() ? controller->layers[layer].FindState(stateName) : -1;
    if (idx < 0) {
        Log::Error(Where() + " has no state \"" + std::string(stateName) + "\" on layer " + std::to_string(layer));
        return;
    }
    Enter(layer, idx);
}

void Animator::Enter(size_t layer, int state) {
    layers[layer].state = state;
    layers[layer].time = 0;
    // Lets the next Advance fire events at time 0, and shows an Advance under way that an event
    // has re-entered the state.
    layers[layer].fresh = true;
    // Drops the result of the last transition search, which was made for the state being left.
    layers[layer].quietAt = 0;
    layers[layer].settled = false;
}

// All conditions must hold. With no conditions the result is true, so the exit time alone decides.
bool Animator::ConditionsHold(const AnimatorTransition& t, const TransitionIndex& index) const {
    using M = AnimatorCondition::Mode;
    for (size_t i = 0; i < t.conditions.size(); ++i) {
        const AnimatorCondition& c = t.conditions[i];
        if (index.parameters[i] < 0) return false;
        float v = parameters[index.parameters[i]].value;
        bool holds = false;
        switch (c.mode) {
            case M::True: holds = v != 0; break;
            case M::False: holds = v == 0; break;
            // An exact comparison of floats, which suits whole numbers; a computed fraction may
            // miss the threshold narrowly.
            case M::Equals: holds = v == c.threshold; break;
            case M::NotEquals: holds = v != c.threshold; break;
            case M::Greater: holds = v > c.threshold; break;
            case M::Less: holds = v < c.threshold; break;
        }
        if (!holds) return false;
    }
    return true;
}

void Animator::FireEvent(const AnimatorEvent& e) {
    // An empty path or "." is the animator's own node, "./Door" is looked up below it, and
    // anything else goes to the engine-wide search. This happens at each firing, so the nodes
    // present at that moment count.
    auto resolve = [this](const std::string& path) -> Node* {
        if (path.empty() || path == ".") return GetNode();
        if (path.starts_with("./")) return GetNode()->Find(std::string_view(path).substr(2));
        return Engine::Find(path);
    };
    // Works on a copy, because the controller is constant and shared, while the resolved nodes
    // belong to this animator.
    Binding call = e.call;
    call.target = resolve(call.targetPath);
    if (call.target) call.targetPath = call.target->Path();
    if (call.arg.type == OpArg::Type::Object && !call.argPath.empty()) call.arg.object = resolve(call.argPath);
    call.Invoke(controller->name + ": " + GetNode()->Path());
}

// Needs a valid state index in the layer. It writes the pose for the layer's present clock without
// moving that clock.
void Animator::ApplyTracks(size_t layer) {
    const AnimatorState& s = controller->layers[layer].states[layers[layer].state];
    if (s.tracks.empty()) return;
    float w = layer == 0 ? 1.f : layers[layer].weight;
    if (w <= 0) return;
    float t = layers[layer].time;
    // A loop wraps: time 2.5 in a state of 1 second samples at 0.5. Other states stop at their
    // duration and hold the last pose.
    if (s.loop && s.duration > 0) t = std::fmod(t, s.duration);
    else t = std::min(t, s.duration);
    LayerRuntime& rt = layers[layer];
    // Must come before the loop, which pairs targets with tracks by index.
    RefreshTargets(layer);
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        const AnimatorTrack& track = s.tracks[i];
        Node* n = rt.targets[i].node;
        if (!n) continue;
        BlendInto(n, rt.targets[i].alpha, track.property, track.Sample(t), w);
    }
}

// Path lookups are repeated only when the layer's state or the node tree has changed. The targets
// are plain pointers into that tree, so they may be used only while its version is the one
// recorded here.
void Animator::RefreshTargets(size_t layer) {
    LayerRuntime& rt = layers[layer];
    if (rt.targetsState == rt.state && rt.targetsVersion == Node::TreeVersion()) return;
    rt.targets.clear();
    // The kept values sat in the list just cleared; Settle has to sample them again before they
    // count.
    rt.valuesKept = false;
    for (const auto& track : controller->layers[layer].states[rt.state].tracks) {
        TrackTarget target;
        target.node = track.path.empty() ? GetNode() : GetNode()->Find(track.path);
        // The first component that takes an alpha is used; if there is none, the pointer ends as
        // null.
        if (target.node && track.property == TrackProperty::Alpha)
            for (const auto& c : target.node->Components())
                if ((target.alpha = dynamic_cast<AlphaTarget*>(c.get()))) break;
        target.property = track.property;
        // A track whose node wasn't found still gets an entry, or later tracks would write to the
        // wrong nodes.
        rt.targets.push_back(target);
    }
    rt.targetsState = rt.state;
    rt.targetsVersion = Node::TreeVersion();
}

namespace {
// One value throughout: every key the same finite value at a finite time, so that a sample
// at any time is exactly that value.
bool IsConstant(const AnimatorTrack& track) {
    auto finite = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (const auto& k : track.keys)
        if (!std::isfinite(k.time) || !finite(k.value) || !(k.value == track.keys.front().value)) return false;
    return true;
}
}  // namespace

// Called after a frame of the layer that took no transition and moved to no other state.
void Animator::Settle(size_t layer) {
    // Decides whether coming frames may leave out events, the transition search and sampling.
    // Every early return leaves the layer unsettled, which costs time but doesn't change the
    // result.
    LayerRuntime& rt = layers[layer];
    rt.settled = false;
    // After a transition the layer is fresh, and a parameter written since the last search may
    // have opened one; in both cases a full frame is due.
    if (rt.fresh || rt.quietAt != parameterWrites) return;
    const AnimatorState& s = controller->layers[layer].states[rt.state];
    const bool cyclic = s.loop && s.duration > 0;
    // Events in a loop come due again in every cycle, so such a layer has to keep walking them.
    if (cyclic && !s.events.empty()) return;
    rt.lastEvent = -kNever;
    for (const auto& e : s.events) rt.lastEvent = std::max(rt.lastEvent, e.time);
    // An event still ahead needs the full walk. Written as a negated comparison, the test also
    // refuses a clock that is NaN.
    if (!(rt.lastEvent <= rt.time)) return;
    rt.tracks = !s.tracks.empty();
    rt.constantFrom = -kNever;
    if (rt.tracks) {
        // Past its end a state that doesn't loop holds one pose, so its values stand from the
        // duration on. Before that, or in a loop, only tracks of a single value qualify.
        if (!cyclic && rt.time >= s.duration) {
            rt.constantFrom = s.duration;
        } else {
            // The answer depends on the state's keys alone, so it is worked out once for a state
            // and reused while the layer stays in it.
            if (rt.constantKeysState != rt.state) {
                rt.constantKeys = std::all_of(s.tracks.begin(), s.tracks.end(), IsConstant);
                rt.constantKeysState = rt.state;
            }
            if (!rt.constantKeys) return;
        }
        // A layer weighed 0 writes nothing: its targets are looked up when it weighs again.
        if (layer == 0 || rt.weight > 0) {
            RefreshTargets(layer);
            // The time ApplyTracks samples at once the values are constant: the state's end,
            // or any time for tracks of one value.
            for (size_t i = 0; i < s.tracks.size(); ++i) rt.targets[i].value = s.tracks[i].Sample(s.duration);
            rt.valuesKept = true;
        }
    }
    rt.speed = s.speed;
    rt.duration = s.duration;
    rt.settled = true;
}

// Whether a frame of `seconds` would fire no event, take no transition and sample the tracks
// to the values kept.
bool Animator::StaysSettled(size_t layer, float seconds) const {
    const LayerRuntime& rt = layers[layer];
    if (!rt.settled || rt.fresh || rt.quietAt != parameterWrites) return false;
    const float from = rt.time, to = from + seconds * rt.speed;
    // The end of the frame is tested as well as its start: a negative speed can bring the clock
    // back below constantFrom, where the values move again.
    if (!(rt.lastEvent <= from) || !(to >= rt.constantFrom)) return false;
    const float normalized = rt.duration > 0 ? to / rt.duration : 1.f;
    // quietUntil is the nearest exit time that was still ahead at the last search. With an exit
    // time of 3 in a state of 2 seconds, the layer stays settled until its clock reaches 6.
    if (!(normalized < rt.quietUntil)) return false;
    if (!rt.tracks || (layer > 0 && rt.weight <= 0)) return true;
    return rt.valuesKept && rt.targetsState == rt.state && rt.targetsVersion == Node::TreeVersion();
}

// A frame of an animator whose layers are all settled, without copying the controller's
// pointer. False (and nothing done) when a layer isn't settled.
bool Animator::AdvanceSettled(float seconds) {
    // Checking the layers before moving any of them leaves the clocks untouched on a false result,
    // so Advance can do the whole frame without counting time twice.
    for (size_t li = 0; li < layers.size(); ++li)
        if (layers[li].state >= 0 && !StaysSettled(li, seconds)) return false;
    for (size_t li = 0; li < layers.size(); ++li)
        if (layers[li].state >= 0) StepSettled(li, seconds);
    return true;
}

// What a frame of a settled layer does, without reading the controller.
void Animator::StepSettled(size_t layer, float seconds) {
    LayerRuntime& rt = layers[layer];
    // The clock runs on though the pose stands still, because exit times and GetStateTime depend
    // on it.
    rt.time = rt.time + seconds * rt.speed;
    if (!rt.tracks) return;
    const float w = layer == 0 ? 1.f : rt.weight;
    if (w <= 0) return;
    for (const TrackTarget& target : rt.targets) {
        Node* n = target.node;
        if (!n) continue;
        // Written on each frame although the value is constant: a lower layer or other code may
        // have changed the node, and a weight below 1 blends from what is there.
        BlendInto(n, target.alpha, target.property, target.value, w);
    }
}

// Within a layer the order is clock, events, transition, pose. Events therefore run in the state
// the frame began with, and the pose written belongs to the state it ends in.
void Animator::Advance(float seconds) {
    if (!controller || !GetNode()) return;
    if (AdvanceSettled(seconds)) return;
    auto keep = controller;  // an event may replace the controller; the old one stays alive here
    for (size_t li = 0; li < layers.size() && keep == controller; ++li) {
        const AnimatorLayer& layer = controller->layers[li];
        if (layers[li].state < 0) continue;
        if (StaysSettled(li, seconds)) {  // a rig's still layers beside its moving ones
            StepSettled(li, seconds);
            continue;
        }
        int stateAtStart = layers[li].state;
        const AnimatorState& s = layer.states[stateAtStart];
        float from = layers[li].time;
        float to = from + seconds * s.speed;
        bool fresh = layers[li].fresh;
        // Stored before events fire: they then see the new clock, and a Play made by one of them
        // isn't overwritten afterwards.
        layers[li].time = to;
        layers[li].fresh = false;

        // Events whose time was passed, once each (once per cycle in a looping state). An
        // event that moves this layer to another state ends the walk.
        auto due = [&](float at) { return (at > from || (fresh && at >= from)) && at <= to; };
        const bool cyclic = s.loop && s.duration > 0 && !s.events.empty();
        // A long frame may span several cycles. From 0.9 to 2.1 in a loop of 1 second, cycles 0 to
        // 2 are walked: an event at 0.5 fires once, at 1.5, and an event at 0 fires twice, at 1
        // and 2.
        int cycles = cyclic ? static_cast<int>(std::floor(to / s.duration)) : 0;
        int firstCycle = cyclic ? static_cast<int>(std::floor(from / s.duration)) : 0;
        bool moved = false;
        for (int cycle = firstCycle; cycle <= cycles && !moved && !s.events.empty(); ++cycle) {
            for (const auto& e : s.events) {
                float at = e.time + cycle * s.duration;
                // The span leaves out its start and includes its end, so an event at 0.5 fires in
                // the frame from 0.4 to 0.5 and not again in the next. Only a fresh state includes
                // its start, which lets an event at 0 fire.
                if (!due(at)) continue;
                FireEvent(e);
                // The controller is compared first, as the layer records may already belong to
                // another one. The fresh flag was cleared above, so finding it set means an event
                // re-entered the same state.
                if (keep != controller || li >= layers.size() || layers[li].state != stateAtStart || layers[li].fresh) {
                    moved = true;
                    break;
                }
            }
        }
        // The records now belong to the new controller, which starts with the next Advance.
        if (keep != controller) break;
        if (moved) {
            // The pose of the state the event chose is shown at once; the transition search waits
            // for the next frame.
            ApplyTracks(li);
            continue;
        }

        // One transition per layer and frame: any-state ones first, then the state's own.
        // A quiet look holds while no parameter changes and no exit time it waited for is reached.
        const bool watchesTime = layerHasExitTime[li];
        // For a layer without exit times 0 will do: no transition compares it, and quietUntil is
        // kNever after a search.
        float normalized = watchesTime ? GetNormalizedTime(static_cast<int>(li)) : 0.f;
        if (layers[li].quietAt == parameterWrites && normalized < layers[li].quietUntil) {
            ApplyTracks(li);
            Settle(li);
            continue;
        }
        const TransitionIndex* taken = nullptr;
        float opensAt = kNever;  // the first exit time not reached yet
        const auto& indexes = transitionIndex[li];
        for (int pass = 0; pass < 2 && !taken; ++pass) {
            for (size_t ti = 0; ti < layer.transitions.size(); ++ti) {
                const AnimatorTransition& t = layer.transitions[ti];
                const TransitionIndex& index = indexes[ti];
                bool anyState = index.fromState == -1;
                if ((pass == 0) != anyState) continue;
                if (!anyState && index.fromState != stateAtStart) continue;
                // With a trigger re-entry is allowed, because taking the transition clears the
                // trigger and so it can't repeat by itself.
                if (anyState && index.toState == stateAtStart && !index.hasTrigger)
                    continue;  // a state doesn't re-enter itself on a lasting condition
                if (t.hasExitTime && normalized < t.exitTime) {
                    // Recorded even if the conditions don't hold now, so the search is made again
                    // when this time is reached.
                    opensAt = std::min(opensAt, t.exitTime);
                    continue;
                }
                // Nothing needs recording here: only a parameter change can make the conditions
                // hold, and that raises parameterWrites.
                if (!ConditionsHold(t, index)) continue;
                taken = &index;
                break;
            }
        }
        if (taken) {
            // Cleared before the next layer is handled, so if several layers wait for one trigger,
            // the lowest that can take it gets it.
            for (int p : taken->triggers) parameters[p].value = 0;  // consumed by the transition
            // Makes the other layers search again, since a cleared trigger may alter their
            // conditions.
            ++parameterWrites;
            // The new state starts at 0 and time left over is dropped: if a frame brings a state
            // of 0.25 seconds to 0.3, the next one begins at 0, not 0.05.
            Enter(li, taken->toState);
        } else {
            layers[li].quietAt = parameterWrites;
            layers[li].quietUntil = opensAt;
        }
        ApplyTracks(li);
        // After a transition the layer is fresh, so this call only clears its settled mark.
        Settle(li);
    }
}

void Animator::Awake() {
    // Only when no layers exist yet: a second start would wipe the parameter values and the state
    // set by LoadContent.
    if (controller && layers.empty()) Reinitialize();
}

// The animator's speed multiplies the state's own: 2 here and 0.5 in the state give the normal
// pace.
void Animator::Update() { Advance((unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime) * speed); }

// The controller comes first, because SetController resets parameters and states; starting values
// applied before it would be lost.
void Animator::LoadContent(const Json& data, LoadContext& ctx) {
    if (data.contains("controller")) {
        const Json& c = data["controller"];
        std::shared_ptr<const AnimatorController> loaded;
        if (c.is_string()) {
            loaded = LoadAnimatorController(c.get<std::string>());
            if (!loaded) ctx.Error("no animator controller \"" + c.get<std::string>() + "\"");
        } else if (c.is_object()) {
            // A controller written inside the object isn't cached, so each such object gets its
            // own.
            loaded = ReadAnimatorController(c, ctx.File());
        } else {
            ctx.Error("an animator's \"controller\" is a resource path or a controller object");
        }
        if (loaded) SetController(std::move(loaded));
    }
    // Per-object starting values over the controller's defaults.
    if (data.contains("parameters") && data["parameters"].is_object()) {
        for (const auto& entry : data["parameters"].items()) {
            // Named copies, not a structured binding: clang 14 can't capture one in a lambda.
            const std::string& name = entry.key();
            const Json& v = entry.value();
            if (!HasParameter(name)) {
                ctx.Error("animator has no parameter \"" + name + "\"");
                continue;
            }
            auto it = std::find_if(parameters.begin(), parameters.end(), [&](auto& p) { return p.name == name; });
            // HasParameter has made sure that `it` points to an entry. The setters are bypassed
            // because the type isn't known here, so the counter is raised by hand.
            it->value = v.is_boolean() ? (v.get<bool>() ? 1.f : 0.f) : (v.is_number() ? v.get<float>() : 0.f);
            ++parameterWrites;
        }
    }
    // Only layer 0 can be given a starting state. Having layers implies having a controller, so
    // the pointer needs no check of its own.
    if (data.contains("state") && data["state"].is_string() && !layers.empty()) {
        int idx = controller->layers[0].FindState(data["state"].get<std::string>());
        if (idx < 0) ctx.Error("animator has no state \"" + data["state"].get<std::string>() + "\"");
        else Enter(0, idx);
    }
}

bool SetOpenFlag(Animator& animator, bool open) {
    // Read before the write, as the result tells whether the flag was different until now.
    const bool was = animator.GetBool(kOpenFlag);
    animator.SetBool(kOpenFlag, open);
    return was != open;
}

}  // namespace dovra
