/*
 * Scales the cards of a horizontal list by their distance from the middle of the view. OnScrolling
 * does the whole pass; it runs from the scroll view's listener, from a routine 0.1 seconds after
 * Start, and from LateUpdate when the number of cards changes.
 */
#include "editor/scroll_editor.h"

#include <algorithm>

#include "platform/grid_layout.h"
#include "platform/registry.h"
#include "platform/widgets.h"

namespace dovra {

namespace {
// A node marked for destruction can still be among the children, so it is left out of both the
// count and the scaling.
bool IsCard(const Node& child) { return child.Name() != "ButtonEmpty" && !child.IsMarkedForDestroy(); }
float WidthOf(const Node* node) { return node && node->rect ? node->rect->size.x : 0.f; }
}  // namespace

void ScrollEditor::Awake() {
    Node* parent = GetNode()->Parent();
    if (!scrollRect && parent) scrollRect = parent->GetComponent<ScrollView>();
    if (scrollRect) scrollRect->AddListener([this](Vec2) { OnScrolling(); });
}

void ScrollEditor::Start() { StartRoutine("FirstScaling", FirstScaling()); }

Routine ScrollEditor::FirstScaling() {
    co_await WaitSeconds(0.1f);
    OnScrolling();
}

void ScrollEditor::LateUpdate() {
    size_t count = 0;
    for (const auto& child : GetNode()->Children())
        if (IsCard(*child)) ++count;
    if (count == lastCardCount) return;
    lastCardCount = count;
    // The grid has to place the cards first, because OnScrolling works from their positions.
    if (auto* grid = GetNode()->GetComponent<GridLayoutGroup>()) grid->Arrange();
    OnScrolling();
}

float ScrollEditor::EvaluateCurve(float t) const {
    if (animationCurve.empty()) return t;
    if (animationCurve.size() == 1) return animationCurve[0];
    t = std::clamp(t, 0.f, 1.f) * static_cast<float>(animationCurve.size() - 1);
    // Stopping at the last but one point keeps i + 1 inside the curve when t is 1. For the points
    // {0, 1, 0}, t = 0.75 becomes 1.5, so i is 1 and the result is 0.5.
    size_t i = std::min(static_cast<size_t>(t), animationCurve.size() - 2);
    return Lerp(animationCurve[i], animationCurve[i + 1], t - static_cast<float>(i));
}

void ScrollEditor::OnScrolling() {
    Node* content = GetNode();
    float pos = content->AnchoredPosition().x;
    float W = WidthOf(content->Parent());
    auto* grid = content->GetComponent<GridLayoutGroup>();
    float cell = grid ? grid->cellSize.x : 0;
    float f = overPositionFactor;
    // The view's middle in the content's coordinates: with W = 800 and pos = -300 it is 700. With
    // f, cell and card width all 200, left is 300, the peak 600, right 900 and span 300, so a card
    // at x = 450 gets t = 0.5.
    float centre = W / 2 - pos;
    float left = centre - f - cell, right = centre + f, span = f + cell / 2;
    for (const auto& child : content->Children()) {
        if (!IsCard(*child) || child->ChildCount() == 0) continue;
        Node* face = child->Child(0);
        Node* thumb = face->FindChild("Thumb");
        float x = child->AnchoredPosition().x, w = WidthOf(child.get());
        // Only the face is switched off; the card itself stays active and keeps its place in the
        // list.
        if (!(x > -pos - w && x < W - pos)) {
            face->SetActive(false);
            continue;
        }
        face->SetActive(true);
        face->SetAnchoredPosition({0, 0});
        face->localScale = {0.9f, 0.9f, 0.9f};
        if (thumb) thumb->localScale = {1, 1, 1};
        float peak = centre - w / 2;
        float t = -1;
        if (left < x && x < peak) t = (x - left) / span;
        else if (peak < x && x < right) t = 1 - (x - peak) / span;
        if (t < 0) continue;  // at the peak itself, or too far: resting scale
        // The clamp holds the face between 0.9 and 1.1 even if a curve value lies outside 0..1.
        float c = Clamp01(EvaluateCurve(t));
        float s = Lerp(0.9f, 1.1f, c), ts = Lerp(1.f, 1.2f, c);
        face->localScale = {s, s, s};
        if (thumb) thumb->localScale = {ts, ts, ts};
    }
}

DOVRA_COMPONENT(ScrollEditor, "ScrollEditor")
    .Op("OnScrolling", &ScrollEditor::OnScrolling)
    .Field("scrollRect", &ScrollEditor::scrollRect)
    .Field("animationCurve", &ScrollEditor::animationCurve)
    .Field("overPositionFactor", &ScrollEditor::overPositionFactor);

}  // namespace dovra
