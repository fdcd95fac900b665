#pragma once
// The sound editor screen ("SoundEditor") and the ambience player: the player hears the
// ambience effects of the current background, changes their volumes and saves the result
// as the player's copy of the ambience file, which the story screen then plays.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "story/ambience.h"

namespace dovra {

class AudioSource;
class SoundCollection;

// The ambience file as the screen uses it: the player's copy in the data folder, the
// shipped default as the fallback.
class JsonData : public Component {
public:
    void ReadData();
    std::vector<Sound> ReadDataFromResources();
    // The player's copy; none when there is none yet (a damaged one is moved aside).
    std::optional<std::vector<Sound>> ReturnData();
    // From the collection's list, else from the shipped default (then also added to the list).
    Sound* ReturnDataSound(const std::string& soundName);
    // False when the copy couldn't be written; LastSaveFailure then says why.
    bool SaveData();
    static const std::string& LastSaveFailure();

    static std::filesystem::path CopyPath();

private:
    SoundCollection* Collection();
    SoundCollection* collection = nullptr;
};

// The repeating schedule of one player: first after startDelay, then every repeatDelay,
// checked once a second against the frame clock.
class ExecuteEffect : public Component {
public:
    float checkTime = 0;
    AudioSource* source = nullptr;  // the player on the same object

    void PlayEffect(int startDelay, int repeatDelay);

private:
    Routine Schedule(int startDelay, int repeatDelay);
};

class AudioManager : public Component {
public:
    std::vector<std::string> clips;  // looping players made at creation (no autoplay)

    void Awake() override;
    void OnDestroy() override;
    // A player for one ambience effect, with its schedule started.
    AudioSource* AddClip(const SoundEffect& effect);
    static AudioManager* First();
};

// Makes a player with its schedule under `parent` for each effect of `sound`.
AudioSource* MakeAmbiencePlayer(Node* parent, const SoundEffect& effect);

class SoundCollection : public Component {
public:
    std::string textureIcons;        // names the icon sprite sheet "Dovra/Texture/" + it
    Node* buttonTemplate = nullptr;  // a background button
    Node* rowTemplate = nullptr;     // an effect row: icon, slider, "DeleteButton"
    Node* panelPreview = nullptr;
    Node* content = nullptr;   // holds the background buttons
    Node* content2 = nullptr;  // holds the effect rows
    std::vector<Sound> sounds;
    const SpriteSheet* icons = nullptr;
    std::string tempSound;  // the name of the sound being edited

    void Start() override;

    void OpenPanel(std::string soundName);
    void PreviewSound(Node* button);
    void ClosePanel();
    void SaveEffects();
    void DeleteEffect(int i);
    void ResetEffect();
    const Sprite* ReturnButton(const std::string& name) const;
    void MarkOpenPlace();
    static constexpr Color kOpenColour{0.957f, 0.635f, 0.38f, 1};   // lantern
    static constexpr Color kPlainColour{0.945f, 0.89f, 0.784f, 1};  // the names of the others

    Sound* FindSound(const std::string& name);
    Sound* TempSound() { return FindSound(tempSound); }
    std::vector<Node*> Rows() const;
    static AudioSource* RowSource(Node* row);
    static float RowVolume(Node* row);

private:
    JsonData* Data();
};

class ClickOnSound : public Component {
public:
    void Click();
};

class ClickOnDeleteEffect : public Component {
public:
    AudioSource* source = nullptr;
    std::string MusicOn = "MusicOn", MusicOff = "MusicOff";  // sprite names of the icon sheet
    Color colorMusicOn{1, 1, 1, 1};
    Color colorMusicOff{0.9f, 0.43f, 0.32f, 1};

    void Delete();
    void ChangeVolume();
    void SetMusicButton();
};

// The ambience of `backgroundName` from the player's copy (the shipped file before the first
// save), with its effects' players made under `parent`. One error line and silence when the
// background has no entry.
void PlayAmbience(Node* parent, const std::string& backgroundName);

}  // namespace dovra
