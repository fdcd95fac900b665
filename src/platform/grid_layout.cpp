#include "platform/grid_layout.h"

#include "platform/registry.h"

namespace dovra {

void GridLayoutGroup::Arrange() {
    float x = paddingLeft;
    for (const auto& child : GetNode()->Children()) {
        if (!child->ActiveSelf() || child->IsMarkedForDestroy()) continue;
        child->Rect().size = cellSize;
        child->SetAnchoredPosition({x, child->AnchoredPosition().y});
        x += cellSize.x + spacing.x;
    }
    float width = x - (x > paddingLeft ? spacing.x : 0) + paddingLeft;
    GetNode()->Rect().size.x = width;
}

DOVRA_COMPONENT(GridLayoutGroup, "GridLayoutGroup")
    .Field("cellSize", &GridLayoutGroup::cellSize)
    .Field("spacing", &GridLayoutGroup::spacing)
    .Field("paddingLeft", &GridLayoutGroup::paddingLeft);

}  // namespace dovra
