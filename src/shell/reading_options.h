#pragma once
// The reading panel of the options: text speed, text size, high contrast and reading aloud.
// Each button stores its setting at once; the chosen speed and size are shown highlighted
// and the two switches say whether they are on, in the player's language.
#include <string>
#include <vector>

#include "platform/component.h"

namespace dovra {

class Node;

class ReadingOptions : public Component {
public:
    Node* panel = nullptr;               // shown by Open, hidden by Close
    std::vector<Node*> speedButtons;     // slow, normal, fast, instant
    std::vector<Node*> sizeButtons;      // normal, large, largest
    Node* contrastLabel = nullptr;
    Node* voicingLabel = nullptr;

    void Open();
    void Close();
    // Given one of speedButtons or sizeButtons: its step becomes the setting.
    void SetSpeed(Node* button);
    void SetSize(Node* button);
    void ToggleContrast();
    void ToggleVoicing();

    // Shows the settings as they are stored (a script may change them too).
    void Update() override;

private:
    void Show();
    std::string shown;  // the settings and language last shown
};

}  // namespace dovra
