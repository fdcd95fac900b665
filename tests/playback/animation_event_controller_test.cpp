/*
 * Calls the stage's animation-event methods directly, with no animation playing, and checks the
 * component that puts up a scene's background. A test loads the stage, sets what the event reads,
 * such as Session globals, node positions or the text box's parent, and then looks at the nodes,
 * the log or the screen that was loaded. Events takes the receiver on "Actor Camera", while
 * EventsOn adds one to a panel, for events whose effect depends on the panel they sit on. Loops
 * that need a fresh stage call SetUp and TearDown themselves in each round.
 */
#include "playback/animation_event_controller.h"
#include "../actors/stage_fixture.h"
#include "playback/background_setter.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

class AnimationEventTest : public StageWorld {
protected:
    AnimationEventController& Events() { return *At("Actor Camera")->GetComponent<AnimationEventController>(); }
    // The event receiver put on another object of the screen.
    AnimationEventController& EventsOn(const std::string& path) {
        // The stage is already loaded at this point, so the new component is woken by hand and
        // given one step before its events are called.
        auto* events = At(path)->AddComponent<AnimationEventController>();
        AwakeTree(At(path));
        Engine::Step();
        return *events;
    }
};

TEST_F(AnimationEventTest, GoToNextSceneLoadsByPendingDestination) {
    struct Case {
        int code;
        const char* screen;
    };
    // 0 is the main menu, and so is a code outside the known range: 7 lies just above it and -1
    // just below.
    for (auto c : {Case{0, "MainMenu"}, Case{7, "MainMenu"}, Case{-1, "MainMenu"}, Case{1, "scene_Template"},
                   Case{2, "EndMenu"}, Case{3, "EditorCharacter"}, Case{4, "scene_CastleFlyby"}, Case{5, "SoundEditor"},
                   Case{6, "scene_OwlRibbon"}}) {
        SCOPED_TRACE(c.code);
        // The framework has already called SetUp before the body and calls TearDown after it, so
        // both must bear being run again.
        SetUp();
        LoadStage();
        std::string loaded;
        // The callback refers to this round's local string, so no load may reach it once the round
        // is over.
        ScreenManager::OnScreenLoaded([&](const std::string& name, bool) { loaded = name; });
        Session::Current().globals.isNextScene = c.code;
        Events().GoToNextScene();
        Engine::Step();
        EXPECT_EQ(loaded, c.screen);
        TearDown();
    }
}

TEST_F(AnimationEventTest, CameraOutActorBringsTheRigToShow) {
    LoadStage();
    // Anna starts somewhere that is neither in view (0, 0, 0) nor parked (0, 50, 0), so her move
    // is visible. The text box likewise starts at the narrator, away from where it must end.
    At("Actors/Anna")->localPosition = {1, 1, 1};
    Session::Current().globals.actorToShow = "Me";
    Box()->GetNode()->SetParent(At("Canvas/Panel/Talk/Actor_Narator/HolderTexBox/PositionTexBox"));
    Events().CameraOutActor();
    EXPECT_EQ(At("Actors/Me")->localPosition, (Vec3{0, 0, 0}));
    EXPECT_EQ(At("Actors/Anna")->localPosition, (Vec3{0, 50, 0}));
    EXPECT_EQ(TextBoxParent(), "Canvas/Panel/Talk/Actor_Text/HolderTexBox/PositionTexBox");
}

TEST_F(AnimationEventTest, CameraOutActorWithNoRigInViewOnlyParks) {
    LoadStage();
    At("Actors/Me")->localPosition = {0, 0, 0};
    // The text "null" names no rig. Me is parked, nobody takes the place, and the text box stays
    // where it was.
    Session::Current().globals.actorToShow = "null";
    Box()->GetNode()->SetParent(At("Canvas/Panel/Talk/Actor_Narator/HolderTexBox/PositionTexBox"));
    Events().CameraOutActor();
    EXPECT_EQ(At("Actors/Me")->localPosition, (Vec3{0, 50, 0}));
    EXPECT_EQ(TextBoxParent(), "Canvas/Panel/Talk/Actor_Narator/HolderTexBox/PositionTexBox");
}

