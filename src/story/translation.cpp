/*
 * Pairs the English texts of the story's content with the places where another language holds
 * their translations, and keeps a record of the English a translation was made from.
 * CollectTranslations loads the story book first, because chapter titles and the list of scene
 * files both come from it, then gathers units, places and problem messages in one result. A place
 * carries either a ready key or its chapter, scene and language, from which TranslationRecord
 * builds the key that finds its sources. ReplaceElementText and MarksOf work on plain text alone
 * and share no state with the rest.
 */
#include "story/translation.h"

#include <algorithm>
#include <functional>

#include <pugixml.hpp>

#include "platform/resources.h"
#include "platform/text.h"
#include "platform/xmljson.h"
#include "story/general_global_variables.h"
#include "story/saved_line.h"

namespace dovra {
namespace {

const std::string kEnglish = "_usa";
const std::string kXml = "Dovra/XML/";

// A content file read and parsed, with its resource path (extension included).
struct Loaded {
    std::string file;
    std::string text;
    XmlDoc xml;
    LineIndex lines;
    // The node's offset counts from the start of the parsed text, so `text` must stay exactly what
    // `xml` was parsed from.
    int Line(pugi::xml_node node) const { return lines.LineOf(text, node.offset_debug()); }
};

// A missing resource gives none without a message, so a caller that minds must report it itself,
// as Scene does for the translated file. Text that does not parse adds a problem here.
std::optional<Loaded> Load(const std::string& resource, std::vector<std::string>& problems) {
    auto res = Resources::LoadText(resource);
    if (!res) return std::nullopt;
    Loaded f;
    f.file = resource + res->file.extension().string();
    f.text = std::move(res->text);
    ParseXml(f.xml, f.text, f.file, true);
    if (!f.xml.ok) {
        problems.push_back(f.file + ": " + f.xml.error);
        return std::nullopt;
    }
    return f;
}

// The text of an element as the readers take it: its text and CDATA pieces joined.
std::string TextOf(pugi::xml_node node) {
    std::string out;
    // Only direct children count: the text inside a nested element is not part of the result, and
    // comments are passed over.
    for (auto child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
    return out;
}

// Who says a scene text and how: "Mira, Laugh"; "an answer" for an answer.
std::string NoteOf(pugi::xml_node node) {
    if (std::string_view(node.name()) == "answer") return "an answer";
    std::string note = std::string(node.attribute("actor").value()) + ", " + node.attribute("emotion").value();
    return std::string_view(node.name()) == "question" ? "the question, " + note : note;
}

// The elements of a scene file that hold text, in file order.
std::vector<pugi::xml_node> TextElements(const Loaded& f) {
    std::vector<pugi::xml_node> out;
    // A std::function, since the lambda calls itself. It goes down through other elements but not
    // into a line, question or answer, so a text element nested in another is not listed.
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node node) {
        for (auto child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            std::string_view name = child.name();
            if (name == "line" || name == "question" || name == "answer") out.push_back(child);
            else walk(child);
        }
    };
    walk(f.xml.doc.document_element());
    return out;
}

TextPlace PlaceOf(const Loaded& f, pugi::xml_node node) {
    // The last four fields stay empty here. The caller fills either the key or the chapter, scene
    // and language, and KeyOf tells the two kinds apart by an empty chapter.
    return {f.file, f.Line(node), static_cast<ptrdiff_t>(node.offset_debug()), TextOf(node), {}, {}, {}, {}};
}

// The <lang langauge="SUFFIX"> child of a node, or none.
pugi::xml_node LangChild(pugi::xml_node node, const std::string& language) {
    // The attribute name is matched letter for letter, and AddNamed's message repeats this
    // spelling. A null node is fine: the search then gives a null node too, which Titles relies on
    // for a chapter without `nameLanguages`.
    return node.find_child_by_attribute("lang", "langauge", language.c_str());
}

// Serves one run: Run moves the result out at its end. It keeps only a reference to the language,
// so that string must outlive it.
class Collector {
public:
    explicit Collector(const std::string& language) : language_(language) {}

    TranslationTexts Run() {
        auto book = Load(kXml + "StoryBook", out_.problems);
        if (book) Titles(*book);
        if (auto names = Load(kXml + "ActorNames", out_.problems)) ActorNames(*names);
        ScreenTexts();
        if (book) Scenes(*book);
        return std::move(out_);
    }

private:
    const std::string& language_;
    TranslationTexts out_;

