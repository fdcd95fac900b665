/*
 * Holds an avatar's looks as ids and colour pairs, turns a pair into an RGBA colour, and keeps the
 * set as a JSON file. The constructor fills in defaults and a file overwrites only the fields it
 * holds, so a file with missing fields still gives a full set. Loading parses into a separate
 * object and copies it over only on success; saving writes the whole set through ToJSON. The set's
 * name chooses both its defaults and its file.
 */
#include "story/my_avatar_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/xmljson.h"

namespace dovra {

Color ColorOfPair(ColorPair pair) {
    if (!(pair.x >= 0)) return Color{1, 1, 1, 1};  // also NaN: no tint
    float h = std::min(pair.x, 1.f);
    float s = std::isfinite(pair.y) ? Clamp01(pair.y) : 0.f;
    // A hue-to-RGB conversion in which y serves as both saturation and brightness, so a low y is
    // dark, not pale. Example: {0.5, 0.975} gives sector 3 with f = 0, p about 0.024 and q =
    // 0.975, a strong cyan.
    float v = s;
    float sector = h * 6;
    int i = static_cast<int>(std::floor(sector));
    float f = sector - i;
    float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    // A hue of exactly 1 gives sector 6, which the remainder brings back to 0, the same red as hue
    // 0.
    switch (i % 6) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

MyAvatarParameter::MyAvatarParameter(std::string setName) : name(std::move(setName)) {
    // Any other name gets the second set of defaults. A first number of -1 means no tint, which
    // ColorOfPair turns into white.
    if (name == "Me") {
        skinColorID = "0";
        mouthColor = {0.91f, 0.56f};
        eyeColor = {0.54f, 0.5f};
        eyeShadowColor = {0.3f, 0.83f};
        browColor = {0.1f, 0.64f};
        clothesDressID = "0";
        clothesDressColor = {-1.f, 0.f};
        hairTypeID = "0";
        hairTypeColor = {0.1f, 0.6f};
        tailID = "0";
        tailColor = {-1.f, 0.f};
    } else {
        skinColorID = "0";
        mouthColor = {0.89f, 0.49f};
        eyeColor = {0.54f, 0.54f};
        eyeShadowColor = {0.53f, 0.87f};
        browColor = {0.1f, 0.5f};
        clothesDressID = "null";
        clothesDressColor = {-1.f, 0.f};
        hairTypeID = "13";
        hairTypeColor = {0.1f, 0.47f};
        tailID = "62";
        tailColor = {0.5f, 0.975f};
    }
}

// Copies everything but the name, so this set keeps its own file whatever name the source has.
void MyAvatarParameter::FillData(const MyAvatarParameter& t) {
    skinColorID = t.skinColorID;
    mouthColor = t.mouthColor;
    eyeColor = t.eyeColor;
    eyeShadowColor = t.eyeShadowColor;
    browColor = t.browColor;
    clothesDressID = t.clothesDressID;
    clothesDressColor = t.clothesDressColor;
    hairTypeID = t.hairTypeID;
    hairTypeColor = t.hairTypeColor;
    tailID = t.tailID;
    tailColor = t.tailColor;
}

std::string MyAvatarParameter::FileName() const { return "/DovraAvatarParameter_" + name + ".json"; }

// The shortest decimal that reads back as the same float, as a double ("0.3", not
// 0.30000001192...). Written with printf-style formatting: some standard libraries have no
// floating-point to_chars.
double JsonFloat(float value) {
    if (!std::isfinite(value)) return value;
    char buf[32];
    // Nine significant digits are enough to bring back any float, so the loop finds a match for
    // finite values. 0.3 matches at one digit; 0.975 is tried as "1" and "0.98" before "0.975"
    // fits.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) return std::strtod(buf, nullptr);
    }
    return value;
}

namespace {
OrderedJson Pair(ColorPair pair) { return OrderedJson{{"x", JsonFloat(pair.x)}, {"y", JsonFloat(pair.y)}}; }

bool ReadString(const Json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    // A missing key is no fault and leaves the default in out. Only a value of the wrong kind
    // gives false, which makes CreateFromJSON refuse the whole file.
    if (it == j.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}
// A colour's hue and shade run from 0 to 1, and -1 is "no colour". A number outside that
// (1e39 would be infinity as a float, written back as null) or a null keeps the set's own
// value for that one colour, with an error line: the rest of the file still counts.
constexpr double kColourMin = -1, kColourMax = 1;
bool ReadPair(const Json& j, const char* key, ColorPair& out, std::string_view file) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_object()) return false;
    // Works on a copy so that x and y change together: with x 0.2 and y 1e39, the good x is
    // dropped too and the colour stays as it was.
    ColorPair read = out;
    for (auto [k, field] : {std::pair{"x", &read.x}, std::pair{"y", &read.y}}) {
        auto v = it->find(k);
        if (v == it->end()) continue;
        if (!v->is_number() && !v->is_null()) return false;
        double d = v->is_number() ? v->get<double>() : std::nan("");
        // Written as a negated range test so that NaN, which stands for null here, fails it and
        // takes the same path as a number out of range.
        if (!(d >= kColourMin && d <= kColourMax)) {
            Log::Error(std::string(file) + ": " + key + "." + k + " is " + v->dump() + ", outside " +
                       std::to_string(static_cast<int>(kColourMin)) + " to " +
                       std::to_string(static_cast<int>(kColourMax)) + "; that colour stays as it was");
            return true;
        }
        *field = static_cast<float>(d);
    }
    out = read;
    return true;
}
}  // namespace

