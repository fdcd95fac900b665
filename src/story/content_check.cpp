/*
 * Reads the story's XML and JSON resources the way the story would and collects what is wrong with
 * them as messages carrying file, line and severity. One Checker object does the work: its early
 * checks load the catalogues and the story book into shared tables, and its later checks hold
 * languages, scene files, branching rules and translations against those tables. Problems are
 * added to the report and the run goes on, so one pass shows as many faults as it can reach.
 * Checks that need the story screens run when ScreenFacts are passed in. The functions at the end
 * count, search and format the finished report.
 */
#include "story/content_check.h"

#include "story/ambience.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <pugixml.hpp>

#include "platform/ordered_map.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/xmljson.h"
#include "story/action_names.h"
#include "story/general_global_variables.h"
#include "story/global_enum.h"
#include "story/global_variables.h"
#include "story/parser.h"
#include "story/story_languages.h"
#include "story/translation.h"

namespace dovra {
namespace {
namespace fs = std::filesystem;

using ChapterStatus = GlobalEnum::ChapterStatus;
using ActorEmotion = GlobalEnum::ActorEmotion;
using StoryItemType = GlobalEnum::StoryItemType;

// Start of the resource paths built here and of the file names in messages. The path tests in
// CheckSceneHeader and CheckActor spell the same folder out as text, so a change here has to be
// made there too.
const std::string kRoot = "Dovra";
// Lower limit for the element children of a language table. CheckLanguageTables accepts more than
// this and reports fewer.
constexpr size_t kLanguageTableSize = 35;

// Actors whose stage holder is named after another actor.
const std::map<std::string, std::string, std::less<>> kActorBaseNames = {
    {"Christian_Armor", "Christian"}, {"Christian_Wedding", "Christian"}, {"Christian_Kosulja", "Christian"},
    {"Philip_Armor", "Philip"},       {"Philip_Wedding", "Philip"},       {"Philip_Kosulja", "Philip"},
    {"Oliver_Wedding", "Oliver"},     {"Richard_CrownLess", "Richard"},   {"MeArmor", "Me"}};

// Exact, case-sensitive search in the enum's name table, so "joy" is not a member when the table
// says "Joy".
template <typename E>
bool IsMember(std::string_view name) {
    const auto& names = EnumTraits<E>::names;
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The parsed number is thrown away; what counts as a number is decided by ParseInt alone.
bool IsDecimal(std::string_view text) {
    int value = 0;
    return ParseInt(text, value);
}

// Adds the quotes and nothing else: quotes already inside the text are not escaped, which is
// enough for messages people read.
std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// What a story book's <scene> header says, kept for the later pass over the scene files. The cast
// starts with "Me", who therefore needs no <actor> element, and moments counts the <moment>
// elements that have a name.
struct SceneInfo {
    std::string name;
    int line = 0;
    std::vector<std::string> actors{"Me"};
    size_t moments = 0;
    std::string background;
    bool isLast = false;
};

// One <chapter> of the story book. A chapter with hasScenes or safeName false is passed over
// wherever chapter folders are read, so a name that leads out of the content folder is reported
// once and then not used as a path. titles holds the language suffixes that have a title, not the
// titles themselves.
struct ChapterInfo {
    std::string name;
    int line = 0;
    std::string state;
    bool hasScenes = false;  // chapters whose scenes are read at all (not Promotion)
    bool safeName = true;
    std::vector<SceneInfo> scenes;
    std::set<std::string> titles;

    // The first scene of that name wins, as the warning about duplicate scene names promises. The
    // pointer leads into the scenes vector, so it holds until that vector changes.
    const SceneInfo* FindScene(std::string_view sceneName) const {
        for (const auto& s : scenes)
            if (s.name == sceneName) return &s;
        return nullptr;
    }
};

// An <actor> of the story book, cut down to what CheckSpeaker needs: a rig is checked against its
// own list of emotions, another actor against the pictures of its texture's sheet.
struct ActorInfo {
    std::string texture;
    bool isRig = false;
    std::set<std::string> emotions;
};

// A loaded XML file with its display name and the text its offsets refer to.
struct XmlFile {
    std::string file;
    // Must stay exactly the text that was parsed, because node offsets are turned into line
    // numbers by counting in it.
    std::string text;
    XmlDoc xml;
    LineIndex lines;
    // Gives the line where the node starts in the source, found from its byte offset.
    int Line(pugi::xml_node node) const { return lines.LineOf(text, node.offset_debug()); }
};

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Holds the tables the checks share for a single run. Nothing is cleared between runs, so
// CheckContent makes a new object for every report.
class Checker {
public:
    CheckReport report;
    // Borrowed and may be null. Without it the checks for panels, rig holders, phones and language
    // buttons are left out.
    const ScreenFacts* screens = nullptr;

    // The order matters, since each step reads what earlier ones stored. Scene headers need the
    // backgrounds; actor names need the book's actors; languages need the chapters; titles and
    // name plates need the languages. CheckScenes fills storedValues and firstLines, so
    // CheckBranching and CheckSpeakerNames must follow it: before it, every <when> would seem
    // impossible to match and no speaker would be known.
    void Run() {
        CheckBackgrounds();
        CheckStoryBook();
        CheckActorNames();
        CheckAppearance();
        FindLanguages();
        CheckChapterTitles();
        CheckOfferedActorNames();
        CheckLanguageTables();
        CheckScenes();
        CheckBranching();
        CheckSpeakerNames();
        CheckTranslations();
        CheckAmbience();
    }

private:
    // In story book order. A chapter's position here serves as its place in the story when
    // CheckBranching asks whether one chapter comes before another.
    std::vector<ChapterInfo> chapters;
    OrderedMap<std::string, ActorInfo> actors;
    std::set<std::string> backgrounds;
    // Set once the catalogue proved usable. Without this flag a missing or broken catalogue would
    // make every scene background and ambience entry look unknown, hiding the one real error under
    // many false ones.
    bool haveBackgrounds = false;
    std::set<std::string> languages;  // the story's languages: those it names, else its language folders
    std::optional<std::set<std::string>> namedLanguages;  // the story book's languages="...", when it has one
    std::set<std::string> offered;  // the languages a player can pick (story/story_languages.h)
    int bookLine = 0;               // the line of <storyBook>
    // The name to report the book under until CheckStoryBook has loaded it and put in the name
    // with the extension really found.
    std::string bookFile = kRoot + "/XML/StoryBook.xml";
    // Keyed by the path below the content folder. Sheets that could not be used are kept too, as
    // an empty optional, so they are neither loaded nor reported again for each line that needs
    // them.
    std::map<std::string, std::optional<std::set<std::string>>> sheetCache;

    void Add(CheckSeverity severity, const std::string& file, int line, std::string message) {
        report.messages.push_back({file, line, severity, std::move(message)});
    }
    void Error(const std::string& file, int line, std::string message) {
        Add(CheckSeverity::Error, file, line, std::move(message));
    }
    void Warning(const std::string& file, int line, std::string message) {
        Add(CheckSeverity::Warning, file, line, std::move(message));
    }

    // Loads and parses resource P (P.xml, P.json or P.txt). Reports a missing file when
    // `required`, and a parse failure with its line.
    std::optional<XmlFile> LoadXml(const std::string& resource, bool required) {
        // Returns none in three cases: a load fault, which is reported even when the file is
        // optional; a missing file, which is reported when required; and a parse failure. Callers
        // can simply stop on none, as the message is already written.
        auto res = Resources::LoadText(resource);
        if (!res) {
            if (!Resources::LastLoadFault().empty())
                Error(resource + ".xml", 0, "file is not read: " + Resources::LastLoadFault());
            else if (required) Error(resource + ".xml", 0, "file is missing");
            return std::nullopt;
        }
        XmlFile f;
        f.file = resource + res->file.extension().string();
        f.text = std::move(res->text);
        ParseXml(f.xml, f.text, f.file, true);
        if (!f.xml.ok) {
            std::string what = f.xml.error.substr(f.xml.error.rfind(": ") + 2);
            Error(f.file, LineOfOffset(f.text, f.xml.errorOffset), "XML is not well-formed: " + what);
            return std::nullopt;
        }
        // Done here so that every XML file read through LoadXml is covered, whichever check asked
        // for it.
        CheckControlCharacters(f);
        return f;
    }

    // One of the three extensions is enough, so a clip that has just its .json descriptor counts
    // as existing.
    static bool AudioExists(const std::string& resource) {
        for (const char* ext : {".json", ".ogg", ".wav"})
            if (Resources::Exists(resource, ext)) return true;
        return false;
    }

    // The first control character (other than tab, line feed and carriage return) of a
    // UTF-8 text, as its byte offset and code point.
    static std::optional<std::pair<size_t, uint32_t>> FindControlCharacter(std::string_view text) {
        // Walks bytes, not characters. Bytes from 0x80 up are ignored unless they follow 0xC2,
        // because UTF-8 writes U+0080 to U+009F as 0xC2 plus that same byte: C2 85 is reported as
        // U+0085, while C3 85 is an ordinary letter and passes. A 0xC2 at the very end of the text
        // has no next byte and is skipped.
        for (size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return std::pair{i, uint32_t{c}};
            if (c == 0xC2 && i + 1 < text.size()) {
                auto next = static_cast<unsigned char>(text[i + 1]);
                if (next >= 0x80 && next <= 0x9F) return std::pair{i, uint32_t{next}};
            }
        }
        return std::nullopt;
    }

    // Texts and attribute values carrying control characters (escape sequences, for one)
    // would reach the player's terminal or screen as commands, not text.
    void CheckControlCharacters(const XmlFile& f) {
        // Visited by pugixml for every node below the document. At most one warning comes from
        // each text node and each attribute, for the first character found in it.
        struct Walker : pugi::xml_tree_walker {
            Checker* checker;
            const XmlFile* file;
            bool for_each(pugi::xml_node& node) override {
                auto warn = [&](int line, uint32_t cp, const std::string& where) {
                    char code[16];
                    std::snprintf(code, sizeof code, "U+%04X", cp);
                    checker->Warning(file->file, line,
                                     where + " contains the control character " + code +
                                         "; it is not shown, and never sent to a terminal");
                };
                if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
                    std::string_view value = node.value();
                    if (auto hit = FindControlCharacter(value)) {
                        int line = file->Line(node) +
                                   static_cast<int>(std::count(value.begin(), value.begin() + hit->first, '\n'));
                        warn(line, hit->second, "the text of <" + std::string(node.parent().name()) + ">");
                    }
                } else if (node.type() == pugi::node_element) {
                    // Attributes have no offset of their own in pugixml, so the line given is that
                    // of the element's start.
                    for (auto a : node.attributes())
                        if (auto hit = FindControlCharacter(a.value()))
                            warn(file->Line(node), hit->second,
                                 "attribute \"" + std::string(a.name()) + "\" of <" + node.name() + ">");
                }
                // Returning false would end the whole traversal, not just this branch.
                return true;
            }
        } walker;
        walker.checker = this;
        walker.file = &f;
        // traverse is not a const method in pugixml, hence the cast. The walker only reads the
        // nodes, and it must stay that way, as callers hold the file as const.
        const_cast<pugi::xml_document&>(f.xml.doc).traverse(walker);
    }

    // Tests the same three extensions LoadXml can load, without reading the file. CheckScenes uses
    // it to tell a missing scene file from one that exists but is broken.
    static bool TextExists(const std::string& resource) {
        return Resources::Exists(resource, ".xml") || Resources::Exists(resource, ".json") ||
               Resources::Exists(resource, ".txt");
    }

    // The attribute's value, or none with an error naming the element and attribute.
    std::optional<std::string> Required(const XmlFile& f, pugi::xml_node node, const char* attribute) {
        // An attribute that is present but empty passes and gives an empty string; just its
        // absence is an error.
        auto a = node.attribute(attribute);
        if (!a) {
            Error(f.file, f.Line(node), "<" + std::string(node.name()) + "> has no \"" + attribute + "\" attribute");
            return std::nullopt;
        }
        return std::string(a.value());
    }

    // Gives one error at most: a missing attribute is reported by Required, a value that is no
    // number here. None covers both, so callers test the result before comparing ranges.
    std::optional<int> RequiredInt(const XmlFile& f, pugi::xml_node node, const char* attribute) {
        auto value = Required(f, node, attribute);
        if (!value) return std::nullopt;
        int n = 0;
        if (!ParseInt(*value, n)) {
            Error(f.file, f.Line(node),
                  "\"" + std::string(attribute) + "\" of <" + node.name() + "> is not a number: " + Quote(*value));
            return std::nullopt;
        }
        return n;
    }

    // A missing flag is not mentioned here; where the flag is compulsory the caller also calls
    // Required. It is a warning because the value still has a defined meaning.
    void FlagValue(const XmlFile& f, pugi::xml_node node, const char* attribute) {
        auto a = node.attribute(attribute);
        if (a && std::string_view(a.value()) != "0" && std::string_view(a.value()) != "1")
            Warning(f.file, f.Line(node),
                    "\"" + std::string(attribute) + "\" is " + Quote(a.value()) +
                        "; only \"1\" switches it on, anything else counts as \"0\"");
    }

    // ---- background catalogue -------------------------------------------------------
    void CheckBackgrounds() {
        // Fills backgrounds and, at the point where the list is known to be an array,
        // haveBackgrounds. Each early return leaves the flag false, which switches off the
        // background tests in the later checks.
        const std::string resource = kRoot + "/XML/backgroundAll";
        auto res = Resources::LoadText(resource);
        if (!res) {
            Error(resource + ".json", 0,
                  Resources::LastLoadFault().empty()
                      ? "background catalogue is missing"
                      : "background catalogue is not read: " + Resources::LastLoadFault());
            return;
        }
        std::string file = resource + res->file.extension().string();
        std::optional<Json> json;
        // Depth is measured on the raw text before parsing, so a file that nests too deep is
        // reported with its line and Json::parse is not called on it.
        if (auto deep = FindTooDeepJson(res->text)) {
            Error(file, LineOfOffset(res->text, static_cast<ptrdiff_t>(*deep)),
                  "JSON nests arrays and objects deeper than " + std::to_string(kMaxNestingDepth) + " levels");
            return;
        }
        try {
            json = Json::parse(res->text);
        } catch (const Json::parse_error& e) {
            // The library counts the byte of a parse error from 1 and LineOfOffset takes an offset
            // from 0, hence the minus one: an error at byte 1 is offset 0.
            Error(file, LineOfOffset(res->text, static_cast<ptrdiff_t>(e.byte) - 1),
                  "JSON is not well-formed: " + std::string(e.what()));
            return;
        }
        // find is used on objects alone. For an array, number or string the end iterator stands
        // in, and the next test turns it into an error.
        auto list = json->is_object() ? json->find("listBackgroundTexture") : json->end();
        if (!json->is_object() || list == json->end() || !list->is_array()) {
            Error(file, 0, "the catalogue needs a \"listBackgroundTexture\" array");
            return;
        }
        haveBackgrounds = true;
        size_t i = 0;
        for (const auto& entry : *list) {
            // Gives none for an entry that is no object, lacks the key or holds something other
            // than a string, so all three are covered by one message.
            auto str = [&](const char* key) -> std::optional<std::string> {
                if (!entry.is_object() || !entry.contains(key) || !entry[key].is_string()) return std::nullopt;
                return entry[key].get<std::string>();
            };
            auto name = str("backgroundName");
            // An entry without a prefabName is not added to backgrounds even when its name is
            // fine. Scenes that use it are then reported as well, as naming an unknown background.
            if (!name || !str("prefabName"))
                Error(file, 0,
                      "entry " + std::to_string(i) + " needs the strings \"backgroundName\" and \"prefabName\"");
            else if (!backgrounds.insert(*name).second)
                Warning(file, 0, "background " + Quote(*name) + " is listed twice; the first entry is used");
            ++i;
        }
    }

    // ---- ambience file ------------------------------------------------------------------
    // Every entry names a background of the catalogue and clips that exist; every background
    // of the catalogue has an entry.
    void CheckAmbience() {
        // Ambience is optional, so a missing file is no error. A file that is there is read by
        // ReadAmbience, which hands back its problems as plain texts without lines.
        const std::string resource = kRoot + "/XML/BackgroundSound";
        auto res = Resources::LoadText(resource);
        if (!res) return;  // no ambience: the story plays without
        std::string file = resource + res->file.extension().string();
        std::vector<std::string> problems;
        auto wrapper = ReadAmbience(res->text, problems);
        for (const auto& problem : problems) Error(file, wrapper ? 0 : 1, problem);
        if (!wrapper) return;
        // Lines are found by walking the text to each name in file order.
        size_t at = 0;
        auto lineOf = [&](const std::string& name) {
            size_t found = res->text.find("\"" + name + "\"", at);
            if (found == std::string::npos) return 0;
            at = found + name.size() + 2;
            return LineOfOffset(res->text, static_cast<ptrdiff_t>(found));
        };
        std::set<std::string> covered;
        for (const Sound& sound : wrapper->sounds) {
            int line = lineOf(sound.name);
            covered.insert(sound.name);
            if (haveBackgrounds && !backgrounds.count(sound.name))
                Error(file, line, "unknown background " + Quote(sound.name) + " (not in XML/backgroundAll)");
            for (const SoundEffect& effect : sound.effects) {
                int effectLine = lineOf(effect.name);
                if (!AudioExists(kRoot + "/AudioEffect/" + effect.name))
                    Error(file, effectLine,
                          "unknown ambience clip " + Quote(effect.name) + ": no AudioEffect/" + effect.name);
            }
        }
        // With an unusable catalogue the set is empty or was never filled, so no background is
        // reported here.
        for (const auto& background : backgrounds)
            if (!covered.count(background))
                Warning(file, 0, "background " + Quote(background) + " has no ambience entry");
    }

    // ---- story book ------------------------------------------------------------------
    void CheckStoryBook() {
        // When the book can't be loaded the error stands and the method returns, leaving chapters
        // and actors empty. The remaining checks still run, over empty tables.
        auto f = LoadXml(kRoot + "/XML/StoryBook", true);
        if (!f) return;
        bookFile = f->file;
        auto root = f->xml.doc.document_element();
        bookLine = f->Line(root);
        // Without the attribute namedLanguages stays empty as an optional, and FindLanguages works
        // from the folders. With it, even a list that names no valid language counts as the
        // author's choice, and then nothing is offered.
        if (auto named = root.attribute(kLanguagesAttribute)) {
            std::vector<std::string> unknown;
            auto listed = LanguagesNamedIn(named.value(), &unknown);
            namedLanguages.emplace(listed.begin(), listed.end());
            for (const auto& word : unknown)
                Error(f->file, f->Line(root),
                      "the story book offers " + Quote(word) + ", which is no language suffix (they are " + Joined(AllLanguages()) + ")");
            if (listed.empty())
                Error(f->file, f->Line(root), "the story book's languages=\"" + std::string(named.value()) +
                                                  "\" names no language: players could pick none");
        }
        // Shared by the CheckChapter calls so that a repeated name is seen across the whole book.
        std::set<std::string> chapterNames;
        for (auto ch : root.children("chapter")) CheckChapter(*f, ch, chapterNames);
        for (auto actor : root.children("actor")) CheckActor(*f, actor);
        if (auto element = root.child("branching")) ReadBranching(*f, element);
        for (auto extra = root.child("branching").next_sibling("branching"); extra;
             extra = extra.next_sibling("branching"))
            Error(f->file, f->Line(extra), "a second <branching>: the story reads only the first; put its rules there");
        // Counts what CheckChapter stored. It adds a chapter however many errors it has, so this
        // fires just when the book has no <chapter> at all.
        if (chapters.empty()) Error(f->file, f->Line(root), "the story book has no <chapter>");
    }

    void CheckChapter(const XmlFile& f, pugi::xml_node ch, std::set<std::string>& chapterNames) {
        // Missing attributes turn into empty strings and the checks go on, so one bad attribute
        // does not hide other faults of the chapter. The chapter is stored at the end in every
        // case.
        ChapterInfo info;
        info.line = f.Line(ch);
        auto name = Required(f, ch, "name");
        auto state = Required(f, ch, "state");
        info.name = name.value_or("");
        info.state = state.value_or("");
        if (state && !IsMember<ChapterStatus>(*state))
            Error(f.file, info.line,
                  "unknown chapter state " + Quote(*state) + " (Unlock, FreeToUnlock, Lock, End or Promotion)");
        // A promotion entry has links instead of scenes. Its name need not be a number and is not
        // tested as a path, since hasScenes stays false and the name is not used as a folder.
        bool promotion = info.state == "Promotion";
        if (name) {
            if (!promotion && !IsDecimal(*name))
                Error(f.file, info.line, "chapter name " + Quote(*name) + " is not a number");
            if (!chapterNames.insert(*name).second)
                Warning(f.file, info.line, "a second chapter named " + Quote(*name));
            info.safeName = promotion || Resources::IsSafePath(*name);
            if (!info.safeName)
                Error(f.file, info.line, "chapter name " + Quote(*name) + " would leave the content folder");
        }

        auto titles = ch.child("nameLanguages");
        if (!titles) Error(f.file, info.line, "<chapter> has no <nameLanguages>");
        // The attribute really is spelled "langauge" in the content. The spelling is part of the
        // file format, so correcting it here would report every title as lacking it.
        for (auto lang : titles.children("lang")) {
            auto suffix = Required(f, lang, "langauge");
            if (suffix && !info.titles.insert(*suffix).second)
                Error(f.file, f.Line(lang), "a second title for " + Quote(*suffix));
        }

        if (promotion) {
            for (const char* link : {"linkgp", "linkios"}) {
                auto node = ch.child(link);
                if (!node) Error(f.file, info.line, "promotion entry has no <" + std::string(link) + ">");
                else Required(f, node, "url");
            }
        } else {
            info.hasScenes = true;
            std::set<std::string> sceneNames;
            for (auto sc : ch.children("scene")) CheckSceneHeader(f, sc, info, sceneNames);
            // Too many scenes are reported, but all of them stay in the list, so their files are
            // still checked.
            if (info.scenes.size() > Parser::kMaxScenesPerChapter)
                Error(f.file, info.line,
                      "chapter " + Quote(info.name) + " has " + std::to_string(info.scenes.size()) +
                          " scenes; the story reads the first " + std::to_string(Parser::kMaxScenesPerChapter));
            // An "End" chapter may be without scenes, and when it has some they are not marked as
            // final ones.
            if (info.scenes.empty() && info.state != "End")
                Error(f.file, info.line, "chapter " + Quote(info.name) + " has no <scene>");
            if (info.state != "End" && !info.scenes.empty()) MarkFinalScenes(info);
        }
        chapters.push_back(std::move(info));
    }

    // The letter at the end of the last scene's name tells how many variants the ending has: "a"
    // or no letter gives 1, "b" 2, "c" 3 and "d" 4. With ten scenes ending in "scene_9c", the
    // scenes at positions 7, 8 and 9 are marked. The caller must pass a chapter with at least one
    // scene, as back() is undefined on an empty list.
    static void MarkFinalScenes(ChapterInfo& info) {
        char last = info.scenes.back().name.empty() ? '\0' : info.scenes.back().name.back();
        size_t count = last == 'd' ? 4 : last == 'c' ? 3 : last == 'b' ? 2 : 1;
        // Keeps the subtraction below from wrapping around, as both sides are unsigned: two scenes
        // ending in "d" mark 2, not 4.
        count = std::min(count, info.scenes.size());
        for (size_t i = info.scenes.size() - count; i < info.scenes.size(); ++i) info.scenes[i].isLast = true;
    }

    // Checks the header and stores the scene for CheckScenes, including one without a name, which
    // is kept with an empty one. Flags the header may leave out are tested by FlagValue alone.
    void CheckSceneHeader(const XmlFile& f, pugi::xml_node sc, ChapterInfo& chapter, std::set<std::string>& names) {
        SceneInfo scene;
        scene.line = f.Line(sc);
        auto name = Required(f, sc, "name");
        for (const char* attribute : {"isAvatar", "background", "side", "sound", "isEditAvatar"})
            Required(f, sc, attribute);
        for (const char* flag : {"isAvatar", "isEditAvatar", "isKapuljacaOn", "isMeArmor", "isMeArmorHelmetOff"})
            FlagValue(f, sc, flag);
        scene.name = name.value_or("");
        scene.background = sc.attribute("background").value();
        if (name) {
            // Six is the length of "scene_". Length is counted in code points, and a name that is
            // too short gets this error without the second message about its beginning.
            if (CodePointCount(*name) < 6)
                Error(f.file, scene.line, "scene name " + Quote(*name) + " is shorter than six characters");
            else if (!StartsWith(*name, "scene_"))
                Warning(f.file, scene.line, "scene name " + Quote(*name) + " does not begin with \"scene_\"");
            if (!names.insert(*name).second)
                Warning(f.file, scene.line,
                        "a second scene named " + Quote(*name) + " in chapter " + Quote(chapter.name) +
                            "; jumps go to the first");
        }
        // The test for the attribute avoids a second message when it is missing, which Required
        // has already reported.
        if (haveBackgrounds && sc.attribute("background") && !backgrounds.count(scene.background))
            Error(f.file, scene.line,
                  "background " + Quote(scene.background) +
                      " is not in the background catalogue: add it to XML/backgroundAll.json with its prefab");
        CheckSceneMusic(f, sc, scene);
        for (auto actor : sc.children("actor")) {
            auto actorName = Required(f, actor, "name");
            if (!actorName) continue;
            if (!Resources::IsSafePath("Dovra/Prefabs/" + *actorName))
                Error(f.file, f.Line(actor), "actor name " + Quote(*actorName) + " would leave the content folder");
            // A name with an unsafe path is put in the cast all the same, so that its lines in the
            // scene files are not reported a second time as spoken by someone off stage.
            scene.actors.push_back(*actorName);
        }
        // The count is the range of the "Moment" action: three named moments allow Moment_0 to
        // Moment_2.
        for (auto moment : sc.children("moment"))
            if (Required(f, moment, "name")) ++scene.moments;
        for (auto particle : sc.children("particle")) Required(f, particle, "name");
        chapter.scenes.push_back(std::move(scene));
    }

    // Missing or wrong attributes don't stop the check. An actor without a name is examined in
    // full and dropped at the end, as nothing could look it up.
    void CheckActor(const XmlFile& f, pugi::xml_node node) {
        auto name = Required(f, node, "name");
        auto texture = Required(f, node, "texture");
        auto rig = RequiredInt(f, node, "isAnima2D");
        RequiredInt(f, node, "isTextOnMe");
        ActorInfo info;
        info.texture = texture.value_or("");
        if (texture && !Resources::IsSafePath("Dovra/Texture/" + *texture))
            Error(f.file, f.Line(node), "texture " + Quote(*texture) + " would leave the content folder");
        // Just the value 1 makes a rig; another number, or an attribute that is missing or no
        // number, leaves the actor with pictures from its texture sheet.
        info.isRig = rig.value_or(0) == 1;
        for (auto emotion : node.children("emotion")) {
            auto emo = Required(f, emotion, "name");
            if (!emo) continue;
            if (!IsMember<ActorEmotion>(*emo))
                Warning(f.file, f.Line(emotion), "unknown emotion " + Quote(*emo) + "; no line can show it");
            // An unknown emotion is stored after its warning, so a repeat of it is still noticed.
            if (!info.emotions.insert(*emo).second)
                Error(f.file, f.Line(emotion), "a second emotion " + Quote(*emo) + " for this actor");
            for (auto layer : emotion.children("layer")) Required(f, layer, "name");
        }
        if (!name) return;
        // The first actor of a name stays in the table and later ones are reported and ignored;
        // inserting without this test would replace the first.
        if (actors.contains(*name)) {
            Error(f.file, f.Line(node), "a second actor named " + Quote(*name));
            return;
        }
        actors.insert_or_assign(*name, std::move(info));
    }

    // ---- actor names -----------------------------------------------------------------
    void CheckActorNames() {
        // Runs after CheckStoryBook, since the names are compared with its actors. The suffixes
        // found are stored for later, because the languages they must cover are not known yet.
        auto f = LoadXml(kRoot + "/XML/ActorNames", true);
        if (!f) return;
        auto list = f->xml.doc.document_element().child("actors");
        if (!list) {
            Error(f->file, f->Line(f->xml.doc.document_element()), "the actor names file has no <actors>");
            return;
        }
        std::set<std::string> seen;
        for (auto actor : list.children("actor")) {
            auto name = Required(*f, actor, "name");
            if (name && !seen.insert(*name).second)
                Error(f->file, f->Line(actor), "a second entry for " + Quote(*name));
            if (name && !actors.contains(*name))
                Warning(f->file, f->Line(actor), "actor " + Quote(*name) + " is not in the story book");
            std::set<std::string> suffixes;
            for (auto lang : actor.children("lang")) {
                auto suffix = Required(*f, lang, "langauge");
                if (suffix && !suffixes.insert(*suffix).second)
                    Error(f->file, f->Line(lang), "a second display name for " + Quote(*suffix));
            }
            // Repeated entries and ones without a name are stored too, so missing display names
            // are looked for in every <actor> of the file.
            actorNameLanguages.push_back({f->file, f->Line(actor), name.value_or(""), std::move(suffixes)});
        }
    }
    // One <actor> of the names file with its place, so that CheckChapterTitles and
    // CheckOfferedActorNames can point at the entry that lacks a language.
    struct NameEntry {
        std::string file;
        int line;
        std::string actor;
        std::set<std::string> suffixes;
    };
    std::vector<NameEntry> actorNameLanguages;

    // ---- appearance catalogue --------------------------------------------------------
    void CheckAppearance() {
        // Ids have to be unique within a kind, not across kinds: a skin colour and a hair colour
        // may both have id "1". Sections that appear more than once are treated as one, as the id
        // sets are declared outside the loops over them.
        auto f = LoadXml(kRoot + "/XML/EditorCharacter", true);
        if (!f) return;
        auto root = f->xml.doc.document_element();
        for (const char* section : {"colorSkin", "colorHair"}) {
            std::set<std::string> ids;
            for (auto sec : root.children(section))
                for (auto color : sec.children("color")) {
                    auto id = Required(*f, color, "id");
                    for (const char* channel : {"red", "green", "blue"}) {
                        auto v = RequiredInt(*f, color, channel);
                        if (v && (*v < 0 || *v > 255))
                            Error(f->file, f->Line(color), "\"" + std::string(channel) + "\" is outside 0 to 255");
                    }
                    if (id && !ids.insert(*id).second)
                        Error(f->file, f->Line(color),
                              "a second <color> with id " + Quote(*id) + " in <" + section + ">");
                }
        }
        std::set<std::string> hairIds;
        for (auto sec : root.children("hairType"))
            for (auto hair : sec.children("hair")) {
                auto id = Required(*f, hair, "id");
                for (const char* a : {"back", "front", "middle", "isAvatar", "isColor", "isCrown"})
                    Required(*f, hair, a);
                // Required has already reported a flag that is missing; this adds the warning for
                // a value other than "0" and "1".
                for (const char* a : {"isAvatar", "isColor", "isCrown"}) FlagValue(*f, hair, a);
                if (id && !hairIds.insert(*id).second)
                    Error(f->file, f->Line(hair), "a second <hair> with id " + Quote(*id));
            }
        std::set<std::string> clothesIds, clothesNames;
        std::vector<std::pair<std::string, int>> idLines;
        for (auto sec : root.children("clothesType"))
            for (auto clothes : sec.children("clothes")) {
                auto id = Required(*f, clothes, "id");
                auto name = Required(*f, clothes, "name");
                Required(*f, clothes, "category");
                RequiredInt(*f, clothes, "lock");
                auto body = RequiredInt(*f, clothes, "isAvatar");
                Required(*f, clothes, "isColor");
                FlagValue(*f, clothes, "isColor");
                // The numbers follow the order of ClothesType::ClothesBody in the catalogue
                // header, so a new member there needs a wider range here.
                if (body && (*body < 0 || *body > 2))
                    Error(f->file, f->Line(clothes), "\"isAvatar\" must be 0 (Human), 1 (Ondrael) or 2 (Both)");
                if (name) clothesNames.insert(*name);
                // Just the first outfit of an id reaches idLines, which keeps the missing-picture
                // warning below to one for each id.
                if (id && !clothesIds.insert(*id).second)
                    Error(f->file, f->Line(clothes), "a second <clothes> with id " + Quote(*id));
                else if (id) idLines.push_back({*id, f->Line(clothes)});
            }
        if (!clothesNames.count("SchoolUniform"))
            Warning(f->file, 0, "no outfit named \"SchoolUniform\", the player's starting outfit");
        // An outfit with id "12" needs the sprite "clothes_12". When the sheet is missing or
        // unusable the pointer is null and this test is left out, instead of warning about every
        // outfit.
        if (auto sprites = SheetSprites("Texture/editorClothes"))
            for (const auto& [id, line] : idLines)
                if (!sprites->count("clothes_" + id))
                    Warning(f->file, line, "the sheet Texture/editorClothes has no picture \"clothes_" + id + "\"");
    }

    // Sprite names of sheet "Dovra/" + path, or none (with an error when it is malformed).
    const std::set<std::string>* SheetSprites(const std::string& path) {
        // A missing sheet gives null without a message, as does a path that leaves the content
        // folder; the caller decides what that means. The pointer leads into a std::map, whose
        // entries stay in place when others are added, so it remains valid while more sheets are
        // loaded.
        auto it = sheetCache.find(path);
        if (it == sheetCache.end()) {
            std::optional<std::set<std::string>> names;
            std::string resource = kRoot + "/" + path;
            if (Resources::IsSafePath(resource))
                if (auto res = Resources::LoadTextWithExtension(resource, ".json")) {
                    auto json = ParseJson(res->text, resource, true);
                    if (!json || !json->is_object()) {
                        Error(resource + ".json", 0, "sprite sheet is not a JSON object");
                    } else {
                        // Created before the list is looked at, so a sheet that is an object
                        // without a "sprites" array counts as a sheet with no pictures, not as an
                        // unusable one.
                        names.emplace();
                        if (auto sprites = json->find("sprites"); sprites != json->end() && sprites->is_array())
                            for (const auto& s : *sprites)
                                if (s.is_object() && s.contains("name") && s["name"].is_string())
                                    names->insert(s["name"].get<std::string>());
                    }
                }
            it = sheetCache.emplace(path, std::move(names)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    // ---- languages -------------------------------------------------------------------
    void FindLanguages() {
        // First gathers the subfolders of the chapter folders, then settles two sets: languages,
        // whose files, titles and names are checked, and offered, those a player can pick. Both
        // are read by the checks that come after, so they must be final when this returns.
        for (const auto& ch : chapters) {
            if (!ch.hasScenes || !ch.safeName || ch.name.empty()) continue;
            for (const auto& entry : Resources::ListFolder(kRoot + "/XML/" + ch.name)) {
                auto dir = Resources::CheckedPath(kRoot + "/XML/" + ch.name + "/" + entry);
                // With an error code is_directory returns false instead of throwing, so an entry
                // that can't be examined is treated as no language folder.
                std::error_code ec;
                if (dir && fs::is_directory(*dir, ec)) languages.insert(entry);
            }
        }
        // A folder of a language the player cannot choose is never read: warn, then leave it out.
        for (auto it = languages.begin(); it != languages.end();) {
            if (StartsWith(*it, "_") && GeneralGlobalVariables::IsAcceptedLanguage(*it)) {
                ++it;
                continue;
            }
            Warning(kRoot + "/XML", 0,
                    "language folder " + Quote(*it) +
                        " is not a language the player can choose; its scenes are never read");
            // erase returns the next element, which is why the loop header does not advance the
            // iterator itself.
            it = languages.erase(it);
        }
        if (namedLanguages) {
            // The languages the book names are held to their files, titles and names; a
            // folder of another one is never offered.
            for (const auto& lang : languages)
                if (!namedLanguages->count(lang))
                    Warning(bookFile, bookLine,
                            "language folder " + Quote(lang) +
                                " is not among the languages the story book offers; players never see its scenes");
            // The named list replaces the folders found, also where a named language has no
            // folder. That is what makes CheckScenes report each of its scenes as missing.
            languages = *namedLanguages;
            offered = *namedLanguages;
        } else {
            // Without a list in the book, the languages offered come from LanguagesWithEveryScene,
            // which is given the chapters with scenes and a usable name. A language can therefore
            // be checked, through its folder, without being offered.
            std::vector<ChapterScenes> scenes;
            for (const auto& ch : chapters) {
                if (!ch.hasScenes || !ch.safeName) continue;
                auto& entry = scenes.emplace_back(ChapterScenes{ch.name, {}});
                for (const auto& scene : ch.scenes) entry.scenes.push_back(scene.name);
            }
            for (const auto& lang : LanguagesWithEveryScene(scenes)) offered.insert(lang);
        }
        // What a player can pick is also what the screens have a button for.
        if (screens && !screens->offeredLanguages.empty())
            for (auto it = offered.begin(); it != offered.end();) {
                if (screens->offeredLanguages.count(*it)) {
                    ++it;
                    continue;
                }
                // The warning is for a language the author named on purpose. One that was found
                // through its folders is dropped without a message.
                if (namedLanguages)
                    Warning(bookFile, bookLine,
                            "the story book offers " + Quote(*it) +
                                ", but no screen has a button for it (an object named " + Quote(*it) +
                                " in the language holders of Screens/MainMenu.json); players can't pick it");
                it = offered.erase(it);
            }
    }

    void CheckChapterTitles() {
        // Promotion entries are included here: they have no scenes, but their titles are needed in
        // every checked language as well.
        for (const auto& ch : chapters)
            for (const auto& lang : languages)
                if (!ch.titles.count(lang))
                    Error(bookFile, ch.line, "chapter " + Quote(ch.name) + " has no title for " + Quote(lang));
        // Names missing in an offered language are left to CheckOfferedActorNames, which reports
        // them as errors. This warning covers the other checked languages, so the same gap is not
        // reported twice.
        for (const auto& entry : actorNameLanguages)
            for (const auto& lang : languages)
                if (!entry.suffixes.count(lang) && !IsOffered(lang))
                    Warning(entry.file, entry.line,
                            "actor " + Quote(entry.actor) + " has no display name for " + Quote(lang) +
                                "; its name plate fails in that language");
    }

    void CheckLanguageTables() {
        // Starts from the story's languages, to notice tables that are missing, and adds the
        // suffixes of the tables that exist, to check those of languages without a story too.
        std::set<std::string> suffixes = languages;
        const std::string prefix = "Language";
        for (const auto& entry : Resources::ListFolder(kRoot + "/XML/Language")) {
            auto stem = fs::path(entry).stem().string();
            // "Language_usa.xml" has the stem "Language_usa" and gives "_usa". A file called
            // plainly "Language.xml" has nothing after the prefix and is left out.
            if (StartsWith(stem, prefix) && stem.size() > prefix.size()) suffixes.insert(stem.substr(prefix.size()));
        }
        for (const auto& suffix : suffixes) {
            std::string resource = kRoot + "/XML/Language/Language" + suffix;
            if (!Resources::IsSafePath(resource)) continue;
            bool storyLanguage = languages.count(suffix) != 0;
            // A first load that answers whether the table is there at all; LoadXml below then
            // loads it again to parse it and report faults with their lines.
            if (!Resources::LoadText(resource)) {
                if (storyLanguage)
                    Warning(resource + ".xml", 0,
                            "no language table for " + Quote(suffix) +
                                "; screens keep the texts of the last language loaded");
                continue;
            }
            auto f = LoadXml(resource, false);
            if (!f) continue;
            size_t count = 0;
            // The comparison adds 1 for an element and 0 for text or other nodes, so just elements
            // count as positions of the table.
            for (auto child : f->xml.doc.document_element().children()) count += child.type() == pugi::node_element;
            if (count < kLanguageTableSize)
                Error(f->file, 0,
                      "the table has " + std::to_string(count) + " texts; all " + std::to_string(kLanguageTableSize) +
                          " positions must be present");
        }
    }

    // ---- scene files -----------------------------------------------------------------
    struct SceneContext {
        // The three pointers are borrowed from CheckSceneFile's arguments and hold for the
        // duration of that call; nothing may keep the context longer.
        const ChapterInfo* chapter;
        const SceneInfo* scene;
        const XmlFile* file;
    };

    // Goes through the scenes of the book and looks for the file of each in every checked
    // language. The calls below also collect the stored NextScene values and the first line of
    // each speaker, which later checks depend on.
    void CheckScenes() {
        // The default story language, when present, is the original the others are compared with.
        std::vector<std::string> order(languages.begin(), languages.end());
        // Puts "_usa" first and leaves the others in their sorted order, so "_aaa", "_bbb", "_usa"
        // becomes "_usa", "_aaa", "_bbb".
        std::stable_partition(order.begin(), order.end(), [](const std::string& l) { return l == "_usa"; });
        for (const auto& ch : chapters) {
            if (!ch.hasScenes || !ch.safeName) continue;
            std::set<std::string> known;
            for (const auto& scene : ch.scenes) {
                known.insert(scene.name);
                // The language folder in this path just fills the place. What is being judged is
                // the scene's name, so one test serves for all languages and gives one error.
                if (!Resources::IsSafePath(kRoot + "/XML/" + ch.name + "/_usa/" + scene.name)) {
                    Error(bookFile, scene.line, "scene name " + Quote(scene.name) + " would leave the content folder");
                    continue;
                }
                std::vector<std::string> present, missing;
                // Outline of the first language whose file could be parsed. When "_usa" has no
                // file or a broken one, the next language in the order takes its place as the
                // version the rest are compared with.
                std::optional<Outline> reference;
                std::string referenceLang;
                for (const auto& lang : order) {
                    std::string resource = kRoot + "/XML/" + ch.name + "/" + lang + "/" + scene.name;
                    if (!TextExists(resource)) {
                        missing.push_back(lang);
                        continue;
                    }
                    // Noted before the file is parsed: a broken file counts as present and gets
                    // its XML error, not one about being missing.
                    present.push_back(lang);
                    if (auto f = LoadXml(resource, false)) {
                        CheckSceneFile(*f, ch, scene);
                        if (order.size() < 2) continue;  // no translation to compare with
                        auto outline = SceneOutline(*f);
                        if (reference) CompareOutlines(*f, referenceLang, *reference, outline);
                        else reference = std::move(outline), referenceLang = lang;
                    }
                }
                // A scene without a file in any language gives one error; without this case there
                // would be one for each language and nothing to name as having it.
                if (present.empty())
                    Error(bookFile, scene.line,
                          "scene " + Quote(scene.name) + " of chapter " + Quote(ch.name) +
                              " has no scene file in any language folder");
                else
                    for (const auto& lang : missing)
                        Error(bookFile, scene.line,
                              "scene " + Quote(scene.name) + " has no file in " + kRoot + "/XML/" + ch.name + "/" +
                                  lang + " (" + present.front() + " has one)");
            }
            // Files no scene header names are never played.
            for (const auto& lang : languages)
                for (const auto& entry : Resources::ListFolder(kRoot + "/XML/" + ch.name + "/" + lang)) {
                    // Compared without the extension, as scene headers name no extension either.
                    auto stem = fs::path(entry).stem().string();
                    if (!known.count(stem))
                        Warning(kRoot + "/XML/" + ch.name + "/" + lang + "/" + entry, 0,
                                "chapter " + Quote(ch.name) + " of the story book has no scene " + Quote(stem));
                }
        }
    }

    // ---- translations ------------------------------------------------------------------
    // A translation whose English changed after it was made (the language's record says
    // what it was made from), and one that lost or gained a player-name or thought mark.
    void CheckTranslations() {
        // "_usa" is the source the translations are made from and is passed over. For the rest,
        // each English text is compared with every place that translates it.
        for (const auto& lang : languages) {
            if (lang == "_usa") continue;
            TranslationTexts texts = CollectTranslations(lang);
            std::string problem;
            TranslationRecord record = TranslationRecord::Load(lang, &problem);
            // A record that can't be used is reported, and the comparison goes on with what Load
            // returned.
            if (!problem.empty()) Error(TranslationRecord::ResourceFile(lang), 0, problem);
            for (const auto& unit : texts.units)
                for (const auto& place : unit.places) {
                    const std::string english = " (" + unit.englishFile + ":" + std::to_string(unit.englishLine) + ")";
                    // Gives the English a translation was made from when it no longer matches the
                    // present one, and none when there is nothing to report.
                    if (auto source = record.StaleSource(place, unit.english))
                        Warning(place.file, place.line,
                                "stale translation: made from " + Quote(*source) + ", the English is now " +
                                    Quote(unit.english) + english);
                    // A translation that is empty or just blanks is left out, since it would
                    // otherwise be reported for every mark the English has.
                    if (!Trim(place.text).empty() && MarksOf(place.text) != MarksOf(unit.english))
                        Warning(place.file, place.line,
                                "the translation has " + MarksOf(place.text) + " where the English " +
                                    Quote(unit.english) + " has " + MarksOf(unit.english) + english);
                }
        }
    }

    // A scene's structure without its texts: one entry per item, response, line and answer.
    // Translations of a scene must have the same outline.
    // Entries carry the element's byte offset; the line is looked up only for a warning.
    using Outline = std::vector<std::pair<ptrdiff_t, std::string>>;

    static Outline SceneOutline(const XmlFile& f) {
        Outline outline;
        // pugixml gives an empty text for an attribute that is missing, so a missing and an empty
        // attribute look alike in the outline.
        auto attr = [](pugi::xml_node n, const char* a) { return std::string(n.attribute(a).value()); };
        // A std::function because the lambda calls itself. An element is noted before its
        // children, which puts the entries in the order of the file.
        std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node node) {
            for (auto child : node.children()) {
                if (child.type() != pugi::node_element) continue;
                std::string name = child.name();
                // Type and index are joined without a space. An item of the scene normally has a
                // type and gives "item Choices"; a response inside a choice has an index and gives
                // "item 0".
                if (name == "storyItem")
                    outline.push_back({child.offset_debug(), "item " + attr(child, "type") + attr(child, "index")});
                else if (name == "line" || name == "question")
                    outline.push_back({child.offset_debug(), name + " " + attr(child, "actor") + " " +
                                                                 attr(child, "emotion") + " " + attr(child, "action")});
                else if (name == "answer")
                    outline.push_back(
                        {child.offset_debug(), "answer " + attr(child, "idResponse") + " " + attr(child, "action")});
                walk(child);
            }
        };
        walk(f.xml.doc.document_element());
        return outline;
    }

    // The empty entry stands for a place past the end of one of the two versions. Trimming removes
    // the blanks left by empty attributes.
    static std::string Describe(const std::string& entry) { return entry.empty() ? "nothing" : Quote(Trim(entry)); }

    // "mine" belongs to f and "other" to the reference language. Entries are compared by position;
    // a place past the end is an empty text, which differs from every real entry since those begin
    // with the element's name or "item". With 5 entries against 6, a difference first shows at
    // position 5 and is placed on the line of the last entry in f.
    void CompareOutlines(const XmlFile& f, const std::string& otherLang, const Outline& other, const Outline& mine) {
        for (size_t i = 0; i < std::max(mine.size(), other.size()); ++i) {
            std::string a = i < mine.size() ? mine[i].second : "", b = i < other.size() ? other[i].second : "";
            if (a == b) continue;
            int line = i < mine.size() ? f.lines.LineOf(f.text, mine[i].first)
                                       : (mine.empty() ? 0 : f.lines.LineOf(f.text, mine.back().first));
            Warning(f.file, line,
                    "differs from the " + otherLang + " version: " + Describe(a) + " where it has " + Describe(b) +
                        " (a translation keeps items, actors, emotions and actions)");
            // With the same number of entries every line that differs is its own fault; with
            // another number, what follows the first difference is only shifted.
            if (mine.size() != other.size()) return;
        }
    }

    // Checks the items in order and follows which one the story meets first, because a final scene
    // must begin with an item that lets the chapter be marked finished.
    void CheckSceneFile(const XmlFile& f, const ChapterInfo& chapter, const SceneInfo& scene) {
        SceneContext ctx{&chapter, &scene, &f};
        auto root = f.xml.doc.document_element();
        // Cleared by the item types that are played. Elements that are ignored, items without a
        // type and unknown types leave it set, and the next item is then treated as the first.
        bool firstItem = true;
        for (auto child : root.children()) {
            if (child.type() != pugi::node_element) continue;
            if (std::string_view(child.name()) != "storyItem") {
                Warning(f.file, f.Line(child), "<" + std::string(child.name()) + "> is ignored; items are <storyItem>");
                continue;
            }
            auto type = Required(f, child, "type");
            if (!type) continue;
            // Needs no further check and does not count as an item, so a scene holding nothing but
            // "TheEnd" is reported as having no items.
            if (*type == "TheEnd") continue;
            if (*type == "Narator" || *type == "StoryLine") {
                size_t lines = 0;
                for (auto line : child.children("line")) {
                    CheckLine(ctx, line);
                    ++lines;
                }
                if (firstItem && scene.isLast && lines == 0)
                    Error(f.file, f.Line(child),
                          "the first item of a final scene has no lines; the chapter is never "
                          "marked finished");
            } else if (*type == "Choices" || *type == "ChoicesQuest") {
                if (firstItem && scene.isLast && *type == "ChoicesQuest")
                    Error(f.file, f.Line(child),
                          "a final scene must not begin with a ChoicesQuest; the chapter is "
                          "never marked finished");
                CheckChoices(ctx, child);
            } else {
                Error(f.file, f.Line(child),
                      "unknown item type " + Quote(*type) +
                          "; the scene stops here (Narator, StoryLine, Choices, ChoicesQuest or "
                          "TheEnd)");
                continue;
            }
            firstItem = false;
        }
        if (firstItem) Warning(f.file, f.Line(root), "the scene has no items");
    }

    // Responses are counted before the answers are looked at, since each answer refers to a
    // response by number.
    void CheckChoices(const SceneContext& ctx, pugi::xml_node item) {
        const auto& f = *ctx.file;
        auto question = item.child("question");
        if (!question)
            Error(f.file, f.Line(item),
                  "<storyItem type=\"" + std::string(item.attribute("type").value()) + "\"> has no <question>");
        else CheckLine(ctx, question);
        int responses = 0;
        for (auto response : item.children("storyItem")) {
            RequiredInt(f, response, "index");
            for (auto line : response.children("line")) CheckLine(ctx, line);
            ++responses;
        }
        int answers = 0;
        for (auto answer : item.children("answer")) {
            ++answers;
            // Response numbers start at 0: with two responses, 0 and 1 are accepted and 2 is an
            // error. The limit is the count of nested items; the index attributes are tested for
            // being numbers and not compared with it.
            if (auto id = RequiredInt(f, answer, "idResponse"); id && (*id < 0 || *id >= responses))
                Error(f.file, f.Line(answer),
                      "answer names response " + std::to_string(*id) + ", but the choice has " +
                          std::to_string(responses) + " responses");
            if (auto action = answer.attribute("action")) CheckActions(ctx, answer, action.value());
            CheckTextSize(f, answer);
        }
        if (answers == 0) Error(f.file, f.Line(item), "the choice has no <answer>; the story cannot go on");
        if (answers > 4) Warning(f.file, f.Line(item), "only the first four answers are shown");
    }

    // Used for the lines of items and responses and for a choice's question, which carries the
    // same attributes.
    void CheckLine(const SceneContext& ctx, pugi::xml_node line) {
        const auto& f = *ctx.file;
        int lineNo = f.Line(line);
        auto actor = Required(f, line, "actor");
        auto emotion = Required(f, line, "emotion");
        bool emotionKnown = emotion && IsMember<ActorEmotion>(*emotion);
        if (emotion && !emotionKnown)
            Error(f.file, lineNo,
                  "unknown emotion " + Quote(*emotion) +
                      " (Neutral, Joy, Sad, Angry, Surprise, Contempt, Laugh, Fear or Cry)");
        // An unknown emotion is passed on as an empty text. CheckSpeaker then still checks the
        // actor but leaves out the picture and layer tests, which could just repeat the error.
        if (actor) CheckSpeaker(ctx, lineNo, *actor, emotionKnown ? *emotion : std::string());
        std::string text = line.text().get();
        if (text == "#") Warning(f.file, lineNo, "a thought needs a \"#\" at each end");
        CheckTextSize(f, line);
        if (auto action = line.attribute("action")) CheckActions(ctx, line, action.value());
    }

    void CheckTextSize(const XmlFile& f, pugi::xml_node node) {
        // Adds up every text and CDATA part directly inside the node, because one text can be
        // split into several. The limit is in bytes, so accented letters count more than once, and
        // a text of exactly the limit passes.
        size_t bytes = 0;
        for (auto child : node.children())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                bytes += std::strlen(child.value());
        if (bytes > Parser::kMaxTextBytes)
            Error(f.file, f.Line(node),
                  "a text of " + std::to_string(bytes) + " bytes; the story cuts it to " +
                      std::to_string(Parser::kMaxTextBytes));
    }

    // Rigs and other actors are checked in different ways: a rig must be in the scene's cast and
    // have layers for the emotion, another actor needs a picture in its sheet. The emotion may be
    // empty, meaning it is not to be checked.
    void CheckSpeaker(const SceneContext& ctx, int lineNo, const std::string& actor, const std::string& emotion) {
        const auto& file = ctx.file->file;
        const auto* info = actors.get(actor);
        if (!info) {
            Error(file, lineNo, "actor " + Quote(actor) + " is not in the actor table of the story book");
            return;
        }
        // Comes after the lookup, so an actor missing from the book gets that one error and none
        // about panels or display names.
        NoteSpeaker(file, lineNo, actor, *info);
        if (info->isRig) {
            if (actor != "Me") {
                bool inCast = false;
                for (const auto& cast : ctx.scene->actors) {
                    auto base = kActorBaseNames.find(cast);
                    // A costume in the cast stands for its base actor: with "Christian_Armor" in
                    // the cast, lines of "Christian" are on stage. Names not in the table stand
                    // for themselves.
                    inCast |= (base == kActorBaseNames.end() ? cast : base->second) == actor;
                }
                if (!inCast) {
                    Error(file, lineNo,
                          "actor " + Quote(actor) + " is not on stage: add it to the cast of " +
                              Quote(ctx.scene->name) + " in the story book");
                    return;
                }
            }
            if (!emotion.empty() && !info->emotions.count(emotion))
                Warning(file, lineNo, "actor " + Quote(actor) + " has no layers for the emotion " + Quote(emotion));
        } else if (!emotion.empty() && actor != "Narator" && actor != "Narator_Clock") {
            const auto* sprites = SheetSprites("Texture/" + info->texture);
            // The phone version of an actor shares the pictures of the plain one, so "Anna_Phone"
            // with Joy looks for "Anna_Joy".
            std::string picture = ReplaceAll(actor, "_Phone", "") + "_" + emotion;
            // A missing or unusable sheet is treated like a missing picture, because SheetSprites
            // says nothing about a sheet that isn't there.
            if (!sprites || !sprites->count(picture))
                Warning(file, lineNo,
                        "no emotion picture " + Quote(picture) + " in the sheet Texture/" + info->texture);
        }
    }

    void CheckActions(const SceneContext& ctx, pugi::xml_node node, std::string_view value) {
        const auto& file = ctx.file->file;
        int lineNo = ctx.file->Line(node);
        // "#" separates actions and "_" the parts of one: "ClockSet_8_30#SoundOn_bell" gives
        // ClockSet with 8 and 30, then SoundOn with bell. A fault in one action does not stop the
        // check of the next.
        for (const auto& piece : Split(value, '#')) {
            if (piece.empty()) {
                Error(file, lineNo, "empty action in " + Quote(value) + " (a \"#\" too many)");
                continue;
            }
            auto parts = Split(piece, '_');
            const std::string& function = parts.front();
            std::vector<std::string> params(parts.begin() + 1, parts.end());
            const ActionSpec* spec = FindAction(function);
            if (!spec) {
                Error(file, lineNo, "unknown action " + Quote(function));
                continue;
            }
            // Just a warning, and the parameters are still checked, so the content is right on the
            // day the action is played.
            if (!spec->played) Warning(file, lineNo, "action " + Quote(function) + " is not played yet");
            if (params.empty()) {
                Warning(file, lineNo,
                        "action " + Quote(piece) + " has no parameter; write " + Quote(piece + "_On") +
                            " for actions that take none");
            }
            int needed = spec->parameters;
            // Extra parameters are accepted. Stopping here matters because CheckParameters reads
            // p[0] and p[1] without looking at the size; a new case there needs a matching count
            // in the action's entry.
            if (static_cast<int>(params.size()) < needed) {
                Error(file, lineNo,
                      "action " + Quote(function) + " needs " + std::to_string(needed) + " parameter" +
                          (needed == 1 ? "" : "s") + ": " + Quote(piece));
                continue;
            }
            // An element without an actor attribute, such as an <answer>, passes an empty actor,
            // which switches off the test of who an animation plays on.
            CheckParameters(ctx, lineNo, function, params, node.attribute("actor").value());
        }
    }

    // Checks the values for the actions named below; an action without a branch here has just its
    // number of parameters checked. The caller has made sure there are as many as the action's
    // entry asks for.
    void CheckParameters(const SceneContext& ctx, int lineNo, const std::string& function,
                         const std::vector<std::string>& p, std::string_view actor) {
        const auto& file = ctx.file->file;
        if (function == "AnimationActor" || function == "AnimationActorStop") {
            const ActorAnimation* known = nullptr;
            for (const auto& a : kActorAnimations)
                if (a.name == p[0]) known = &a;
            if (!known) {
                std::string names;
                for (const auto& a : kActorAnimations) names += (names.empty() ? "" : ", ") + std::string(a.name);
                Error(file, lineNo, "unknown actor animation " + Quote(p[0]) + " (there are " + names + ")");
            } else if (!actor.empty() && actor.find(known->actorHolds) == std::string_view::npos) {
                Error(file, lineNo,
                      "the actor animation " + Quote(p[0]) + " doesn't play on " + Quote(actor) +
                          " (only on an actor whose name holds " + Quote(known->actorHolds) + ")");
            }
        } else if (function == "Moment") {
            // "Off" passes in every scene, "On" needs at least one moment, and a number must lie
            // below the count: with 3 moments Moment_2 is fine and Moment_3 shows none.
            int n = 0;
            if (p[0] != "On" && p[0] != "Off" && !ParseInt(p[0], n))
                Error(file, lineNo, "\"Moment\" takes \"On\", \"Off\" or a moment number, not " + Quote(p[0]));
            else if ((p[0] == "On" && ctx.scene->moments == 0) ||
                     (p[0] != "On" && p[0] != "Off" && (n < 0 || static_cast<size_t>(n) >= ctx.scene->moments)))
                Error(file, lineNo,
                      "scene " + Quote(ctx.scene->name) + " has " + std::to_string(ctx.scene->moments) +
                          " moments; \"Moment_" + p[0] + "\" shows none");
        } else if (function == "SoundOn" || function == "SoundOff") {
            if (!AudioExists(kRoot + "/Audio/Effects/" + p[0]))
                Error(file, lineNo, "unknown sound effect " + Quote(p[0]) + ": no clip Audio/Effects/" + p[0]);
        } else if (function == "SoundBackgroundChange") {
            if (!AudioExists(kRoot + "/Audio/" + p[0]))
                Error(file, lineNo, "unknown music " + Quote(p[0]) + ": no clip Audio/" + p[0]);
        } else if (function == "MoveBackground") {
            if (p[0] != "Center" && p[0] != "Left" && p[0] != "Right")
                Error(file, lineNo, "\"MoveBackground\" takes Center, Left or Right, not " + Quote(p[0]));
        } else if (function == "ClockSet") {
            if (!IsDecimal(p[0]) || !IsDecimal(p[1]))
                Error(file, lineNo, "\"ClockSet\" takes an hour and a minute as numbers");
        } else if (function == "ChangeHairstyle" || function == "ChangeHairstyleOther") {
            if (!IsMember<GlobalEnum::HairType>(p[0])) Warning(file, lineNo, "unknown hair type " + Quote(p[0]));
        } else if (function == "NextScene") {
            CheckJump(ctx, lineNo, p[0]);
        } else if (function == "SMSConversation") {
            CheckPhone(file, lineNo, p[0]);
        }
    }

    // ---- what the content must give the screens ------------------------------------------
    // A scene's music: the `sound` of its header names a clip of Audio/ (empty: no music).
    void CheckSceneMusic(const XmlFile& f, pugi::xml_node sc, const SceneInfo& scene) {
        // A missing attribute reads as empty here, which means no music; its absence is reported
        // by the scene header check. A path that leaves the folder is not looked up.
        std::string sound = sc.attribute("sound").value();
        if (sound.empty() || !Resources::IsSafePath(kRoot + "/Audio/" + sound)) return;
        if (!AudioExists(kRoot + "/Audio/" + sound))
            Error(f.file, scene.line,
                  "the music " + Quote(sound) + " of scene " + Quote(scene.name) + " does not exist: add Audio/" +
                      sound + ".ogg and its descriptor Audio/" + sound + ".json, or name a clip of Audio/");
    }

    // Gives useful answers after FindLanguages has run; before that the set is empty.
    bool IsOffered(const std::string& lang) const { return offered.count(lang) != 0; }

    // A speaker is shown by its object on the story screen: the panel "Actor_<name>" under
    // Canvas/Panel/Talk, or for a rig its holder under "Actors". Without one the line shows
    // no text and the story can't go on. Said once an actor, at its first line.
    void NoteSpeaker(const std::string& file, int lineNo, const std::string& actor, const ActorInfo& info) {
        // emplace succeeds once for each actor, which is what limits the message to the first
        // line. Without screens the condition ends before it, so firstLines stays empty and
        // CheckSpeakerNames reports nothing either.
        if (!screens || !firstLines.emplace(actor, std::pair{file, lineNo}).second) return;
        // Either object is enough, whatever kind of actor it is; the kind just decides which
        // advice the message gives.
        if (screens->actorPanels.count(actor) || screens->actorHolders.count(actor)) return;
        const std::string screen = kRoot + "/Screens/scene_Template.json";
        if (info.isRig)
            Error(file, lineNo,
                  "actor " + Quote(actor) + " has no holder on the story screen: add an object named " + Quote(actor) +
                      " under \"Actors\" in " + screen + " (its rig comes from Prefabs/" + actor + ".json)");
        else
            Error(file, lineNo,
                  "actor " + Quote(actor) + " has no panel on the story screen: add an object \"Actor_" + actor +
                      "\" under \"Canvas/Panel/Talk\" in " + screen + " (a copy of " + PanelToCopy() +
                      ", renamed); without it the line is read in the plain text box under the name");
    }

    // A speaker's panel of the story screen an author can copy for a new one.
    std::string PanelToCopy() const {
        // Takes the first panel, in the set's order, whose actor is in the book, is no rig and has
        // a plain name: narrators, "Text", "Note" and names with an underscore are passed over as
        // poor models. screens must not be null, which NoteSpeaker has tested before calling.
        for (const auto& name : screens->actorPanels) {
            const auto* info = actors.get(name);
            if (info && !info->isRig && name.find("Narator") == std::string::npos && name != "Text" && name != "Note" &&
                name.find('_') == std::string::npos)
                return "\"Actor_" + name + "\"";
        }
        return "another speaker's panel";
    }
    std::map<std::string, std::pair<std::string, int>> firstLines;  // each speaker's first line

    // A speaker without an entry in ActorNames has a blank name plate in every language.
    void CheckSpeakerNames() {
        // Relies on firstLines and so has to run after CheckScenes. "Me" is exempt from needing an
        // entry.
        std::set<std::string> named;
        for (const auto& entry : actorNameLanguages) named.insert(entry.actor);
        for (const auto& [actor, where] : firstLines)
            if (actor != "Me" && !named.count(actor))
                Error(where.first, where.second,
                      "actor " + Quote(actor) + " has no entry in XML/ActorNames.xml: add <actor name=" + Quote(actor) +
                          "> with a <lang langauge=\"...\">NAME</lang> for each language the first screen offers");
    }

    // "SMSConversation_PHONE_SENDER": PHONE names a panel Actor_PHONE or Actor_PHONE_Phone of
    // the story screen that holds a phone conversation.
    void CheckPhone(const std::string& file, int lineNo, const std::string& phone) {
        // "Off" in whatever letter case is not a phone name and passes. The cast to unsigned char
        // is needed because toupper is undefined for negative values, which bytes of non-ASCII
        // letters can be.
        std::string upper = phone;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!screens || phone.empty() || upper == "OFF") return;
        // Both forms are accepted: the phone "Anna" is found as the panel "Anna" or as
        // "Anna_Phone". The list in the message drops the ending, showing the names as an author
        // would write them.
        if (screens->phonePanels.count(phone) || screens->phonePanels.count(phone + "_Phone")) return;
        std::string known;
        for (const auto& name : screens->phonePanels)
            known += (known.empty() ? "" : ", ") + Quote(ReplaceAll(name, "_Phone", ""));
        Error(file, lineNo,
              "the phone conversation " + Quote(phone) + " names no phone: the story screen has no \"Actor_" + phone +
                  "\" or \"Actor_" + phone + "_Phone\" panel holding a PhoneSMSConversation" +
                  (known.empty() ? std::string() : " (its phones: " + known + ")"));
    }

    // A name plate in a language a player can pick: an actor's entry in ActorNames needs a
    // display name for every one, or its lines fail in that language.
    void CheckOfferedActorNames() {
        // Gathers the missing languages of an entry into one error, with the first of them used in
        // the example to copy.
        for (const auto& entry : actorNameLanguages) {
            std::string missing;
            std::string first;
            for (const auto& lang : offered)
                if (!entry.suffixes.count(lang)) {
                    missing += (missing.empty() ? "" : ", ") + Quote(lang);
                    if (first.empty()) first = lang;
                }
            if (!missing.empty())
                Error(entry.file, entry.line,
                      "actor " + Quote(entry.actor) + " has no display name for " + missing +
                          ", which the first screen offers: add <lang langauge=\"" + first +
                          "\">NAME</lang> (and one for each of the others) to its entry");
        }
    }

    // ---- the story's own branching rules ---------------------------------------------
    // The rules as the story reads them, with the line of each rule and of each of its
    // <when>s (the otherwise's line last, when there is one).
    struct Branching {
        // The rules come without line numbers, so the lines are kept in lists beside them:
        // startLines[r] and startWhenLines[r] belong to rules.starts[r], and the check lists
        // likewise. Every rule added must add to all its lists, or messages would point at the
        // wrong line.
        BranchingRules rules;
        std::vector<int> startLines, checkLines;
        std::vector<std::vector<int>> startWhenLines, checkWhenLines;
    };
    // Has no value when the book has no <branching>. An element without rules still gives a value,
    // with empty lists.
    std::optional<Branching> branching;
    // Filled by CheckJump while the scene files are read and used by CheckBranching. Values from
    // all languages of a scene go into the same set.
    std::map<std::string, std::set<std::string>> storedValues;  // scene name → NextScene values its files store

    // A <when> that lacks an attribute is reported and skipped in both lists together, so whens[i]
    // and lines[i] keep matching.
    std::vector<BranchingRules::When> ReadWhens(const XmlFile& f, pugi::xml_node rule, std::vector<int>& lines) {
        std::vector<BranchingRules::When> whens;
        for (auto when : rule.children("when")) {
            auto value = Required(f, when, "value");
            auto scene = Required(f, when, "scene");
            if (!value || !scene) continue;
            whens.push_back({*value, *scene});
            lines.push_back(f.Line(when));
        }
        return whens;
    }

    void ReadBranching(const XmlFile& f, pugi::xml_node element) {
        branching.emplace();
        for (auto rule : element.children()) {
            if (rule.type() != pugi::node_element) continue;
            std::string kind = rule.name();
            if (kind != "start" && kind != "check") {
                Error(f.file, f.Line(rule), "unknown branching rule <" + kind + ">: a rule is <start> or <check>");
                continue;
            }
            auto lookAt = Required(f, rule, "lookAt");
            if (kind == "start") {
                auto chapter = Required(f, rule, "chapter");
                std::vector<int> lines;
                auto whens = ReadWhens(f, rule, lines);
                // Tested after the <when>s have been read, so their faults are reported even when
                // the rule itself is dropped.
                if (!chapter || !lookAt) continue;
                branching->rules.starts.push_back({*chapter, *lookAt, std::move(whens)});
                branching->startLines.push_back(f.Line(rule));
                branching->startWhenLines.push_back(std::move(lines));
            } else {
                auto scene = Required(f, rule, "scene");
                std::vector<int> lines;
                BranchingRules::Check check{scene.value_or(""), lookAt.value_or(""), ReadWhens(f, rule, lines), {}};
                if (auto otherwise = rule.child("otherwise")) {
                    check.otherwise = Required(f, otherwise, "scene");
                    // Stands behind the lines of the <when>s, which makes this list one longer
                    // than the rule's whens. CheckBranching relies on it being last.
                    lines.push_back(f.Line(otherwise));
                }
                if (!scene || !lookAt) continue;
                branching->rules.checks.push_back(std::move(check));
                branching->checkLines.push_back(f.Line(rule));
                branching->checkWhenLines.push_back(std::move(lines));
            }
        }
    }

    // Where each chapter's scenes are: the chapter (its position) holding a scene name first.
    std::optional<size_t> ChapterOfScene(const std::string& sceneName) const {
        // When several chapters have a scene of that name the earliest counts. The result is a
        // position in chapters, so two results can be compared to see which chapter comes first.
        for (size_t c = 0; c < chapters.size(); ++c)
            if (chapters[c].FindScene(sceneName)) return c;
        return std::nullopt;
    }

    // Every rule names scenes and chapters the story has, and each of its <when>s can match:
    // the scene it looks at stores that value somewhere, and no earlier <when> took it.
    void CheckBranching() {
        if (!branching) return;
        const BranchingRules& rules = branching->rules;
        // Checks the <when>s of a start or check rule against the chapter the jump lands in and
        // the values stored by the scene looked at. A value taken twice is reported as a repeat
        // and not also as never stored.
        auto checkWhens = [&](const std::vector<BranchingRules::When>& whens, const std::vector<int>& lines,
                              const std::string& lookAt, const ChapterInfo* target) {
            std::set<std::string> taken;
            for (size_t w = 0; w < whens.size(); ++w) {
                const auto& when = whens[w];
                if (target && !target->FindScene(when.scene))
                    Error(bookFile, lines[w],
                          "unknown scene " + Quote(when.scene) + ": chapter " + Quote(target->name) +
                              " has no such scene");
                if (!taken.insert(when.value).second)
                    Error(bookFile, lines[w],
                          "this <when> can never match: an earlier <when> of the rule takes the value " +
                              Quote(when.value));
                else if (!storedValues[lookAt].count(when.value))
                    Error(bookFile, lines[w],
                          "this <when> can never match: " + lookAt + " never stores " + Quote(when.value) +
                              " (no NextScene_" + when.value + " in its scene files)");
            }
        };
        std::set<std::string> seenChapters, seenScenes;
        for (size_t r = 0; r < rules.starts.size(); ++r) {
            const auto& rule = rules.starts[r];
            int line = branching->startLines[r];
            const ChapterInfo* chapter = nullptr;
            size_t chapterAt = 0;
            for (size_t c = 0; c < chapters.size(); ++c)
                if (chapters[c].hasScenes && chapters[c].name == rule.chapter) chapter = &chapters[c], chapterAt = c;
            if (!chapter) {
                Error(bookFile, line,
                      "unknown chapter " + Quote(rule.chapter) + ": no chapter of the story book has that name");
                continue;
            }
            if (!seenChapters.insert(rule.chapter).second)
                Error(bookFile, line,
                      "this rule can never match: an earlier <start> rule decides how chapter " + Quote(rule.chapter) +
                          " starts");
            auto lookedIn = ChapterOfScene(rule.lookAt);
            if (!lookedIn) {
                Error(bookFile, line, "unknown scene " + Quote(rule.lookAt) + ": no chapter has such a scene");
                continue;
            }
            // The scene looked at has to lie in an earlier chapter, since on a first play nothing
            // later has stored a value yet. For the chapter at position 2, a scene at position 1
            // is fine and one at position 2 is an error.
            if (*lookedIn >= chapterAt)
                Error(bookFile, line,
                      "this rule can never match on a first play: " + rule.lookAt +
                          " is not in a chapter before chapter " + Quote(rule.chapter));
            checkWhens(rule.when, branching->startWhenLines[r], rule.lookAt, chapter);
        }
        for (size_t r = 0; r < rules.checks.size(); ++r) {
            const auto& rule = rules.checks[r];
            int line = branching->checkLines[r];
            // A check rule names no chapter. It is the one holding the rule's scene, and the
            // scenes it leads to must be in that same chapter.
            auto chapterAt = ChapterOfScene(rule.scene);
            if (!chapterAt) {
                Error(bookFile, line, "unknown scene " + Quote(rule.scene) + ": no chapter has such a scene");
                continue;
            }
            const ChapterInfo& chapter = chapters[*chapterAt];
            if (!seenScenes.insert(rule.scene).second)
                Error(bookFile, line,
                      "this rule can never match: an earlier <check> rule decides where " + rule.scene + " goes");
            else if (!storedValues[rule.scene].count("Check"))
                Error(bookFile, line,
                      "this rule can never match: " + rule.scene +
                          " never stores \"Check\" (add the action NextScene_Check to it)");
            if (!ChapterOfScene(rule.lookAt))
                Error(bookFile, line, "unknown scene " + Quote(rule.lookAt) + ": no chapter has such a scene");
            const auto& lines = branching->checkWhenLines[r];
            // The list may hold one line more than there are <when>s; checkWhens goes by the
            // number of <when>s, so the line of the <otherwise> is not mistaken for one.
            checkWhens(rule.when, lines, rule.lookAt, &chapter);
            if (rule.otherwise && !chapter.FindScene(*rule.otherwise))
                Error(bookFile, lines.back(),
                      "unknown scene " + Quote(*rule.otherwise) + ": chapter " + Quote(chapter.name) +
                          " has no such scene");
        }
    }

    void CheckJump(const SceneContext& ctx, int lineNo, const std::string& value) {
        const auto& file = ctx.file->file;
        // Recorded before the returns below, so that special values such as "Check" and "AnswerA"
        // also count as stored when CheckBranching asks.
        storedValues[ctx.scene->name].insert(value);
        const BranchingRules* rules = branching ? &branching->rules : nullptr;
        // These three values are accepted as they are, without looking for a scene of that name.
        if (value == "AnswerA" || value == "AnswerB" || value == "AnswerC") return;
        if (value == "Check") {
            if (!GlobalVariables::HasCheckRule(rules, ctx.scene->name))
                Warning(file, lineNo,
                        "scene " + Quote(ctx.scene->name) +
                            " has no check rule; \"Check\" goes on with the next scene in order");
            return;
        }
        // The value is the scene's name without its beginning: NextScene_7b goes to "scene_7b",
        // and it has to be in the same chapter.
        if (ctx.chapter->FindScene("scene_" + value)) return;
        // A value a later chapter's start rule looks for ends this chapter on purpose.
        if (GlobalVariables::IsStartRuleValue(rules, ctx.scene->name, value)) return;
        Error(file, lineNo,
              "\"NextScene_" + value + "\" names no scene of chapter " + Quote(ctx.chapter->name) +
                  " (there is no \"scene_" + value + "\"); the chapter would end here");
    }
};

}  // namespace

size_t CheckReport::ErrorCount() const {
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(),
                                             [](const auto& m) { return m.severity == CheckSeverity::Error; }));
}
// Whatever is not an error counts as a warning, so the two numbers add up to the number of
// messages.
size_t CheckReport::WarningCount() const { return messages.size() - ErrorCount(); }

