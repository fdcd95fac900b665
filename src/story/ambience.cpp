/*
 * Converts the ambience file between JSON text and the Sound structures. Reading is forgiving
 * below the top level: Value supplies a default for each bad field and adds a line to `problems`,
 * while entries that are not objects are dropped. Writing builds the same structure again in a
 * fixed key order, so its result can be read back by ReadAmbience.
 */
#include "story/ambience.h"

#include <cmath>

#include "platform/xmljson.h"

namespace dovra {
namespace {
// Returns the member under `key` if it has type T, else `fallback` with one line in `problems`
// that starts with `where`. T picks the test at compile time: text, whole seconds, or a finite
// number.
template <typename T>
T Value(const Json& object, const char* key, T fallback, const std::string& where, std::vector<std::string>& problems) {
    auto it = object.find(key);
    if (it == object.end()) {
        problems.push_back(where + ": no \"" + key + "\"");
        return fallback;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) return it->template get<std::string>();
        problems.push_back(where + ": \"" + key + "\" is not a text");
    } else if constexpr (std::is_same_v<T, int>) {
        // The range is tested on 64 bits, so the cast to int cannot overflow. A value written as
        // 5.0 is not an integer to the JSON library and is refused.
        if (it->is_number_integer() && it->template get<int64_t>() >= 0 && it->template get<int64_t>() <= 86400)
            return static_cast<int>(it->template get<int64_t>());
        problems.push_back(where + ": \"" + key + "\" is not a whole number of seconds (0 to 86400)");
    } else {
        if (it->is_number() && std::isfinite(it->template get<double>())) return it->template get<float>();
        problems.push_back(where + ": \"" + key + "\" is not a number");
    }
    return fallback;
}
}  // namespace

std::optional<JsonWrapper> ReadAmbience(std::string_view text, std::vector<std::string>& problems) {
    // The last argument turns exceptions off: broken text comes back as a discarded value, tested
    // next.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        problems.push_back("not JSON");
        return std::nullopt;
    }
    // The order of the tests counts, because "sounds" may be looked up only once the root is known
    // to be an object that has it.
    if (!root.is_object() || !root.contains("sounds") || !root["sounds"].is_array()) {
        problems.push_back("not an object with a \"sounds\" list");
        return std::nullopt;
    }
    JsonWrapper wrapper;
    if (auto desc = root.find("desc"); desc != root.end() && desc->is_string()) wrapper.desc = desc->get<std::string>();
    size_t i = 0;
    for (const Json& s : root["sounds"]) {
        // The index also counts skipped entries, so the number in a message is the entry's
        // position in the file, from 0.
        std::string where = "sounds[" + std::to_string(i++) + "]";
        if (!s.is_object()) {
            problems.push_back(where + " is not an object");
            continue;
        }
        Sound sound;
        // The name joins `where` only after it is read, so later messages say, for example,
        // sounds[2] "Forest".
        sound.name = Value<std::string>(s, "name", "", where, problems);
        where += " \"" + sound.name + "\"";
        // This key may be absent without a message; only a wrong type is reported.
        if (s.contains("backgroundSound"))
            sound.backgroundSound = Value<std::string>(s, "backgroundSound", "", where, problems);
        auto effects = s.find("effects");
        if (effects == s.end() || !effects->is_array()) {
            problems.push_back(where + ": \"effects\" is not a list");
        } else {
            size_t j = 0;
            for (const Json& e : *effects) {
                std::string at = where + " effects[" + std::to_string(j++) + "]";
                if (!e.is_object()) {
                    problems.push_back(at + " is not an object");
                    continue;
                }
                SoundEffect effect;
                effect.name = Value<std::string>(e, "name", "", at, problems);
                effect.volume = Value<float>(e, "volume", 1.f, at, problems);
                if (effect.volume < 0 || effect.volume > 1) {
                    // The message is built before the clamp so that it shows the file's value: 1.5
                    // is reported as 1.500000 and then becomes 1.
                    problems.push_back(at + ": volume " + std::to_string(effect.volume) + " is outside 0..1; clamped");
                    effect.volume = std::clamp(effect.volume, 0.f, 1.f);
                }
                effect.startDelay = Value<int>(e, "startDelay", 0, at, problems);
                effect.repeatDelay = Value<int>(e, "repeatDelay", 0, at, problems);
                sound.effects.push_back(std::move(effect));
            }
        }
        wrapper.sounds.push_back(std::move(sound));
    }
    return wrapper;
}

// Keys appear in the order they are assigned here, so moving a line changes the file. Volumes keep
// four decimals: 0.6f times 10000 is about 6000.0002, which rounds to 6000 and is written as 0.6.
std::string WriteAmbience(const JsonWrapper& wrapper) {
    OrderedJson root = OrderedJson::object();
    root["desc"] = wrapper.desc;
    OrderedJson sounds = OrderedJson::array();
    for (const Sound& s : wrapper.sounds) {
        OrderedJson sound = OrderedJson::object();
        sound["name"] = s.name;
        sound["backgroundSound"] = s.backgroundSound;
        OrderedJson effects = OrderedJson::array();
        for (const SoundEffect& e : s.effects) {
            OrderedJson effect = OrderedJson::object();
            effect["name"] = e.name;
            // A float written as a double would read 0.6000000238418579: keep the digits a
            // slider can mean.
            effect["volume"] = std::round(static_cast<double>(e.volume) * 1e4) / 1e4;
            effect["startDelay"] = e.startDelay;
            effect["repeatDelay"] = e.repeatDelay;
            effects.push_back(std::move(effect));
        }
        sound["effects"] = std::move(effects);
        sounds.push_back(std::move(sound));
    }
    root["sounds"] = std::move(sounds);
    return root.dump(2) + "\n";
}

}  // namespace dovra
