#pragma once
// Plays the story by itself for the player names "SelfDrive1" (first answer of every
// choice) and "SelfDrive2" (second answer), pressing the story screen's buttons. The three
// static hooks run on the story runner's events (story screen created, line staged, answers
// offered), which each tester listens to while it exists; with any other name they do
// nothing.
#include "platform/component.h"
#include "platform/routine.h"
#include "platform/widgets.h"

namespace dovra {

class AutoPilotTester : public Component {
public:
    Button* btnEOL = nullptr;
    Button* btnNext = nullptr;
    Button* btnAnswer1 = nullptr;
    Button* btnAnswer2 = nullptr;
    float timeToWait = 0.2f;

    AutoPilotTester();
    ~AutoPilotTester() override;

    // The tester in the current screen or among the surviving objects, found by kind on
    // first request and cached; nullptr when there is none.
    static AutoPilotTester* Find();

    // Hooks on the story screen's events.
    static void AutoTestInitialization();
    static void AutoTestLine(bool isMoment);
    static void AutoTestAnswer();

    void ClearReference();
    void LineOn();
    void LineOnMoment();
    void AnswerOn();
    void EolAction();
    void NextAction();
    void AnswerAction();

    Routine StartTesting(bool isLine);

private:
    static AutoPilotTester* cached;
    int storyEvents = -1;
    static AutoPilotTester* Active();  // the tester when the player name switches it on
    void Restart(bool isLine);
};

}  // namespace dovra
