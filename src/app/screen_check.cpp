#include "app/screen_check.h"

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "actors/stage_paths.h"
#include "platform/animator.h"
#include "platform/diagnostics.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/picture.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"
#include "platform/xmljson.h"
#include "story/general_global_variables.h"

namespace dovra {
namespace {

std::string FileOf(const std::string& resourcePath) { return resourcePath + ".json"; }

// The 1-based line of the JSON file where `"name": "<last path segment>"` is written, or of
// the first mention of `word` after it; 0 when neither is found.
int LineFor(const std::string& resourcePath, const std::string& nodePath, const std::string& word) {
    auto text = Resources::LoadTextWithExtension(resourcePath, ".json");
    if (!text) return 0;
    std::string name = nodePath.substr(nodePath.rfind('/') == std::string::npos ? 0 : nodePath.rfind('/') + 1);
    std::istringstream in(text->text);
    std::string line;
    int n = 0, nameLine = 0, wordLine = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!nameLine && !name.empty() && line.find("\"name\": \"" + name + "\"") != std::string::npos) nameLine = n;
        if (nameLine && !wordLine && !word.empty() && line.find(word) != std::string::npos) wordLine = n;
    }
    return wordLine ? wordLine : nameLine;
}

// The last word of a loader message ("no operation StoryManager.Nxt" -> "Nxt").
std::string LastWord(const std::string& message) {
    size_t end = message.find_last_not_of("\" ");
    if (end == std::string::npos) return {};
    size_t start = message.find_last_of(" .\"", end);
    return message.substr(start == std::string::npos ? 0 : start + 1,
                          end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Turns the loaders' content faults reported since `from` into check messages, with the
// line of the JSON file they point at.
void CollectErrors(const Diagnostics::Collector& faults, size_t from, CheckReport& report,
                   std::set<std::string>& seen) {
    const auto& items = faults.Items();
    for (size_t i = from; i < items.size(); ++i) {
        const Diagnostic& d = items[i];
        if (!d.file.starts_with("Dovra/")) continue;  // not a content file's fault
        // A controller fault names its state or layer ("state Opening"): the name is what
        // the file spells.
        std::string where = d.where;
        if (where.starts_with("state ") || where.starts_with("layer ")) where = where.substr(6);
        const std::string rest = d.where.empty() ? d.message : d.where + ": " + d.message;
        if (!seen.insert(d.file + ": " + rest).second) continue;  // a prefab's fault once, not per copy
        const int line = d.line ? d.line : LineFor(d.file, where, LastWord(d.message));
        report.messages.push_back({FileOf(d.file), line, CheckSeverity::Error, rest});
    }
}

void CheckStoryScreenPaths(const Scene& scene, CheckReport& report) {
    const std::string file = "Dovra/Screens/scene_Template";
    for (const char* path : stage_paths::kLookedUp)
        if (!scene.Find(path))
            report.messages.push_back({FileOf(file), 0, CheckSeverity::Error,
                                       std::string("the story screen has no object \"") + path + "\""});
}

void CheckStageAssets(CheckReport& report) {
    // Rig actors of the cast other than "Me" (which is part of the story screen).
    if (auto book = Resources::LoadTextWithExtension("Dovra/XML/StoryBook", ".xml")) {
        std::set<std::string> rigs;
        std::istringstream in(book->text);
        std::string line;
        while (std::getline(in, line)) {
            size_t a = line.find("<actor name=\"");
            if (a == std::string::npos || line.find("isAnima2D=\"1\"") == std::string::npos) continue;
            std::string name = line.substr(a + 13, line.find('"', a + 13) - a - 13);
            if (name != "Me") rigs.insert(name);
        }
        for (const auto& name : rigs)
            if (!Resources::Exists("Dovra/Prefabs/" + name, ".json"))
                report.messages.push_back({"Dovra/XML/StoryBook.xml", 0, CheckSeverity::Error,
                                           "rig actor " + name + " has no prefab Dovra/Prefabs/" + name});
    }
    if (auto table = Resources::LoadTextWithExtension("Dovra/XML/backgroundAll", ".json")) {
        try {
            if (FindTooDeepJson(table->text)) throw std::runtime_error("too deep");
            Json j = Json::parse(table->text);
            for (const auto& e : j.value("listBackgroundTexture", Json::array())) {
                std::string prefab = e.value("prefabName", "");
                if (!prefab.empty() && !Resources::Exists("Dovra/Prefabs/Backgrounds/" + prefab, ".json"))
                    report.messages.push_back({"Dovra/XML/backgroundAll.json", 0, CheckSeverity::Error,
                                               "background " + e.value("backgroundName", "") +
                                                   " has no prefab Dovra/Prefabs/Backgrounds/" + prefab});
            }
        } catch (const std::exception&) {
            // The story checks report a broken table.
        }
    }
}

void ListPrefabs(const std::string& folder, std::vector<std::string>& out) {
    for (const auto& name : Resources::ListFolder(folder)) {
        std::string path = folder + "/" + name;
        if (name.ends_with(".json")) out.push_back(path.substr(0, path.size() - 5));
        else if (name.find('.') == std::string::npos) ListPrefabs(path, out);
    }
}

// Every file under a resource folder whose name ends with `suffix`, as resource paths.
void ListFiles(const std::string& folder, const std::string& suffix, std::vector<std::string>& out) {
    for (const auto& name : Resources::ListFolder(folder)) {
        std::string path = folder + "/" + name;
        if (name.ends_with(suffix)) out.push_back(path);
        else if (name.find('.') == std::string::npos) ListFiles(path, suffix, out);
    }
}

// Pictures past the size the program reads are refused when drawn; here they are errors,
// found from their headers alone. Sprite sheets are read as the program reads them.
void CheckPictures(const Diagnostics::Collector& faults, CheckReport& report, std::set<std::string>& seen) {
    std::vector<std::string> pictures;
    ListFiles("Dovra", ".png", pictures);
    for (const auto& picture : pictures) {
        auto file = Resources::CheckedPath(picture);
        int width = 0, height = 0;
        if (!file || !ReadPngSize(*file, width, height))
            report.messages.push_back({picture, 0, CheckSeverity::Error, "not a PNG picture that can be read"});
        else if (!PictureSizeAllowed(width, height))
            report.messages.push_back({picture, 0, CheckSeverity::Error,
                                       "the picture declares " + std::to_string(width) + "x" + std::to_string(height) +
                                           " pixels, more than the " + std::to_string(kMaxPictureSide) +
                                           " a side and " + std::to_string(kMaxPicturePixels) +
                                           " in all the program reads"});
    }
    std::vector<std::string> sheets;
    ListFiles("Dovra/Texture", ".json", sheets);
    for (const auto& sheet : sheets) {
        size_t from = faults.Items().size();
        Resources::LoadSpriteSheet(sheet.substr(0, sheet.size() - 5));
        CollectErrors(faults, from, report, seen);
    }
}

// The names of the nodes of `node` and below that are language suffixes (language buttons).
void CollectLanguageButtons(const Node& node, std::set<std::string>& out) {
    if (GeneralGlobalVariables::IsListedLanguage(node.Name())) out.insert(node.Name());
    for (const auto& child : node.Children()) CollectLanguageButtons(*child, out);
}

bool HoldsPhone(const Node& node) {
    if (node.GetComponent("PhoneSMSConversation")) return true;
    for (const auto& child : node.Children())
        if (HoldsPhone(*child)) return true;
    return false;
}

}  // namespace

std::optional<ScreenFacts> ReadScreenFacts() {
    if (!Resources::Exists("Dovra/Screens/scene_Template", ".json")) return std::nullopt;
    Diagnostics::Collector quiet;  // the screen's own faults are reported by CheckScreenContent
    auto story = ScreenLoader::BuildScreen("scene_Template");
    if (!story) return std::nullopt;
    ScreenFacts facts;
    const std::string prefix = "Actor_";
    if (Node* talk = story->Find(stage_paths::kTalk))
        for (const auto& child : talk->Children())
            if (child->Name().starts_with(prefix)) {
                std::string actor = child->Name().substr(prefix.size());
                facts.actorPanels.insert(actor);
                if (HoldsPhone(*child)) facts.phonePanels.insert(actor);
            }
    if (Node* actors = story->Find("Actors"))
        for (const auto& child : actors->Children()) facts.actorHolders.insert(child->Name());
    for (const auto& name : ScreenManager::ScreenNames()) {
        if (!Resources::Exists("Dovra/Screens/" + name, ".json")) continue;
        auto screen = name == "scene_Template" ? std::move(story) : ScreenLoader::BuildScreen(name);
        if (screen)
            for (const auto& root : screen->Roots()) CollectLanguageButtons(*root, facts.offeredLanguages);
    }
    return facts;
}

void CheckScreenContent(CheckReport& report) {
    // The loaders report content faults to the diagnostics sink; collect them for the length
    // of the check.
    Diagnostics::Collector faults;
    std::set<std::string> seen;
    // Where there are screens at all, the list must read and name the story screen, and
    // the story screen must be there: without them play can't show the story.
    if (!Resources::ListFolder("Dovra/Screens").empty()) {
        size_t from = faults.Items().size();
        const auto& names = ScreenManager::ScreenNames();
        CollectErrors(faults, from, report, seen);
        if (!names.empty() && std::find(names.begin(), names.end(), "scene_Template") == names.end())
            report.messages.push_back({"Dovra/Screens/ScreenList.json", 0, CheckSeverity::Error,
                                       "the screen list does not name the story screen \"scene_Template\""});
        if (!Resources::Exists("Dovra/Screens/scene_Template", ".json"))
            report.messages.push_back({"Dovra/Screens/scene_Template.json", 0, CheckSeverity::Error,
                                       "the story screen is missing: the story can't be shown"});
    }
    // Screens that exist as files; a listed screen without one is not built yet.
    for (const auto& name : ScreenManager::ScreenNames()) {
        std::string resource = "Dovra/Screens/" + name;
        if (!Resources::Exists(resource, ".json")) continue;
        size_t from = faults.Items().size();
        auto scene = ScreenLoader::BuildScreen(name);
        CollectErrors(faults, from, report, seen);
        if (scene && name == "scene_Template") CheckStoryScreenPaths(*scene, report);
    }
    // Prefabs, copied into a scratch screen (their set-up runs, as when the story places them).
    std::vector<std::string> prefabs;
    ListPrefabs("Dovra/Prefabs", prefabs);
    Engine::SetActiveScene(std::make_unique<Scene>("ContentCheck"));
    for (const auto& path : prefabs) {
        size_t from = faults.Items().size();
        ScreenLoader::InstantiatePrefab(path, nullptr);
        CollectErrors(faults, from, report, seen);
    }
    Engine::SetActiveScene(nullptr);
    for (const auto& name : Resources::ListFolder("Dovra/Animators")) {
        if (!name.ends_with(".json")) continue;
        size_t from = faults.Items().size();
        LoadAnimatorController("Dovra/Animators/" + name.substr(0, name.size() - 5));
        CollectErrors(faults, from, report, seen);
    }
    CheckPictures(faults, report, seen);
    // Stage assets are only looked for where there is a story screen to put them on.
    if (Resources::Exists("Dovra/Screens/scene_Template", ".json")) CheckStageAssets(report);
}

}  // namespace dovra
