/*
 * Compares the modification time of the scene file in play with the last one seen, reads the scene
 * again when it differs and puts the player back on their line. Poll finds the file and decides;
 * Reload does the reading. The error text links the two, since Poll works out its result from how
 * Reload left it.
 */
#include "app/scene_watch.h"

#include "platform/diagnostics.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/screens.h"
#include "platform/xmljson.h"
#include "story/parser.h"
#include "story/saved_line.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

// A chapter or scene index outside its list gives nullptr, just as a missing book does. The
// pointer leads into the book's own list, so use it at once and don't keep it.
StoryScene* CurrentScene() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book) return nullptr;
    const int c = book->PeekCurrentChapter(), s = book->GetCurrentNumOfScene();
    if (c < 0 || c >= int(book->listChapter.size())) return nullptr;
    auto& scenes = book->listChapter[size_t(c)].listStoryScene;
    return s >= 0 && s < int(scenes.size()) ? &scenes[size_t(s)] : nullptr;
}

// The error_code form doesn't throw: a file that can't be looked at gives the default time, which
// Poll compares like any other.
std::filesystem::file_time_type WrittenAt(const std::filesystem::path& file) {
    std::error_code ec;
    auto at = std::filesystem::last_write_time(file, ec);
    return ec ? std::filesystem::file_time_type{} : at;
}

}  // namespace

bool SceneWatch::Poll() {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook || ScreenManager::CurrentScreenName() != "scene_Template") return false;
    nextLook = now + std::chrono::milliseconds(100);
    StoryScene* scene = CurrentScene();
    if (!scene) return false;
    auto text = Resources::LoadText(Parser::ScenePath(*scene));
    if (!text) return false;
    if (text->file != file) {  // another scene: watched from now on
        file = text->file;
        seen = WrittenAt(file);
        error.clear();
        return false;
    }
    const auto at = WrittenAt(file);
    if (at == seen) return false;
    // Noted before the read, so a broken save is tried once and not again at every look.
    seen = at;
    const std::string before = error;
    Reload();
    // Also true for a failed read whose message differs from the last one, so a new error reaches
    // the caller; the same error again gives false.
    return error.empty() || error != before;
}

void SceneWatch::Reload() {
    StoryScene& scene = *CurrentScene();
    const std::string resource = Parser::ScenePath(scene);
    auto text = Resources::LoadText(resource);
    if (!text) {
        error = resource + ": can't be read (" + Resources::LastLoadFault() + ")";
        return;
    }
    // Parsed into a separate document first, so broken XML leaves the scene untouched.
    XmlDoc xml;
    ParseXml(xml, text->text, resource, true);
    if (!xml.ok) {
        error = xml.error;
        return;
    }
    // The line the player is on, by its identity, before its scene is read again.
    GlobalVariables& globals = Session::Current().globals;
    globals.SaveCurrentProgress();
    auto lastGood = std::move(scene.listStoryItems);
    auto lastGoodText = scene.fileText;
    // A moved-from list has no promised content, so it is emptied before the parser fills it.
    scene.listStoryItems.clear();
    Diagnostics::Collector faults;
    Parser::ReadXMLScene(scene);
    if (!faults.Items().empty() || scene.listStoryItems.empty()) {
        const Diagnostic* first = faults.Items().empty() ? nullptr : &faults.Items().front();
        error = first ? first->file + (first->line > 0 ? ":" + std::to_string(first->line) : "") + ": " + first->message
                      : resource + ": the scene has no story items";
        scene.listStoryItems = std::move(lastGood);
        scene.fileText = lastGoodText;
        return;
    }
    error.clear();
    // Works on the new items, and before the screen is loaded, so the screen starts from the
    // restored line.
    SavedLine::Restore(*globals.storyBook);
    Log::Info("Watch: " + resource + " read again; the story goes on from the line it was on");
    ScreenManager::LoadScreen("scene_Template");
}

}  // namespace dovra
