#pragma once
// Small stories written in the content format for a test: chapters of scenes, each scene a
// list of story items given as XML, with the catalogues a story book needs.
#include <string>
#include <vector>

#include "story/session.h"
#include "story_fixture.h"

namespace dovra::testing {

struct SceneSpec {
    std::string name;
    std::string items;
};
struct ChapterSpec {
    std::string name;
    std::vector<SceneSpec> scenes;
    std::string state = "Unlock";
};

inline std::string Line(const std::string& text, const std::string& action = "") {
    // An empty action leaves the attribute out altogether instead of writing an empty one.
    return "<line actor=\"Narator\" emotion=\"Neutral\"" + (action.empty() ? "" : " action=\"" + action + "\"") + ">" +
           text + "</line>";
}
inline std::string Block(const std::string& text, const std::string& action = "") {
    return "<storyItem type=\"Narator\">" + Line(text, action) + "</storyItem>";
}
// A choice whose answers carry these actions ("" for none), each with its own response.
inline std::string Choice(const std::vector<std::string>& answerActions) {
    std::string x = "<storyItem type=\"Choices\"><question actor=\"Me\" emotion=\"Neutral\">Which?</question>";
    // Response and answer share the same number, so answer 1 leads to the response "Answered 1".
    for (size_t i = 0; i < answerActions.size(); ++i)
        x += "<storyItem index=\"" + std::to_string(i) + "\">" + Line("Answered " + std::to_string(i)) + "</storyItem>";
    for (size_t i = 0; i < answerActions.size(); ++i)
        x += "<answer idResponse=\"" + std::to_string(i) + "\"" +
             (answerActions[i].empty() ? "" : " action=\"" + answerActions[i] + "\"") + ">Answer " + std::to_string(i) +
             "</answer>";
    return x + "</storyItem>";
}

class WrittenStory : public StoryWorld {
protected:
    // `branching`: the story book's own branching rules, as XML ("" for none).
    void WriteStory(const std::vector<ChapterSpec>& chapters, const std::string& branching = "") {
        OwnContent();
        std::string book = "<storyBook>";
        for (const auto& ch : chapters) {
            book += "<chapter name=\"" + ch.name + "\" state=\"" + ch.state +
                    "\"><nameLanguages><lang langauge=\"_usa\">Chapter</lang></nameLanguages>";
            for (const auto& sc : ch.scenes) {
                book += "<scene name=\"" + sc.name +
                        "\" isAvatar=\"0\" background=\"b\" side=\"Center\" sound=\"s\" isEditAvatar=\"0\"/>";
                Write("Dovra/XML/" + ch.name + "/_usa/" + sc.name + ".xml", "<scene>" + sc.items + "</scene>");
            }
            book += "</chapter>";
        }
        Write("Dovra/XML/StoryBook.xml", book + branching + "</storyBook>");
        Write("Dovra/XML/ActorNames.xml", "<root><actors/></root>");
        Write("Dovra/XML/EditorCharacter.xml", "<root/>");
        Write("Dovra/XML/backgroundAll.json", "{\"listBackgroundTexture\": []}");
        Session::Current().general.strMyLanguage = "_usa";
    }
};

}  // namespace dovra::testing
