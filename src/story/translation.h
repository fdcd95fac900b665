#pragma once
// The translatable texts of the content under the content root, each named by an identity
// that stays the same while its English does: a scene line is named as a saved line names
// it (SavedLine::IdentityOf of its English, "_usa", line), a chapter title "title/CHAPTER",
// an actor's display name "actor/NAME", a screen text "screen/NAME". Each is paired with
// the places of one language that hold its translation, and with the record of the English
// each translation was made from (Dovra/XML/Translations/SUFFIX.json), which tells a stale
// translation from a current one.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

// One element of a content file that holds a translation.
struct TextPlace {
    std::string file;         // resource path with its extension: "Dovra/XML/1/_de/scene_1.xml"
    int line = 0;             // 1-based line of the element
    ptrdiff_t offset = 0;     // pugixml's offset of the element in the file
    std::string text;         // the translation it holds now
    std::string chapter, scene, language;  // of a scene line; empty for the other texts
    std::string key;          // the record's key of the other texts
};

struct TranslationUnit {
    std::string identity;
    std::string english;
    std::string englishFile;  // where the English is, for the references
    int englishLine = 0;
    std::string note;         // what the text is, for the translator: "Mira, Laugh", "chapter title"
    std::vector<TextPlace> places;  // several when the same English line is in a scene twice
};

struct TranslationTexts {
    std::vector<TranslationUnit> units;  // titles, actor names, screen texts, then scene lines
    std::vector<std::string> problems;   // what could not be paired, e.g. a scene whose outline differs
};

// Every translatable text of the content for `language` (a suffix other than "_usa").
TranslationTexts CollectTranslations(const std::string& language);

// True when `language` is a story language other than the English the others translate:
// it has a scene folder in some chapter or a language table.
bool IsTranslationLanguage(const std::string& language);

// The record of the English each translation of one language was made from: for each
// translation (its key), the English texts it translates.
class TranslationRecord {
public:
    static std::string ResourceFile(const std::string& language);  // "Dovra/XML/Translations/_de.json"
    static std::string KeyOf(const TextPlace& place, std::string_view translation);

    // The language's record; empty when it has none. An unreadable record is a problem.
    static TranslationRecord Load(const std::string& language, std::string* problem = nullptr);
    // The English the place's translation was made from, when the record holds it and it is
    // not `english` now: the translation is stale.
    std::optional<std::string> StaleSource(const TextPlace& place, const std::string& english) const;
    // Notes that the translation named `key` (KeyOf) was made from the texts `english`
    // (several when one translation serves different English lines). False when the record
    // already said so.
    bool Note(const std::string& key, const std::set<std::string>& english);
    std::string Serialize() const;

private:
    std::map<std::string, std::set<std::string>> made_from_;
};

// The text of a file with the text of the element at `offset` (pugixml's offset_debug, at its
// name, or at its "<") replaced by `text` (escaped);
// the rest of the file byte for byte. None when there is no element there.
std::optional<std::string> ReplaceElementText(std::string_view file, ptrdiff_t offset, std::string_view text);

// The player-name marks ("****", "++++") and the thought marks ("#" at both ends) of a text,
// in the order they appear, for comparing a translation with its English.
std::string MarksOf(std::string_view text);

}  // namespace dovra
