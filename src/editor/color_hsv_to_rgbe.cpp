#include "editor/color_hsv_to_rgbe.h"

#include <cmath>

#include "platform/animator.h"
#include "platform/registry.h"
#include "platform/widgets.h"

namespace dovra {

// The ranges are set without telling anyone: a colour reported at screen start would be
// written into the editor's working copy before the player touched anything. The last
// colour and pair are read from the sliders all the same, so that a tintable pick made
// before any slide tints the rig with the colour the sliders show and stores that pair
// (not white on the rig and (0, 0), black, in the saved look).
void ColorHSVtoRGBE::Start() {
    auto setRange = [](Slider* slider, float min, float max) {
        if (!slider) return;
        slider->minValue = min;
        slider->maxValue = max;
        slider->SetValueWithoutNotify(slider->value);
    };
    setRange(m_SliderHue, 0, 1);
    setRange(m_SliderSaturation, 0.3f, 1);
    ReadSliders();
}

void ColorHSVtoRGBE::ReadSliders() {
    if (m_SliderHue) m_Hue = m_SliderHue->value;
    if (m_SliderSaturation) m_Saturation = m_SliderSaturation->value;
    lastSelectedColor = GetColor({m_Hue, m_Saturation});
}

Color32 ColorHSVtoRGBE::ToColor32(Color c) {
    auto channel = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

void ColorHSVtoRGBE::OnSlide() {
    ReadSliders();
    if (subscribers.empty()) return;
    Color32 color = ToColor32(lastSelectedColor);
    auto snapshot = subscribers;  // a handler may subscribe or leave while it runs
    for (auto& s : snapshot) s.handler(color, m_Hue, m_Saturation);
}

void ColorHSVtoRGBE::Show() {
    if (auto* anim = GetNode()->GetComponent<Animator>()) anim->SetTrigger("isColorShow");
}

void ColorHSVtoRGBE::Hide() {
    if (auto* anim = GetNode()->GetComponent<Animator>()) anim->SetTrigger("isColorHide");
}

void ColorHSVtoRGBE::SetColorSliders(ColorPair vector) {
    if (!(vector.x >= 0)) return;
    if (m_SliderHue) m_SliderHue->SetValue(vector.x);
    if (m_SliderSaturation) m_SliderSaturation->SetValue(vector.y);
}

int ColorHSVtoRGBE::AddOnColorSlideChange(ChangeHandler handler) {
    int id = nextSubscriberId++;
    subscribers.push_back({id, std::move(handler)});
    return id;
}

void ColorHSVtoRGBE::RemoveOnColorSlideChange(int id) {
    std::erase_if(subscribers, [id](const Subscriber& s) { return s.id == id; });
}

size_t ColorHSVtoRGBE::SubscriberCount() { return subscribers.size(); }

void ColorHSVtoRGBE::ResetForTests() {
    subscribers.clear();
    nextSubscriberId = 1;
}

DOVRA_COMPONENT(ColorHSVtoRGBE, "ColorHSVtoRGBE")
    .Op("OnSlide", &ColorHSVtoRGBE::OnSlide)
    .Op("Show", &ColorHSVtoRGBE::Show)
    .Op("Hide", &ColorHSVtoRGBE::Hide)
    .Field("m_SliderHue", &ColorHSVtoRGBE::m_SliderHue)
    .Field("m_SliderSaturation", &ColorHSVtoRGBE::m_SliderSaturation);

}  // namespace dovra
