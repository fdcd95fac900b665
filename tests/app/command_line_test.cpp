// The command line agrees with itself: chapters are counted from 1 wherever a user types
// one, a number out of range gets one plain line naming the chapters there are, and every
// help text fits an 80-column terminal.
#include <gtest/gtest.h>

#include <sstream>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"

namespace dovra {
namespace {

using testing::RunDovra;
using testing::TempFolder;

// The subcommands a help text lists under "Subcommands:".
std::vector<std::string> SubcommandsIn(const std::string& help) {
    // A name is taken from a line indented by exactly two spaces and runs to the next space: "
    // play  Plays" gives substr(2, 6 - 2), which is "play". Deeper lines are wrapped descriptions
    // and are skipped.
    std::vector<std::string> names;
    std::istringstream in(help);
    std::string line;
    bool listing = false;
    while (std::getline(in, line)) {
        // The heading only switches the listing on; a blank line switches it off, so options
        // printed after it aren't taken for subcommands.
        if (line == "Subcommands:") listing = true;
        else if (line.empty()) listing = false;
        else if (listing && line.rfind("  ", 0) == 0 && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

TEST(CommandLine, EveryHelpFitsEightyColumns) {
    TempFolder home;
    // Starts with one empty argument list, which stands for the program's own help.
    std::vector<std::vector<std::string>> commands = {{}};
    // The list grows while it is walked, so subcommands at any depth get their turn. It goes by
    // index and rereads size(), since push_back may move the elements and would break an iterator
    // or a range-for.
    for (size_t i = 0; i < commands.size(); ++i) {
        // A copy, so that --help doesn't end up in the middle of the deeper commands built from
        // the same entry.
        auto args = commands[i];
        args.push_back("--help");
        auto run = RunDovra(home.path, args);
        SCOPED_TRACE(run.out);
        EXPECT_EQ(run.exitCode, 0);
        std::istringstream in(run.out);
        std::string line;
        while (std::getline(in, line)) EXPECT_LE(line.size(), 80u) << line;
        for (const auto& sub : SubcommandsIn(run.out)) {
            auto deeper = commands[i];
            deeper.push_back(sub);
            commands.push_back(deeper);
        }
    }
    // If the heading or indent of the help changed, the walk would stop after the first help and
    // pass; this count catches that.
    EXPECT_GT(commands.size(), 10u) << "the subcommands were not found in the help";
}

TEST(CommandLine, ACommandWithoutItsSubcommandPointsToItsOwnHelp) {
    TempFolder home;
    auto run = RunDovra(home.path, {"prefs"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "dovra: prefs needs list, get, set, delete or reset (see dovra prefs --help)\n");
    // One level down, the hint has to name the deeper command, not just prefs.
    EXPECT_NE(RunDovra(home.path, {"prefs", "set", "Key"}).err.find("(see dovra prefs set --help)"), std::string::npos);
}

// The bundled book lists 5 chapters: 1 to 3 to play, an end and a promotion.
TEST(CommandLine, AChapterNumberOutOfRangeNamesTheChaptersThereAre) {
    struct Case {
        const char* chapter;
        const char* says;
    };
    // Chapter 2 is refused for being locked, while 4 and 5 exist but can't be played at all, so
    // each kind of refusal has its own wording.
    const Case cases[] = {
        {"0", "chapters count from 1: the story has 5 chapters, 1 to 3 playable"},
        {"-2", "chapters count from 1: the story has 5 chapters, 1 to 3 playable"},
        {"9", "there is no chapter 9: the story has 5 chapters, 1 to 3 playable"},
        {"2", "chapter 2 is locked until chapter 1 is played to its end (open now: 1)"},
        {"4", "chapter 4 (End) isn't playable: the playable ones are 1 to 3"},
        {"5", "chapter 5 (Promotion) isn't playable: the playable ones are 1 to 3"},
    };
    for (const char* command : {"play", "autoplay", "shot"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(command) + " --chapter " + c.chapter);
            // A new home for each of the 18 runs means no saved progress, which the locked message
            // for chapter 2 depends on.
            TempFolder home;
            std::vector<std::string> args = {"--data-dir", (home / "data").string(), command, "--chapter", c.chapter};
            // With an output file given, the chapter is the only thing left for shot to refuse.
            if (std::string(command) == "shot") args.insert(args.end(), {"--out", (home / "x.png").string()});
            std::string input;
            auto run = RunDovra(home.path, args, &input);
            EXPECT_EQ(run.exitCode, 2);
            // The whole error output is compared, so an extra line fails too.
            EXPECT_EQ(run.err, std::string("dovra: ") + c.says + "\n");
        }
    }
    TempFolder home;
    auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "explore", "--chapter", "0"});
    EXPECT_EQ(run.err, "dovra: chapters count from 1: the story has 5 chapters, 1 to 3 playable\n");
}

}  // namespace
}  // namespace dovra
