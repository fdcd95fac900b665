#pragma once
// The story as a player meets it, one line at a time: the runner that walks the cursor
// (`StoryBook`), offers the answers of a choice, stores an answer's branching value, runs
// each line's actions in the story's order and ends a scene, a chapter or the story. It
// needs no widget: with no presenter attached a line is complete as soon as it is shown, and
// only the story's own effects of the actions (the branching values) are carried out, so a
// test or a tool can play the story with no scene graph.
//
// The story screen attaches a presenter (`StoryPresenter`, the playback controller): the
// runner hands it each step to animate and waits for it to say a line is complete
// (`PresentationDone`). Front ends read what is shown now here and listen to `Events()`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/listeners.h"
#include "story/global_enum.h"
#include "story/story_history.h"

namespace dovra {

class Line;
class StoryBook;
class ActionStory;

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
    std::string text;  // as the button shows it: shaped for right-to-left, names put in
    std::string path;  // the button's object path; "" with no presenter
    bool pressable = false;
    std::string plainText;  // names put in, not shaped: for reading aloud
};

// How a run stands after the story left the current scene.
enum class StoryEnd {
    None,     // still in the scene
    Scene,    // the scene ended and the cursor is on the next scene of the chapter
    Chapter,  // the chapter ended and the next one is open
    Story,    // the last chapter ended
};

// What the story screen does with each step of the runner. Every call is made at the point
// of the step the story screen has always done it at; the runner keeps the order.
class StoryPresenter {
public:
    virtual ~StoryPresenter() = default;
    // Before "line shown": the line goes onto the text box.
    virtual void PutUpLine(const Line& line) = 0;
    // After "line shown", before the line's actions: the speaker comes forward.
    virtual void StageLine(const Line& line) = 0;
    virtual void RunAction(const ActionStory& action) = 0;
    // The line's actions have run, before "line staged".
    virtual void LineActionsDone(const Line& line) = 0;
    // Puts a choice up; fills each answer's button path. Before "answers offered".
    virtual void OfferAnswers(bool quest, const Line* question, std::vector<OfferedAnswer>& answers) = 0;
    // After "answer chosen", before the response's first line.
    virtual void TakeAnswerDown(int index) = 0;
    // The scene has no more items: before the cursor moves on.
    virtual void SceneEnding() = 0;
    virtual void GoToNextScene() = 0;  // the cursor is on the next scene
    virtual void GoToEndMenu() = 0;    // the chapter ended (or the story, off the main menu)
    virtual void StoryEnded() = 0;     // the last chapter ended
    // The line's text as the text box shows it whole (none: no text box, the plain text);
    // whether the box is right-to-left.
    virtual std::optional<std::string> BoxText(const std::string& text) = 0;
    virtual bool RightToLeft() = 0;
    // Shows the line being typed whole at once. False when nothing is being typed.
    virtual bool CompleteLine() = 0;
    // After a step back: the cursor is on the line to show again, the player's state is as
    // it was then. True when the presenter shows it again itself (the story screen is built
    // again, as after a restart); false: the runner shows it as `Resume` does.
    virtual bool ShowAgain() { return false; }
};

class StoryFlow {
public:
    // ---- what is shown now

    // The line or question shown now; `present` is false before the first line and between
    // an answer and its response. The speaker's display name is in the story language.
    const ShownLine& Current() const { return current; }
    // The answers of the choice shown now (at most four), in the order shown; empty unless a
    // choice is up. With no presenter every answer is pressable.
    const std::vector<OfferedAnswer>& Answers() const { return answers; }
    // A line is shown and its presentation has not said it is complete.
    bool Typing() const { return current.present && !current.question && !ended; }
    // The line is complete and no screen has been asked for: `Next` moves on.
    bool LineEnded() const { return current.present && !current.question && ended && askedScreen.empty(); }
    // The story asked the story screen for another screen (empty: none).
    const std::string& AskedScreen() const { return askedScreen; }
    // Where the last scene end left the run; None while a scene is being played.
    StoryEnd End() const { return end; }
    Listeners<const StoryEvent&>& Events() { return events; }
    // How many branching values the runner has stored itself (with no presenter): a count
    // that moves whenever a line's or an answer's action has stored one.
    int BranchingValuesStored() const { return branchingValuesStored; }

    // ---- operations on the story

    // Shows the line at the cursor, or what follows the cursor's item when it has no line
    // there (a choice, the next item, the scene's end). Emits "line shown" and "line
    // staged" (and "line ended" with no presenter) or "answers offered".
    void Resume();
    // Completes the line being typed (the presenter shows it whole). False when no line is
    // being typed or no presenter is attached (a line is whole at once then).
    bool ShowWholeLine();
    // Moves to the next line and shows it, running its actions before it returns (what they
    // store is stored). Never moves past a choice that has not been answered and does
    // nothing while a line is still being presented or a screen has been asked for: false then.
    // It is the player's tap: auto-forward and skip stop.
    bool Next();
    // The story screen's "next" as its button runs it: moves on from whatever is shown.
    void Advance();
    // Takes answer `index` of Answers(): stores its branching value, emits "answer chosen",
    // shows its response's first line, then runs the answer's own actions. False when no
    // choice is up, there is no such answer or a screen has been asked for.
    bool Choose(size_t index);
    // As `Choose`, for the story screen's answer buttons: index -1 (a button that is none of
    // the answers) stores nothing and goes on from the cursor.
    void ChooseFromScreen(int index);
    // Shows `line` as the one at the cursor (the cursor does not move): emits "line shown",
    // runs its actions, emits "line staged".
    void Show(const Line& line);
    // Offers the choice at the cursor (`quest`: on the quest panel): its question, its
    // first four answers; emits "answers offered".
    void ShowChoice(bool quest);
    // The scene's end as the story screen reaches it: the cursor moves to the next scene,
    // else the chapter or the story ends (`End()` says which).
    void EndScene();
    void EndChapter();
    void EndStory();
    // With no presenter: reads the scene the cursor is on and shows its first line, after
    // `End()` said Scene. The story screen reads it when it is built again.
    void EnterScene();

