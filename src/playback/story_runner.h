#pragma once
// The story runner: what the story screen shows now, as the story itself tells it, and what
// happens there as typed events. Every front end (terminal player, auto-play transcript,
// screen driver, window, web page) reads this and presses through it; none guesses the
// speaker or the state of a line from where the widgets stand.
//
// The story itself is played by the story layer's runner (`story/story_flow.h`): this face
// reads it and adds what only the story screen knows (the text typed so far, which answer
// button has been revealed, the name plate), and its taps press the screen's buttons. The
// text box and the screen controller report to it; it keeps no story logic of its own.
#include <string>
#include <vector>

#include "platform/widgets.h"
#include "story/story_flow.h"

namespace dovra {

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

    // ---- reports from the story screen, passed on to the runner
    static void StoryScreenCreated();
    static void ReportTypingStarted();
    static void ReportLineEnded();
    static void ReportScreenAsked(const std::string& screen);


    // The actor's name as the story language gives it (StoryFlow::DisplayName).
    static std::string DisplayName(const std::string& actor) { return StoryFlow::DisplayName(actor); }
};

}  // namespace dovra