TEST_F(AnimationEventTest, PanelSlidesFinishing) {
    LoadStage();
    // The event looks for HolderTexBox/PositionTexBox below its own panel, so the panel is built
    // with that path.
    Node* me = At("Canvas/Panel/Talk")->CreateChild("Actor_Me");
    me->CreateChild("HolderTexBox")->CreateChild("PositionTexBox");
    auto& onMe = EventsOn("Canvas/Panel/Talk/Actor_Me");
    onMe.ActorFinishLeftToRigh();
    EXPECT_EQ(TextBoxParent(), "Canvas/Panel/Talk/Actor_Me/HolderTexBox/PositionTexBox");
    onMe.ActorFinishRightToLeft();
    EXPECT_TRUE(Log::HasLine("-+-Actor_Me izlazi sa scene"));

    // The narrator's panel works the other way round from Actor_Me: right to left is its entrance
    // and starts the typing, left to right is its exit and is only logged.
    auto& onNarator = EventsOn("Canvas/Panel/Talk/Actor_Narator");
    // The text box is given the line's address, so the line has to outlive the typing started
    // below.
    Line line = MakeLine("Narator", GlobalEnum::ActorEmotion::Neutral, "Once");
    Box()->SetLine(&line);
    onNarator.ActorFinishRightToLeft();  // starts the typing
    EXPECT_TRUE(Box()->IsRoutineRunning("ShowText"));
    onNarator.ActorFinishLeftToRigh();
    EXPECT_TRUE(Log::HasLine("-+-Actor_Narator izlazi sa scene"));
}

TEST_F(AnimationEventTest, PrologFinishedHidesTheTitleAndPressesNext) {
    LoadStage();
    Events().PrologFinished();
    EXPECT_FALSE(At("Canvas/Panel/Talk/BackgroundProlog")->ActiveSelf());
    EXPECT_FALSE(At("Canvas/Panel/Talk/ChapterName")->ActiveSelf());
    // The fixture's "ButtonNext" asks the actor manager for the pending animation; it is
    // pressed although the text box has hidden it.
    ASSERT_FALSE(At("Canvas/Panel/Talk/ButtonNext")->ActiveSelf());
    EXPECT_TRUE(Log::HasLine("Neman dodatnih animacija."));
    // NextLine leaves the same message as PrologFinished; without the clear the old one would
    // satisfy the check.
    Log::ClearCapture();
    Events().NextLine();
    EXPECT_TRUE(Log::HasLine("Neman dodatnih animacija."));
}

TEST_F(AnimationEventTest, StageAndChoiceEvents) {
    LoadStage();
    Manager().dicActors["Actor_Text"] = At("Canvas/Panel/Talk/Actor_Text");
    Line line = MakeLine("Narator");
    Speak(line);
    // Both 0 and 2 clear the current actor. The 1 in between brings back the speaker of the last
    // line, which gives the second round something to clear.
    for (int clear : {0, 2}) {
        Events().SetActiveCurrentActor(clear);
        EXPECT_EQ(Manager().currentActor, "none") << clear;
        Events().SetActiveCurrentActor(1);
        EXPECT_EQ(Manager().currentActor, "Narator");
    }
    Events().ChoiserAnima(2);
    EXPECT_EQ(Session::Current().globals.isChoserAnima, 2);
}

TEST_F(AnimationEventTest, SoundEventsGoToTheSoundManager) {
    LoadStage();
    // The fixture has no sound actions under these names, so the manager's error is the proof that
    // the event reached it, and with which name.
    Events().SoundOn("Door");
    Events().PlayPrasakSound();
    Events().PlayVrtlogVetraSound();
    Events().PlayFireBallSound();
    for (const char* name : {"Door", "Prasak", "VrtlogVetra", "FireBall"})
        EXPECT_TRUE(Log::HasError(std::string("Ne postoji akcija za SoundAction_") + name)) << name;
}