    // ---- reports from the presenter

    void Attach(StoryPresenter* presenter);  // nullptr: no presenter
    StoryPresenter* Presenter() const { return presenter; }
    // The story screen was built: nothing is shown, no screen is asked for.
    void ScreenCreated();
    void TypingStarted() { ended = false; }
    // The line shown now is complete on the text box: emits "line ended".
    void PresentationDone();
    // The story screen asked for another screen: emits "screen asked for".
    void ScreenAsked(const std::string& screen);

    // Back to process start: nothing shown, no listeners, no presenter, nothing to step
    // back to, auto-forward and skip off.
    void Reset();

    // ---- reading aids: the history, one step back, auto-forward and skip

    // Every line shown so far, oldest first, with the answer chosen at each choice: kept in
    // the store with the progress, as read.
    std::vector<HistoryLine> History() const { return StoryHistory::Lines(); }
    // The line or question shown now had been seen before (by its identity, in any run).
    bool SeenBefore() const { return seenBefore; }

    // There is a line of this chapter, shown since the story screen was entered, before the
    // one shown now.
    bool CanStepBack() const { return steps.size() >= 2 && askedScreen.empty(); }
    // Back to the line shown before this one (from an answer's response: back to its choice,
    // from a choice: to its question). The store's progress is put back to what it was while
    // that line was on screen (branching values, chapter states, finished marks, outfit,
    // detour markers; the cursor stored at that line), the history loses the lines after it,
    // and it is shown again. Auto-forward and skip stop. False when there is nothing to go
    // back to. With a presenter, it shows the line again (`ShowAgain`).
    bool StepBack();

    // Auto-forward: after a line is complete, the next one follows by itself after
    // `AutoForwardDelay()`. It waits at a choice.
    void SetAutoForward(bool on);
    bool AutoForward() const { return autoForward; }
    // Skip: lines already seen go by at once; it stops at the first line not seen before and
    // at every choice.
    void SetSkip(bool on);
    bool Skipping() const { return skipping; }
    // Seconds a complete line stays before auto-forward moves on: the stored setting
    // ("autoForwardDelay", seconds for a short line, 1 when unset) growing with the line's
    // length, by one more setting's worth for every 25 characters.
    static constexpr std::string_view kAutoDelayKey = "autoForwardDelay";
    double AutoForwardDelay() const;

    enum class ForwardStep { None, ShowWhole, Next };
    // What auto-forward or skip does at story time `now` (seconds), stopping skip where it
    // stops. `Forward` carries the step out with `tap` (the front end's press of the story
    // screen's button; with none, the runner's own `ShowWholeLine`/`Next`); a tap made by
    // anything else is the player's own, which stops both (`PlayerTapped`).
    ForwardStep DueForwardStep(double now);
    bool Forward(double now, bool (*tap)(ForwardStep) = nullptr);
    // The player tapped the story screen: auto-forward and skip stop (not while `Forward`
    // is tapping for them).
    void PlayerTapped();
    // Off: no history, seen marks or steps back are kept (the testers' runs without a
    // screen, which have no reader to show them to). On by default.
    void KeepReadingAids(bool on) { keepReadingAids = on; }

    // The actor's name as the story language gives it; the player's name for "Me"; the key
    // itself when the names file has none.
    static std::string DisplayName(const std::string& actor);
    // Where the cursor of `book` stands (the scene's name included).
    static StoryPosition PositionOf(const StoryBook* book);

private:
    // One line or choice shown, to step back to: where the cursor stood, the history's length
    // before it, and what the line left behind (filled when the next one is shown).
    struct Step {
        StoryPosition at;
        int historyNext = 0;
        bool left = false;
        ProgressValues progress;
        std::vector<GlobalEnum::ChapterStatus> chapterStates;
        std::string background, actorToShow;
    };
    void TakeStep(bool choice = false);
    void Record(const ShownLine& shown, bool question);
    void StopForwarding();

    void Walk(const Line* line);
    ShownLine Describe(const Line& line, bool question);
    void Emit(StoryEventKind kind, StoryPosition at, int answer = -1, std::string screen = "", bool moment = false);
    void Act(const ActionStory& action);

    StoryPresenter* presenter = nullptr;
    ShownLine current;
    bool ended = false;
    std::vector<OfferedAnswer> answers;
    std::string askedScreen;
    StoryEnd end = StoryEnd::None;
    int branchingValuesStored = 0;
    Listeners<const StoryEvent&> events;

    std::vector<Step> steps;
    bool keepReadingAids = true;
    bool seenBefore = false;
    std::vector<std::string> answerTexts;  // the answers offered, plain, for the history
    bool autoForward = false, skipping = false, forwarding = false;
    double endedAt = -1;  // story time the line shown now was first seen complete
};

// The current session's runner (`Session::Current().flow`).
StoryFlow& TheStoryFlow();

}  // namespace dovra
