/*
 * Checks which buttons AutoPilotTester presses on a story screen and how long it waits before each
 * press. A test opens the screen under a player name, which decides the answer button, and
 * OnStoryScreen hangs a recording listener on four buttons. One of the tester's static hooks is
 * then called and the engine stepped, which moves Time::time on and lets the presses land in
 * `presses`.
 */
#include "testtools/auto_pilot_tester.h"

#include "../shell/shell_fixture.h"
#include "platform/widgets.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// Times (scaled seconds) at which each story button was pressed.
class AutoPilot : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        Prefs::SetInt("isAppStarted", 1);
        Session::Current().globals.isFirstSceneLoaded = true;
        SmallBook();
    }
    // The listeners capture `button` by value. It points to a string literal, so it stays valid
    // after the loop has ended.
    void OnStoryScreen(const std::string& name) {
        Session::Current().globals.strMyName = name;
        Open("scene_Template");
        for (const char* button : {"ButtonEOL", "ButtonNext", "Choiceser/Answer_0", "Choiceser/Answer_1"})
            At(std::string("Canvas/Panel/Talk/") + button)->GetComponent<Button>()->AddListener([this, button] {
                presses.push_back({button, Time::time});
            });
        AutoPilotTester::AutoTestInitialization();
    }
    std::vector<std::string> Pressed() const {
        std::vector<std::string> out;
        for (const auto& p : presses) out.push_back(p.first);
        return out;
    }
    // Gives the time of the first press of that button, or -1 when there was none.
    double PressedAt(const std::string& button) const {
        for (const auto& p : presses)
            if (p.first == button) return p.second;
        return -1;
    }
    std::vector<std::pair<std::string, double>> presses;
};

constexpr double kFrame = 1.0 / 60;

TEST_F(AutoPilot, EachTestNameAnswersWithItsOwnButton) {
    struct Case {
        const char* name;
        std::vector<std::string> pressed;
    };
    // The names must match exactly, case included: "selfdrive1" presses nothing, just like an
    // empty name.
    for (const Case& c : {Case{"SelfDrive1", {"Choiceser/Answer_0"}}, Case{"SelfDrive2", {"Choiceser/Answer_1"}},
                          Case{"Probator", {}}, Case{"selfdrive1", {}}, Case{"", {}}}) {
        SCOPED_TRACE(c.name);
        presses.clear();
        OnStoryScreen(c.name);
        double start = Time::time;
        AutoPilotTester::AutoTestAnswer();
        // The two steps bracket the wait of 1.5 seconds: nothing is pressed by 1.4, and the answer
        // is there by 1.6.
        Engine::StepSeconds(1.4);
        EXPECT_TRUE(presses.empty());
        Engine::StepSeconds(0.2);
        EXPECT_EQ(Pressed(), c.pressed);
        if (!c.pressed.empty()) {
            EXPECT_NEAR(PressedAt(c.pressed[0]) - start, 1.5 + kFrame, 2 * kFrame);
        }
    }
}

TEST_F(AutoPilot, LineShowsWholeThenMovesOnAfterItsWait) {
    struct Case {
        bool isMoment;
        double wait;  // from the end of line to "next"
    };
    for (const Case& c : {Case{false, 0.6}, Case{true, 6.3}}) {
        SCOPED_TRACE(c.isMoment);
        presses.clear();
        OnStoryScreen("SelfDrive1");
        double start = Time::time;
        AutoPilotTester::AutoTestLine(c.isMoment);
        Engine::Step();
        EXPECT_EQ(Pressed(), std::vector<std::string>{"ButtonEOL"});
        // Stops 0.1 seconds short of the wait, then passes it by 0.05. For an ordinary line that
        // is 0.5 and then 0.65 seconds after ButtonEOL.
        Engine::StepSeconds(c.wait - 0.1);
        EXPECT_EQ(Pressed(), std::vector<std::string>{"ButtonEOL"});
        Engine::StepSeconds(0.15);
        EXPECT_EQ(Pressed(), (std::vector<std::string>{"ButtonEOL", "ButtonNext"}));
        EXPECT_NEAR(PressedAt("ButtonNext") - PressedAt("ButtonEOL"), c.wait, 2 * kFrame);
        EXPECT_NEAR(PressedAt("ButtonEOL") - start, kFrame, kFrame / 2);
    }
}

// Had the first wait gone on, ButtonNext would show up within the 0.8 seconds checked first.
// Counted from the second line, the press falls between 0.4 and 0.7 seconds.
TEST_F(AutoPilot, NewLineRestartsTheWait) {
    OnStoryScreen("SelfDrive2");
    AutoPilotTester::AutoTestLine(false);
    Engine::StepSeconds(0.4);
    double second = Time::time;
    AutoPilotTester::AutoTestLine(false);
    Engine::StepSeconds(0.4);  // past the first line's "next"
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"ButtonEOL", "ButtonEOL"}));
    Engine::StepSeconds(0.3);
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"ButtonEOL", "ButtonEOL", "ButtonNext"}));
    EXPECT_NEAR(PressedAt("ButtonNext") - second, 0.6 + kFrame, 2 * kFrame);
}

TEST_F(AutoPilot, ANewScreenRebindsTheButtons) {
    OnStoryScreen("SelfDrive1");
    Open("scene_Template");  // the old screen and its buttons are gone
    AutoPilotTester::AutoTestInitialization();
    AutoPilotTester* tester = AutoPilotTester::Find();
    ASSERT_NE(tester, nullptr);
    EXPECT_EQ(tester->btnNext, At("Canvas/Panel/Talk/ButtonNext")->GetComponent<Button>());
    EXPECT_EQ(tester->btnAnswer2, nullptr);
}

TEST_F(AutoPilot, WithoutATesterTheHooksDoNothing) {
    Session::Current().globals.strMyName = "SelfDrive1";
    Open("EndMenu");
    EXPECT_EQ(AutoPilotTester::Find(), nullptr);
    AutoPilotTester::AutoTestInitialization();
    AutoPilotTester::AutoTestLine(false);
    AutoPilotTester::AutoTestAnswer();
    // Two seconds outlast both the 0.6 wait of a line and the 1.5 wait of an answer, so a delayed
    // error would be counted too.
    Engine::StepSeconds(2);
    EXPECT_EQ(Log::CountErrors(), 0);
}

}  // namespace
}  // namespace dovra::testing
