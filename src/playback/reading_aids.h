#pragma once
// The story screen's reading buttons and the history panel: one step back, the history of
// the lines read (opened by its button or a swipe down, closed with its button or back),
// auto-forward and skip (their buttons lit while they run). The logic is the story runner's
// (`StoryFlow`); this shows it and carries its auto-forward and skip steps out as taps on
// the story screen's buttons, once a frame.
#include <string>

#include "platform/component.h"

namespace dovra {

class Button;
class ScrollView;
class Text;

class ReadingAids : public Component {
public:
    Node* historyPanel = nullptr;  // the panel over the story, inactive while closed
    Node* historyRows = nullptr;   // the scrolled list the rows go into
    Node* rowTemplate = nullptr;   // an inactive row: "Speaker", "Said" and "Answer" texts
    ScrollView* historyView = nullptr;
    Text* historyTitle = nullptr;
    Text* closeLabel = nullptr;
    Text* emptyText = nullptr;     // shown in the panel when nothing has been read
    Button* autoButton = nullptr;  // lit while auto-forward runs
    Button* skipButton = nullptr;  // lit while skip runs
    Text* historyLabel = nullptr;
    Text* stepBackLabel = nullptr;
    Text* autoLabel = nullptr;
    Text* skipLabel = nullptr;

    void Start() override;
    void Update() override;

    // The buttons' operations.
    void OpenHistory();
    void CloseHistory();
    void StepBack();
    void ToggleAuto();
    void ToggleSkip();

    bool HistoryOpen() const;

private:
    void ShowLabels();
    void FillHistory();
    void Light(Button* button, bool on);
    int framesToScrollToLatest = 0;  // the list is laid out after the frame it was filled in
};

}  // namespace dovra
