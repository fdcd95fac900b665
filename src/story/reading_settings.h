#pragma once
// The player's reading settings: how fast a line types, how large the story's text is, the
// high-contrast colours and whether the app reads itself aloud. They live in the preference
// store (one key each) and are read where they are used, so a change shows on the next line.
#include <optional>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace dovra {

enum class TextSpeed { Slow = 0, Normal = 1, Fast = 2, Instant = 3 };
enum class TextSize { Normal = 0, Large = 1, Largest = 2 };

namespace reading {

inline constexpr std::string_view kTextSpeedKey = "TextSpeed";
inline constexpr std::string_view kTextSizeKey = "TextSize";
inline constexpr std::string_view kHighContrastKey = "HighContrast";
inline constexpr std::string_view kSelfVoicingKey = "SelfVoicing";

TextSpeed Speed();
TextSize Size();
bool HighContrast();
bool SelfVoicing();

void SetSpeed(TextSpeed speed);
void SetSize(TextSize size);
void SetHighContrast(bool on);
void SetSelfVoicing(bool on);

// Seconds between two typed characters; 0 for a line shown whole at once.
float TypingStep();
// How much larger the story's text is drawn than at the normal size.
float SizeScale();

// The story text's colours in high contrast: near-black on white (about 19:1).
inline constexpr Color kContrastText{0.07f, 0.07f, 0.09f, 1.f};
inline constexpr Color kContrastBox{1.f, 1.f, 1.f, 1.f};
// WCAG contrast ratio of two opaque colours (1 to 21).
float ContrastRatio(const Color& a, const Color& b);

// A setting by its key and a value as a player or a script writes it ("TextSpeed instant",
// "TextSize 2", "HighContrast on"): an error message when the key or value is not one of
// these, else none and the setting is stored.
std::optional<std::string> SetByName(std::string_view key, std::string_view value);

}  // namespace reading
}  // namespace dovra
