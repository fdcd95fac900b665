#pragma once
// The appearance catalogue (skin and hair colours, hair styles, outfits) and the background
// catalogue (stage decoration per background).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "story/global_enum.h"

namespace dovra {

class MyColor {
public:
    std::string idCol = "0";
    std::string shader = "null";
    Color col;  // white (channels 0..1)

    MyColor() = default;
    // red, green and blue 0..255; the colour becomes (red/255, green/255, blue/255, 1).
    MyColor(std::string id, int red, int green, int blue);
    MyColor(std::string id, int red, int green, int blue, std::string shader);
};

// One hair style of the catalogue (not the GlobalEnum::HairType names).
class HairType {
public:
    std::string idHairType = "0";
    std::string back = "HairMe_Back1";
    std::string front = "HairMe_Front1";
    std::string side = "null";
    bool isAvatar = false;
    bool isColor = false;
    bool isCrown = true;

    HairType() = default;
    // Each flag is true exactly when its text is "1".
    HairType(std::string id, std::string back, std::string front, std::string side, std::string_view isAvatar,
             std::string_view isColor, std::string_view isCrown);
};

class ClothesType {
public:
    enum class ClothesBody : int32_t { Human, Ondrael, Both };

    std::string idClothes = "0";
    std::string name = "Blue";
    std::string category = "Dresses";
    ClothesBody isOndrael = ClothesBody::Human;
    bool isColor = false;
    int32_t locked = 0;

    ClothesType() = default;
    // body and locked are decimal integers (0 when not a number; the reader checks them
    // first), isColor is true exactly when "1".
    ClothesType(std::string id, std::string name, std::string category, std::string_view body, std::string_view isColor,
                std::string_view locked);
};

template <>
struct EnumTraits<ClothesType::ClothesBody> {
    static constexpr std::array<std::string_view, 3> names{"Human", "Ondrael", "Both"};
};

class BackgroundTextures {
public:
    std::string backgroundName = "null";
    std::string prefabName = "null";
};

class BackgroundTexturesAll {
public:
    std::vector<BackgroundTextures> listBackgroundTexture;

    // {"listBackgroundTexture": [{"backgroundName": ..., "prefabName": ...}, ...]}; unknown keys
    // are ignored, a missing list reads as empty. None (with an error line naming the
    // resource) when the text is not such an object.
    static std::optional<BackgroundTexturesAll> CreateFromJSON(std::string_view json,
                                                               std::string_view resourceName = "backgroundAll");
    // The first entry whose backgroundName equals the name exactly, or nullptr.
    const BackgroundTextures* GetBackgroundTextures(std::string_view backgroundName) const;
};

}  // namespace dovra
