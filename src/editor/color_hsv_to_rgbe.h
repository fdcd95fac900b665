#pragma once
// The editor's colour picker: a hue slider and a saturation slider that make a colour pair
// (hue x, saturation and value y) and tell every subscriber about each change.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "story/my_avatar_parameter.h"

namespace dovra {

class Slider;

// A colour with 8 bits a channel, as the picker reports it.
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color32&) const = default;
};

class ColorHSVtoRGBE : public Component {
public:
    using ChangeHandler = std::function<void(Color32 color, float hue, float saturation)>;

    Slider* m_SliderHue = nullptr;
    Slider* m_SliderSaturation = nullptr;
    float m_Hue = 0;
    float m_Saturation = 0;
    Color lastSelectedColor{};

    // Hue range 0..1, saturation range 0.3..1; the last colour and pair become the sliders'.
    void Start() override;

    // Bound to both sliders' value changes: reads them, makes the colour, tells subscribers.
    void OnSlide();
    void Show();  // trigger "isColorShow" on the picker's animator
    void Hide();  // trigger "isColorHide"
    Color GetLastSetColor() const { return lastSelectedColor; }
    ColorPair GetLastColorVector2() const { return {m_Hue, m_Saturation}; }
    // Hue slider to x, then saturation slider to y; a pair with x below 0 changes nothing.
    void SetColorSliders(ColorPair vector);

    // The colour of a pair (ColorOfPair, beside the pair in the story layer, where the cast
    // reads it too).
    static Color GetColor(ColorPair pair) { return ColorOfPair(pair); }
    // Each channel clamped to 0..1, times 255, rounded.
    static Color32 ToColor32(Color color);

    // The change event is class-wide: every subscriber hears every picker.
    static int AddOnColorSlideChange(ChangeHandler handler);  // returns an id for removal
    static void RemoveOnColorSlideChange(int id);
    static size_t SubscriberCount();
    static void ResetForTests();

private:
    void ReadSliders();  // m_Hue, m_Saturation and lastSelectedColor from the sliders
    struct Subscriber {
        int id;
        ChangeHandler handler;
    };
    static inline std::vector<Subscriber> subscribers;
    static inline int nextSubscriberId = 1;
};

}  // namespace dovra
