#pragma once
// The story runner: what the story screen shows now, as the story itself tells it, and what
// happens there as typed events. Every front end (terminal player, auto-play transcript,
// screen driver, window, web page) reads this and presses through it; none guesses the
// speaker or the state of a line from where the widgets stand.
//
// The playback controller, the text box and the screen controller report to it; it keeps
// no story logic of its own. There is one story screen at a time, so the runner is
// process-wide, like the story's other state.
#include <string>
#include <vector>

#include "platform/widgets.h"

namespace dovra {

class Line;

// Where the cursor stood when the event happened (0-based list positions).
struct StoryPosition {
    int chapter = 0, scene = 0, item = 0, line = 0, answer = -1;
    std::string sceneName;
    bool operator==(const StoryPosition&) const = default;
};

enum class StoryEventKind {
    ScreenCreated,   // the story screen's controller was created (nothing is shown yet)
    LineShown,       // a line was handed to the stage; its actions run next
    LineStaged,      // the line's actions have run (`moment`: one of them put a moment up)
    LineEnded,       // the line is complete on the text box; "next" takes a tap
    AnswersOffered,  // a choice's question and answers are up (buttons reveal one by one)
    AnswerChosen,    // an answer was chosen; its response follows
    ScreenAsked,     // the story asked for another screen; it loads once the cover closes
};

std::string_view StoryEventName(StoryEventKind kind);  // "line shown", ...

struct StoryEvent {
    StoryEventKind kind;
    StoryPosition at;
    int answer = -1;      // AnswerChosen: the answer's index
    std::string screen;   // ScreenAsked: the screen's name
    bool moment = false;  // LineStaged: an action of the line showed a moment
};

// The line (or the question of a choice) shown now.
struct ShownLine {
    bool present = false;
    bool question = false;
    std::string speaker;      // the actor key of the content ("Mira", "Narator", "Me")
    std::string displayName;  // the actor's name in the story language; the player's name for "Me"
    std::string storedText;   // as the story holds it ("****" and thought marks included)
    std::string plainText;    // names put in, thought marks off, not wrapped or shaped
    std::string boxText;      // as the text box shows it whole: wrapped, shaped for right-to-left
    bool italic = false;      // a thought, or the narrator
    bool rightToLeft = false;
    StoryPosition at;
};

struct OfferedAnswer {
    std::string text;  // as the button shows it
    std::string path;  // the button's object path
    bool pressable = false;
};

class StoryRunner {
public:
    static Listeners<const StoryEvent&>& Events();

    // ---- what is shown now
    static const ShownLine& Current();
    static std::string ShownText();               // the text box's text as typed so far
    static bool Typing();                         // a line is shown and not yet complete
    static bool LineEnded();                      // the line is complete and "next" takes a tap
    static std::vector<OfferedAnswer> Answers();  // empty unless a choice is up
    static bool AllAnswersPressable();            // every offered answer has been revealed
    static bool Leaving();                        // a screen has been asked for: the story screen takes no more taps
    static const std::string& AskedScreen();
    static std::string NamePlate();  // the name plate's text, "" while it is hidden

    // ---- taps, exactly as a player's; false when the button doesn't take one now
    static bool ShowWholeLine();
    static bool Next();
    static bool Choose(size_t index);

    // ---- reports from the story screen
    static void StoryScreenCreated();
    static void ReportLineShown(const Line& line);
    static void ReportLineStaged(bool moment);
    static void ReportTypingStarted();
    static void ReportLineEnded();
    static void ReportAnswersOffered(const Line* question, std::vector<OfferedAnswer> answers);
    static void ReportAnswerChosen(int index);
    static void ReportScreenAsked(const std::string& screen);

    static void Reset();  // back to process start: nothing shown, no listeners

    // The actor's name as the story language gives it; the player's name for "Me"; the key
    // itself when the names file has none.
    static std::string DisplayName(const std::string& actor);
};

}  // namespace dovra
