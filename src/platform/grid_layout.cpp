/*
 * Sets the children's sizes and positions and then the node's own size afresh on each late update,
 * keeping nothing in between. Inactive children and those marked for destruction take no cell, so
 * the others close up.
 */
#include "platform/grid_layout.h"

#include <algorithm>

#include "platform/registry.h"

namespace dovra {

void GridLayoutGroup::Arrange() {
    if (columns > 0) return ArrangeRows();
    float x = paddingLeft;
    for (const auto& child : GetNode()->Children()) {
        if (!child->ActiveSelf() || child->IsMarkedForDestroy()) continue;
        child->Rect().size = cellSize;
        // A single row leaves each child's y as it was.
        child->SetAnchoredPosition({x, child->AnchoredPosition().y});
        x += cellSize.x + spacing.x;
    }
    // Takes back the spacing added after the last cell. Three cells of 100 with spacing 10 and
    // padding 5 leave x at 335, giving 330.
    float width = x - (x > paddingLeft ? spacing.x : 0) + paddingLeft;
    GetNode()->Rect().size.x = width;
}

void GridLayoutGroup::ArrangeRows() {
    int placed = 0;
    for (const auto& child : GetNode()->Children()) {
        if (!child->ActiveSelf() || child->IsMarkedForDestroy()) continue;
        int column = placed % columns, row = placed / columns;
        child->Rect().size = cellSize;
        child->SetAnchoredPosition({paddingLeft + column * (cellSize.x + spacing.x), -row * (cellSize.y + spacing.y)});
        ++placed;
    }
    // The division rounds up: five cells in three columns make two rows.
    int used = std::min(placed, columns), rows = (placed + columns - 1) / columns;
    RectTransform& r = GetNode()->Rect();
    r.size.x = 2 * paddingLeft + used * cellSize.x + std::max(0, used - 1) * spacing.x;
    r.size.y = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
}

DOVRA_COMPONENT(GridLayoutGroup, "GridLayoutGroup")
    .Field("cellSize", &GridLayoutGroup::cellSize)
    .Field("spacing", &GridLayoutGroup::spacing)
    .Field("paddingLeft", &GridLayoutGroup::paddingLeft)
    .Field("columns", &GridLayoutGroup::columns);

}  // namespace dovra
