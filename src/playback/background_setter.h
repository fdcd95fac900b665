#pragma once
// Builds the stage background of the story scene when the story screen starts, and plays
// that background's ambience effects.
#include <string>

#include "platform/component.h"

namespace dovra {

class BackgroundSetter : public Component {
public:
    Node* mainBackgroundHolder = nullptr;  // "Actor Camera/Background"
    Node* mainActorHolder = nullptr;       // the stage root "Actors"
    bool playAmbience = true;              // the background's ambience effects play on this screen

    void Start() override;

    // Places the background's prefab under the holder (first child, local (0, 0, 10)) and
    // drops the screen's placeholder "Background".
    void LoadBackground(std::string backgroundName);
    // Balcony backgrounds stand the stage root at their own spot.
    void SetActorHolderPosition(std::string backgroundName);
};

}  // namespace dovra