class BackgroundSetterTest : public StageWorld {
protected:
    BackgroundSetter& Setter() { return *At("Aplikacija")->GetComponent<BackgroundSetter>(); }
    Node* Holder() { return At("Actor Camera/Background"); }
};

TEST_F(BackgroundSetterTest, SceneBackgroundReplacesThePlaceholder) {
    LoadStage();
    // The table turns the scene's background name, "Attic", into the prefab to load, whose node is
    // "Attic_Decor".
    EXPECT_EQ(Session::Current().globals.backgroundToSet, "Attic");
    ASSERT_GE(Holder()->ChildCount(), 1u);
    Node* decor = Holder()->Child(0);
    EXPECT_EQ(decor->Name(), "Attic_Decor");
    EXPECT_EQ(decor->localPosition, (Vec3{0, 0, 10}));
    EXPECT_EQ(Holder()->FindChild("Background"), nullptr);
    // The placeholder leaves the holder at once but is destroyed with the step, so the checks for
    // it stand on both sides.
    Engine::Step();
    EXPECT_EQ(At("Background"), nullptr);  // destroyed, not left as a root
    EXPECT_EQ(Holder()->ChildCount(), 1u);
    EXPECT_EQ(At("Actors")->WorldPosition(), (Vec3{5, 0, 0}));
}

TEST_F(BackgroundSetterTest, BalconyMovesTheStage) {
    struct Case {
        const char* name;
        bool moves;
    };
    // "Balkon" may stand anywhere in the name, but its case counts: "Night_Balkon_2" moves the
    // stage and "balkon" doesn't.
    for (auto c : {Case{"Balkon", true}, Case{"Night_Balkon_2", true}, Case{"balkon", false}, Case{"Attic", false}}) {
        SetUp();
        LoadStage();
        Setter().SetActorHolderPosition(c.name);
        Vec3 want = c.moves ? Vec3{55.93037f, 0.17f, 88.89f} : Vec3{5, 0, 0};
        Vec3 got = At("Actors")->WorldPosition();
        EXPECT_NEAR(got.x, want.x, 1e-3) << c.name;
        EXPECT_NEAR(got.z, want.z, 1e-3) << c.name;
        TearDown();
    }
}

// Counts just the errors that name one of the two missing backgrounds, so other errors don't
// disturb the number. A line naming both counts once.
int BackgroundErrors() {
    int n = 0;
    for (const auto& l : Log::Captured())
        if (l.level == LogLevel::Error &&
            (l.message.find("Nowhere") != std::string::npos || l.message.find("Missing_Decor") != std::string::npos))
            ++n;
    return n;
}

TEST_F(BackgroundSetterTest, MissingBackgroundIsOneErrorAndKeepsThePlaceholder) {
    // Not in the table, and in the table without an asset.
    for (const char* name : {"Nowhere", "Balkon_Night"}) {
        SetUp();
        // Set between SetUp and LoadStage, because loading the stage is what reads the scene's
        // background. "Nowhere" fails at the table; "Balkon_Night" has a row there, but its prefab
        // Missing_Decor doesn't exist.
        scene->background = name;
        LoadStage();
        // The loader's or the setter's own line, and beside it what to add.
        EXPECT_EQ(BackgroundErrors(), 2) << name;
        const std::string add = std::string(name) == "Nowhere" ? "add it to Dovra/XML/backgroundAll.json"
                                                               : "add Dovra/Prefabs/Backgrounds/Missing_Decor.json";
        bool said = false;
        for (const auto& l : Log::Captured()) said |= l.message.find(add) != std::string::npos;
        EXPECT_TRUE(said) << name;
        EXPECT_NE(Holder()->FindChild("Background"), nullptr) << name;
        // The requested name stays in the globals although nothing was put up for it.
        EXPECT_EQ(Session::Current().globals.backgroundToSet, name);
        TearDown();
    }
}

}  // namespace
}  // namespace dovra::testing
