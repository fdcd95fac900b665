#pragma once
// The story's enumerations. Member names are the case-sensitive words of the content files;
// the numbers are the values kept in the preference store. A name that is not a member
// looks up as the member count, one past the last member, which every enumeration here can
// hold (fixed 32-bit underlying type).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dovra {

// Names of an enumeration's members in declaration order; specialised per enumeration.
template <typename E>
struct EnumTraits;

class GlobalEnum {
public:
    enum class StoryItemType : int32_t { Narator, StoryLine, Choices, Response, ChoicesQuest, TheEnd };
    enum class ChapterStatus : int32_t { Unlock, FreeToUnlock, Lock, End, Promotion };
    enum class ActorEmotion : int32_t { Neutral, Joy, Sad, Angry, Surprise, Contempt, Laugh, Fear, Cry };
    enum class HairType : int32_t { Straight, Braid, Curls, Ponytail, Loose };

    // Position of the first member whose name equals `name` exactly (case-sensitive). When
    // none does: error line "GetEnumType :" + name + "_" and the member count.
    template <typename E>
    static int32_t GetEnumType(std::string_view name) {
        const auto& names = EnumTraits<E>::names;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int32_t>(i);
        LogUnknownName(name);
        return static_cast<int32_t>(names.size());
    }
    // The same lookup, as a value of the enumeration (the member count for an unknown name).
    template <typename E>
    static E GetEnum(std::string_view name) {
        return static_cast<E>(GetEnumType<E>(name));
    }

private:
    static void LogUnknownName(std::string_view name);
};

template <>
struct EnumTraits<GlobalEnum::StoryItemType> {
    static constexpr std::array<std::string_view, 6> names{"Narator",  "StoryLine",    "Choices",
                                                           "Response", "ChoicesQuest", "TheEnd"};
};
template <>
struct EnumTraits<GlobalEnum::ChapterStatus> {
    static constexpr std::array<std::string_view, 5> names{"Unlock", "FreeToUnlock", "Lock", "End", "Promotion"};
};
template <>
struct EnumTraits<GlobalEnum::ActorEmotion> {
    static constexpr std::array<std::string_view, 9> names{"Neutral",  "Joy",   "Sad",  "Angry", "Surprise",
                                                           "Contempt", "Laugh", "Fear", "Cry"};
};
template <>
struct EnumTraits<GlobalEnum::HairType> {
    static constexpr std::array<std::string_view, 5> names{"Straight", "Braid", "Curls", "Ponytail", "Loose"};
};

// The member name of a value, or none when the value is outside the enumeration.
template <typename E>
std::optional<std::string_view> EnumName(E value) {
    const auto& names = EnumTraits<E>::names;
    auto i = static_cast<int64_t>(value);
    if (i < 0 || i >= static_cast<int64_t>(names.size())) return std::nullopt;
    return names[static_cast<size_t>(i)];
}

// Member count of an enumeration: the value an unknown name looks up as.
template <typename E>
constexpr int32_t EnumCount() {
    return static_cast<int32_t>(EnumTraits<E>::names.size());
}

}  // namespace dovra
