#include "story/story_languages.h"

#include <algorithm>

#include "platform/resources.h"
#include "story/general_global_variables.h"
#include "story/global_variables.h"

namespace dovra {

namespace {
// A scene file is read as .xml, .json or .txt, as any text resource.
bool SceneFileExists(const std::string& resource) {
    return Resources::Exists(resource, ".xml") || Resources::Exists(resource, ".json") ||
           Resources::Exists(resource, ".txt");
}
}  // namespace

std::vector<std::string> AllLanguages() {
    std::vector<std::string> out;
    std::string_view list = GeneralGlobalVariables::kAcceptedLanguages;
    for (size_t at = 0; at < list.size();) {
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
        if (word.empty() || std::find(out.begin(), out.end(), word) != out.end()) continue;
        if (GeneralGlobalVariables::IsListedLanguage(word)) out.push_back(std::move(word));
        else if (unknown) unknown->push_back(std::move(word));
    }
    return out;
}

std::vector<std::string> LanguagesWithEveryScene(const std::vector<ChapterScenes>& chapters) {
    std::vector<std::string> out;
    for (const std::string& language : AllLanguages()) {
        bool every = true;
        for (const auto& chapter : chapters)
            for (const auto& scene : chapter.scenes) {
                std::string resource = GlobalVariables::projectName + "/XML/" + chapter.chapter + "/" + language + "/" + scene;
                if (every && !(Resources::IsSafePath(resource) && SceneFileExists(resource))) every = false;
            }
        if (every) out.push_back(language);
    }
    return out;
}

}  // namespace dovra
