#pragma once
// The one pop-up panel of a screen ("PopUp" under "Canvas"): the new-chapter notice and the
// notice for a chapter whose predecessors are unfinished.
#include "platform/component.h"

namespace dovra {

class Button;
class Text;

class PopUpManager : public Component {
public:
    Node* panelUpdate = nullptr;
    Text* textMessageUpdate = nullptr;
    Button* btnUpdate = nullptr;
    Node* lockMark = nullptr;  // optional: the padlock shown with the locked-chapter notice only

    void ShowPopUpMenu();
    void ShowUpdate();
    void ShowFinishPrevious();
    void DisableAll();
};

}  // namespace dovra
