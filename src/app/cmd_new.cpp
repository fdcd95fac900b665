// `dovra new DIR`: a story folder of one's own to start from. The story itself (a chapter of
// two scenes with a choice, the narrator and the bookseller Wren, her pictures and the
// bookshop) is the folder content-template/ of the source tree; the screens, interface
// pictures, avatar, sounds and screen texts every story shares are copied from the bundled
// content (kSharedFrame). The story screen loses the bundled cast's objects and gets Wren's
// panel, made as the writing guide says a new speaker's panel is made.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

#include <pugixml.hpp>

#include "app/commands.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xmljson.h"
#include "story/general_global_variables.h"

namespace dovra {
namespace {
namespace fs = std::filesystem;

const fs::path kTemplate = DOVRA_TEMPLATE_CONTENT;

// What every story takes from the bundled content, under Dovra/: whole folders, and the
// files of a resource (its .json, .png, .ogg) for the other entries.
constexpr const char* kSharedFrame[] = {
    "Screens/",           "Animators/",         "Outfits/",          "Audio/Effects/",    "XML/Language/",
    "XML/EditorCharacter.xml",
    "Audio/House_Quiet",  "Audio/MainTheme",    "Audio/Flyby",       "AudioEffect/Drip",  "AudioEffect/Creak",       "Prefabs/Me",        "Prefabs/Mira",
    "Texture/ui_flyby",   "Texture/ui_menu",    "Texture/ui_panels", "Texture/ui_phone",  "Texture/ui_sound",
    "Texture/ui_story",   "Texture/Ui_sound_icons", "Texture/rig_face", "Texture/rig_me", "Texture/rig_mira",
    "Texture/actor_me",   "Texture/actor_note", "Texture/editorClothes", "Texture/editorHair",
    "Texture/bg_MainMenu", "Texture/mom_gallery", "Texture/flyby_CastleFlyby", "Texture/flyby_OwlRibbon",
};

// The bundled cast's objects on the story screen, left out of a new story's, and the panel
// the new speaker's is copied from.
constexpr const char* kBundledCastObjects[] = {"Actor_Tobin_Phone", "Actor_Tobin_Call", "Mira"};
constexpr const char* kPanelToCopy = "Actor_Tobin";
const std::string kNewSpeaker = "Wren";

// The span [begin, end) of the screen object whose "name" (its first key, as the screen
// files write it) is `name`, or none.
std::optional<std::pair<size_t, size_t>> ObjectNamed(const std::string& text, const std::string& name) {
    const size_t key = text.find("\"name\": \"" + name + "\"");
    if (key == std::string::npos) return std::nullopt;
    size_t begin = text.find_last_not_of(" \t\r\n", key - 1);
    if (begin == std::string::npos || text[begin] != '{') return std::nullopt;
    int depth = 0;
    bool inString = false;
    for (size_t i = begin; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return std::pair{begin, i + 1};
        }
    }
    return std::nullopt;
}

// Removes an object of an array with the comma that joins it to a neighbour.
void RemoveObject(std::string& text, const std::string& name) {
    auto span = ObjectNamed(text, name);
    if (!span) return;
    auto [begin, end] = *span;
    size_t after = text.find_first_not_of(" \t\r\n", end);
    if (after != std::string::npos && text[after] == ',') {
        end = text.find_first_not_of(" \t\r\n", after + 1);
    } else {
        size_t before = text.find_last_not_of(" \t\r\n", begin - 1);
        if (before != std::string::npos && text[before] == ',') begin = before;
    }
    text.erase(begin, end - begin);
}

// The story screen of the new story: the bundled one without the bundled cast, with the
// new speaker's panel in the place of the one it copies.
std::optional<std::string> StoryScreenFor(std::string text) {
    for (const char* name : kBundledCastObjects) RemoveObject(text, name);
    const std::string from = std::string("\"name\": \"") + kPanelToCopy + "\"";
    const size_t at = text.find(from);
    if (at == std::string::npos) return std::nullopt;
    text.replace(at, from.size(), "\"name\": \"Actor_" + kNewSpeaker + "\"");
    if (!ParseJson(text, "Dovra/Screens/scene_Template", true)) return std::nullopt;
    return text;
}

bool CopyShared(const fs::path& from, const fs::path& to, std::string& fault) {
    std::error_code ec;
    for (std::string entry : kSharedFrame) {
        if (entry.ends_with('/')) {
            fs::create_directories(to / entry, ec);
            if (!ec) fs::copy(from / entry, to / entry, fs::copy_options::recursive, ec);
            if (ec) return fault = "can't copy " + (from / entry).string() + ": " + ec.message(), false;
            continue;
        }
        const fs::path source = from / entry;
        bool found = false;
        if (fs::path(entry).has_extension()) {
            found = fs::exists(source, ec);
            fs::create_directories((to / entry).parent_path(), ec);
            if (found) fs::copy_file(source, to / entry, ec);
        } else {
            for (const char* ext : {".json", ".png", ".ogg", ".wav"}) {
                fs::path file = source;
                file += ext;
                if (!fs::exists(file, ec)) continue;
                found = true;
                fs::create_directories((to / entry).parent_path(), ec);
                fs::path target = to / entry;
                target += ext;
                fs::copy_file(file, target, ec);
                if (ec) break;
            }
        }
        if (!found) return fault = "the bundled content has no " + source.string(), false;
        if (ec) return fault = "can't copy " + source.string() + ": " + ec.message(), false;
    }
    return true;
}

// Every chapter-1 title becomes `title`; the book's comments (pointers into the writing
// guide) stay.
bool SetTitle(const fs::path& book, const std::string& title) {
    pugi::xml_document doc;
    if (!doc.load_file(book.c_str(), pugi::parse_default | pugi::parse_declaration | pugi::parse_comments))
        return false;
    for (auto chapter : doc.child("storyBook").children("chapter"))
        if (std::string_view(chapter.attribute("name").value()) == "1")
            for (auto lang : chapter.child("nameLanguages").children("lang")) lang.text().set(title.c_str());
    return doc.save_file(book.c_str(), "  ", pugi::format_default, pugi::encoding_utf8);
}

int MakeStory(const std::string& dir, const std::string& title, const std::vector<std::string>& extraLanguages) {
    const fs::path target = dir;
    std::error_code ec;
    if (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec)))
        return UsageError(dir + " already exists and is not empty; give a new folder (nothing was written)");
    std::vector<std::string> languages{"_usa"};
    for (const auto& lang : extraLanguages) {
        if (!GeneralGlobalVariables::IsListedLanguage(lang))
            return UsageError("--lang " + lang + " is not a language suffix (_usa, _ar, _fr, ...; see " +
                              "docs/writing-content.md, \"Adding a language\")");
        if (std::find(languages.begin(), languages.end(), lang) == languages.end()) languages.push_back(lang);
    }
    if (!fs::is_directory(kTemplate / "Dovra", ec))
        return UsageError("the story template " + kTemplate.string() + " is missing");

    const fs::path story = target / "Dovra";
    const bool existed = fs::exists(target, ec);
    std::string fault;
    // A story half written is taken away again: the folder is as it was.
    auto fail = [&](const std::string& why) {
        fs::remove_all(existed ? story : target, ec);
        std::cerr << "dovra: " << why << "; nothing was written\n";
        return 1;
    };
    fs::create_directories(story, ec);
    if (ec) return fail("can't create " + story.string() + ": " + ec.message());
    if (!CopyShared(fs::path(DOVRA_DEFAULT_CONTENT) / "Dovra", story, fault)) return fail(fault);
    fs::copy(kTemplate / "Dovra", story, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("can't copy the story template: " + ec.message());

    const fs::path screen = story / "Screens/scene_Template.json";
    std::optional<std::string> screenText = ReadWholeFile(screen);
    if (screenText) screenText = StoryScreenFor(std::move(*screenText));
    if (!screenText || !WriteFileAtomic(screen, *screenText))
        return fail("can't write the story screen " + screen.string());
    // The avatar editor stands the avatar in front of the story's own background.
    const fs::path editor = story / "Screens/EditorCharacter.json";
    std::optional<std::string> editorText = ReadWholeFile(editor);
    if (!editorText || !WriteFileAtomic(editor, ReplaceAll(*editorText, "Attic_Decor", "Bookshop_Decor")))
        return fail("can't write " + editor.string());
    if (!title.empty() && !SetTitle(story / "XML/StoryBook.xml", title))
        return fail("can't write the title into " + (story / "XML/StoryBook.xml").string());
    // Each further language starts as a copy of the English scenes, to be translated.
    for (const auto& lang : languages) {
        if (lang == "_usa") continue;
        fs::copy(story / "XML/1/_usa", story / "XML/1" / lang, fs::copy_options::recursive, ec);
        if (ec) return fail("can't write the " + lang + " scenes: " + ec.message());
    }

    std::cout << "Wrote a new story to " << dir << " (chapter 1: two scenes and a choice; languages";
    for (const auto& lang : languages) std::cout << " " << lang;
    std::cout << ").\nTry it:\n  dovra --content " << dir << " check\n  dovra --content " << dir
              << " play\nThen follow docs/writing-content.md to make it your own.\n";
    return 0;
}

}  // namespace

void AddNewCommand(CLI::App& app, CommandContext& ctx) {
    auto* cmd = app.add_subcommand(
        "new",
        "Write a small story folder of your own to start from: one chapter of two scenes with a choice, the "
        "narrator and one character (Wren, a bookseller), the screens and pictures it needs. DIR must not exist "
        "or be empty. `dovra --content DIR check` passes on it and `dovra --content DIR play` plays it; "
        "docs/writing-content.md goes on from there.");
    static std::string dir, title;
    static std::vector<std::string> languages;
    cmd->add_option("DIR", dir, "The folder to write (it holds Dovra/ afterwards)")->required();
    cmd->add_option("--title", title,
                    "The chapter's title, in every language (default: \"The Blue Book\", translated)");
    cmd->add_option("--lang", languages,
                    "Language suffixes besides _usa to write scene files for (copies of the English ones, to "
                    "translate), e.g. --lang _ar _fr or --lang _ar,_fr")
        ->expected(1, -1)
        ->delimiter(',');
    cmd->callback([&ctx] { ctx.exitCode = MakeStory(dir, Trim(title), languages); });
}

}  // namespace dovra
