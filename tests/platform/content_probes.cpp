/*
 * Registers three component kinds and the operations and fields that can be reached by name, then
 * defines how they report what happens to them. Probe steps append text to one shared list, and a
 * Clicker fires the bindings it loaded, so a test can compare the list with the order it expects.
 */
#include "content_probes.h"

#include "platform/registry.h"

namespace dovra::testing {

DOVRA_COMPONENT(Probe, "Probe")
    .Op("Hit", &Probe::Hit)
    .Op("Say", &Probe::Say)
    .Op("Keep", &Probe::Keep)
    .Op("Take", &Probe::Take)
    .Field("label", &Probe::label)
    .Field("flag", &Probe::flag)
    .Field("count", &Probe::count)
    .Field("rate", &Probe::rate)
    .Field("offset", &Probe::offset)
    .Field("place", &Probe::place)
    .Field("tint", &Probe::tint)
    .Field("target", &Probe::target)
    .Field("other", &Probe::other)
    .Field("list", &Probe::list)
    .Field("names", &Probe::names)
    .Field("weights", &Probe::weights);
DOVRA_COMPONENT(Clicker, "Clicker");
DOVRA_COMPONENT(AlphaProbe, "AlphaProbe");

std::vector<std::string>& ProbeCalls() {
    static std::vector<std::string> calls;
    return calls;
}

void Probe::Awake() {
    sawTargetAtAwake = target != nullptr;
    ProbeCalls().push_back(label + ".Awake");
}
void Probe::OnDestroy() { ProbeCalls().push_back(label + ".OnDestroy"); }
void Probe::Hit() { ProbeCalls().push_back(label + ".Hit()"); }
void Probe::Say(std::string text) { ProbeCalls().push_back(label + ".Say(" + text + ")"); }
void Probe::Take(Node* node) { ProbeCalls().push_back(label + ".Take(" + (node ? node->Path() : "null") + ")"); }

// Content without "onClick" gives an empty array and so no handlers. The callback captures this,
// so the Clicker must still exist when it runs.
void Clicker::LoadContent(const Json& data, LoadContext& ctx) {
    for (const auto& b : data.value("onClick", Json::array()))
        ctx.ReadBinding(b, [this](Binding binding) { handlers.push_back(std::move(binding)); });
}

// Each handler receives the path of the Clicker's own node.
void Clicker::Press() {
    for (const auto& h : handlers) h.Invoke(GetNode()->Path());
}

}  // namespace dovra::testing