// The file must match exactly, the text just has to occur somewhere in the message. An empty text
// matches every message of the file.
bool CheckReport::Has(std::string_view file, std::string_view text) const {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const auto& m) { return m.file == file && m.message.find(text) != std::string::npos; });
}

// The facts are borrowed for the length of the call. With null the story content is checked on its
// own, without the tests against the screens.
CheckReport CheckContent(const ScreenFacts* screens) {
    Checker checker;
    checker.screens = screens;
    checker.Run();
    // The move is needed because report is a member of a local object; returning it plainly would
    // copy it.
    return std::move(checker.report);
}

// Writes file, line and severity in front of the message, as in "Dovra/XML/StoryBook.xml:12:
// error: ...". A kind, when there is one, comes between the severity and the text.
std::string FormatCheckLine(const CheckMessage& m) {
    return m.file + ":" + std::to_string(m.line) + ": " + (m.severity == CheckSeverity::Error ? "error" : "warning") +
           ": " + (m.kind.empty() ? "" : m.kind + ": ") + m.message;
}

// One is singular and every other number plural, zero included: "1 error, 0 warnings".
std::string FormatCheckSummary(const CheckReport& report) {
    auto count = [](size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); };
    return count(report.ErrorCount(), "error") + ", " + count(report.WarningCount(), "warning");
}

std::string FormatCheckJson(const CheckReport& report) {
    // The ordered JSON type keeps the keys as they are added, so the output is the same from run
    // to run. A report without messages gives an empty array.
    OrderedJson list = OrderedJson::array();
    for (const auto& m : report.messages) {
        list.push_back({{"file", m.file},
                        {"line", m.line},
                        {"severity", m.severity == CheckSeverity::Error ? "error" : "warning"},
                        {"message", m.message}});
        if (!m.kind.empty()) list.back()["kind"] = m.kind;
    }
    // Messages can quote bytes from the content that are not valid UTF-8. The library would throw
    // on them by default; with this setting it writes the replacement character instead.
    return list.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace dovra
