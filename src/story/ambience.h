#pragma once
// The ambience file: for every stage background, the short effects that start after a delay
// and then repeat at fixed intervals, each at its own volume. The shipped copy is the text
// resource "Dovra/XML/BackgroundSound"; the player's copy is "BackgroundSound.json" in the
// data folder, written by the sound editor.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

class SoundEffect {
public:
    std::string name;     // clip "Dovra/AudioEffect/" + name
    float volume = 1;     // 0..1
    int startDelay = 0;   // seconds before the first playback
    int repeatDelay = 0;  // seconds between later playbacks
};

class Sound {
public:
    std::string name;             // the background's name
    std::string backgroundSound;  // carried unchanged
    std::vector<SoundEffect> effects;
};

class JsonWrapper {
public:
    std::string desc = "Data for sound effects";
    std::vector<Sound> sounds;
};

// Reads an ambience file. A file that is not a JSON object with a "sounds" array gives none;
// inside it, an entry with a missing or wrong-typed value is kept with the default for that
// value and a volume outside 0..1 is clamped, each with a line in `problems`.
std::optional<JsonWrapper> ReadAmbience(std::string_view text, std::vector<std::string>& problems);
// Pretty-printed, keys in the file's fixed order.
std::string WriteAmbience(const JsonWrapper& wrapper);

// The data-folder name of the player's copy.
inline constexpr const char* kAmbienceFileName = "BackgroundSound.json";
inline constexpr const char* kAmbienceResource = "Dovra/XML/BackgroundSound";

}  // namespace dovra
