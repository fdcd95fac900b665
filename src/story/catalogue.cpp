/*
 * Turns text values into catalogue entries for colours, hair and clothes, and reads the background
 * catalogue from JSON. CreateFromJSON feeds the text to BackgroundSax, which follows its place by
 * nesting depth and collects finished entries, then reports errors and hands over the result for
 * GetBackgroundTextures to search.
 */
#include "story/catalogue.h"

#include <nlohmann/json.hpp>

#include "platform/diagnostics.h"
#include "platform/log.h"
#include "platform/text.h"

namespace dovra {

MyColor::MyColor(std::string id, int red, int green, int blue) : MyColor(std::move(id), red, green, blue, "null") {}

// Channels are given as 0 to 255 and stored as fractions, so 51 becomes 0.2; the alpha is fixed at
// 1.
MyColor::MyColor(std::string id, int red, int green, int blue, std::string shader)
    : idCol(std::move(id)), shader(std::move(shader)), col{red / 255.f, green / 255.f, blue / 255.f, 1.f} {}

HairType::HairType(std::string id, std::string back, std::string front, std::string side, std::string_view isAvatar,
                   std::string_view isColor, std::string_view isCrown)
    : idHairType(std::move(id)),
      back(std::move(back)),
      front(std::move(front)),
      side(std::move(side)),
      isAvatar(isAvatar == "1"),
      isColor(isColor == "1"),
      isCrown(isCrown == "1") {}

ClothesType::ClothesType(std::string id, std::string name, std::string category, std::string_view body,
                         std::string_view isColor, std::string_view locked)
    : idClothes(std::move(id)), name(std::move(name)), category(std::move(category)), isColor(isColor == "1") {
    int value = 0;
    // Text that is not a number leaves the member at its own default, and the same holds for
    // locked below.
    if (ParseInt(body, value)) isOndrael = static_cast<ClothesBody>(value);
    value = 0;
    if (ParseInt(locked, value)) this->locked = value;
}

namespace {

// Builds the background catalogue while the JSON is read, so that a file that breaks off
// keeps every entry completed before the break.
class BackgroundSax : public nlohmann::json_sax<nlohmann::json> {
public:
    BackgroundTexturesAll result;
    bool startedObject = false;
    std::string error;

    bool null() override { return Scalar(nullptr); }
    bool boolean(bool) override { return Scalar(nullptr); }
    bool number_integer(number_integer_t) override { return Scalar(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return Scalar(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return Scalar(nullptr); }
    bool string(string_t& value) override { return Scalar(&value); }
    bool binary(binary_t&) override { return Scalar(nullptr); }

    bool start_object(std::size_t) override {
        if (depth == 0) startedObject = true;
        // Depth is tested before it is raised: the root object opens at 0, the list at 1 and an
        // entry at 2. Each entry starts blank, so one lacking a name does not inherit it from the
        // entry before.
        if (depth == 2 && inList) entry = BackgroundTextures{};
        ++depth;
        return true;
    }
    bool end_object() override {
        --depth;
        // Depth is lowered first here, so an entry's end is seen at 2, matching its start. An
        // object nested inside an entry ends at 3 or deeper and adds nothing.
        if (depth == 2 && inList) result.listBackgroundTexture.push_back(std::move(entry));
        currentKey.clear();
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth == 1 && currentKey == "listBackgroundTexture") inList = true;
        ++depth;
        return true;
    }
    bool end_array() override {
        --depth;
        if (depth == 1) inList = false;
        return true;
    }
    bool key(string_t& value) override {
        currentKey = value;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        error = "JSON error at byte " + std::to_string(position) + ": " + ex.what();
        // Returning false ends the parse, leaving the entries already in result.
        return false;
    }

private:
    bool Scalar(const std::string* text) {
        // Depth 3 is directly inside an entry. Strings nested deeper, and values that are not
        // text, are passed over without failing the read.
        if (depth == 3 && inList && text) {
            if (currentKey == "backgroundName") entry.backgroundName = *text;
            else if (currentKey == "prefabName") entry.prefabName = *text;
        }
        return true;
    }

    int depth = 0;
    bool inList = false;
    std::string currentKey;
    BackgroundTextures entry;
};

}  // namespace

std::optional<BackgroundTexturesAll> BackgroundTexturesAll::CreateFromJSON(std::string_view json,
                                                                           std::string_view resourceName) {
    BackgroundSax sax;
    bool ok = nlohmann::json::sax_parse(json.begin(), json.end(), &sax, nlohmann::json::input_format_t::json, true);
    if (!ok) Diagnostics::ContentError(std::string(resourceName), "", sax.error);
    // A file that breaks off after its opening brace still returns the entries it completed, with
    // the error reported. Valid JSON of another kind, such as [], gives none and gets its own
    // report; text that failed to parse was reported above.
    if (!sax.startedObject) {
        if (ok) Diagnostics::ContentError(std::string(resourceName), "", "not a JSON object");
        return std::nullopt;
    }
    return std::move(sax.result);
}

const BackgroundTextures* BackgroundTexturesAll::GetBackgroundTextures(std::string_view backgroundName) const {
    // The first entry wins when a name occurs twice. The pointer refers into the list, so it must
    // not be kept past a change to it.
    for (const auto& entry : listBackgroundTexture)
        if (entry.backgroundName == backgroundName) return &entry;
    return nullptr;
}

}  // namespace dovra
