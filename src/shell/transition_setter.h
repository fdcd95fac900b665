#pragma once
// Switches the transition cover on when its screen is created, so the screen starts covered
// and the screen controller's start opens it.
#include "platform/component.h"

namespace dovra {

class TransitionSetter : public Component {
public:
    void Awake() override;
};

}  // namespace dovra
