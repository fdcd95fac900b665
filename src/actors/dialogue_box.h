#pragma once
// What the actor manager does with the dialogue box: move it into the speaker's panel, clear
// it, and let a line type at full size at once. The playback layer's text box implements
// it and hands itself to the actor manager when it is created, so the actors code needs
// nothing of the playback code (which calls the actor manager for every line).
#include <string>

namespace dovra {

class Node;

class DialogueBox {
public:
    virtual void SetPosition(Node* actorPanel) = 0;
    virtual void SetText(std::string text) = 0;
    virtual void AnimScaleFinish() = 0;
    virtual Node* BoxNode() = 0;  // the box's own object

protected:
    ~DialogueBox() = default;
};

}  // namespace dovra
