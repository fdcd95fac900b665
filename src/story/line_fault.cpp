/*
 * Finds the place in the story's XML that the cursor points at and reports content faults there,
 * to the log and to the diagnostics collectors. Each PlaceOf function loads and parses its XML
 * anew when a fault is met, walks to the element by the cursor's position or names, and turns its
 * offset into a line number. The reporting functions build on these and share Report, which logs
 * the message and splits the place into file and line for the record.
 */
#include "story/line_fault.h"

#include <pugixml.hpp>

#include "platform/diagnostics.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/xmljson.h"
#include "story/parser.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

pugi::xml_node NthChild(pugi::xml_node parent, const char* name, int n) {
    // A negative n gives the empty node, which ElementOf relies on for an answer without
    // idResponse. An empty node has no children, so nested calls need no check in between.
    if (n < 0) return {};
    for (pugi::xml_node child : parent.children(name))
        if (n-- == 0) return child;
    return {};
}

// The element of the cursor's line in a scene file, walked as the scene reader walks it:
// the story items in order (an "TheEnd" item is passed over), a block's lines, a choice's
// question, a response's lines by the answer's response.
pugi::xml_node ElementOf(pugi::xml_node scene, int item, int line, int answer) {
    pugi::xml_node element;
    for (pugi::xml_node child : scene.children("storyItem")) {
        // Passed over without counting: after a block and a "TheEnd" item, the next item has index
        // 1, not 2.
        if (std::string_view(child.attribute("type").value()) == "TheEnd") continue;
        if (item-- == 0) {
            element = child;
            break;
        }
    }
    if (!element) return {};
    if (!element.child("question")) return NthChild(element, "line", line);
    // Before an answer is chosen the index is negative, and the cursor stands on the question
    // itself.
    if (answer < 0) return element.child("question");
    pugi::xml_node chosen = NthChild(element, "answer", answer);
    if (!chosen) return {};
    // idResponse counts the storyItem elements inside this choice, from 0. With a missing one, -1
    // finds nothing and the place falls back to the file alone.
    return NthChild(NthChild(element, "storyItem", chosen.attribute("idResponse").as_int(-1)), "line", line);
}

const StoryScene* CurrentScene(StoryBook& book) {
    const int c = book.PeekCurrentChapter(), s = book.GetCurrentNumOfScene();
    // The cursor may stand one past the last chapter when the story is over; that gives nullptr
    // here, not a fault.
    if (c < 0 || c >= int(book.listChapter.size())) return nullptr;
    const auto& scenes = book.listChapter[size_t(c)].listStoryScene;
    return s >= 0 && s < int(scenes.size()) ? &scenes[size_t(s)] : nullptr;
}

void Report(const std::string& place, const std::string& message) {
    Log::Error(place.empty() ? message : place + ": " + message);
    const size_t colon = place.rfind(':');
    int line = 0;
    if (colon != std::string::npos) ParseInt(place.substr(colon + 1), line);
    Diagnostics::Record({DiagnosticSeverity::Error, colon == std::string::npos ? place : place.substr(0, colon), "",
                         message, line});
}

}  // namespace

std::string PlaceOfCurrentLine() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    const StoryScene* found = book ? CurrentScene(*book) : nullptr;
    if (!found) return {};
    const StoryScene& scene = *found;
    // The scene reader reads the English file when the language has none.
    std::string path = Parser::ScenePath(scene);
    if (!Resources::Exists(path, ".xml") && Resources::Exists(Parser::ScenePathIn(scene, "_usa"), ".xml"))
        path = Parser::ScenePathIn(scene, "_usa");
    auto text = Resources::LoadText(path);
    if (!text) return path;
    const std::string file = path + text->file.extension().string();
    XmlDoc xml;
    ParseXml(xml, text->text, file, true);
    pugi::xml_node element =
        ElementOf(xml.doc.document_element(), book->GetCurrentNumOfStoryItem(), book->GetCurrentNumOfLine(),
                  book->GetCurrentAnswerIndex());
    if (!element) return file;
    // The offset counts from the start of the parsed text, so the line must be looked up in that
    // same text.
    return file + ":" + std::to_string(LineOfOffset(text->text, element.offset_debug()));
}

void ReportLineFault(const std::string& message) { Report(PlaceOfCurrentLine(), message); }

void ReportSpeakerNotInCast(const std::string& actor) {
    Log::Error("Ne postoji actor : -" + actor + "-");
    ReportLineFault("actor \"" + actor + "\" is not in the cast: add <actor name=\"" + actor +
                    "\"> to Dovra/XML/StoryBook.xml; the line is shown in the common text panel");
}

std::string PlaceOfCurrentScene() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    const StoryScene* scene = book ? CurrentScene(*book) : nullptr;
    if (!scene) return {};
    const std::string path = GlobalVariables::projectName + "/XML/StoryBook";
    auto text = Resources::LoadText(path);
    if (!text) return path + ".xml";
    const std::string file = path + text->file.extension().string();
    XmlDoc xml;
    ParseXml(xml, text->text, file, true);
    for (pugi::xml_node chapter : xml.doc.document_element().children("chapter")) {
        // Both names have to match, since the scene's name is looked for only within its own
        // chapter.
        if (scene->nameChapter != chapter.attribute("name").value()) continue;
        for (pugi::xml_node header : chapter.children("scene"))
            if (scene->nameScene == header.attribute("name").value())
                return file + ":" + std::to_string(LineOfOffset(text->text, header.offset_debug()));
    }
    return file;
}

void ReportSceneFault(const std::string& message) { Report(PlaceOfCurrentScene(), message); }

}  // namespace dovra
