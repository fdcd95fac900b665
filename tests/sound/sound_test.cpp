// The sound switch, effects and music per scene, the ambience schedule and the sound
// editor's save and reload, read from the headless players' state.
#include "../story/story_fixture.h"

#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "sound/sound_editor.h"
#include "sound/sound_manager.h"
#include "story/ambience.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// Puts a screen and its sounds on top of StoryWorld's content. canvas and music are plain pointers
// into the scene that the engine owns, so they are good only for the screen built last;
// BuildScreen sets both anew.
class SoundWorld : public StoryWorld {
protected:
    Node* canvas = nullptr;
    AudioSource* music = nullptr;

    // The base set-up runs first, then OwnContent switches to files the tests write themselves.
    // Only descriptors are written and x.ogg is not, so nothing here may depend on decoded sound.
    void SetUp() override {
        StoryWorld::SetUp();
        OwnContent();
        for (const char* clip : {"Audio/Effects/0.Phone", "Audio/Effects/0.Calling", "Audio/Sea", "Audio/Storm",
                                 "AudioEffect/Gull", "AudioEffect/Wave"})
            Write(std::string("Dovra/") + clip + ".json", R"({"file": "x.ogg", "length": 100})");
        // The two effects differ in volume, 0.6 and 0.5, so rows that changed places would show.
        // The editor tests count on this order: Gull is row 0, Wave is row 1.
        Write("Dovra/XML/BackgroundSound.json", R"({"desc": "d", "sounds": [
            {"name": "Harbour", "backgroundSound": "", "effects": [
              {"name": "Gull", "volume": 0.6, "startDelay": 5, "repeatDelay": 10},
              {"name": "Wave", "volume": 0.5, "startDelay": 0, "repeatDelay": 6}]}]})");
    }

    // A screen with its music source on "Canvas" and a sound manager holding two effects.
    void BuildScreen(const std::string& name = "scene_Template") {
        auto scene = std::make_unique<Scene>(name);
        canvas = scene->CreateRoot("Canvas");
        music = canvas->AddComponent<AudioSource>();
        music->SetLoop(true);
        Node* manager = scene->CreateRoot("SoundManager");
        // Both sources are in place before the manager is added and awakened, so its table of
        // effects can be filled from them.
        for (const char* clip : {"Dovra/Audio/Effects/0.Phone", "Dovra/Audio/Effects/0.Calling"})
            manager->AddComponent<AudioSource>()->SetClip(clip);
        manager->AddComponent<SoundManager>();
        std::vector<Node*> roots;
        // The roots are collected before the scene is moved into the engine, because the local
        // pointer is null afterwards. The nodes stay where they are, so these pointers remain
        // good, and the loop below doesn't walk the scene's own list while awakening code may
        // change it.
        for (const auto& r : scene->Roots()) roots.push_back(r.get());
        Engine::SetActiveScene(std::move(scene));
        for (Node* r : roots) AwakeTree(r);
    }
    // The key is the last part of the clip's path: "0.Phone" for "Dovra/Audio/Effects/0.Phone".
    static AudioSource& Effect(const std::string& name) { return *SoundManager::dicAudioSourcesEffect.at(name); }
};

TEST_F(SoundWorld, TheSwitchMutesEverythingAndIsRemembered) {
    BuildScreen();
    EXPECT_EQ(Prefs::TryGetInt("SoundOn"), 1);  // first start: on, stored
    music->SetClip("Dovra/Audio/Sea");
    music->Play();
    SoundManager::SoundAction("0.Phone");
    EXPECT_TRUE(Effect("0.Phone").IsPlaying());

    SoundManager::SoundSwitch();
    EXPECT_EQ(Prefs::TryGetInt("SoundOn"), 0);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(Effect("0.Phone").IsPlaying());  // an effect already playing goes on
    // With the switch off a new effect doesn't start, though the one already playing is left
    // alone.
    SoundManager::SoundAction("0.Calling");
    EXPECT_FALSE(Effect("0.Calling").IsPlaying());
    SoundManager::SoundStopAction("0.Phone");
    EXPECT_TRUE(Effect("0.Phone").IsPlaying());  // with the sound off nothing is stopped either

    // A later run reads the switch.
    Engine::Reset();
    // The manager's state is static and would carry over from the first screen. Clearing it leaves
    // the stored 0 as the source of soundOn being false below.
    SoundManager::ResetForTests();
    BuildScreen();
    EXPECT_FALSE(SoundManager::soundOn);
    SoundManager::SoundOn();
    EXPECT_TRUE(music->player.enabled);
}

