/*
 * Turns stored integers into typed reading settings and back, and derives typing delay, text scale
 * and colour contrast. Getters go to Prefs on each call and hold no copy, so a setter's value
 * reaches the next getter. SetByName parses text with Step or OnOff and then goes through the same
 * setters.
 */
#include "story/reading_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/prefs.h"

namespace dovra::reading {

namespace {

// An out-of-range value gives the fallback instead of the nearest limit: a stored text speed of 7
// reads as 1. The enum casts in Speed and Size rely on this check.
int StoredInRange(std::string_view key, int fallback, int lowest, int highest) {
    const int value = Prefs::GetInt(key, fallback);
    return value < lowest || value > highest ? fallback : value;
}

std::optional<bool> OnOff(std::string_view value) {
    if (value == "on" || value == "1" || value == "true") return true;
    if (value == "off" || value == "0" || value == "false") return false;
    return std::nullopt;
}

// The index of value in names, or its number when it is one in range.
std::optional<int> Step(std::string_view value, std::initializer_list<std::string_view> names) {
    // The order of names must follow the enum's values, because callers cast the index: "instant"
    // is 3, TextSpeed::Instant.
    int index = 0;
    for (std::string_view name : names) {
        if (value == name) return index;
        ++index;
    }
    // One digit is enough only for lists of up to ten names; with three names "2" passes and "3"
    // does not.
    if (value.size() == 1 && value[0] >= '0' && value[0] < '0' + static_cast<int>(names.size())) return value[0] - '0';
    return std::nullopt;
}

// Undoes the sRGB transfer curve, since luminance weights apply to linear light.
float Linear(float channel) {
    return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float Luminance(const Color& c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }

}  // namespace

TextSpeed Speed() { return static_cast<TextSpeed>(StoredInRange(kTextSpeedKey, 1, 0, 3)); }
TextSize Size() { return static_cast<TextSize>(StoredInRange(kTextSizeKey, 0, 0, 2)); }
bool HighContrast() { return Prefs::GetInt(kHighContrastKey, 0) != 0; }
bool SelfVoicing() { return Prefs::GetInt(kSelfVoicingKey, 0) != 0; }

void SetSpeed(TextSpeed speed) { Prefs::SetInt(kTextSpeedKey, static_cast<int>(speed)); }
void SetSize(TextSize size) { Prefs::SetInt(kTextSizeKey, static_cast<int>(size)); }
void SetHighContrast(bool on) { Prefs::SetInt(kHighContrastKey, on ? 1 : 0); }
void SetSelfVoicing(bool on) { Prefs::SetInt(kSelfVoicingKey, on ? 1 : 0); }

float TypingStep() {
    switch (Speed()) {
        case TextSpeed::Slow: return 0.06f;
        case TextSpeed::Normal: return 0.03f;
        case TextSpeed::Fast: return 0.012f;
        case TextSpeed::Instant: return 0.f;
    }
    return 0.03f;
}

float SizeScale() {
    switch (Size()) {
        case TextSize::Normal: return 1.f;
        case TextSize::Large: return 1.17f;
        case TextSize::Largest: return 1.35f;
    }
    return 1.f;
}

float ContrastRatio(const Color& a, const Color& b) {
    const float la = Luminance(a), lb = Luminance(b);
    // The 0.05 terms keep black from dividing by zero; white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

std::optional<std::string> SetByName(std::string_view key, std::string_view value) {
    // The parenthesis opened here is closed by the list of accepted values that each branch
    // appends.
    const std::string bad = "\"" + std::string(value) + "\" is not a value of " + std::string(key) + " (";
    if (key == kTextSpeedKey) {
        auto step = Step(value, {"slow", "normal", "fast", "instant"});
        if (!step) return bad + "slow, normal, fast, instant)";
        SetSpeed(static_cast<TextSpeed>(*step));
    } else if (key == kTextSizeKey) {
        auto step = Step(value, {"normal", "large", "largest"});
        if (!step) return bad + "normal, large, largest)";
        SetSize(static_cast<TextSize>(*step));
    } else if (key == kHighContrastKey || key == kSelfVoicingKey) {
        auto on = OnOff(value);
        if (!on) return bad + "on, off)";
        if (key == kHighContrastKey) SetHighContrast(*on);
        else SetSelfVoicing(*on);
    } else {
        return "no reading setting \"" + std::string(key) + "\" (TextSpeed, TextSize, HighContrast, SelfVoicing)";
    }
    return std::nullopt;
}

}  // namespace dovra::reading
