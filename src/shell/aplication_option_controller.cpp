/*
 * Keeps the options panel in step with the sound switch, the stored language and the player's
 * name. Loading the content supplies the two switch pictures, which Start needs when it first
 * draws the button. Start then sends the stored state through the same setters that taps use, so
 * the first display and later changes follow one path. The lasting state lives in the sound
 * manager and the session; the component itself holds only widgets and pictures.
 */
#include "shell/aplication_option_controller.h"

#include "i18n/language_manager.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "sound/sound_manager.h"
#include "story/general_global_variables.h"
#include "story/session.h"

namespace dovra {

bool AplicationOptionController::SoundIsOn() { return SoundManager::soundOn; }

void AplicationOptionController::LoadContent(const Json& data, LoadContext& ctx) {
    // A missing key leaves the optional as it was; if it is empty, the sound setters pass nullptr
    // to the button instead of a picture.
    if (data.contains("sprtSoundOn")) sprtSoundOn = ReadSprite(data["sprtSoundOn"], ctx);
    if (data.contains("sprtSoundOff")) sprtSoundOff = ReadSprite(data["sprtSoundOff"], ctx);
}

void AplicationOptionController::Start() {
    // The state is set to what it already is, because the setter is also what puts the matching
    // picture on the button.
    if (SoundIsOn()) SetSoundOn();
    else SetSoundOff();
    // The stored language doubles as the child's name. With no holder or no such child the result
    // is null, which SetLanguage logs before leaving everything unchanged.
    Node* button = btnLanguageHolder ? btnLanguageHolder->FindChild(Session::Current().general.strMyLanguage) : nullptr;
    SetLanguage(button);
}

void AplicationOptionController::SetSound() {
    if (SoundIsOn()) SetSoundOff();
    else SetSoundOn();
}

void AplicationOptionController::SetSoundOn() {
    SoundManager::SoundOn();
    if (soundButton) soundButton->SetSprite(sprtSoundOn ? &*sprtSoundOn : nullptr);
}

void AplicationOptionController::SetSoundOff() {
    SoundManager::SoundOff();
    if (soundButton) soundButton->SetSprite(sprtSoundOff ? &*sprtSoundOff : nullptr);
}

void AplicationOptionController::SetLanguage(Node* languageButton) {
    if (!languageButton) {
        Log::Error("Jezik za namestanje: no language button for \"" + Session::Current().general.strMyLanguage + "\"");
        return;
    }
    const std::string language = languageButton->Name();
    Log::Info("Jezik za namestanje: " + language);
    // The flag comes from the holder's button of that name, not from the node passed in. If that
    // button or its Image is missing, the old flag stays; an Image without a sprite clears it.
    if (Node* button = btnLanguageHolder ? btnLanguageHolder->FindChild(language) : nullptr)
        if (auto* flag = button->GetComponent<Image>(); flag && curentlanguageImage)
            curentlanguageImage->SetSprite(flag->sprite ? &*flag->sprite : nullptr);
    if (LanguageManager* manager = LanguageManager::Instance()) manager->SetChangeLanguageSceneMenu(language);
    if (Session::Current().globals.storyBook) Session::Current().globals.storyBook->ClearAllStoryItems();
}

void AplicationOptionController::SetName(Node* textOrInput) {
    if (!textOrInput) return;
    std::string name;
    // An input field wins over a label on the same node. With neither, the name stays empty and is
    // refused below.
    if (auto* input = textOrInput->GetComponent<InputField>()) name = input->text;
    else if (auto* label = textOrInput->GetComponent<Text>()) name = label->GetText();
    name = Trim(name);  // a name of spaces only is no name
    // The panel closed without a name: the one there was stays (none is a player's choice,
    // not a fault, so nothing is logged).
    if (name.empty()) return;
    Session::Current().globals.SetMyName(name);
    Session::Current().globals.SetMyAvatartName(name);
}

DOVRA_COMPONENT(AplicationOptionController, "AplicationOptionController")
    .Op("SetSound", &AplicationOptionController::SetSound)
    .Op("SetSoundOn", &AplicationOptionController::SetSoundOn)
    .Op("SetSoundOff", &AplicationOptionController::SetSoundOff)
    .Op("SetLanguage", &AplicationOptionController::SetLanguage)
    .Op("SetName", &AplicationOptionController::SetName)
    .Op("RateApp", &AplicationOptionController::RateApp)
    .Field("soundButton", &AplicationOptionController::soundButton)
    .Field("btnLanguageHolder", &AplicationOptionController::btnLanguageHolder)
    .Field("curentlanguageImage", &AplicationOptionController::curentlanguageImage);

}  // namespace dovra
