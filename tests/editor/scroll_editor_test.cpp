// The card list magnifier: card scale by distance from the middle of the visible area.
#include <gtest/gtest.h>

#include "../story/story_fixture.h"
#include "editor/scroll_editor.h"
#include "platform/grid_layout.h"
#include "platform/widgets.h"

namespace dovra::testing {
namespace {

class Magnifier : public StoryWorld {
protected:
    Node view{"Scroll View"};
    Node* content = nullptr;
    ScrollEditor* magnifier = nullptr;

    // A 1000-wide view over six 200-wide cards at x = 0, 200, ..., 1000.
    void SetUp() override {
        StoryWorld::SetUp();
        view.Rect().size = {1000, 300};
        content = view.CreateChild("Content");
        auto* grid = content->AddComponent<GridLayoutGroup>();
        grid->cellSize = {200, 300};
        for (int i = 0; i < 6; ++i)
            content->CreateChild("Card_" + std::to_string(i))->CreateChild("Image")->CreateChild("Thumb");
        grid->Arrange();
        magnifier = content->AddComponent<ScrollEditor>();  // linear curve, overPositionFactor 200
    }
    Node* Face(int i) { return content->Child(static_cast<size_t>(i))->Child(0); }
};

TEST_F(Magnifier, CardsGrowTowardsTheMiddleAndHideOutOfView) {
    struct Case {
        float pos;  // content's anchored x
        int card;
        bool shown;
        float face, thumb;
    };
    const float third = 0.2f / 3;
    for (auto c : {Case{0, 0, true, 0.9f, 1},                  // far left: resting
                   Case{0, 1, true, 0.9f + third, 1 + third},  // a third of the way in
                   Case{0, 2, true, 0.9f, 1},                  // exactly at the peak: resting
                   Case{0, 3, true, 0.9f + third, 1 + third}, Case{0, 4, true, 0.9f, 1},
                   Case{0, 5, false, 0, 0},                                      // starts at the right edge
                   Case{-150, 2, true, 1.0f, 1.1f},                              // scrolled: halfway up
                   Case{-150, 5, true, 0.9f, 1}, Case{-250, 0, false, 0, 0}}) {  // scrolled past on the left
        SCOPED_TRACE(::testing::Message() << "pos " << c.pos << " card " << c.card);
        content->SetAnchoredPosition({c.pos, 0});
        magnifier->OnScrolling();
        EXPECT_EQ(Face(c.card)->ActiveSelf(), c.shown);
        if (!c.shown) continue;
        EXPECT_NEAR(Face(c.card)->localScale.x, c.face, 1e-4);
        EXPECT_NEAR(Face(c.card)->FindChild("Thumb")->localScale.x, c.thumb, 1e-4);
    }
}

TEST_F(Magnifier, CurveShapesTheBlend) {
    magnifier->animationCurve = {0, 1, 1};  // full size already halfway in
    content->SetAnchoredPosition({-150, 0});
    magnifier->OnScrolling();
    EXPECT_NEAR(Face(2)->localScale.x, 1.1f, 1e-4);
}

}  // namespace
}  // namespace dovra::testing