// An unknown name gives one plain line and two errors. The final count of 2 shows that the plain
// line is not logged as an error and that nothing else went wrong.
TEST_F(SoundWorld, UnknownEffectIsTheFixedErrorLineAndWhatToAdd) {
    BuildScreen();
    SoundManager::SoundAction("Fanfare");
    EXPECT_TRUE(Log::HasLine("Nema Dodatnih podesavanja za zvuk : Fanfare"));
    EXPECT_TRUE(Log::HasError("Ne postoji akcija za SoundAction_Fanfare"));
    EXPECT_TRUE(Log::HasError("unknown sound effect \"Fanfare\": add Audio/Effects/Fanfare.ogg with its descriptor "
                              "Audio/Effects/Fanfare.json, or name an effect of Audio/Effects; the line goes on without "
                              "it"));
    EXPECT_EQ(Log::CountErrors(), 2);
}

TEST_F(SoundWorld, MusicPerSceneWithAndWithoutAStoredChange) {
    EXPECT_EQ(SoundManager::MusicForScene("scene_5", "Sea"), "Sea");
    // The key is "backAudio_" plus the scene's name, so the change counts for scene_5 alone and
    // scene_6 still gets the music passed in.
    Prefs::SetString("backAudio_scene_5", "Storm");
    EXPECT_EQ(SoundManager::MusicForScene("scene_5", "Sea"), "Storm");
    EXPECT_EQ(SoundManager::MusicForScene("scene_6", "Sea"), "Sea");

    BuildScreen();
    SoundManager::SoundBackgroundSet("Sea");
    EXPECT_EQ(music->ClipName(), "Dovra/Audio/Sea");
    EXPECT_TRUE(music->IsPlaying());
    // Asked for while "Sea" is playing, so the check also shows that the old clip is taken away
    // and not left running.
    SoundManager::SoundBackgroundSet("Missing");
    EXPECT_FALSE(music->player.clip);  // a missing music file: the screen is silent
}

TEST_F(SoundWorld, ASecondManagerRemovesItselfAndScreenLoadsStopTheRing) {
    BuildScreen();
    Node* first = SoundManager::instance->GetNode();
    // This must come before the scene is replaced: by then the first manager no longer belongs to
    // the old screen and can outlive it.
    Engine::Step();  // the manager moves to the screens' common home
    SoundManager::PlayPhone();
    auto scene = std::make_unique<Scene>("Other");
    Node* second = scene->CreateRoot("SoundManager");
    // The second manager brings its own silent "0.Phone". Had it registered itself, the lookup at
    // the end would find that source and not the ringing one.
    second->AddComponent<AudioSource>()->SetClip("Dovra/Audio/Effects/0.Phone");
    second->AddComponent<SoundManager>();
    Engine::SetActiveScene(std::move(scene));
    AwakeTree(second);
    EXPECT_EQ(SoundManager::instance->GetNode(), first);
    EXPECT_TRUE(second->IsMarkedForDestroy());
    EXPECT_TRUE(Effect("0.Phone").IsPlaying());
}

TEST_F(SoundWorld, AmbienceSchedulePlaysAfterTheDelayThenEveryInterval) {
    BuildScreen();
    SoundEffect gull{"Gull", 0.6f, 5, 10};
    AudioSource* player = MakeAmbiencePlayer(canvas, gull);
    EXPECT_FLOAT_EQ(player->Volume(), 0.6f);
    // Steps the engine up to an absolute time and returns the plays so far, so the calls must go
    // forward in time.
    auto playsAt = [&](double seconds) {
        Engine::StepSeconds(seconds - Time::time);
        return player->player.PlayCount();
    };
    // Lateness adds up, as each wait starts from the play before: the plays fall within 5 to 6 s,
    // 15 to 17 s and 25 to 28 s. The checks sit just outside these windows, at 4.5 and 6.1, 14.5
    // and 17.1, 24.5 and 28.2.
    EXPECT_EQ(playsAt(4.5), 0);
    EXPECT_EQ(playsAt(6.1), 1);  // about 5 s, up to 1 s late
    EXPECT_EQ(playsAt(14.5), 1);
    EXPECT_EQ(playsAt(17.1), 2);  // then about every 10 s
    EXPECT_EQ(playsAt(24.5), 2);
    EXPECT_EQ(playsAt(28.2), 3);
}

