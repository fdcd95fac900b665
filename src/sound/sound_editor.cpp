/*
 * Plays the ambience effects of a background and runs the editor screen where the player sets
 * their volumes. The data comes from the player's copy in the data folder or, failing that, from
 * the shipped resource, and the editor keeps it in the SoundCollection on the "Canvas" node.
 * Opening a place builds one row and one timed player per effect, matched to the data by position.
 * Slider moves change just the player; SaveEffects copies them into the collection and writes the
 * file, and closing rereads the data so unsaved moves vanish. PlayAmbience works from the files
 * alone and bypasses the collection.
 */
#include "sound/sound_editor.h"

#include "i18n/language_manager.h"
#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/widgets.h"
#include "story/session.h"

namespace dovra {
namespace {
// Shared by every caller of AudioManager::First; OnDestroy clears it so that it does not outlive
// its manager.
AudioManager* firstAudioManager = nullptr;

void LogProblems(const std::string& file, const std::vector<std::string>& problems) {
    for (const auto& p : problems) Log::Error(file + ": " + p);
}

// The name a place or an effect shows in the player's language ("place_Harbour" of the
// language file); the internal name when the file has none.
std::string ShownName(const char* prefix, const std::string& name) {
    std::string key = prefix + name;
    return LanguageManager::HasNamedText(key) ? LanguageManager::NamedText(key) : name;
}

// The first match wins. The pointer leads into the given list, so it lasts until that list grows,
// is replaced or goes out of scope.
Sound* FindIn(std::vector<Sound>& list, const std::string& name) {
    for (Sound& s : list)
        if (s.name == name) return &s;
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------- the file

std::filesystem::path JsonData::CopyPath() { return DataFolder::Get() / kAmbienceFileName; }

SoundCollection* JsonData::Collection() {
    // A failed lookup is not remembered: while the pointer is null, the next call searches for the
    // canvas again.
    if (collection) return collection;
    Node* canvas = Engine::Find("Canvas");
    collection = canvas ? canvas->GetComponent<SoundCollection>() : nullptr;
    return collection;
}

// Hands out a copy of the cached list, so callers may change or keep it without touching the
// cache.
std::vector<Sound> JsonData::ReadDataFromResources() {
    // The shipped file is content: read once per content folder and run (every scene's
    // ambience asks for it), its error lines written at every read as before.
    struct Shipped {
        std::string key;
        bool found = false;
        std::string file;
        std::vector<std::string> problems;
        std::vector<Sound> sounds;
    };
    static Shipped shipped;
    if (std::string key = Resources::CacheKey(kAmbienceResource); shipped.key != key) {
        // Starting from an empty record keeps sounds and problems of the previous content folder
        // out of the new one.
        shipped = Shipped{};
        shipped.key = key;
        if (auto res = Resources::LoadText(kAmbienceResource)) {
            // Set before parsing: a file that is there but can't be parsed gives an empty list and
            // its logged problems, and is not loaded again under the same key.
            shipped.found = true;
            shipped.file = res->file.string();
            if (auto wrapper = ReadAmbience(res->text, shipped.problems)) shipped.sounds = wrapper->sounds;
        }
    }
    if (!shipped.found) {
        Log::Error(std::string(kAmbienceResource) + ": no shipped ambience file");
        shipped.key.clear();  // looked for again next time
        return {};
    }
    LogProblems(shipped.file, shipped.problems);
    return shipped.sounds;
}

// Returns nullopt both when there is no copy and when the copy is damaged; the callers then use
// the shipped file. A copy with lesser problems is still used, with each problem logged.
std::optional<std::vector<Sound>> JsonData::ReturnData() {
    std::filesystem::path path = CopyPath();
    std::error_code ec;
    // With the error_code overload a file system error counts as "no copy" instead of throwing.
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::string why;
    std::optional<std::string> text = ReadWholeFile(path, &why);
    // Gathers the read error or the parser's messages; the first one becomes the reason in the log
    // line below.
    std::vector<std::string> problems;
    if (!text) problems.push_back(why);
    std::optional<JsonWrapper> wrapper = text ? ReadAmbience(*text, problems) : std::nullopt;
    if (!wrapper) {
        // A damaged copy is set aside and the shipped file serves.
        auto aside = MoveAside(path);
        Log::Error("Ambience file " + path.string() + " is unreadable (" +
                   (problems.empty() ? std::string("can't be read") : problems.front()) + "); " +
                   (aside ? "moved it to " + aside->string() : std::string("it can't be moved aside")));
        return std::nullopt;
    }
    LogProblems(path.string(), problems);
    return wrapper->sounds;
}

// Replaces the whole list, so Sound pointers taken from the collection earlier are invalid
// afterwards.
void JsonData::ReadData() {
    SoundCollection* c = Collection();
    if (!c) return;
    if (auto copy = ReturnData()) c->sounds = std::move(*copy);
    else c->sounds = ReadDataFromResources();
}

// A place missing from the player's copy is taken from the shipped data and appended to the
// collection, so the next save writes it too. Appending may move the list, which invalidates Sound
// pointers obtained before.
Sound* JsonData::ReturnDataSound(const std::string& soundName) {
    SoundCollection* c = Collection();
    if (!c) return nullptr;
    if (Sound* s = FindIn(c->sounds, soundName)) return s;
    std::vector<Sound> shipped = ReadDataFromResources();
    Sound* s = FindIn(shipped, soundName);
    if (!s) return nullptr;
    c->sounds.push_back(*s);
    // Points at the appended element, since the shipped list is a local that ends with this call.
    return &c->sounds.back();
}

namespace {
std::string lastSaveFailure;  // see JsonData::LastSaveFailure
}  // namespace

// Writes every place in the collection, not just the open one. Without a collection it returns
// false and leaves the last failure text as it was.
bool JsonData::SaveData() {
    SoundCollection* c = Collection();
    if (!c) return false;
    JsonWrapper wrapper;
    wrapper.sounds = c->sounds;
    std::string why;
    if (WriteFileAtomic(CopyPath(), WriteAmbience(wrapper), &why)) {
        lastSaveFailure.clear();
        return true;
    }
    lastSaveFailure = "can't write " + CopyPath().string() + ": " + why;
    Log::Error("Ambience file " + CopyPath().string() + " could not be written");
    return false;
}

const std::string& JsonData::LastSaveFailure() { return lastSaveFailure; }

// ---------------------------------------------------------------- players and schedules

void ExecuteEffect::PlayEffect(int startDelay, int repeatDelay) {
    // Schedule counts the start delay from this moment, so it has to be set before the routine
    // starts.
    checkTime = static_cast<float>(Time::time);
    StopRoutine("PlayEffect");
    StartRoutine("PlayEffect", Schedule(startDelay, repeatDelay));
}

// Checks the clock about once a second, so a play can come roughly a second late. Started at time
// 100 with delays 5 and 20, it plays at about 105, sets checkTime to about 125 and plays again
// then. The gap runs from start to start, whatever the clip's length; a repeat delay of 0 plays
// about every second. The loop has no exit of its own and runs until the routine is stopped.
Routine ExecuteEffect::Schedule(int startDelay, int repeatDelay) {
    while (Time::time < checkTime + startDelay) co_await WaitSeconds(1);
    if (source) source->Play();
    checkTime = static_cast<float>(Time::time) + repeatDelay;
    for (;;) {
        co_await WaitSeconds(1);
        if (checkTime <= Time::time) {
            checkTime = static_cast<float>(Time::time) + repeatDelay;
            if (source) source->Play();
        }
    }
}

// Puts the player and its schedule on a new child of the parent, named after the effect.
AudioSource* MakeAmbiencePlayer(Node* parent, const SoundEffect& effect) {
    Node* child = parent->CreateChild(effect.name);
    auto* source = child->AddComponent<AudioSource>();
    source->SetClip(GlobalVariables::projectName + "/AudioEffect/" + effect.name);  // missing: a silent player
    // The repeats come from ExecuteEffect, so the clip itself must not loop.
    source->SetLoop(false);
    source->SetVolume(effect.volume);
    auto* schedule = child->AddComponent<ExecuteEffect>();
    // Set before PlayEffect, because with a start delay of 0 the schedule reaches its first play
    // without waiting.
    schedule->source = source;
    AwakeTree(child);
    schedule->PlayEffect(effect.startDelay, effect.repeatDelay);
    return source;
}

// The first manager to wake becomes the shared one. Its own clips get looping players without a
// schedule, unlike the timed effects made by AddClip.
void AudioManager::Awake() {
    if (!firstAudioManager) firstAudioManager = this;
    for (const std::string& clip : clips) {
        Node* child = GetNode()->CreateChild(clip);
        auto* source = child->AddComponent<AudioSource>();
        source->SetClip(GlobalVariables::projectName + "/AudioEffect/" + clip);
        source->SetLoop(true);
        AwakeTree(child);
    }
}

void AudioManager::OnDestroy() {
    if (firstAudioManager == this) firstAudioManager = nullptr;
}

AudioSource* AudioManager::AddClip(const SoundEffect& effect) { return MakeAmbiencePlayer(GetNode(), effect); }

// Normally Awake has set the pointer; the search covers a manager under the canvas that has not
// registered itself, and its result is kept. Returns nullptr when there is none.
AudioManager* AudioManager::First() {
    if (!firstAudioManager)
        if (Node* canvas = Engine::Find("Canvas")) firstAudioManager = canvas->GetComponentInChildren<AudioManager>();
    return firstAudioManager;
}

void PlayAmbience(Node* parent, const std::string& backgroundName) {
    // A local object with no node is enough here: the two reads used below do not touch the
    // collection, so unsaved editor changes are not heard.
    JsonData data;
    // Before the player's first save in the editor, the shipped ambience plays.
    std::optional<std::vector<Sound>> copy = data.ReturnData();
    std::vector<Sound> sounds = copy ? std::move(*copy) : data.ReadDataFromResources();
    Sound* sound = FindIn(sounds, backgroundName);
    if (!sound) {
        Log::Error("Problemi kod namestanja background sounda!!!");
        return;
    }
    for (const SoundEffect& effect : sound->effects) MakeAmbiencePlayer(parent, effect);
}

// ---------------------------------------------------------------- the editor screen

JsonData* SoundCollection::Data() {
    auto* data = GetNode()->GetComponent<JsonData>();
    // Added on first use, so the screen works whether or not its node already carries one.
    if (!data) data = GetNode()->AddComponent<JsonData>();
    return data;
}

Sound* SoundCollection::FindSound(const std::string& name) { return FindIn(sounds, name); }

// The data must be read before the buttons are built, as there is one button per place in the
// list.
void SoundCollection::Start() {
    icons = Resources::LoadSpriteSheet(GlobalVariables::projectName + "/Texture/" + textureIcons);
    Data()->ReadData();
    if (buttonTemplate && content)
        for (const Sound& s : sounds) {
            Node* button = Instantiate(*buttonTemplate, content);
            button->SetName(s.name);
            button->localScale = {1, 1, 1};
            button->SetActive(true);
            // The button's picture names the background it previews.
            if (auto* image = button->GetComponent<Image>(); image && icons)
                if (const Sprite* sprite = icons->Find(s.name)) image->SetSprite(sprite);
            if (auto* label = button->GetComponentInChildren<Text>()) label->SetText(ShownName("place_", s.name));
            if (auto* tap = button->GetComponent<Button>()) tap->AddListener([this, button] { PreviewSound(button); });
        }
    // Comes after the button loop because it may append to sounds, which would invalidate the
    // loop's iterators.
    Sound* current = Data()->ReturnDataSound(Session::Current().globals.backgroundToSet);
    if (current) OpenPanel(current->name);
    else Log::Error("error sound");
}

// Rows come in the order OpenPanel made them, which is the order of the place's effects;
// SaveEffects and DeleteEffect use the position as the effect's index.
std::vector<Node*> SoundCollection::Rows() const {
    std::vector<Node*> rows;
    if (content2)
        for (const auto& child : content2->Children())
            if (!child->IsMarkedForDestroy()) rows.push_back(child.get());
    return rows;
}

// The row's ClickOnDeleteEffect is the link to its player, which may sit under the audio manager
// instead of the row.
AudioSource* SoundCollection::RowSource(Node* row) {
    auto* click = row ? row->GetComponent<ClickOnDeleteEffect>() : nullptr;
    return click ? click->source : nullptr;
}

// Expects the slider as the row's second child; without one the volume reads as 0.
float SoundCollection::RowVolume(Node* row) {
    Node* sliderNode = row && row->ChildCount() > 1 ? row->Child(1) : nullptr;
    auto* slider = sliderNode ? sliderNode->GetComponent<Slider>() : nullptr;
    return slider ? slider->value : 0;
}

// An unknown name still removes the rows but leaves tempSound and the panel's visibility
// unchanged.
void SoundCollection::OpenPanel(std::string soundName) {
    // Immediate removal matters: the new rows must start at sibling index 0 to line up with the
    // effects.
    for (Node* row : Rows()) DestroyNodeImmediate(row);
    Sound* s = FindSound(soundName);
    if (!s) return;
    // The sound shown is the one a save writes.
    tempSound = soundName;
    AudioManager* manager = AudioManager::First();
    for (const SoundEffect& effect : s->effects) {
        if (!rowTemplate || !content2) break;
        Log::Info("pretrazujem dictionary za  " + effect.name);
        Node* row = Instantiate(*rowTemplate, content2);
        row->SetName(effect.name);
        row->localScale = {1, 1, 1};
        row->SetActive(true);
        // With a manager the player becomes a child of the manager's node, otherwise of the row.
        AudioSource* player = manager ? manager->AddClip(effect) : MakeAmbiencePlayer(row, effect);
        player->SetVolume(effect.volume);
        // Sounds at once as a preview, without waiting for the effect's start delay.
        player->Play();
        auto* click = row->GetComponent<ClickOnDeleteEffect>();
        if (!click) click = row->AddComponent<ClickOnDeleteEffect>();
        // Must be set before SetMusicButton below, which reads the player's volume and shows "off"
        // when there is no player.
        click->source = player;
        if (Node* name = row->FindChild("Name"))
            if (auto* label = name->GetComponent<Text>()) label->SetText(ShownName("effect_", effect.name));
        if (Node* off = row->FindChild("DeleteButton"))
            if (auto* tap = off->GetComponent<Button>()) tap->AddListener([click] { click->Delete(); });
        if (row->ChildCount() > 0)
            if (auto* icon = row->Child(0)->GetComponent<Image>()) icon->SetSprite(ReturnButton(effect.name));
        if (row->ChildCount() > 1)
            if (auto* slider = row->Child(1)->GetComponent<Slider>()) {
                // Set silently, so filling in the stored value does not count as a move of the
                // slider.
                slider->SetValueWithoutNotify(effect.volume);
                slider->AddListener([click](float) { click->ChangeVolume(); });
            }
        click->SetMusicButton();
    }
    if (panelPreview) panelPreview->SetActive(true);
    // Compares button names with tempSound, so it has to follow the assignment above.
    MarkOpenPlace();
}

// The open place's button has a lantern-coloured rim and name; the others a sand rim and
// sand-coloured names.
void SoundCollection::MarkOpenPlace() {
    if (!content) return;
    for (const auto& button : content->Children()) {
        // Works because Start named each button after its place.
        bool open = button->Name() == tempSound;
        if (Node* frame = button->FindChild("Frame"))
            if (auto* image = frame->GetComponent<Image>())
                image->SetSprite(
                    GlobalVariables::GetSpriteByName(open ? "BackgroundFrameOpen" : "BackgroundFrame", "Texture/ui_sound"));
        if (auto* label = button->GetComponentInChildren<Text>()) label->color = open ? kOpenColour : kPlainColour;
    }
}

// The name comes from the button's sprite, or from the node when there is no sprite. A name that
// matches no place does nothing.
void SoundCollection::PreviewSound(Node* button) {
    auto* image = button ? button->GetComponent<Image>() : nullptr;
    std::string name = image && image->sprite ? image->sprite->name : (button ? button->Name() : std::string());
    // Loops over a copy, so the loop does not depend on the live list while OpenPanel works on it.
    for (const Sound& s : std::vector<Sound>(sounds))
        if (s.name == name) OpenPanel(s.name);
}

// After a successful save this rereads the file just written, so the new volumes stay. The rows
// are stopped but kept until the next OpenPanel destroys them.
void SoundCollection::ClosePanel() {
    Data()->ReadData();  // unsaved slider changes are dropped
    for (Node* row : Rows())
        if (AudioSource* player = RowSource(row)) player->Stop();
    if (panelPreview) panelPreview->SetActive(false);
}

// Copies slider values into the open place by position: a slider at 0.4 in the second row sets
// effects[1].volume to 0.4. Rows beyond the effect list are just stopped. With no open place
// nothing is copied, but the file is still written.
void SoundCollection::SaveEffects() {
    Sound* s = TempSound();
    std::vector<Node*> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (s && i < s->effects.size()) s->effects[i].volume = std::clamp(RowVolume(rows[i]), 0.f, 1.f);
        if (AudioSource* player = RowSource(rows[i])) player->Stop();
    }
    // A failed save keeps the panel open with the new volumes, for another try.
    if (!Data()->SaveData()) {
        HandlerList::StopRest();
        return;
    }
    // Has to come after the write: ClosePanel rereads the data and would otherwise discard the
    // volumes copied above.
    ClosePanel();
}

// Mutes the effect and keeps its row, so the row positions still match the effects. The stored
// volume changes to 0 when SaveEffects runs. An index out of range is ignored.
void SoundCollection::DeleteEffect(int i) {
    std::vector<Node*> rows = Rows();
    if (i < 0 || static_cast<size_t>(i) >= rows.size()) return;
    Node* row = rows[static_cast<size_t>(i)];
    if (AudioSource* player = RowSource(row)) player->SetVolume(0);
    // The silent set does not reach ChangeVolume, which is why the player is muted above and the
    // icon refreshed below by hand.
    if (row->ChildCount() > 1)
        if (auto* slider = row->Child(1)->GetComponent<Slider>()) slider->SetValueWithoutNotify(0);
    if (auto* click = row->GetComponent<ClickOnDeleteEffect>()) click->SetMusicButton();
}

// Copies the shipped volumes by position, up to the shorter of the two lists, then rebuilds the
// rows from them. Other places keep their volumes, and the file is not written until SaveEffects.
// A place absent from the shipped data keeps its stored volumes.
void SoundCollection::ResetEffect() {
    Sound* s = TempSound();
    if (!s) return;
    std::vector<Sound> shipped = Data()->ReadDataFromResources();
    if (Sound* original = FindIn(shipped, s->name))
        for (size_t i = 0; i < s->effects.size() && i < original->effects.size(); ++i)
            s->effects[i].volume = original->effects[i].volume;
    OpenPanel(s->name);
}

const Sprite* SoundCollection::ReturnButton(const std::string& name) const {
    return icons ? icons->Find(name) : nullptr;
}

void ClickOnSound::Click() {
    Node* canvas = Engine::Find("Canvas");
    auto* collection = canvas ? canvas->GetComponent<SoundCollection>() : nullptr;
    if (collection) collection->PreviewSound(GetNode());
}

void ClickOnDeleteEffect::Delete() {
    Node* canvas = Engine::Find("Canvas");
    auto* collection = canvas ? canvas->GetComponent<SoundCollection>() : nullptr;
    // The sibling index serves as the effect's index, so content2 must hold nothing but effect
    // rows.
    if (collection) collection->DeleteEffect(GetNode()->SiblingIndex());
}

// Changes what is heard, not the collection. The volume goes first because the icon is chosen from
// the player's volume.
void ClickOnDeleteEffect::ChangeVolume() {
    if (source) source->SetVolume(SoundCollection::RowVolume(GetNode()));
    SetMusicButton();
}

void ClickOnDeleteEffect::SetMusicButton() {
    Node* button = GetNode()->FindChild("DeleteButton");
    auto* image = button ? button->GetComponent<Image>() : nullptr;
    if (!image) return;
    // Volumes below 0.01 count as off: 0.005 shows the off icon, 0.02 the on icon. A row without a
    // player also shows off.
    bool off = !source || source->Volume() < 0.01f;
    Node* canvas = Engine::Find("Canvas");
    auto* collection = canvas ? canvas->GetComponent<SoundCollection>() : nullptr;
    // The icons come from the collection's sheet; without a collection the sprite is cleared,
    // while the colour below still shows the state.
    image->SetSprite(collection ? collection->ReturnButton(off ? MusicOff : MusicOn) : nullptr);
    image->color = off ? colorMusicOff : colorMusicOn;
}

DOVRA_COMPONENT(JsonData, "JsonData").Op("ReadData", &JsonData::ReadData).Op("SaveData", &JsonData::SaveData);

// Registered without operations or fields: MakeAmbiencePlayer sets its source and starts it in
// code.
DOVRA_COMPONENT(ExecuteEffect, "ExecuteEffect");

DOVRA_COMPONENT(AudioManager, "AudioManager").Field("clips", &AudioManager::clips);

DOVRA_COMPONENT(SoundCollection, "SoundCollection")
    .Op("OpenPanel", &SoundCollection::OpenPanel)
    .Op("PreviewSound", &SoundCollection::PreviewSound)
    .Op("ClosePanel", &SoundCollection::ClosePanel)
    .Op("SaveEffects", &SoundCollection::SaveEffects)
    .Op("DeleteEffect", &SoundCollection::DeleteEffect)
    .Op("ResetEffect", &SoundCollection::ResetEffect)
    .Field("textureIcons", &SoundCollection::textureIcons)
    .Field("buttonTemplate", &SoundCollection::buttonTemplate)
    .Field("rowTemplate", &SoundCollection::rowTemplate)
    .Field("panelPreview", &SoundCollection::panelPreview)
    .Field("content", &SoundCollection::content)
    .Field("content2", &SoundCollection::content2);

DOVRA_COMPONENT(ClickOnSound, "ClickOnSound").Op("Click", &ClickOnSound::Click);

DOVRA_COMPONENT(ClickOnDeleteEffect, "ClickOnDeleteEffect")
    .Op("Delete", &ClickOnDeleteEffect::Delete)
    .Op("ChangeVolume", &ClickOnDeleteEffect::ChangeVolume)
    .Op("SetMusicButton", &ClickOnDeleteEffect::SetMusicButton)
    .Field("MusicOn", &ClickOnDeleteEffect::MusicOn)
    .Field("MusicOff", &ClickOnDeleteEffect::MusicOff)
    .Field("colorMusicOn", &ClickOnDeleteEffect::colorMusicOn)
    .Field("colorMusicOff", &ClickOnDeleteEffect::colorMusicOff);

}  // namespace dovra
