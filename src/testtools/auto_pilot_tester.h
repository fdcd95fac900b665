#pragma once
// Plays the story by itself for the player names "SelfDrive1" (first answer of every
// choice) and "SelfDrive2" (second answer), pressing the story screen's buttons. The
// playback controller calls the three static hooks; with any other name they do nothing.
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

    ~AutoPilotTester() override;

    // The tester in the current screen or among the surviving objects, found by kind on
    // first request and cached; nullptr when there is none.
    static AutoPilotTester* Find();

    // Hooks of the playback controller.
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
    static AutoPilotTester* Active();  // the tester when the player name switches it on
    void Restart(bool isLine);
};

}  // namespace dovra