TEST_F(SoundWorld, AmbienceReaderClampsAndKeepsWhatItCan) {
    std::vector<std::string> problems;
    auto read = ReadAmbience(R"({"sounds": [{"name": "A", "effects": [
        {"name": "Gull", "volume": 1.7, "startDelay": 1, "repeatDelay": 2},
        {"name": "Wave", "volume": "loud", "startDelay": -3, "repeatDelay": 2}]}, 7]})",
                             problems);
    ASSERT_TRUE(read);
    // The entry 7 is not an object and is dropped without costing the sound "A" before it.
    ASSERT_EQ(read->sounds.size(), 1u);
    ASSERT_EQ(read->sounds[0].effects.size(), 2u);
    EXPECT_FLOAT_EQ(read->sounds[0].effects[0].volume, 1.f);
    // A volume that is no number reads as full volume, while 1.7 above is cut down to 1.
    EXPECT_FLOAT_EQ(read->sounds[0].effects[1].volume, 1.f);
    EXPECT_EQ(read->sounds[0].effects[1].startDelay, 0);
    // One problem for each of the four oddities: the volume 1.7, the volume "loud", the delay -3
    // and the entry 7. The absent "desc" is not reported.
    EXPECT_EQ(problems.size(), 4u);
    for (const char* bad : {"", "[]", "{\"sounds\": 3}", "{\"desc\": \"x\""}) {
        problems.clear();
        EXPECT_FALSE(ReadAmbience(bad, problems)) << bad;
        EXPECT_EQ(problems.size(), 1u) << bad;
    }
    // What is written reads back the same, keys in the file's order.
    JsonWrapper w;
    w.sounds = read->sounds;
    std::string text = WriteAmbience(w);
    // If "desc" were absent, find would return npos, the largest value, and the comparison would
    // fail.
    EXPECT_LT(text.find("\"desc\""), text.find("\"sounds\""));
    problems.clear();
    auto again = ReadAmbience(text, problems);
    ASSERT_TRUE(again);
    // The values were brought into range by the first read, so the second finds nothing to report.
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(again->sounds[0].effects[1].name, "Wave");
}

// The sound editor screen in small: the collection on "Canvas", rows of icon, slider and
// "DeleteButton", an audio manager.
class EditorWorld : public SoundWorld {
protected:
    SoundCollection* collection = nullptr;

    // Builds the editor's node tree and runs it through awakening and one step. Set
    // backgroundToSet before calling this, since the panel opens for that sound on the way. The
    // inherited music pointer is not set here.
    void BuildEditor() {
        auto scene = std::make_unique<Scene>("SoundEditor");
        canvas = scene->CreateRoot("Canvas");
        canvas->AddComponent<JsonData>();
        collection = canvas->AddComponent<SoundCollection>();
        Node* panel = canvas->CreateChild("Effects");
        // The panel starts hidden, so finding it active later proves that the editor opened it.
        panel->SetActive(false);
        Node* row = panel->CreateChild("RowTemplate");
        row->SetActive(false);
        row->CreateChild("Icon")->AddComponent<Image>();
        row->CreateChild("Volume")->AddComponent<Slider>();
        row->CreateChild("DeleteButton")->AddComponent<Image>();
        row->AddComponent<ClickOnDeleteEffect>();
        // These references are filled in before AwakeTree, so the collection has them when its own
        // code first runs.
        collection->rowTemplate = row;
        collection->panelPreview = panel;
        collection->content2 = panel->CreateChild("Content");
        canvas->CreateChild("AudioManager")->AddComponent<AudioManager>();
        Node* root = canvas;
        Engine::SetActiveScene(std::move(scene));
        AwakeTree(root);
        Engine::Step();
    }
    std::vector<Node*> Rows() { return collection->Rows(); }
    // Child 1 is "Volume" because BuildEditor creates "Icon" before it; changing that order breaks
    // this lookup.
    static Slider* RowSlider(Node* row) { return row->Child(1)->GetComponent<Slider>(); }
};

