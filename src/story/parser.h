#pragma once
// Readers of the story content files: the story book and actor names, the scene files, the
// appearance catalogue and the background catalogue. A content error stops the read where
// it happens, with one error line; what was read before it stays. Every fault a reader
// meets is reported through Diagnostics (file and line), so `dovra check` can collect it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "story/catalogue.h"
#include "story/story_model.h"

namespace dovra {

// Thrown by the element builders on a content fault (missing element or attribute, a
// number that is not one, a repeated key); the reader that called them catches it, reports
// it (Diagnostics, with the line of the element) and stops. It never leaves the Parser.
class ContentError : public std::runtime_error {
public:
    ContentError(std::string file, std::string message, ptrdiff_t offset)
        : std::runtime_error(file + ": " + message), file(std::move(file)), message(std::move(message)),
          offset(offset) {}
    std::string file;     // the resource read
    std::string message;  // the fault, without the file
    ptrdiff_t offset;     // the element's byte offset in the file
};

class Parser {
public:
    // Limits of the readers. A story text (a line, question or answer) longer than
    // kMaxTextBytes is cut there (at a character boundary) with one error line; a chapter
    // keeps its first kMaxScenesPerChapter scenes, with one error line. File size and
    // nesting depth are limited where files are read and parsed (files.h, xmljson.h).
    static constexpr size_t kMaxTextBytes = 64 * 1024;
    static constexpr size_t kMaxScenesPerChapter = 10000;

    // --- story book: "Dovra/XML/StoryBook" into the session's globals.storyBook ---
    static void ReadXMLBook();
    static StoryScene GetStoryScene(pugi::xml_node scene);
    // "Dovra/XML/ActorNames" into a new globals.actorNamesByLang of the session.
    static void ReadActorNames();

    // --- scene file: "Dovra/XML/" + chapter + "/" + language + "/" + scene ---
    static void ReadXMLScene(StoryScene& scene);
    static Narator GetNarator(pugi::xml_node element);
    static StoryLine GetStoryLine(pugi::xml_node element);
    static Choices GetChoices(pugi::xml_node element);
    static Response GetResponse(pugi::xml_node element);
    static Answer GetAnswer(pugi::xml_node element);
    static Line GetLine(pugi::xml_node element);

    // --- appearance catalogue: "Dovra/XML/EditorCharacter" into the session's globals.storyBook ---
    static void ReadEditorCharacter();
    static MyColor GetMyColor(pugi::xml_node color);
    static HairType GetHairType(pugi::xml_node hair);
    static ClothesType GetClothesType(pugi::xml_node clothes);

    // --- background catalogue: "Dovra/XML/backgroundAll" (JSON) ---
    static std::optional<BackgroundTexturesAll> ReadBackgroundsTexture();

    // Reading state of the scene being read (meaningful during one ReadXMLScene call).
    static std::string sceneName;
    static int32_t storyItemNum;
    static int32_t test_sceneNumWord;

    // The resource path of a scene's file under the current story language.
    static std::string ScenePath(const StoryScene& scene);
    // The same path in another language's folder.
    static std::string ScenePathIn(const StoryScene& scene, std::string_view language);
    // The word count that ReadXMLScene adds to test_sceneNumWord for one line's text.
    static int32_t CountWords(std::string_view text);
};

}  // namespace dovra
