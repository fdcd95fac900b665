#pragma once
// A copy of the bundled content whose first chapter is one scene of a test's own, for
// end-to-end runs of the program on a small story.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/xmljson.h"

namespace dovra::testing {

inline const std::filesystem::path kAppFixtures = std::filesystem::path(DOVRA_FIXTURES) / "app";

// Copies the bundled content under `home`/content; chapter 1 keeps only its first scene,
// read from `sceneFile`. Returns the content folder.
inline std::filesystem::path CopyWithFirstScene(const TempFolder& home, const std::filesystem::path& sceneFile) {
    namespace fs = std::filesystem;
    fs::path root = home / "content";
    fs::copy(DOVRA_DEFAULT_CONTENT, root, fs::copy_options::recursive);
    fs::path book = root / "Dovra/XML/StoryBook.xml";
    std::string text = ReadAll(book);
    size_t from = text.find("<scene name=\"scene_2\"");
    size_t to = text.find("</chapter>", from);
    text.erase(from, to - from);
    std::ofstream(book, std::ios::trunc) << text;
    fs::copy_file(sceneFile, root / "Dovra/XML/1/_usa/scene_1.xml", fs::copy_options::overwrite_existing);
    return root;
}

inline std::vector<Json> ReadTranscript(const std::filesystem::path& file) {
    std::vector<Json> out;
    std::istringstream lines(ReadAll(file));
    for (std::string line; std::getline(lines, line);) out.push_back(Json::parse(line));
    return out;
}

}  // namespace dovra::testing
