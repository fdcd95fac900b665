#pragma once
// Places the active children of its node in one row of equal cells, left to right from the
// node's left edge (each child's anchored x is its cell's left edge), and makes the node as
// wide as the row: a horizontal list built at run time needs no placement of its own. With
// `columns`, the cells wrap into rows of that many, top down (each child's anchored y is
// its row's top edge below the node's top), and the node is as tall as the rows too.
#include "platform/component.h"
#include "platform/math.h"

namespace dovra {

class GridLayoutGroup : public Component {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{};
    float paddingLeft = 0;  // before the first cell and after the last
    int columns = 0;        // 0: one row

    void LateUpdate() override { Arrange(); }
    void Arrange();

private:
    void ArrangeRows();
};

}  // namespace dovra
