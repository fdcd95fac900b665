#pragma once
// The options panel: the sound switch, the language buttons (each named by its language
// suffix and showing that language's flag) and the player's name.
#include <optional>

#include "platform/component.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"

namespace dovra {

class Image;

class AplicationOptionController : public Component, public ContentLoadable {
public:
    Image* soundButton = nullptr;
    std::optional<Sprite> sprtSoundOn;  // content keys "sprtSoundOn", "sprtSoundOff"
    std::optional<Sprite> sprtSoundOff;
    Node* btnLanguageHolder = nullptr;
    Image* curentlanguageImage = nullptr;

    // Shows the sound switch as it stands and selects the stored language.
    void Start() override;

    void SetSound();
    void SetSoundOn();
    void SetSoundOff();
    // Given a language button (named by its suffix): shows its flag, makes its language the
    // current one and empties the loaded scene items so scenes are read again in it.
    void SetLanguage(Node* languageButton);
    // Given a text label or an input field: the entered text becomes the player's and the
    // avatar's name (an empty name is refused).
    void SetName(Node* textOrInput);
    void RateApp() {}

    void LoadContent(const Json& data, LoadContext& ctx) override;

    // Sound on or off, as the sound manager holds it.
    static bool SoundIsOn();
};

}  // namespace dovra
