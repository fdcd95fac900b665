#pragma once
// Writes large stories in the real content format, for the benchmarks: the bundled story's
// screens, cast, catalogues and language tables, with generated chapters and scene files in
// place of its own. The story plays on the bundled story screen: narrator, rig and panel
// actors, choices of two or three answers with multi-line responses, variant scenes reached
// by jumps, and the line actions the story screen plays.
#include <cstdint>
#include <filesystem>
#include <string>

namespace dovra::bench {

struct StoryShape {
    int chapters = 20;
    int scenesPerChapter = 50;  // variant pairs included
    int linesPerScene = 40;     // every line and question of the file
    int choicesPerScene = 4;
    int wordsPerLine = 12;  // on average
    int languages = 1;      // scene files written for the first n language suffixes
    std::uint32_t seed = 1;
};

// The story of the large-story measurements (20 chapters × 50 scenes, 40,000 lines,
// 4,000 choices, about 500,000 words), and that size times `factor` in chapters.
StoryShape TableStory(int factor = 1);

struct GeneratedCounts {
    long long chapters = 0, scenes = 0, sceneFiles = 0, lines = 0, choices = 0, words = 0, bytes = 0;
};

// Writes the story under `contentDir` (which then holds "Dovra/"), taking everything that is
// not chapters or scene files from `baseContentDir` (normally the bundled content). Any story
// already there is replaced. Throws std::runtime_error when a file cannot be written.
GeneratedCounts GenerateStory(const StoryShape& shape, const std::filesystem::path& contentDir,
                              const std::filesystem::path& baseContentDir);

std::string Describe(const GeneratedCounts& counts);

}  // namespace dovra::bench
