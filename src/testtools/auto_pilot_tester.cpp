#include "testtools/auto_pilot_tester.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "playback/story_runner.h"
#include "story/session.h"

namespace dovra {

AutoPilotTester* AutoPilotTester::cached = nullptr;

namespace {
constexpr const char* kRoutine = "StartTesting";
// How long the tester lets a line stand before pressing on: an ordinary line, a line that
// put a moment up (its picture needs time to show), and the pause before it answers a
// choice (the answer buttons reveal one by one). Each line also gets kAfterLine more.
constexpr float kLineWait = 0.3f;
constexpr float kMomentWait = 6.f;
constexpr float kAnswerWait = 1.5f;
constexpr float kAfterLine = 0.3f;

AutoPilotTester* FirstIn(const Scene* scene) {
    if (!scene) return nullptr;
    for (const auto& root : scene->Roots())
        if (auto* tester = root->GetComponentInChildren<AutoPilotTester>()) return tester;
    return nullptr;
}

Button* ButtonAt(Node* root, std::string_view path) {
    Node* node = root ? root->Find(path) : nullptr;
    return node ? node->GetComponent<Button>() : nullptr;
}

// The tester performs the button's click actions as the story's own code would, also while
// the button is still hidden (the line's panel may not have opened yet).
void Click(Button* button) {
    if (button) button->InvokeClick();
}
}  // namespace

// Listening from creation on: a screen's objects are all created before any wakes, so the
// story screen's "created" event never comes before the tester listens. The hooks run once,
// for the tester they would find.
AutoPilotTester::AutoPilotTester() {
    storyEvents = StoryRunner::Events().Add([this](const StoryEvent& e) {
        if (Find() != this) return;
        switch (e.kind) {
            case StoryEventKind::ScreenCreated: AutoTestInitialization(); break;
            case StoryEventKind::LineStaged: AutoTestLine(e.moment); break;
            case StoryEventKind::AnswersOffered: AutoTestAnswer(); break;
            default: break;
        }
    });
}

// The cached pointer never outlives the tester's screen.
AutoPilotTester::~AutoPilotTester() {
    StoryRunner::Events().Remove(storyEvents);
    if (cached == this) cached = nullptr;
}

AutoPilotTester* AutoPilotTester::Find() {
    if (!cached) {
        cached = FirstIn(Engine::ActiveScene());
        if (!cached) cached = FirstIn(&Engine::Persistent());
    }
    return cached;
}

AutoPilotTester* AutoPilotTester::Active() {
    const std::string& name = Session::Current().globals.strMyName;
    if (name != "SelfDrive1" && name != "SelfDrive2") return nullptr;
    return Find();
}

void AutoPilotTester::AutoTestInitialization() {
    AutoPilotTester* tester = Active();
    if (!tester) return;
    tester->ClearReference();
    Node* canvas = Engine::Find("Canvas");
    Node* talk = canvas ? canvas->Find("Panel/Talk") : nullptr;
    tester->btnEOL = ButtonAt(talk, "ButtonEOL");
    tester->btnNext = ButtonAt(talk, "ButtonNext");
    tester->btnAnswer1 = ButtonAt(talk, "Choiceser/Answer_0");
    if (Session::Current().globals.strMyName == "SelfDrive2") tester->btnAnswer2 = ButtonAt(talk, "Choiceser/Answer_1");
}

void AutoPilotTester::AutoTestLine(bool isMoment) {
    AutoPilotTester* tester = Active();
    if (!tester) return;
    if (isMoment) tester->LineOnMoment();
    else tester->LineOn();
}

void AutoPilotTester::AutoTestAnswer() {
    if (AutoPilotTester* tester = Active()) tester->AnswerOn();
}

void AutoPilotTester::ClearReference() {
    btnEOL = nullptr;
    btnNext = nullptr;
    btnAnswer1 = nullptr;
    btnAnswer2 = nullptr;
}

void AutoPilotTester::Restart(bool isLine) {
    StopRoutine(kRoutine);
    StartRoutine(kRoutine, StartTesting(isLine));
}

void AutoPilotTester::LineOn() {
    timeToWait = kLineWait;
    Restart(true);
}

void AutoPilotTester::LineOnMoment() {
    timeToWait = kMomentWait;
    Restart(true);
}

void AutoPilotTester::AnswerOn() { Restart(false); }

void AutoPilotTester::EolAction() { Click(btnEOL); }
void AutoPilotTester::NextAction() { Click(btnNext); }

// A choice with one answer leaves the second button inactive: the tester takes the answer
// there is, as a player would, and says so, instead of pressing an answer that isn't there.
void AutoPilotTester::AnswerAction() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    const std::vector<Answer>* answers = book ? book->GetListAnswer() : nullptr;
    if (btnAnswer2 && btnAnswer1 && answers && answers->size() == 1) {
        Log::Info("SelfDrive2: this choice has one answer; choosing it (Choiceser/Answer_0)");
        Click(btnAnswer1);
        return;
    }
    Click(btnAnswer2 ? btnAnswer2 : btnAnswer1);
}

Routine AutoPilotTester::StartTesting(bool isLine) {
    co_await NextFrame();
    if (isLine) {
        EolAction();
        co_await WaitSeconds(timeToWait);
        co_await WaitSeconds(kAfterLine);
        NextAction();
    } else {
        co_await WaitSeconds(kAnswerWait);
        AnswerAction();
    }
}

DOVRA_COMPONENT(AutoPilotTester, "AutoPilotTester")
    .Op("ClearReference", &AutoPilotTester::ClearReference)
    .Op("LineOn", &AutoPilotTester::LineOn)
    .Op("LineOnMoment", &AutoPilotTester::LineOnMoment)
    .Op("AnswerOn", &AutoPilotTester::AnswerOn)
    .Op("EolAction", &AutoPilotTester::EolAction)
    .Op("NextAction", &AutoPilotTester::NextAction)
    .Op("AnswerAction", &AutoPilotTester::AnswerAction)
    .Field("btnEOL", &AutoPilotTester::btnEOL)
    .Field("btnNext", &AutoPilotTester::btnNext)
    .Field("btnAnswer1", &AutoPilotTester::btnAnswer1)
    .Field("btnAnswer2", &AutoPilotTester::btnAnswer2)
    .Field("timeToWait", &AutoPilotTester::timeToWait);

}  // namespace dovra
