/*
 * Walks the story cursor one line or choice at a time, reports each step to listeners and an
 * optional presenter, and keeps what a step back needs. Resume and Advance feed Walk, which ends
 * in Show, ShowChoice or EndScene; a scene with no successor falls through to the chapter's end
 * and then the story's. Show and ShowChoice refill `current`, which Next, Choose and the
 * forwarding methods test before they act. The book, names and language come from the current
 * session at each use. With a presenter attached, Next refuses until PresentationDone has been
 * reported for the line.
 */
#include "story/story_flow.h"

#include "platform/arabic_shaper.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/text.h"
#include "story/general_global_variables.h"
#include "story/saved_line.h"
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

// Builds the identity from the question's stored text, placeholders included, so it does not
// change with the player's names. Without a book, a question text or a chapter in range the
// identity is empty.
std::string QuestionIdentity(const StoryPosition& at, const std::string& question) {
    StoryBook* book = Book();
    if (!book || question.empty() || at.chapter < 0 || at.chapter >= static_cast<int>(book->listChapter.size()))
        return {};
    return SavedLine::IdentityOf(book->listChapter[at.chapter].name, Session::Current().general.strMyLanguage,
                                 at.sceneName, question);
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

// The indices are copied as the book gives them, even when out of range; only the scene name
// depends on them being valid and otherwise stays empty. Without a book the default position comes
// back.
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

// Tries the player's name for "Me", then the names table for the story language, and falls back to
// the actor key when the table, the actor or the language is missing.
std::string StoryFlow::DisplayName(const std::string& actor) {
    if (actor == "Me") return Session::Current().globals.strMyName;
    if (Session::Current().globals.actorNamesByLang)
        if (const auto* byLanguage = Session::Current().globals.actorNamesByLang->get(actor))
            if (const std::string* name = byLanguage->get(Session::Current().general.strMyLanguage)) return *name;
    return actor;
}

void StoryFlow::Emit(StoryEventKind kind, StoryPosition at, int answer, std::string screen, bool moment) {
    // With nobody listening no event is built. State must therefore be updated by the callers
    // themselves, never by way of an event.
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
    // Only the leading mark is tested, yet the last code point is dropped as well: "#Why?#"
    // becomes "Why?".
    const bool thought = IsThought(line.textLine.str());
    // A thought is written between two marks.
    std::string text = thought ? RemoveLastCodePoint(RemoveFirstCodePoint(line.textLine.str())) : line.textLine.str();
    // The presenter's BoxText gets `text` with the name placeholders still in it, while plainText
    // has the names put in and also serves as the box text when there is no box.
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
    // A presenter takes over every action, branching values included, so branchingValuesStored
    // counts only what is stored below without one.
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
        // A choice has no line to show here, so it has to be recognised before GetNextStoryItem is
        // called, which would otherwise move past it unanswered.
        if (type == ItemType::Choices || type == ItemType::ChoicesQuest) {
            ShowChoice(type == ItemType::ChoicesQuest);
            return;
        }
        Log::Info("dosli smo do kraja, treba preci na sledeci StoryItem");
        // False means the scene has no item left. After a successful move the new item may have no
        // line either, so the loop tests it again.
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
    // Comes before Advance so that a player's tap stops auto-forward and skip. When Forward is the
    // caller, its `forwarding` flag keeps both running.
    PlayerTapped();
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
    // Must run before the line's actions: it saves the progress left by the previous line, and an
    // action of this line would already have changed it.
    TakeStep();
    if (presenter) presenter->PutUpLine(line);
    // Before the stage: a line that needs no opening animation may end at once.
    current = Describe(line, false);
    ended = false;
    answers.clear();
    Record(current, false);
    // Forgets the previous line's completion time, so the auto-forward delay starts afresh for
    // this one.
    endedAt = -1;
    Emit(StoryEventKind::LineShown, current.at);
    if (presenter) presenter->StageLine(line);

    bool isMoment = false;
    for (const ActionStory& action : line.actions) {
        // One action is enough to set the flag: its name contains "Moment" and its first parameter
        // is present and not "Off". The test comes before Act and does not stop the remaining
        // actions from running.
        if (!isMoment && action.function && action.function->find("Moment") != std::string::npos &&
            !action.listParameter.empty() && action.listParameter[0] != "Off")
            isMoment = true;
        Act(action);
    }
    if (presenter) presenter->LineActionsDone(line);
    // Uses the position Describe took before the actions ran, since a presenter's action may have
    // moved the cursor meanwhile.
    Emit(StoryEventKind::LineStaged, current.at, -1, "", isMoment);
    // Nobody will report completion without a presenter, so the line is ended here; otherwise Next
    // would refuse for good.
    if (!presenter) PresentationDone();
}

void StoryFlow::ShowChoice(bool quest) {
    StoryBook* book = Book();
    if (!book) return;
    const bool rtl = presenter
                         ? presenter->RightToLeft()
                         : GeneralGlobalVariables::IsRightToLeftLanguage(Session::Current().general.strMyLanguage);
    // The step is taken before the answers are put up, so what the line before the choice left
    // behind is saved for a step back to it.
    TakeStep(true);
    std::vector<OfferedAnswer> offered;
    answerTexts.clear();
    if (const std::vector<Answer>* list = book->GetListAnswer())
        for (size_t i = 0; i < 4 && i < list->size(); ++i) {
            std::string text = (*list)[i].textAnswer;
            // The plain copy is made before shaping and is kept in answerTexts for the history;
            // the button's text goes through shaping first and gets its names afterwards.
            std::string plain = PutNamesIn(text);
            answerTexts.push_back(plain);
            if (rtl) {
                GlobalVariables::SetTackaForArabian(text);
                text = ShapeArabic(text, kShownTextShaping);
            }
            // Names go in after shaping, as typed.
            offered.push_back({PutNamesIn(std::move(text)), "", !presenter, std::move(plain)});
        }
    const Line* question = book->GetCurrentQuestion();
    // Gets the list by reference to fill in button paths, so it has to come before `offered` is
    // moved into `answers`.
    if (presenter) presenter->OfferAnswers(quest, question, offered);
    current = question ? Describe(*question, true) : ShownLine{};
    // A choice counts as present even without a question line; Choose relies on the `question`
    // flag, and forwarding on both, to stop here.
    current.present = true;
    current.question = true;
    if (!question) current.at = PositionOf(book);
    ended = true;
    answers = std::move(offered);
    Record(current, true);
    Emit(StoryEventKind::AnswersOffered, current.at);
}

bool StoryFlow::Choose(size_t index) {
    // Refuses when no choice is up, the index is past the offered answers or another screen is
    // awaited. ChooseFromScreen makes none of these checks.
    if (!current.question || index >= answers.size() || !askedScreen.empty()) return false;
    ChooseFromScreen(static_cast<int>(index));
    return true;
}

void StoryFlow::ChooseFromScreen(int index) {
    StoryBook* book = Book();
    if (!book) return;
    std::vector<ActionStory> actions;
    if (index >= 0 && static_cast<size_t>(index) < answerTexts.size())
        StoryHistory::SetLastAnswer(answerTexts[index], index);
    // The actions are held as a copy, because Resume below can run line actions that replace the
    // scene's items before these are carried out.
    if (index >= 0) actions = book->SetAnswer(index);
    // The choice is cleared before the event goes out, so listeners to "answer chosen" find no
    // answers and no current line.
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
        // Set before the presenter is called, so End() already gives the outcome inside
        // GoToNextScene. The chapter's and the story's end keep the same order.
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
    // The scene's items have to be read before Resume looks up a line at the cursor.
    book->ReadCurrentScene();
    end = StoryEnd::None;
    Resume();
}

// ---------------------------------------------------------------- reports

void StoryFlow::Attach(StoryPresenter* p) { presenter = p; }

// Clears only what is on show. Steps, listeners, the presenter and the forwarding modes remain, so
// a screen built again can go on with them; Reset drops those too.
void StoryFlow::ScreenCreated() {
    current = ShownLine{};
    ended = false;
    answers.clear();
    askedScreen.clear();
    end = StoryEnd::None;
    Emit(StoryEventKind::ScreenCreated, PositionOf(Book()));
}

void StoryFlow::PresentationDone() {
    // A report that arrives with nothing shown or with a choice up is ignored, so no "line ended"
    // is emitted for a question.
    if (!current.present || current.question) return;
    ended = true;
    Emit(StoryEventKind::LineEnded, current.at);
}

void StoryFlow::ScreenAsked(const std::string& screen) {
    // Until ScreenCreated clears this, Next, ShowWholeLine, Choose, StepBack and forwarding all
    // refuse to act.
    askedScreen = screen;
    Emit(StoryEventKind::ScreenAsked, PositionOf(Book()), -1, screen);
}

void StoryFlow::Reset() {
    ScreenCreated();
    // Cleared after ScreenCreated, so listeners still attached receive that last event.
    events.Clear();
    presenter = nullptr;
    steps.clear();
    autoForward = skipping = forwarding = false;
}

// ---------------------------------------------------------------- reading aids

void StoryFlow::Record(const ShownLine& shown, bool question) {
    StoryBook* book = Book();
    if (!book || !keepReadingAids) return;
    HistoryLine line;
    line.speaker = question && shown.storedText.empty() ? "" : shown.displayName;
    line.text = shown.plainText;
    // A choice is known by its question, wherever the cursor stands at it.
    line.identity = question ? QuestionIdentity(shown.at, shown.storedText) : SavedLine::IdentityOfCursor(*book);
    line.actor = shown.speaker;
    line.item = shown.at.item;
    line.line = shown.at.line;
    line.answerIndex = shown.at.answer;
    line.question = question;
    // A choice's question has just been said as a line: seen then, not again now.
    if (!question) seenBefore = StoryHistory::Seen(line.identity);
    // Marked only after the Seen lookup above; the other way round each line would count as seen
    // and skip would never stop at a new one.
    StoryHistory::MarkSeen(line.identity);
    StoryHistory::Add(line);
}

void StoryFlow::TakeStep(bool choice) {
    StoryBook* book = Book();
    if (!book || !keepReadingAids) return;
    StoryPosition at = PositionOf(book);
    // The cursor stands on a choice at its question's place: a step back to a choice shows
    // its question, and the answers follow it as they did.
    if (choice) at.line = 0;
    if (!steps.empty() && steps.back().at == at) return;  // the same line shown again
    // Steps do not cross chapters: the first line of another chapter empties the list, so there is
    // nothing to go back to from it.
    if (!steps.empty() && steps.back().at.chapter != at.chapter) steps.clear();
    // What the line shown until now left behind is what a step back to it puts back.
    if (!steps.empty() && !steps.back().left) {
        // Filled once, when the next line is shown. A step already marked `left` is not
        // overwritten, so after a step back the older steps keep their own saved progress.
        Step& last = steps.back();
        last.left = true;
        last.progress = TakeProgress();
        for (const StoryChapter& chapter : book->listChapter) last.chapterStates.push_back(chapter.state);
        last.background = Session::Current().globals.backgroundToSet;
        last.actorToShow = Session::Current().globals.actorToShow;
    }
    Step step;
    step.at = std::move(at);
    // Taken before Record adds this line, so cutting the history to this point removes the line
    // itself, and showing it again does not list it twice.
    step.historyNext = StoryHistory::Next();
    steps.push_back(std::move(step));
    // Each step holds the progress values, which grow with a long story: the oldest steps of
    // a very long chapter go.
    constexpr size_t kStepsKept = 1000;
    if (steps.size() > kStepsKept) steps.erase(steps.begin());
}

bool StoryFlow::StepBack() {
    StoryBook* book = Book();
    if (!book || !CanStepBack()) return false;
    StopForwarding();
    steps.pop_back();
    // With steps A, B and C, C on screen is dropped and B is moved out, leaving A; showing B again
    // adds it anew. B's saved values are filled, since that happened when C was added.
    Step back = std::move(steps.back());
    steps.pop_back();  // taken again when the line is shown again

    GlobalVariables& globals = Session::Current().globals;
    PutBackProgress(back.progress);
    for (size_t i = 0; i < back.chapterStates.size() && i < book->listChapter.size(); ++i)
        book->listChapter[i].state = back.chapterStates[i];
    // Read after PutBackProgress, so the names and outfit in memory follow the restored store. A
    // key that is absent leaves the value in memory unchanged.
    if (auto name = Prefs::TryGetString("myname")) globals.strMyName = *name;
    if (auto name = Prefs::TryGetString("myAvatarName")) globals.strMyAvatarName = *name;
    if (auto clothes = Prefs::TryGetString("myclothes")) globals.strMyChlothes = *clothes;
    if (auto bow = Prefs::TryGetString("WeponBowOnMe")) globals.strWeponBowOnMe = *bow;
    globals.backgroundToSet = back.background;
    globals.actorToShow = back.actorToShow;
    book->SetCurrentChapter(back.at.chapter);
    book->SetCurrentScene(back.at.scene);
    book->SetCurrentStoryItem(back.at.item);
    book->SetCurrentLine(back.at.line);
    book->SetCurrentAnswerIndex(back.at.answer);
    // The choices from there on are offered again; the one the line is an answer's response
    // to keeps that answer.
    if (back.at.chapter >= 0 && back.at.chapter < static_cast<int>(book->listChapter.size())) {
        auto& scenes = book->listChapter[back.at.chapter].listStoryScene;
        for (size_t s = 0; s < scenes.size(); ++s)
            for (size_t i = 0; i < scenes[s].listStoryItems.size(); ++i) {
                auto* choice = dynamic_cast<Choices*>(scenes[s].listStoryItems[i].get());
                // Earlier items of the same scene keep their answers. For a step at item 5 with
                // answer 1, items 0 to 4 are untouched, a choice at item 5 is set to answer 1 and
                // one at item 6 is cleared.
                if (!choice || (static_cast<int>(s) == back.at.scene && static_cast<int>(i) < back.at.item)) continue;
                if (static_cast<int>(s) == back.at.scene && static_cast<int>(i) == back.at.item && back.at.answer >= 0)
                    choice->SetAnswer(back.at.answer);
                else choice->ClearAnswer();
            }
    }
    // The cursor stored is the line's own, as a pause there would store it.
    globals.SaveCurrentProgress();
    StoryHistory::CutTo(back.historyNext);

    current = ShownLine{};
    answers.clear();
    ended = false;
    end = StoryEnd::None;
    // True means the presenter shows the line itself, so reading the scene and resuming here as
    // well would show it twice.
    if (presenter && presenter->ShowAgain()) return true;
    book->ReadCurrentScene();
    Resume();
    return true;
}

void StoryFlow::StopForwarding() { autoForward = skipping = false; }

void StoryFlow::SetAutoForward(bool on) {
    autoForward = on;
    // Makes the delay count from the next check after the switch, not from when the line already
    // on screen was completed.
    endedAt = -1;
}

void StoryFlow::SetSkip(bool on) { skipping = on; }

void StoryFlow::PlayerTapped() {
    if (!forwarding) StopForwarding();
}

double StoryFlow::AutoForwardDelay() const {
    float setting = 1;
    if (auto stored = Prefs::Get(kAutoDelayKey); stored && stored->kind == PrefKind::Float && stored->floatValue >= 0)
        setting = stored->floatValue;
    // Counted in code points of the plain text: with a setting of 1, 50 characters give 1 × (1 +
    // 50/25) = 3 seconds. A stored value that is negative or not a float is ignored in favour of
    // 1, and 0 means no wait.
    return setting * (1.0 + static_cast<double>(CodePointCount(current.plainText)) / 25.0);
}

StoryFlow::ForwardStep StoryFlow::DueForwardStep(double now) {
    if ((!autoForward && !skipping) || !current.present || !askedScreen.empty()) return ForwardStep::None;
    if (current.question) {
        // Only skip is switched off. Auto-forward stays on, waits here and carries on after the
        // answer.
        skipping = false;  // every choice is the player's
        return ForwardStep::None;
    }
    if (skipping && !seenBefore) skipping = false;
    // Skip goes first and ignores the delay: it completes a line still being typed, then moves on
    // at a later call.
    if (skipping) return Typing() ? ForwardStep::ShowWhole : ForwardStep::Next;
    if (!autoForward || !LineEnded()) return ForwardStep::None;
    // The clock starts at the first call that finds the line complete, and starts again if story
    // time has gone backwards.
    if (endedAt < 0 || endedAt > now) endedAt = now;
    constexpr double kTick = 1e-3;  // story time is counted in frames: a millisecond early is on time
    // With a delay of 3 and a line first seen complete at 10, a call at 12.9995 gives 2.9995 +
    // 0.001, which is enough to move on.
    return now - endedAt + kTick >= AutoForwardDelay() ? ForwardStep::Next : ForwardStep::None;
}

bool StoryFlow::Forward(double now, bool (*tap)(ForwardStep)) {
    const ForwardStep step = DueForwardStep(now);
    if (step == ForwardStep::None) return false;
    // Raised only around the tap, so PlayerTapped can tell this tap from the player's own; without
    // it the first automatic step would switch forwarding off.
    forwarding = true;
    bool done = tap ? tap(step) : step == ForwardStep::ShowWhole ? ShowWholeLine() : Next();
    forwarding = false;
    return done;
}

}  // namespace dovra
