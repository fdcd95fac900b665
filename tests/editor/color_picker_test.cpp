// The colour picker: colour pairs to colours, the sliders' ranges, and what subscribers hear.
#include <gtest/gtest.h>

#include "../story/story_fixture.h"
#include "editor/color_hsv_to_rgbe.h"
#include "platform/widgets.h"

namespace dovra::testing {
namespace {

TEST(ColorPair, ToColourByHueAndSaturation) {
    struct Case {
        ColorPair pair;
        Color want;
    };
    for (auto c : {Case{{0, 1}, {1, 0, 0, 1}},                    // red, start of the hue range
                   Case{{1, 1}, {1, 0, 0, 1}},                    // end of the hue range: red again
                   Case{{1.f / 3, 1}, {0, 1, 0, 1}},              // green
                   Case{{2.f / 3, 1}, {0, 0, 1, 1}},              // blue
                   Case{{1.f / 6, 1}, {1, 1, 0, 1}},              // yellow
                   Case{{0.5f, 0.3f}, {0.21f, 0.3f, 0.3f, 1}},    // lowest saturation the slider gives: dark, grey-teal
                   Case{{0.1f, 0.6f}, {0.6f, 0.456f, 0.24f, 1}},  // the default hair colour
                   Case{{-1, 0}, {1, 1, 1, 1}},                   // no tint
                   Case{{-0.01f, 1}, {1, 1, 1, 1}}, Case{{1.5f, 2}, {1, 0, 0, 1}},  // out of range: clamped
                   Case{{0.25f, -1}, {0, 0, 0, 1}}}) {
        SCOPED_TRACE(::testing::Message() << c.pair.x << ", " << c.pair.y);
        Color got = ColorHSVtoRGBE::GetColor(c.pair);
        EXPECT_NEAR(got.r, c.want.r, 1e-5);
        EXPECT_NEAR(got.g, c.want.g, 1e-5);
        EXPECT_NEAR(got.b, c.want.b, 1e-5);
        EXPECT_EQ(got.a, 1);
    }
    EXPECT_EQ(ColorHSVtoRGBE::ToColor32(ColorHSVtoRGBE::GetColor({0.1f, 0.6f})), (Color32{153, 116, 61, 255}));
}

class Picker : public StoryWorld {
protected:
    Node root{"ColorPicker"};
    ColorHSVtoRGBE* picker = nullptr;
    Slider* hue = nullptr;
    Slider* saturation = nullptr;
    struct Heard {
        Color32 color;
        float hue, saturation;
    };
    std::vector<Heard> heard;

    void SetUp() override {
        StoryWorld::SetUp();
        picker = root.AddComponent<ColorHSVtoRGBE>();
        hue = root.CreateChild("Hue")->AddComponent<Slider>();
        saturation = root.CreateChild("Saturation")->AddComponent<Slider>();
        picker->m_SliderHue = hue;
        picker->m_SliderSaturation = saturation;
        // As the screen content binds them.
        hue->AddListener([this](float) { picker->OnSlide(); });
        saturation->AddListener([this](float) { picker->OnSlide(); });
        ColorHSVtoRGBE::AddOnColorSlideChange([this](Color32 c, float h, float s) { heard.push_back({c, h, s}); });
        picker->Start();
    }
};

TEST_F(Picker, RangesAreSetQuietlyAndHoldTheSaturation) {
    EXPECT_TRUE(heard.empty()) << "setting the ranges at start reports nothing";
    EXPECT_FLOAT_EQ(saturation->value, 0.3f);
    saturation->SetValue(0.1f);
    EXPECT_FLOAT_EQ(saturation->value, 0.3f);
    hue->SetValue(2);
    EXPECT_FLOAT_EQ(hue->value, 1);
}

TEST_F(Picker, SettingThePairReportsOncePerMovedSlider) {
    picker->SetColorSliders({2.f / 3, 1});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard.back().color, (Color32{0, 0, 255, 255}));
    EXPECT_FLOAT_EQ(heard.back().hue, 2.f / 3);
    EXPECT_EQ(picker->GetLastColorVector2(), (ColorPair{2.f / 3, 1}));
    EXPECT_EQ(picker->GetLastSetColor(), (Color{0, 0, 1, 1}));

    // No tint: sliders, colour and subscribers untouched.
    picker->SetColorSliders({-1, 0});
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(hue->value, 2.f / 3);
    // The same pair again moves nothing, so nothing is heard.
    picker->SetColorSliders({2.f / 3, 1});
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace dovra::testing
