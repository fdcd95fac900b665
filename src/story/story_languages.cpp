/*
 * Works out which languages a story can be offered in, either from the words of an attribute or
 * from the scene files present. `AllLanguages` splits the built-in list into suffixes, and
 * `LanguagesWithEveryScene` puts each through `LanguageHasEveryScene`, which compares folder
 * listings with the scene names. Nothing is cached here, so each call lists the folders again.
 */
#include "story/story_languages.h"

#include <algorithm>
#include <unordered_set>

#include "platform/resources.h"
#include "story/general_global_variables.h"
#include "story/global_variables.h"

namespace dovra {

std::vector<std::string> AllLanguages() {
    std::vector<std::string> out;
    std::string_view list = GeneralGlobalVariables::kAcceptedLanguages;
    for (size_t at = 0; at < list.size();) {
        // The search starts one past the suffix's own underscore: "_usa_ar" is cut at 4 and then
        // at its end, giving "_usa" and "_ar".
        size_t next = list.find('_', at + 1);
        if (next == std::string_view::npos) next = list.size();
        out.emplace_back(list.substr(at, next - at));
        at = next;
    }
    return out;
}

std::vector<std::string> LanguagesNamedIn(std::string_view attribute, std::vector<std::string>* unknown) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < attribute.size()) {
        size_t end = attribute.find_first_of(" ,\t\r\n", at);
        if (end == std::string_view::npos) end = attribute.size();
        std::string word(attribute.substr(at, end - at));
        at = end + 1;
        // A comma followed by a space leaves an empty word between them, which is dropped here.
        // Repeats are looked for only among the accepted words, so an unknown word written twice
        // is reported twice.
        if (word.empty() || std::find(out.begin(), out.end(), word) != out.end()) continue;
        if (GeneralGlobalVariables::IsListedLanguage(word)) out.push_back(std::move(word));
        else if (unknown) unknown->push_back(std::move(word));
    }
    return out;
}

// One listing of each chapter's language folder instead of a look-up of every scene file.
bool LanguageHasEveryScene(const std::vector<ChapterScenes>& chapters, const std::string& language) {
    for (const auto& chapter : chapters) {
        // A chapter without scenes needs no folder. A story with no scenes at all therefore passes
        // for every language.
        if (chapter.scenes.empty()) continue;
        std::string folder = GlobalVariables::projectName + "/XML/" + chapter.chapter + "/" + language;
        if (!Resources::IsSafePath(folder)) return false;
        std::vector<std::string> names = Resources::ListFolder(folder);
        std::unordered_set<std::string> files(names.begin(), names.end());
        for (const auto& scene : chapter.scenes)
            if (!files.contains(scene + ".xml") && !files.contains(scene + ".json") && !files.contains(scene + ".txt"))
                return false;
    }
    return true;
}

std::vector<std::string> LanguagesWithEveryScene(const std::vector<ChapterScenes>& chapters) {
    std::vector<std::string> out;
    for (const std::string& language : AllLanguages())
        if (LanguageHasEveryScene(chapters, language)) out.push_back(language);
    return out;
}

}  // namespace dovra
