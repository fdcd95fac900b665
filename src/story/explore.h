#pragma once
// The path explorer behind `dovra explore`: it walks every answer of every choice with the
// story's own runner (`StoryFlow`, with no screen) and branching rules, from a fresh
// player's start, and merges states that are equal in everything the rest of the story can
// still read (position and the stored branching values some later rule or scene end looks
// at), so the walk grows with the story's size and not with its number of paths. Path
// counts are exact decimal numbers.
#include <string>
#include <vector>

namespace dovra {

struct ExploreOptions {
    // 1-based position in the chapter list; 0 walks every chapter from the story's start;
    // negative is a number below 1 that a user typed (an error naming the chapters there are).
    // A single chapter is entered once for every distinct set of earlier answers it can be
    // entered with (as the chapters before it leave them) and explored to its end.
    int chapter = 0;
};

struct ExploreReport {
    struct Scene {
        std::string chapter, scene, paths;
    };
    struct Ending {
        std::string chapter, paths;
    };
    struct Unreachable {
        std::string chapter, scene, reason;
    };
    struct UnreachableAnswer {
        std::string chapter, scene;
        int item = 0, answer = 0;
        std::string text, reason;
    };
    struct SameChoice {
        std::string chapter, scene;
        int item = 0;
        std::string question;
    };
    struct Stall {
        std::string chapter, scene;
        int item = -1;  // -1: at the scene's end
        std::string reason, paths;
    };
    struct Cycle {
        std::string chapter, from, to;
    };

    std::vector<std::string> chapters;  // names of the chapters explored, in order
    std::string paths = "0";            // complete paths from the start
    size_t states = 0;                  // merged states walked
    std::string note;                   // how a single chapter was entered, when it matters
    std::vector<Scene> scenes;          // scenes reached: paths through each
    std::vector<Ending> endings;        // chapter ends reached: paths through each
    std::vector<Unreachable> unreachable;
    std::vector<UnreachableAnswer> unreachableAnswers;
    std::vector<SameChoice> sameChoices;  // choices whose answers all lead to the same state
    std::vector<Stall> stalls;
    std::vector<Cycle> cycles;
    std::vector<std::string> errors;  // content errors met on the way, each once

    // An unreachable scene or a stall: `dovra explore` exits 1.
    bool Failed() const { return !unreachable.empty() || !stalls.empty(); }
};

// Reads the story under the current content root in the current story language
// (GeneralGlobalVariables::strMyLanguage) and explores it. The preference store is replaced
// by an empty one in memory: the walk is a new player's and touches no saved progress. An
// error text when there is nothing to explore (no story book, no such chapter).
struct ExploreResult {
    ExploreReport report;
    std::string error;
};
ExploreResult ExploreStory(const ExploreOptions& options);

std::string FormatExploreText(const ExploreReport& report);
std::string FormatExploreJson(const ExploreReport& report);

}  // namespace dovra
