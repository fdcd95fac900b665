#pragma once
// What the front ends share: entering a chapter the way the main menu does, watching the
// screens the story loads (a screen this program doesn't have yet ends the run), and
// reading what the story screen shows through the story runner. No story logic lives here.
#include <optional>
#include <string>
#include <vector>

#include "actors/stage_paths.h"  // the panels the front ends draw besides the runner's line

namespace dovra {

class Node;

// The chapter number to hand to StorySession::Enter for `--chapter`: 0 when the option was
// not given (the saved chapter), the typed number otherwise, a typed 0 or less as -1.
inline int TypedChapter(bool given, int typed) { return !given ? 0 : typed < 1 ? -1 : typed; }

class StorySession {
public:
    StorySession();
    ~StorySession();
    StorySession(const StorySession&) = delete;
    StorySession& operator=(const StorySession&) = delete;

    // Builds the story book as the main menu does and enters chapter `chapter` (1-based; 0
    // for the saved chapter; negative for a number below 1 that a user typed) as a tap on its
    // row would. A non-empty `playerName` is set as the player's name first, as the name
    // panel would. An error text, with the chapters there are, when it can't be played.
    std::optional<std::string> Enter(int chapter, const std::string& playerName = "");
    // As Enter, without loading the story screen: the cursor is on the chapter's saved place
    // for a front end that plays it through the story runner alone.
    std::optional<std::string> Open(int chapter, const std::string& playerName = "");

    // Screens loaded since Enter, in order.
    const std::vector<std::string>& LoadedScreens() const { return loaded; }
    // Set when the story left the story screen (or asked for a screen this program doesn't
    // have yet).
    const std::string& MissingScreen() const { return missing; }
    bool Ended() const { return !missing.empty(); }
    // True when the screen that ended the run exists but couldn't be built (a content fault).
    bool Broken() const { return !loadError.empty(); }
    // The line a front end ends with when the story left for a screen it can't show.
    std::string EndLine() const;
    // "The chapter is over: the story went to the end menu (EndMenu), which this player
    // doesn't have yet."
    static std::string EndLine(const std::string& screen, bool notBuilt = true);

private:
    int subscription = -1;
    int storyEvents = -1;
    std::vector<std::string> loaded;
    std::string missing;
    std::string loadError;
    bool leftStory = false;  // the story went to a screen that exists
};

// What the story screen shows now: the story runner's line and answers, with the panels a
// front end draws besides them (the chapter title, the note).
struct StageView {
    bool onStoryScreen = false;
    std::string title;        // the chapter title, while it is shown
    std::string speaker;      // the actor key of the line or question shown, "" for none
    std::string displayName;  // its name in the story language (the player's name for "Me")
    std::string text;         // the text box's text as typed so far
    std::string plainText;    // the whole line: names put in, not wrapped for the phone's box
    bool italic = false;
    bool rightToLeft = false;
    std::string note;    // the note panel's text, while the note is open
    std::string moment;  // the caption of the moment on screen ("" for none)
    // The phone's bubbles in order, as the sender's name and the message ("" for no phone).
    std::vector<std::pair<std::string, std::string>> phone;
    bool typing = false;               // the line is still typing
    bool lineEnded = false;            // the line is complete: "next" takes a tap
    bool leaving = false;              // the story asked for another screen
    std::vector<std::string> answers;  // the answers that take a tap, in order
    int answersOffered = 0;            // answers of the choice (the buttons reveal one by one)
};

StageView ReadStage();

// What ReadStage says of taps, without reading the panels: true off the story screen, and
// on it while a line is typing or has ended, an answer can be pressed or the story has
// asked for another screen.
bool StageTakesATap();

// True while a cover hides the story screen's line: the chapter title card, the prologue's
// background or the transition cover between scenes.
bool StageCovered();
// Lets the story run until no cover hides its line (at most `limit` story seconds), so a
// picture shows the line as a player reads it. False when a cover stayed up.
bool SettleUntilReadable(double limit = 10);

// Where the story is, for a run that stops there: "chapter 1, scene_2, item 2, line 1
// (Choices without answers)".
std::string DescribeStoryState();

}  // namespace dovra
