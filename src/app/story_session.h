#pragma once
// What the front ends share: entering a chapter the way the main menu does, watching the
// screens the story loads (a screen this program doesn't have yet ends the run), and
// reading what the story screen shows. No story logic lives here: the front ends press the
// screen's buttons by path and read its objects.
#include <optional>
#include <string>
#include <vector>

namespace dovra {

class Node;

// Paths on the story screen the front ends press and read.
namespace stage_paths {
constexpr const char* kTalk = "Canvas/Panel/Talk";
constexpr const char* kButtonEOL = "Canvas/Panel/Talk/ButtonEOL";
constexpr const char* kButtonNext = "Canvas/Panel/Talk/ButtonNext";
constexpr const char* kNamePlate = "Canvas/Panel/Talk/Actor_Text/Name";
constexpr const char* kChapterTitle = "Canvas/Panel/Talk/ChapterName/Holder/Text";
constexpr const char* kNoteText = "Canvas/Panel/Talk/Actor_Note/HolderTexBox/Image/PositionTexBox/Text";
}  // namespace stage_paths

class StorySession {
public:
    StorySession();
    ~StorySession();
    StorySession(const StorySession&) = delete;
    StorySession& operator=(const StorySession&) = delete;

    // Builds the story book as the main menu does and enters chapter `chapter` (1-based; 0
    // for the saved chapter) as a tap on its row would. A non-empty `playerName` is set as the
    // player's name first, as the name panel would. An error text when it can't be played.
    std::optional<std::string> Enter(int chapter, const std::string& playerName = "");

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
    std::vector<std::string> loaded;
    std::string missing;
    std::string loadError;
    bool leftStory = false;  // the story went to a screen that exists
};

// What the story screen shows now.
struct StageView {
    bool onStoryScreen = false;
    std::string title;          // the chapter title, while it is shown
    std::string speaker;        // the figure in view, or the open actor panel, "" for none
    std::string namePlate;      // the name plate's text, "" when it is hidden
    std::string text;           // the text box's text as typed so far
    bool italic = false;
    bool rightToLeft = false;   // the text is aligned right
    std::string note;           // the note panel's text, while the note is open
    bool typing = false;        // "ButtonEOL" takes a tap
    bool lineEnded = false;     // "ButtonNext" takes a tap
    std::vector<std::string> answers;      // the answer buttons that take a tap, in order
    std::vector<std::string> answerPaths;  // their object paths
    int answersOffered = 0;                // active answer buttons of the open panel (shown one by one)
};

StageView ReadStage();

}  // namespace dovra
