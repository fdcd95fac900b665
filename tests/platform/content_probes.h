#pragma once
// Small component kinds that screen-content tests build from fixtures and watch.
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/screen_loader.h"

namespace dovra::testing {

// Every call a probe receives, as "label.Op(arg)", and every lifecycle step, in order.
std::vector<std::string>& ProbeCalls();

struct Probe : Component {
    std::string label;
    bool flag = false;
    int count = 0;
    float rate = 0;
    Vec2 offset{};
    Vec3 place{};
    Color tint{};
    Node* target = nullptr;
    Probe* other = nullptr;
    std::vector<Node*> list;
    std::vector<std::string> names;
    std::vector<float> weights;
    bool sawTargetAtAwake = false;  // references are resolved before anything wakes

    void Awake() override;
    void OnDestroy() override;
    void Hit();
    void Say(std::string text);
    void Keep(const std::string& text) { label = text; }
    void Take(Node* node);
};

// Stands in for a button: reads "onClick" bindings from its content and presses them.
struct Clicker : Component, ContentLoadable {
    std::vector<Binding> handlers;
    void LoadContent(const Json& data, LoadContext& ctx) override;
    void Press();
};

// Stands in for a canvas group.
struct AlphaProbe : Component, AlphaTarget {
    float alpha = 1;
    void SetAlpha(float a) override { alpha = a; }
    float GetAlpha() const override { return alpha; }
};

}  // namespace dovra::testing