TEST_F(EditorWorld, SavedVolumesReloadAndPlayBack) {
    Session::Current().globals.backgroundToSet = "Harbour";
    BuildEditor();
    ASSERT_TRUE(collection->panelPreview->ActiveSelf());
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_FLOAT_EQ(RowSlider(Rows()[0])->value, 0.6f);

    RowSlider(Rows()[0])->SetValue(0.3f);
    EXPECT_FLOAT_EQ(SoundCollection::RowSource(Rows()[0])->Volume(), 0.3f);
    // Deleting keeps the row and only marks it as off; the effect is then saved with volume 0, not
    // left out of the file.
    collection->DeleteEffect(1);
    Image* off = Rows()[1]->FindChild("DeleteButton")->GetComponent<Image>();
    EXPECT_EQ(off->color, Rows()[1]->GetComponent<ClickOnDeleteEffect>()->colorMusicOff);
    collection->SaveEffects();
    EXPECT_FALSE(collection->panelPreview->ActiveSelf());

    auto saved = ReadWholeFile(JsonData::CopyPath());
    ASSERT_TRUE(saved);
    std::vector<std::string> problems;
    auto file = ReadAmbience(*saved, problems);
    ASSERT_TRUE(file);
    // The description is the editor's own text, not the "d" of the shipped file.
    EXPECT_EQ(file->desc, "Data for sound effects");
    EXPECT_FLOAT_EQ(file->sounds[0].effects[0].volume, 0.3f);
    EXPECT_FLOAT_EQ(file->sounds[0].effects[1].volume, 0.f);

    // Reopened: the saved volumes; unsaved changes dropped on close.
    collection->OpenPanel("Harbour");
    EXPECT_FLOAT_EQ(RowSlider(Rows()[0])->value, 0.3f);
    RowSlider(Rows()[0])->SetValue(0.9f);
    collection->ClosePanel();
    collection->OpenPanel("Harbour");
    EXPECT_FLOAT_EQ(RowSlider(Rows()[0])->value, 0.3f);

    // Reset takes the shipped volumes back, saved only with the next save.
    collection->ResetEffect();
    EXPECT_FLOAT_EQ(RowSlider(Rows()[1])->value, 0.5f);

    // The story's ambience plays the saved volumes.
    Node* stage = canvas->CreateChild("Stage");
    PlayAmbience(stage, "Harbour");
    // Each effect gets its own child in file order, even the one with volume 0.
    ASSERT_EQ(stage->ChildCount(), 2u);
    EXPECT_FLOAT_EQ(stage->Child(0)->GetComponent<AudioSource>()->Volume(), 0.3f);
    EXPECT_FLOAT_EQ(stage->Child(1)->GetComponent<AudioSource>()->Volume(), 0.f);
    PlayAmbience(stage, "Nowhere");
    EXPECT_TRUE(Log::HasError("Problemi kod namestanja background sounda!!!"));
}

TEST_F(EditorWorld, ADamagedCopyIsSetAsideAndTheShippedOneServes) {
    std::filesystem::create_directories(JsonData::CopyPath().parent_path());
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before the editor reads it. The folder must exist first, because ofstream creates none.
    std::ofstream(JsonData::CopyPath()) << "{\"sounds\": [";
    Session::Current().globals.backgroundToSet = "Harbour";
    BuildEditor();
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_FLOAT_EQ(RowSlider(Rows()[0])->value, 0.6f);
    EXPECT_FALSE(std::filesystem::exists(JsonData::CopyPath()));
    // Matching on the start of the name leaves the rest of it open. Exactly one such file means
    // the damaged text was kept, and kept once.
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(JsonData::CopyPath().parent_path()))
        aside += entry.path().filename().string().starts_with("BackgroundSound.json.unreadable-");
    EXPECT_EQ(aside, 1);
}

}  // namespace
}  // namespace dovra::testing
