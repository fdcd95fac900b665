#include "story/story_flow.h"

#include "platform/arabic_shaper.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/text.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

using ItemType = GlobalEnum::StoryItemType;

StoryBook* Book() { return Session::Current().globals.storyBook.get(); }

bool IsThought(std::string_view text) { return !text.empty() && text[0] == '#'; }

std::string PutNamesIn(std::string text) {
    text = ReplaceAll(std::move(text), "****", Session::Current().globals.strMyName);
    return ReplaceAll(std::move(text), "++++", Session::Current().globals.strMyAvatarName);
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

StoryFlow& TheStoryFlow() { return Session::Current().flow; }

StoryPosition StoryFlow::PositionOf(const StoryBook* book) {
    StoryPosition at;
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

std::string StoryFlow::DisplayName(const std::string& actor) {
    if (actor == "Me") return Session::Current().globals.strMyName;
    if (Session::Current().globals.actorNamesByLang)
        if (const auto* byLanguage = Session::Current().globals.actorNamesByLang->get(actor))
            if (const std::string* name = byLanguage->get(Session::Current().general.strMyLanguage)) return *name;
    return actor;
}

void StoryFlow::Emit(StoryEventKind kind, StoryPosition at, int answer, std::string screen, bool moment) {
    if (events.Count() == 0) return;
    StoryEvent event{kind, std::move(at), answer, std::move(screen), moment};
    events.Call(event);
}

ShownLine StoryFlow::Describe(const Line& line, bool question) {
    ShownLine shown;
    shown.present = true;
    shown.question = question;
    shown.speaker = line.actor;
    // A phone message is said by its sender, whichever panel types it.
    for (const ActionStory& action : line.actions)
        if (action.function == "SMSConversation" && action.listParameter.size() > 1 &&
            action.listParameter[0] != "OFF" && !action.listParameter[1].empty())
            shown.speaker = action.listParameter[1];
    shown.displayName = DisplayName(shown.speaker);
    shown.storedText = line.textLine;
    const bool thought = IsThought(line.textLine.str());
    // A thought is written between two marks.
    std::string text = thought ? RemoveLastCodePoint(RemoveFirstCodePoint(line.textLine.str())) : line.textLine.str();
    shown.plainText = PutNamesIn(text);
    std::optional<std::string> box = presenter ? presenter->BoxText(text) : std::nullopt;
    shown.boxText = box ? *box : shown.plainText;
    shown.italic = thought || line.actor == "Narator" || line.actor == "Shadow";
    shown.rightToLeft = presenter
                            ? presenter->RightToLeft()
                            : GeneralGlobalVariables::IsRightToLeftLanguage(Session::Current().general.strMyLanguage);
    shown.at = PositionOf(Book());
    return shown;
}

// With no presenter only what the story itself keeps comes of an action: the branching value.
void StoryFlow::Act(const ActionStory& action) {
    if (presenter) {
        presenter->RunAction(action);
        return;
    }
    if (action.function == "NextScene" && !action.listParameter.empty()) {
        Session::Current().globals.SetNextScene(action.listParameter[0]);
        ++branchingValuesStored;
    }
}

// ---------------------------------------------------------------- the walk

void StoryFlow::Resume() {
    if (StoryBook* book = Book()) Walk(book->GetCurrentLine());
}

void StoryFlow::Advance() {
    if (StoryBook* book = Book()) Walk(book->GetNextLine());
}

// Each lookup of the cursor's line is made once, as the story screen has always made it.
void StoryFlow::Walk(const Line* line) {
    StoryBook* book = Book();
    // The items without a line at the cursor are passed over until a line, a choice or the
    // scene's end.
    while (!line) {
        const ItemType type = book->GetCurrentType();
        if (type == ItemType::Choices || type == ItemType::ChoicesQuest) {
            ShowChoice(type == ItemType::ChoicesQuest);
            return;
        }
        Log::Info("dosli smo do kraja, treba preci na sledeci StoryItem");
        if (!book->GetNextStoryItem()) {
            EndScene();
            return;
        }
        line = book->GetCurrentLine();
    }
    Show(*line);
}

bool StoryFlow::Next() {
    if (!LineEnded()) return false;
    Advance();
    return true;
}

bool StoryFlow::ShowWholeLine() {
    if (!Typing() || !askedScreen.empty() || !presenter) return false;
    return presenter->CompleteLine();
}

void StoryFlow::Show(const Line& shown) {
    // The presenter's actions may move the cursor and replace the scene's items: it gets a
    // copy. With no presenter the actions only store branching values.
    std::optional<Line> copy;
    if (presenter) copy.emplace(shown);
    const Line& line = copy ? *copy : shown;
    end = StoryEnd::None;
    if (presenter) presenter->PutUpLine(line);
    // Before the stage: a line that needs no opening animation may end at once.
    current = Describe(line, false);
    ended = false;
    answers.clear();
    Emit(StoryEventKind::LineShown, current.at);
    if (presenter) presenter->StageLine(line);

    bool isMoment = false;
    for (const ActionStory& action : line.actions) {
        if (!isMoment && action.function && action.function->find("Moment") != std::string::npos &&
            !action.listParameter.empty() && action.listParameter[0] != "Off")
            isMoment = true;
        Act(action);
    }
    if (presenter) presenter->LineActionsDone(line);
    Emit(StoryEventKind::LineStaged, current.at, -1, "", isMoment);
    if (!presenter) PresentationDone();
}

void StoryFlow::ShowChoice(bool quest) {
    StoryBook* book = Book();
    if (!book) return;
    const bool rtl = presenter
                         ? presenter->RightToLeft()
                         : GeneralGlobalVariables::IsRightToLeftLanguage(Session::Current().general.strMyLanguage);
    std::vector<OfferedAnswer> offered;
    if (const std::vector<Answer>* list = book->GetListAnswer())
        for (size_t i = 0; i < 4 && i < list->size(); ++i) {
            std::string text = (*list)[i].textAnswer;
            std::string plain = PutNamesIn(text);
            if (rtl) {
                GlobalVariables::SetTackaForArabian(text);
                text = ShapeArabic(text, kShownTextShaping);
            }
            // Names go in after shaping, as typed.
            offered.push_back({PutNamesIn(std::move(text)), "", !presenter, std::move(plain)});
        }
    const Line* question = book->GetCurrentQuestion();
    if (presenter) presenter->OfferAnswers(quest, question, offered);
    current = question ? Describe(*question, true) : ShownLine{};
    current.present = true;
    current.question = true;
    if (!question) current.at = PositionOf(book);
    ended = true;
    answers = std::move(offered);
    Emit(StoryEventKind::AnswersOffered, current.at);
}

bool StoryFlow::Choose(size_t index) {
    if (!current.question || index >= answers.size() || !askedScreen.empty()) return false;
    ChooseFromScreen(static_cast<int>(index));
    return true;
}

void StoryFlow::ChooseFromScreen(int index) {
    StoryBook* book = Book();
    if (!book) return;
    std::vector<ActionStory> actions;
    if (index >= 0) actions = book->SetAnswer(index);
    answers.clear();
    current = ShownLine{};
    Emit(StoryEventKind::AnswerChosen, PositionOf(book), index);
    if (presenter) presenter->TakeAnswerDown(index);
    Resume();
    // After the response's first line has been handed over. The values they store are one
    // save point, saved together.
    for (const ActionStory& action : actions) Act(action);
    Prefs::Save();
}

// ---------------------------------------------------------------- ends

void StoryFlow::EndScene() {
    Log::Info("dosli smo do kraja, treba preci na sledecu scenu");
    if (presenter) presenter->SceneEnding();
    StoryBook* book = Book();
    if (!book) return;
    if (book->GetNextScene()) {
        end = StoryEnd::Scene;
        if (presenter) presenter->GoToNextScene();
    } else {
        EndChapter();
    }
}

void StoryFlow::EndChapter() {
    Log::Info("dosli smo do kraja chaptera, treba preci na sledeci");
    StoryBook* book = Book();
    if (!book) return;
    if (book->GetNextChapter()) {
        end = StoryEnd::Chapter;
        if (presenter) presenter->GoToEndMenu();
    } else {
        EndStory();
    }
}

void StoryFlow::EndStory() {
    Log::Info("dosli smo do kraja price, treba preci na sledecu aplikaciju");
    end = StoryEnd::Story;
    if (presenter) presenter->StoryEnded();
}

void StoryFlow::EnterScene() {
    StoryBook* book = Book();
    if (!book) return;
    book->ReadCurrentScene();
    end = StoryEnd::None;
    Resume();
}

// ---------------------------------------------------------------- reports

void StoryFlow::Attach(StoryPresenter* p) { presenter = p; }

void StoryFlow::ScreenCreated() {
    current = ShownLine{};
    ended = false;
    answers.clear();
    askedScreen.clear();
    end = StoryEnd::None;
    Emit(StoryEventKind::ScreenCreated, PositionOf(Book()));
}

void StoryFlow::PresentationDone() {
    if (!current.present || current.question) return;
    ended = true;
    Emit(StoryEventKind::LineEnded, current.at);
}

void StoryFlow::ScreenAsked(const std::string& screen) {
    askedScreen = screen;
    Emit(StoryEventKind::ScreenAsked, PositionOf(Book()), -1, screen);
}

void StoryFlow::Reset() {
    ScreenCreated();
    events.Clear();
    presenter = nullptr;
}

}  // namespace dovra