    // Adds a text that has a name of its own, such as a title. Without a translated element the
    // unit is still added, with no place, and a problem tells where to add one.
    void AddNamed(const Loaded& f, pugi::xml_node english, pugi::xml_node translated, const std::string& identity,
                  const std::string& what, const std::string& note) {
        std::string text = TextOf(english);
        // Tested before the missing translation is, so a blank English text raises no problem.
        if (Trim(text).empty()) return;
        TranslationUnit unit{identity, text, f.file, f.Line(english), note, {}};
        if (translated) {
            unit.places.push_back(PlaceOf(f, translated));
            unit.places.back().key = identity;
        } else {
            out_.problems.push_back(f.file + ":" + std::to_string(f.Line(english)) + ": " + what + " has no <lang langauge=\"" +
                                    language_ + "\">; add one to translate it");
        }
        out_.units.push_back(std::move(unit));
    }

    void Titles(const Loaded& book) {
        // Titles are taken from every chapter with an English one, "Promotion" chapters included,
        // though Scenes passes those over. Chapter "3" gives the identity "title/3".
        for (auto chapter : book.xml.doc.document_element().children("chapter")) {
            auto titles = chapter.child("nameLanguages");
            auto english = LangChild(titles, kEnglish);
            std::string name = chapter.attribute("name").value();
            if (english) AddNamed(book, english, LangChild(titles, language_), "title/" + name, "chapter " + name,
                                      "the title of chapter " + name);
        }
    }

    void ActorNames(const Loaded& f) {
        for (auto actor : f.xml.doc.document_element().child("actors").children("actor")) {
            auto english = LangChild(actor, kEnglish);
            std::string name = actor.attribute("name").value();
            if (english) AddNamed(f, english, LangChild(actor, language_), "actor/" + name, "actor " + name,
                                      "the name plate of " + name);
        }
    }

    // The language tables are read by position for their first kPositions texts, by the
    // "name" attribute after them.
    static constexpr size_t kPositions = 35;

    void ScreenTexts() {
        auto english = Load(kXml + "Language/Language" + kEnglish, out_.problems);
        auto translated = Load(kXml + "Language/Language" + language_, out_.problems);
        // Both tables are needed to pair the texts; if either did not load, no screen text is
        // collected.
        if (!english || !translated) return;
        std::vector<pugi::xml_node> mine;
        std::map<std::string, pugi::xml_node> mineByName;
        for (auto n : translated->xml.doc.document_element().children()) {
            // Only elements take up a position, so a comment or white space between them does not
            // shift the pairing.
            if (n.type() != pugi::node_element) continue;
            // The size before the push is this element's own position, so names are gathered from
            // position 35 on. With a repeated name, emplace keeps the first element.
            if (mine.size() >= kPositions) mineByName.emplace(n.attribute("name").value(), n);
            mine.push_back(n);
        }
        std::map<std::string, int> seen;
        size_t position = 0;
        for (auto n : english->xml.doc.document_element().children()) {
            if (n.type() != pugi::node_element) continue;
            std::string text = TextOf(n), name = n.attribute("name").value();
            const bool byPosition = position < kPositions;
            // A table that is too short, or a name it lacks, gives a null node. The unit is then
            // added without a place and, unlike in AddNamed, without a problem.
            pugi::xml_node place = byPosition ? (position < mine.size() ? mine[position] : pugi::xml_node())
                                              : mineByName[name];
            // Moves on before the blank test, because a blank English text still holds its
            // position in the table.
            ++position;
            if (Trim(text).empty()) continue;
            std::string identity = "screen/" + name;
            // Keeps identities apart when a name repeats: the first "ok" is "screen/ok", the
            // second finds a count of 1 and becomes "screen/ok/2".
            if (int count = seen[name]++; count > 0) identity += "/" + std::to_string(count + 1);
            TranslationUnit unit{identity, text, english->file, english->Line(n), "a screen text", {}};
            if (place) {
                unit.places.push_back(PlaceOf(*translated, place));
                unit.places.back().key = identity;
            }
            out_.units.push_back(std::move(unit));
        }
    }

    void Scenes(const Loaded& book) {
        for (auto chapter : book.xml.doc.document_element().children("chapter")) {
            std::string name = chapter.attribute("name").value();
            if (std::string_view(chapter.attribute("state").value()) == "Promotion") continue;
            for (auto scene : chapter.children("scene")) Scene(name, scene.attribute("name").value());
        }
    }

