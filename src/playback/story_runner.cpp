#include "playback/story_runner.h"

#include "actors/stage_paths.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/text.h"
#include "playback/story_manager.h"
#include "playback/text_box.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

using stage_paths::kButtonEOL;
using stage_paths::kButtonNext;
using stage_paths::kNamePlate;

struct RunnerState {
    ShownLine current;
    bool ended = false;
    std::vector<OfferedAnswer> answers;
    std::string askedScreen;
    Listeners<const StoryEvent&> events;
};

RunnerState& State() {
    static RunnerState state;
    return state;
}

StoryPosition CursorPosition() {
    StoryPosition at;
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book) return at;
    at.chapter = book->PeekCurrentChapter();
    at.scene = book->GetCurrentNumOfScene();
    at.item = book->GetCurrentNumOfStoryItem();
    at.line = book->GetCurrentNumOfLine();
    at.answer = book->GetCurrentAnswerIndex();
    if (at.chapter >= 0 && at.chapter < static_cast<int>(book->listChapter.size())) {
        const auto& scenes = book->listChapter[at.chapter].listStoryScene;
        if (at.scene >= 0 && at.scene < static_cast<int>(scenes.size())) at.sceneName = scenes[at.scene].nameScene;
    }
    return at;
}

TextBox* CurrentTextBox() {
    Node* app = Engine::Find("Aplikacija");
    StoryManager* story = app ? app->GetComponent<StoryManager>() : nullptr;
    return story ? story->_textBox : nullptr;
}

Button* ButtonAt(std::string_view path) {
    Node* node = Engine::Find(path);
    return node ? node->GetComponent<Button>() : nullptr;
}

bool Pressable(std::string_view path) {
    Node* node = Engine::Find(path);
    auto* button = node ? node->GetComponent<Button>() : nullptr;
    return button && button->CanPress() && EffectiveAlpha(node) > 0;
}

void Emit(StoryEventKind kind, StoryPosition at, int answer = -1, std::string screen = "", bool moment = false) {
    StoryEvent event{kind, std::move(at), answer, std::move(screen), moment};
    State().events.Call(event);
}

ShownLine Describe(const Line& line, bool question) {
    ShownLine shown;
    shown.present = true;
    shown.question = question;
    shown.speaker = line.actor;
    // A phone message is said by its sender, whichever panel types it.
    for (const ActionStory& action : line.actions)
        if (action.function == "SMSConversation" && action.listParameter.size() > 1 &&
            action.listParameter[0] != "OFF" && !action.listParameter[1].empty())
            shown.speaker = action.listParameter[1];
    shown.displayName = StoryRunner::DisplayName(shown.speaker);
    shown.storedText = line.textLine;
    const bool thought = TextBox::IsThought(line.textLine);
    std::string text = thought ? TextBox::RemoveThoughtMarks(line.textLine) : line.textLine.str();
    shown.plainText = ReplaceAll(ReplaceAll(text, "****", Session::Current().globals.strMyName), "++++",
                                 Session::Current().globals.strMyAvatarName);
    if (TextBox* box = CurrentTextBox()) shown.boxText = box->FormatLine(text);
    else shown.boxText = shown.plainText;
    shown.italic = thought || line.actor == "Narator" || line.actor == "Shadow";
    shown.rightToLeft = TextBox::IsRightToLeft();
    shown.at = CursorPosition();
    return shown;
}

}  // namespace

std::string_view StoryEventName(StoryEventKind kind) {
    switch (kind) {
        case StoryEventKind::ScreenCreated: return "story screen created";
        case StoryEventKind::LineShown: return "line shown";
        case StoryEventKind::LineStaged: return "line staged";
        case StoryEventKind::LineEnded: return "line ended";
        case StoryEventKind::AnswersOffered: return "answers offered";
        case StoryEventKind::AnswerChosen: return "answer chosen";
        case StoryEventKind::ScreenAsked: return "screen asked for";
    }
    return "";
}

Listeners<const StoryEvent&>& StoryRunner::Events() { return State().events; }

const ShownLine& StoryRunner::Current() { return State().current; }

std::string StoryRunner::ShownText() {
    TextBox* box = CurrentTextBox();
    return box ? box->CurrentText() : std::string();
}

bool StoryRunner::Typing() { return State().current.present && !State().current.question && !State().ended; }

bool StoryRunner::LineEnded() {
    return State().current.present && !State().current.question && State().ended && State().askedScreen.empty();
}

std::vector<OfferedAnswer> StoryRunner::Answers() {
    std::vector<OfferedAnswer> answers = State().answers;
    for (auto& a : answers) a.pressable = State().askedScreen.empty() && Pressable(a.path);
    return answers;
}

bool StoryRunner::AllAnswersPressable() {
    auto answers = Answers();
    if (answers.empty()) return false;
    for (const auto& a : answers)
        if (!a.pressable) return false;
    return true;
}

bool StoryRunner::Leaving() { return !State().askedScreen.empty(); }

const std::string& StoryRunner::AskedScreen() { return State().askedScreen; }

std::string StoryRunner::NamePlate() {
    Node* plate = Engine::Find(kNamePlate);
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
    if (index >= answers.size() || !answers[index].pressable) return false;
    Button* button = ButtonAt(answers[index].path);
    return button && button->Press();
}

void StoryRunner::StoryScreenCreated() {
    RunnerState& s = State();
    s.current = ShownLine{};
    s.ended = false;
    s.answers.clear();
    s.askedScreen.clear();
    Emit(StoryEventKind::ScreenCreated, CursorPosition());
}

void StoryRunner::ReportLineShown(const Line& line) {
    RunnerState& s = State();
    s.current = Describe(line, false);
    s.ended = false;
    s.answers.clear();
    Emit(StoryEventKind::LineShown, s.current.at);
}

void StoryRunner::ReportLineStaged(bool moment) {
    Emit(StoryEventKind::LineStaged, State().current.at, -1, "", moment);
}

void StoryRunner::ReportTypingStarted() { State().ended = false; }

void StoryRunner::ReportLineEnded() {
    RunnerState& s = State();
    if (!s.current.present || s.current.question) return;
    s.ended = true;
    Emit(StoryEventKind::LineEnded, s.current.at);
}

void StoryRunner::ReportAnswersOffered(const Line* question, std::vector<OfferedAnswer> answers) {
    RunnerState& s = State();
    s.current = question ? Describe(*question, true) : ShownLine{};
    s.current.present = true;
    s.current.question = true;
    if (!question) s.current.at = CursorPosition();
    s.ended = true;
    s.answers = std::move(answers);
    Emit(StoryEventKind::AnswersOffered, s.current.at);
}

void StoryRunner::ReportAnswerChosen(int index) {
    RunnerState& s = State();
    s.answers.clear();
    s.current = ShownLine{};
    Emit(StoryEventKind::AnswerChosen, CursorPosition(), index);
}

void StoryRunner::ReportScreenAsked(const std::string& screen) {
    State().askedScreen = screen;
    Emit(StoryEventKind::ScreenAsked, CursorPosition(), -1, screen);
}

void StoryRunner::Reset() {
    StoryScreenCreated();
    State().events.Clear();
}

std::string StoryRunner::DisplayName(const std::string& actor) {
    if (actor == "Me") return Session::Current().globals.strMyName;
    if (Session::Current().globals.actorNamesByLang)
        if (const auto* byLanguage = Session::Current().globals.actorNamesByLang->get(actor))
            if (const std::string* name = byLanguage->get(Session::Current().general.strMyLanguage)) return *name;
    return actor;
}

}  // namespace dovra
