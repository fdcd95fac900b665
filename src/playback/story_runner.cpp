/*
 * Joins the flow's state with what the widgets show at the moment of the call, and turns taps into
 * presses of the real buttons. Widgets are looked up again on each call and never kept, so a
 * rebuilt story screen needs no new registration. A tap first checks the state, then finds its
 * button, and returns false if either step fails.
 */
#include "playback/story_runner.h"

#include "actors/stage_paths.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/text.h"
#include "playback/story_manager.h"
#include "playback/text_box.h"

namespace dovra {

namespace {

using stage_paths::kButtonEOL;
using stage_paths::kButtonNext;
using stage_paths::kNamePlate;

TextBox* CurrentTextBox() {
    Node* app = Engine::Find("Aplikacija");
    StoryManager* story = app ? app->GetComponent<StoryManager>() : nullptr;
    return story ? story->_textBox : nullptr;
}

Button* ButtonAt(std::string_view path) {
    Node* node = Engine::Find(path);
    return node ? node->GetComponent<Button>() : nullptr;
}

// A button faded to zero does not count, even if it would accept a press; this is how an answer
// not yet revealed is told apart.
bool Pressable(std::string_view path) {
    Node* node = Engine::Find(path);
    auto* button = node ? node->GetComponent<Button>() : nullptr;
    return button && button->CanPress() && EffectiveAlpha(node) > 0;
}

}  // namespace

Listeners<const StoryEvent&>& StoryRunner::Events() { return TheStoryFlow().Events(); }

const ShownLine& StoryRunner::Current() { return TheStoryFlow().Current(); }

std::string StoryRunner::ShownText() {
    TextBox* box = CurrentTextBox();
    return box ? box->CurrentText() : std::string();
}

bool StoryRunner::Typing() { return TheStoryFlow().Typing(); }

bool StoryRunner::LineEnded() { return TheStoryFlow().LineEnded(); }

// Which answers can be pressed is the story screen's: a button is revealed one by one.
std::vector<OfferedAnswer> StoryRunner::Answers() {
    std::vector<OfferedAnswer> answers = TheStoryFlow().Answers();
    // The paths were filled in by StoryManager::OfferAnswers. Once another screen has been asked
    // for, no answer is pressable.
    for (auto& a : answers) a.pressable = !Leaving() && Pressable(a.path);
    return answers;
}

bool StoryRunner::AllAnswersPressable() {
    auto answers = Answers();
    // Without this an empty list would pass the loop and report true when no choice is up.
    if (answers.empty()) return false;
    for (const auto& a : answers)
        if (!a.pressable) return false;
    return true;
}

bool StoryRunner::Leaving() { return !TheStoryFlow().AskedScreen().empty(); }

const std::string& StoryRunner::AskedScreen() { return TheStoryFlow().AskedScreen(); }

std::string StoryRunner::NamePlate() {
    Node* plate = Engine::Find(kNamePlate);
    // TextBox::PresentFor hides the plate for the narrator by alpha alone, so an active plate may
    // still be invisible.
    if (!plate || !plate->ActiveInHierarchy() || EffectiveAlpha(plate) <= 0) return "";
    auto* text = plate->GetComponentInChildren<Text>();
    return text && text->IsEnabled() ? text->GetText() : std::string();
}

bool StoryRunner::ShowWholeLine() {
    if (!Typing() || Leaving()) return false;
    Button* eol = ButtonAt(kButtonEOL);
    return eol && eol->Press();
}

bool StoryRunner::Next() {
    if (!LineEnded()) return false;
    Button* next = ButtonAt(kButtonNext);
    return next && next->Press();
}

bool StoryRunner::Choose(size_t index) {
    auto answers = Answers();
    // The index counts offered answers, not buttons on the panel, and the pressable flag already
    // covers a screen being left.
    if (index >= answers.size() || !answers[index].pressable) return false;
    Button* button = ButtonAt(answers[index].path);
    return button && button->Press();
}

void StoryRunner::StoryScreenCreated() { TheStoryFlow().ScreenCreated(); }

void StoryRunner::ReportTypingStarted() { TheStoryFlow().TypingStarted(); }

void StoryRunner::ReportLineEnded() { TheStoryFlow().PresentationDone(); }

void StoryRunner::ReportScreenAsked(const std::string& screen) { TheStoryFlow().ScreenAsked(screen); }


}  // namespace dovra