    // Pairs the two files of a scene purely by order, the first text with the first, and so on. A
    // scene whose files cannot be paired is left out whole.
    void Scene(const std::string& chapter, const std::string& scene) {
        const std::string english = kXml + chapter + "/" + kEnglish + "/" + scene;
        const std::string translated = kXml + chapter + "/" + language_ + "/" + scene;
        // Both paths are built from names in the story book; one that IsSafePath turns down skips
        // the scene without a problem.
        if (!Resources::IsSafePath(english) || !Resources::IsSafePath(translated)) return;
        auto original = Load(english, out_.problems);
        if (!original) return;
        auto copy = Load(translated, out_.problems);
        if (!copy) {
            out_.problems.push_back("no scene file " + translated + "; its lines are left out");
            return;
        }
        auto from = TextElements(*original), to = TextElements(*copy);
        bool same = from.size() == to.size();
        // `same` starts from equal sizes, so `to[i]` stays in range. The kinds must agree as well:
        // line, question, answer against line, answer, answer is refused, since a translation
        // would land on the wrong English.
        for (size_t i = 0; same && i < from.size(); ++i) same = std::string_view(from[i].name()) == to[i].name();
        if (!same) {
            out_.problems.push_back(copy->file + ": its lines do not follow those of " + original->file +
                                    " one for one; its lines are left out (dovra check says where they differ)");
            return;
        }
        // The same English twice in a scene is one text to translate, kept in both places.
        std::map<std::string, size_t> unitOf;
        for (size_t i = 0; i < from.size(); ++i) {
            std::string text = TextOf(from[i]);
            if (Trim(text).empty()) continue;
            std::string identity = SavedLine::IdentityOf(chapter, kEnglish, scene, text);
            // The stored number is the position the new unit gets from the push that follows, so
            // nothing may be added between the two. A position stays right when the vector grows,
            // where a pointer would not.
            auto [it, isNew] = unitOf.emplace(identity, out_.units.size());
            if (isNew)
                out_.units.push_back({identity, text, original->file, original->Line(from[i]), NoteOf(from[i]), {}});
            // Made for each occurrence, so a line said twice gives one unit with two places, while
            // the unit's line number and note are those of the first.
            TextPlace place = PlaceOf(*copy, to[i]);
            place.chapter = chapter;
            place.scene = scene;
            place.language = language_;
            out_.units[it->second].places.push_back(std::move(place));
        }
    }
};

// Enough for text between tags; quotes would matter only in an attribute value. Each input
// character is handled once, so the ampersands it writes are not escaped again.
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

}  // namespace

TranslationTexts CollectTranslations(const std::string& language) { return Collector(language).Run(); }

bool IsTranslationLanguage(const std::string& language) {
    // English is the source, so it is never a language to translate into.
    if (language == kEnglish || !GeneralGlobalVariables::IsListedLanguage(language)) return false;
    if (Resources::Exists(kXml + "Language/Language" + language, ".xml")) return true;
    // Without a screen text table, one chapter folder with an entry named exactly like the suffix
    // is enough.
    for (const auto& chapter : Resources::ListFolder(kXml))
        for (const auto& entry : Resources::ListFolder(kXml + chapter))
            if (entry == language) return true;
    return false;
}

std::string TranslationRecord::ResourceFile(const std::string& language) {
    return kXml + "Translations/" + language + ".json";
}

std::string TranslationRecord::KeyOf(const TextPlace& place, std::string_view translation) {
    if (place.chapter.empty()) return place.key;
    // A scene line's translation is named as a saved line of its language names it.
    return SavedLine::IdentityOf(place.chapter, place.language, place.scene, translation);
}

TranslationRecord TranslationRecord::Load(const std::string& language, std::string* problem) {
    TranslationRecord record;
    const std::string file = ResourceFile(language);
    // The loader takes the extension separately, so the five characters of ".json" are cut off
    // first.
    auto res = Resources::LoadTextWithExtension(file.substr(0, file.size() - 5), ".json");
    // No record yet is normal: the result is empty and `problem` stays untouched.
    if (!res) return record;
    auto json = ParseJson(res->text, file, true);  // depth-checked, as every content JSON is
    bool ok = json && json->is_object();
    if (ok)
        for (const auto& [key, value] : json->items()) {
            if (!value.is_array()) ok = false;
            else
                for (const auto& english : value)
                    if (english.is_string()) record.made_from_[key].insert(english.get<std::string>());
                    else ok = false;
        }
    if (!ok && problem)
        *problem = "the record is not an object of arrays of texts (each translation and the English it was made "
                   "from); it is left out";
    // One bad entry drops the whole record, including the entries already read: an array holding a
    // number beside its texts is enough.
    if (!ok) record.made_from_.clear();
    return record;
}

std::optional<std::string> TranslationRecord::StaleSource(const TextPlace& place, const std::string& english) const {
    // The key uses the translation as it stands in the file now. One with no entry under that key
    // counts as unknown, not stale.
    auto it = made_from_.find(KeyOf(place, place.text));
    if (it == made_from_.end() || it->second.count(english)) return std::nullopt;
    // With several sources, the first in sorted order stands for all: for "Hello" and "Hi" against
    // the English "Hey", the result is "Hello".
    return *it->second.begin();
}

// Replaces the key's sources rather than adding to them; true only when the set differs from the
// one held before.
bool TranslationRecord::Note(const std::string& key, const std::set<std::string>& english) {
    auto& sources = made_from_[key];
    if (sources == english) return false;
    sources = english;  // what it was made from before is no longer what it translates
    return true;
}

std::string TranslationRecord::Serialize() const {
    // Starts as an object so that an empty record is written as one; a null would be refused by
    // Load.
    Json json = Json::object();
    for (const auto& [key, sources] : made_from_) json[key] = std::vector<std::string>(sources.begin(), sources.end());
    // Letters outside ASCII are written as they are, and bytes that are not valid UTF-8 are
    // replaced instead of making dump throw.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Returns the whole file with one element's content replaced, or none when no element is found at
// the offset. The offset holds only for the text it was taken from: a replacement of another
// length moves everything after it.
std::optional<std::string> ReplaceElementText(std::string_view file, ptrdiff_t offset, std::string_view text) {
    if (offset > 0 && size_t(offset) < file.size() && file[offset] != '<' && file[offset - 1] == '<')
        --offset;  // pugixml's offset of an element is that of its name
    if (offset < 0 || size_t(offset) >= file.size() || file[offset] != '<') return std::nullopt;
    // The end of the start tag: the first ">" outside an attribute value.
    size_t at = size_t(offset) + 1;
    // Holds the quote character that opened the current attribute value, 0 outside one. Only the
    // same character closes it, so a ">" or an apostrophe within double quotes is passed over.
    char quote = 0;
    for (; at < file.size(); ++at) {
        char c = file[at];
        if (quote) quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'') quote = c;
        else if (c == '>') break;
    }
    if (at >= file.size()) return std::nullopt;
    std::string name(file.substr(offset + 1, file.find_first_of(" \t\r\n/>", offset + 1) - offset - 1));
    std::string out(file.substr(0, at));
    if (file[at - 1] == '/') {  // <lang .../> becomes <lang ...>text</lang>
        // Drops the "/" that `out` still ends with, so the tag becomes an ordinary start tag.
        out.pop_back();
        out += ">" + Escape(text) + "</" + name + ">";
        out += file.substr(at + 1);
        return out;
    }
    // Everything from the start tag to this closing tag gives way to the new text, child elements
    // and CDATA included.
    size_t end = file.find("</" + name, at);
    if (end == std::string_view::npos) return std::nullopt;
    out += ">" + Escape(text);
    out += file.substr(end);
    return out;
}

// Sums up a text's marks as one string, so that two texts can be compared by it.
// "#Wait****now****#" gives: a thought (#...#), 2 "****".
std::string MarksOf(std::string_view text) {
    std::vector<std::string> marks;
    std::string trimmed = Trim(text);
    // The length test keeps a lone "#" from counting as both the opening and the closing mark.
    if (trimmed.size() >= 2 && trimmed.front() == '#' && trimmed.back() == '#') marks.push_back("a thought (#...#)");
    for (std::string_view mark : {"****", "++++"}) {
        size_t count = 0;
        // Steps over the whole mark after each find, so eight stars in a row count as two marks,
        // not five.
        for (size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + mark.size())) ++count;
        if (count) marks.push_back(std::to_string(count) + " \"" + std::string(mark) + "\"");
    }
    std::string out;
    for (const auto& m : marks) out += (out.empty() ? "" : ", ") + m;
    return out.empty() ? "no marks" : out;
}

}  // namespace dovra
