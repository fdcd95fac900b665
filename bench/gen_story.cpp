// gen_story: writes a large story in the real content format, for measurements.
//   gen_story --out DIR [--size table|table3|table10|table30] [--chapters N] [--scenes N] [--lines N]
//             [--choices N] [--words N] [--languages N] [--seed N]
// The result is a content folder: `dovra --content DIR check`, `story_bench --content DIR`.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "story_generator.h"

int main(int argc, char** argv) {
    using namespace dovra::bench;
    CLI::App app{
        "Writes a generated story (the bundled story's screens and cast, generated chapters)\n"
        "into a content folder, for benchmarks.",
        "gen_story"};
    std::string out, size = "table";
    std::string base = DOVRA_DEFAULT_CONTENT;
    StoryShape shape;
    int chapters = 0;
    app.add_option("--out", out, "Content folder to write (its Dovra/ is replaced)")->required();
    app.add_option("--size", size,
                   "table: 20 chapters x 50 scenes, 40,000 lines; table3, table10, table30: three, ten, thirty times "
                   "the chapters")
        ->check(CLI::IsMember({"table", "table3", "table10", "table30"}));
    app.add_option("--chapters", chapters, "Number of chapters (overrides --size)")->check(CLI::Range(1, 100000));
    app.add_option("--scenes", shape.scenesPerChapter, "Scenes per chapter")->check(CLI::Range(1, 100000));
    app.add_option("--lines", shape.linesPerScene, "Lines per scene file")->check(CLI::Range(1, 100000));
    app.add_option("--choices", shape.choicesPerScene, "Choices per scene")->check(CLI::Range(0, 1000));
    app.add_option("--words", shape.wordsPerLine, "Words per line, on average")->check(CLI::Range(2, 1000));
    app.add_option("--languages", shape.languages, "Scene files for the first N language suffixes")
        ->check(CLI::Range(1, 20));
    app.add_option("--seed", shape.seed, "Random seed of the text");
    app.add_option("--base", base, "Content folder whose screens, cast and tables are copied");
    CLI11_PARSE(app, argc, argv);

    shape.chapters = chapters ? chapters : TableStory(size == "table" ? 1 : std::stoi(size.substr(5))).chapters;
    try {
        GeneratedCounts counts = GenerateStory(shape, out, base);
        std::cout << out << ": " << Describe(counts) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "gen_story: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
