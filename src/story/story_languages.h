#pragma once
// The languages a story offers its players. The story book may name them on its root,
// `<storyBook languages="_usa _ar">` (suffixes separated by spaces or commas); without that
// the story offers every language that has a scene file for each scene of every chapter.
// The first screen and the options show a button only for these, and `dovra check` holds
// each of them to a title, actor names and scene files.
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

// The story book's root attribute that names the languages.
inline constexpr const char* kLanguagesAttribute = "languages";

// Every language suffix a player can be offered, in the order of the language list.
std::vector<std::string> AllLanguages();

// The suffixes of a `languages` attribute, in its order, each once; the words that are no
// language suffix go to `unknown` (when given).
std::vector<std::string> LanguagesNamedIn(std::string_view attribute, std::vector<std::string>* unknown = nullptr);

// A chapter's folder name under Dovra/XML and the names of its scenes.
struct ChapterScenes {
    std::string chapter;
    std::vector<std::string> scenes;
};

// The languages of AllLanguages() with a scene file "Dovra/XML/CHAPTER/SUFFIX/SCENE" for every
// scene of the chapters given (chapters without scenes ask nothing).
std::vector<std::string> LanguagesWithEveryScene(const std::vector<ChapterScenes>& chapters);
bool LanguageHasEveryScene(const std::vector<ChapterScenes>& chapters, const std::string& language);

}  // namespace dovra
