#pragma once
// A saved look of a story character, kept as "/DovraAvatarParameter_" + name + ".json" in the
// persistent data folder.
#include <optional>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace dovra {

// The float's shortest decimal form as a double, so that JSON shows 0.91f as 0.91.
double JsonFloat(float value);

// A colour as hue x and saturation/value y; x below 0 means white (no tint).
struct ColorPair {
    float x = 0, y = 0;
    bool operator==(const ColorPair&) const = default;
};

// The colour of a pair: white when x < 0, else HSV with hue x and saturation = value = y.
// Out-of-range values are clamped to 0..1. (The editor's picker offers it as GetColor.)
Color ColorOfPair(ColorPair pair);

class MyAvatarParameter {
public:
    std::string name;
    std::string skinColorID;
    ColorPair mouthColor;
    ColorPair eyeColor;
    ColorPair eyeShadowColor;
    ColorPair browColor;
    std::string clothesDressID;
    ColorPair clothesDressColor;
    std::string hairTypeID;
    ColorPair hairTypeColor;
    std::string tailID;
    ColorPair tailColor;

    // The defaults of "Me" for the name "Me", the second character's defaults otherwise.
    explicit MyAvatarParameter(std::string name = "Me");

    // Copies every field but name.
    void FillData(const MyAvatarParameter& tempParam);
    // Writes this set as its avatar file (compact JSON, keys in field order). False on failure.
    bool SaveToDisk(std::string* why = nullptr) const;  // `why`: the file and what failed
    // Loads this set's file when it exists; a file that does not parse leaves the set as it was.
    void GetAvatarParameterFromDisk();
    // Parses the JSON form; none when it is not an object with the fields of a set.
    static std::optional<MyAvatarParameter> CreateFromJSON(std::string_view jsonString,
                                                           std::string_view resourceName = "avatar parameter");
    // The compact JSON form written by SaveToDisk.
    std::string ToJSON() const;
    // "/DovraAvatarParameter_" + name + ".json"
    std::string FileName() const;
};

}  // namespace dovra