std::string MyAvatarParameter::ToJSON() const {
    OrderedJson j;
    j["name"] = name;
    j["skinColorID"] = skinColorID;
    j["mouthColor"] = Pair(mouthColor);
    j["eyeColor"] = Pair(eyeColor);
    j["eyeShadowColor"] = Pair(eyeShadowColor);
    j["browColor"] = Pair(browColor);
    j["clothesDressID"] = clothesDressID;
    j["clothesDressColor"] = Pair(clothesDressColor);
    j["hairTypeID"] = hairTypeID;
    j["hairTypeColor"] = Pair(hairTypeColor);
    j["tailID"] = tailID;
    j["tailColor"] = Pair(tailColor);
    // The replace handler puts a substitute character for invalid UTF-8 in a name or id; the
    // default handler would throw. The -1 writes the JSON on one line.
    return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

bool MyAvatarParameter::SaveToDisk(std::string* why) const {
    auto file = DataFilePath(FileName());
    if (!file) {
        if (why) *why = "the file name is not allowed";
        return false;
    }
    std::string reason;
    if (WriteFileAtomic(*file, ToJSON(), &reason)) return true;
    if (why) *why = file->string() + ": " + reason;
    return false;
}

std::optional<MyAvatarParameter> MyAvatarParameter::CreateFromJSON(std::string_view jsonString,
                                                                   std::string_view resourceName) {
    auto j = ParseJson(jsonString, resourceName);
    if (!j) return std::nullopt;
    if (!j->is_object()) {
        Log::Error(std::string(resourceName) + ": not a JSON object");
        return std::nullopt;
    }
    // The name is read before the rest because the constructor picks the defaults by it. A file
    // without one starts from the "Me" defaults.
    std::string setName = "Me";
    if (!ReadString(*j, "name", setName)) return std::nullopt;
    MyAvatarParameter p(setName);
    // Reading stops at the first field of the wrong kind, and the half-filled p is then thrown
    // away.
    bool ok = ReadString(*j, "skinColorID", p.skinColorID) && ReadPair(*j, "mouthColor", p.mouthColor, resourceName) &&
              ReadPair(*j, "eyeColor", p.eyeColor, resourceName) && ReadPair(*j, "eyeShadowColor", p.eyeShadowColor, resourceName) &&
              ReadPair(*j, "browColor", p.browColor, resourceName) && ReadString(*j, "clothesDressID", p.clothesDressID) &&
              ReadPair(*j, "clothesDressColor", p.clothesDressColor, resourceName) && ReadString(*j, "hairTypeID", p.hairTypeID) &&
              ReadPair(*j, "hairTypeColor", p.hairTypeColor, resourceName) && ReadString(*j, "tailID", p.tailID) &&
              ReadPair(*j, "tailColor", p.tailColor, resourceName);
    if (!ok) {
        Log::Error(std::string(resourceName) + ": a field has the wrong kind of value");
        return std::nullopt;
    }
    return p;
}

void MyAvatarParameter::GetAvatarParameterFromDisk() {
    auto file = DataFilePath(FileName());
    if (!file) return;
    // With an error code the test doesn't throw. A file that isn't there yet is normal: the set
    // keeps its values and nothing is logged.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec)) return;
    std::string why;
    auto text = ReadWholeFile(*file, &why);
    // A file that can't be read stays where it is, since its content may be fine; only one that
    // was read and refused is moved aside.
    if (!text) {
        Log::Error("Can't read " + file->string() + ": " + why);
        return;
    }

    if (auto parsed = CreateFromJSON(*text, file->string())) {
        FillData(*parsed);
        return;
    }
    // The damaged file is kept aside for a look; the set keeps its values, and the next
    // confirm in the editor writes a fresh file.
    if (auto aside = MoveAside(*file)) Log::Info("Moved the unreadable " + file->string() + " to " + aside->string());
}

}  // namespace dovra
