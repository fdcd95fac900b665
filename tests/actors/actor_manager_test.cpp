/*
 * Speaks lines on a loaded stage and checks what ActorManager makes of each speaker. A speaker may
 * be a rig, which waits parked until a camera move brings it into view, or a canvas panel, which
 * is opened while the others close. The session's globals carry state between calls: the rig in
 * view, the pending actor animation and the names by language, and several tests write them
 * directly to set up a case. A speaker that fails is reported in the log and still becomes the
 * current one, so the tests compare error lines as well as stage state.
 */
#include "stage_fixture.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

using Emo = GlobalEnum::ActorEmotion;

class ActorManagerTest : public StageWorld {};

TEST_F(ActorManagerTest, StartPlacesSceneRigsMapsActorsAndParksTheStage) {
    LoadStage();
    // The variant's asset is placed under its base name's holder and takes the base name.
    Node* christian = At("Actors/Christian/Christian");
    ASSERT_NE(christian, nullptr);
    EXPECT_NE(christian->GetComponent<ActorControl>(), nullptr);
    ASSERT_NE(At("Actors/Anna/Anna"), nullptr);

    EXPECT_EQ(Manager().GetActor("Christian"), christian);
    EXPECT_EQ(Manager().GetActor("Me"), At("Actors/Me/Me"));
    // One table serves both kinds of actor: Ana resolves to a canvas panel, Me and Christian to
    // rigs.
    EXPECT_EQ(Manager().GetActor("Ana"), At("Canvas/Panel/Talk/Actor_Ana"));
    EXPECT_EQ(Manager().GetActor("Ghost"), nullptr);
    EXPECT_TRUE(Log::HasLine("Nema ga odgovarajuci actor : _Ghost_"));

    // A scene actor without an asset is one error line naming it.
    int lines = 0;
    // The lines are counted instead of searched for, so reporting the same missing asset twice
    // would fail too.
    for (const auto& l : Log::Captured())
        if (l.level == LogLevel::Error && l.message.find("Nobody") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);

    // Parking moves the holder up by 50 and not the rig inside it, so the rig's own start position
    // survives.
    for (const char* holder : {"Actors/Me", "Actors/Anna", "Actors/Christian"})
        EXPECT_EQ(At(holder)->localPosition, (Vec3{0, 50, 0})) << holder;
    EXPECT_EQ(TextBoxParent(), "Canvas/Panel/Talk/Actor_Text/HolderTexBox/PositionTexBox");
    EXPECT_FLOAT_EQ(At("Canvas/Panel/Talk/Actor_Text")->GetComponent<CanvasGroup>()->alpha, 1);
    // The two "nobody" values differ and are plain strings: "null" for the rig in view, "none" for
    // the current speaker.
    EXPECT_EQ(Session::Current().globals.actorToShow, "null");
    EXPECT_EQ(Manager().currentActor, "none");
}

TEST_F(ActorManagerTest, BaseNamesStripOutfitVariants) {
    struct Case {
        const char* name;
        const char* base;
    };
    // The suffix is not simply cut at the underscore: MeArmor has none and still becomes Me, while
    // Oliver_Armor has one and stays whole.
    for (auto c :
         {Case{"Christian_Armor", "Christian"}, Case{"Christian_Kosulja", "Christian"},
          Case{"Philip_Wedding", "Philip"}, Case{"Oliver_Wedding", "Oliver"}, Case{"Richard_CrownLess", "Richard"},
          Case{"MeArmor", "Me"}, Case{"Oliver_Armor", "Oliver_Armor"}, Case{"Anna", "Anna"}})
        EXPECT_EQ(ActorManager::BaseActorName(c.name), c.base) << c.name;
}

TEST_F(ActorManagerTest, RigLineMovesTheCameraAndTheEventBringsTheRigIntoView) {
    LoadStage();
    // The speaker, the rig in view and the Talk layer change within this call; the camera state is
    // read a frame later, and the holder's move is checked after a further 0.4 seconds.
    Speak(MakeLine("Anna", Emo::Joy));
    EXPECT_EQ(Session::Current().globals.actorToShow, "Anna");
    EXPECT_EQ(Manager().currentActor, "Anna");
    EXPECT_FLOAT_EQ(Weight("Actors/Anna/Anna", "Talk"), 1);
    Engine::Step();
    EXPECT_EQ(CameraState(), "MoveRight");
    Engine::StepSeconds(0.4);
    EXPECT_EQ(At("Actors/Anna")->localPosition, (Vec3{0, 0, 0}));
    EXPECT_EQ(At("Actors/Me")->localPosition, (Vec3{0, 50, 0}));
    EXPECT_EQ(TextBoxParent(), "Canvas/Panel/Talk/Actor_Text/HolderTexBox/PositionTexBox");
    EXPECT_FLOAT_EQ(Weight("Actors/Anna/Anna", "Joy_Face"), 1);
    EXPECT_FLOAT_EQ(Weight("Actors/Anna/Anna", "Neutral_Face"), 0);

    // The same rig again: the view stays and typing starts at once.
    Speak(MakeLine("Anna", Emo::Joy, "Again"));
    Engine::Step();
    EXPECT_EQ(CameraState(), "Idle");
    EXPECT_EQ(Session::Current().globals.actorToShow, "Anna");
}

TEST_F(ActorManagerTest, CameraSideFollowsWhoWasAndWhoIsInView) {
    struct Case {
        const char* before;
        const char* speaker;
        const char* state;
        const char* inViewAfter;
    };
    // With a rig in view the side follows the one who leaves, Me to the left and Anna to the
    // right; with "null" it follows the one who enters. So Me to Anna is MoveLeft although Anna
    // alone enters with MoveRight. A panel speaker such as Narator leaves "null" in view.
    for (auto c : {Case{"null", "Me", "MoveLeft", "Me"}, Case{"null", "Anna", "MoveRight", "Anna"},
                   Case{"Me", "Anna", "MoveLeft", "Anna"}, Case{"Anna", "Me", "MoveRight", "Me"},
                   Case{"Anna", "Narator", "MoveRight", "null"}, Case{"Me", "Narator", "MoveLeft", "null"}}) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.speaker);
        // Each row gets a fresh world by hand, inside the framework's own SetUp and TearDown, so
        // both must bear being called twice in a row.
        SetUp();
        LoadStage();
        // Written directly instead of speaking a first line, so the row sees one camera move and
        // no earlier one.
        Session::Current().globals.actorToShow = c.before;
        Speak(MakeLine(c.speaker));
        Engine::Step();
        EXPECT_EQ(CameraState(), c.state);
        EXPECT_EQ(Session::Current().globals.actorToShow, c.inViewAfter);
        TearDown();
    }
}

TEST_F(ActorManagerTest, PanelLineOpensItsPanelAndClosesTheOthers) {
    LoadStage();
    Speak(MakeLine("Narator"));
    EXPECT_TRUE(IsOpen("Canvas/Panel/Talk/Actor_Narator"));
    Speak(MakeLine("Ana", Emo::Joy));
    EXPECT_TRUE(IsOpen("Canvas/Panel/Talk/Actor_Ana"));
    EXPECT_FALSE(IsOpen("Canvas/Panel/Talk/Actor_Narator"));
    // Ana carries her own text: the common text panel is hidden.
    EXPECT_FLOAT_EQ(At("Canvas/Panel/Talk/Actor_Text")->GetComponent<CanvasGroup>()->alpha, 0);
    auto* image = At("Canvas/Panel/Talk/Actor_Ana/emotion")->GetComponent<Image>();
    EXPECT_TRUE(image->IsEnabled());
    // The sprite is named after the actor and the emotion joined by an underscore.
    EXPECT_EQ(image->SpriteName(), "Ana_Joy");
    Speak(MakeLine("Ana", Emo::Sad));
    // For Sad the image is switched off, so the Joy face does not stay beside a sad line.
    EXPECT_FALSE(image->IsEnabled());
}

// A speaker the stage has no object for is read in the common text panel under its name
// (left in the previous speaker's panel, its line never showed): the previous speaker steps
// back, and beside the fixed error line one says what to add.
TEST_F(ActorManagerTest, UnknownActorIsShownInTheCommonTextPanel) {
    LoadStage();
    Speak(MakeLine("Narator"));
    // Drops the lines from loading and from Narator, because the error count below must cover
    // Stranger alone.
    Log::ClearCapture();
    Speak(MakeLine("Stranger"));
    EXPECT_TRUE(Log::HasError("Ne postoji actor : -Stranger-"));
    // After the place of the line in its scene file, when the scene has one.
    const std::string says = "actor \"Stranger\" is not in the cast: add <actor name=\"Stranger\"> to "
                             "Dovra/XML/StoryBook.xml; the line is shown in the common text panel";
    bool said = false;
    // Compared by its end, since the place of the line in its scene file may stand in front.
    for (const auto& l : Log::Captured()) said |= l.level == LogLevel::Error && l.message.ends_with(says);
    EXPECT_TRUE(said);
    // Exactly two errors: the fixed one and the advice. A third would mean that a later step also
    // failed on the absent object.
    EXPECT_EQ(Log::CountErrors(), 2);
    EXPECT_EQ(Manager().currentActor, "Stranger");
    EXPECT_FALSE(IsOpen("Canvas/Panel/Talk/Actor_Narator"));
    Node* plate = Engine::Find("Canvas/Panel/Talk/Actor_Text/Name");
    ASSERT_NE(plate, nullptr);
    EXPECT_TRUE(plate->ActiveSelf());
    auto* name = plate->GetComponentInChildren<Text>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), "Stranger");
}

TEST_F(ActorManagerTest, ThoughtShowsTheEmotionWithoutTalking) {
    LoadStage();
    // The hash signs around the text mark the line as a thought; the emotion is applied as usual,
    // but the Talk layer stays at 0.
    Speak(MakeLine("Anna", Emo::Sad, "#I wonder#"));
    Engine::StepSeconds(0.5);
    EXPECT_FLOAT_EQ(Weight("Actors/Anna/Anna", "Sad_Face"), 1);
    EXPECT_FLOAT_EQ(Weight("Actors/Anna/Anna", "Talk"), 0);
}

TEST_F(ActorManagerTest, SpeakerFailuresAreOneLineAndTheStoryGoesOn) {
    LoadStage();
    // The rig has no layers for Fear.
    Speak(MakeLine("Anna", Emo::Fear));
    EXPECT_TRUE(Log::HasError("GLUMAC GRESAN: Anna! With emotion: Fear"));
    EXPECT_EQ(Manager().currentActor, "Anna");

    // Names for other languages only: the plate lookup fails and the emotion is skipped.
    Session::Current().globals.actorNamesByLang = GlobalVariables::ActorNames{};
    (*Session::Current().globals.actorNamesByLang)["Ana"]["_ar"] = "x";
    Speak(MakeLine("Ana", Emo::Joy));
    EXPECT_TRUE(Log::HasError("GLUMAC GRESAN: Ana! With emotion: Joy"));
    EXPECT_EQ(Manager().currentActor, "Ana");
    EXPECT_EQ(At("Canvas/Panel/Talk/Actor_Ana/emotion")->GetComponent<Image>()->SpriteName(), "");
}

TEST_F(ActorManagerTest, NamePlate) {
    LoadStage();
    Session::Current().globals.actorNamesByLang = GlobalVariables::ActorNames{};
    (*Session::Current().globals.actorNamesByLang)["Ana"]["_eng"] = "Ana Lee";
    Session::Current().globals.storyBook->dicActorsData["Loner"] = Actor("Loner", false, true);
    struct Case {
        const char* actor;
        bool shown;
        const char* text;
    };
    Node* plate = At("Canvas/Panel/Talk/Actor_Text/Name");
    // Me gets a text although the table names just Ana, so that name has another source. Loner is
    // in the story book but has no name in the table: the plate shows without text. Loner follows
    // two hidden cases, which proves that the plate is switched back on.
    for (auto c : {Case{"Me", true, "Petra"}, Case{"Ana", true, "Ana Lee"}, Case{"Narator", false, ""},
                   Case{"Anna", false, ""}, Case{"Loner", true, ""}}) {
        // ShowActor is called without a spoken line, so the plate depends on the actor's name and
        // on no line text.
        Manager().ShowActor(c.actor);
        EXPECT_EQ(plate->ActiveSelf(), c.shown) << c.actor;
        if (c.shown) {
            EXPECT_EQ(At("Canvas/Panel/Talk/Actor_Text/Name/Label")->GetComponent<Text>()->text, c.text);
        }
    }
}

TEST_F(ActorManagerTest, NaratorButtonHiddenOnlyDuringAChoice) {
    LoadStage();
    Node* button = At("Canvas/Panel/Talk/Actor_Narator/Btn");
    // The choice is put into the scene's item list before Narator speaks, because the button is
    // decided when the line is shown.
    scene->listStoryItems.push_back(std::make_unique<Choices>());
    Speak(MakeLine("Narator"));
    EXPECT_FALSE(button->ActiveSelf());
    // The choice is still in the list here, and the button returns all the same once somebody else
    // speaks.
    Speak(MakeLine("Ana"));
    EXPECT_TRUE(button->ActiveSelf());
}

TEST_F(ActorManagerTest, CloseAllClosesPanelsAndTheirSubAnimations) {
    LoadStage();
    Speak(MakeLine("Narator_Clock"));
    ASSERT_TRUE(IsOpen("Canvas/Panel/Talk/Actor_Narator_Clock"));
    Manager().CloseAll();
    EXPECT_EQ(Manager().currentActor, "none");
    EXPECT_FALSE(IsOpen("Canvas/Panel/Talk/Actor_Narator_Clock"));
    // The clock sits deep inside the panel and has an open state of its own, so closing the panel
    // alone would leave it open.
    EXPECT_FALSE(IsOpen("Canvas/Panel/Talk/Actor_Narator_Clock/HolderTexBox/Image/Shadow/Clock"));
}

TEST_F(ActorManagerTest, ResetLocalPositionReturnsTheRigWhereItWasCreated) {
    LoadStage();
    Node* me = At("Actors/Me/Me");
    // Moves the rig itself and not its holder: ResetLocalPosition restores the start position
    // inside the holder and has no part in parking.
    me->localPosition = {9, 9, 9};
    Manager().ResetLocalPosition("Me");
    EXPECT_EQ(me->localPosition, (Vec3{3, 4, 0}));
    Manager().ResetLocalPosition("Narator");  // a panel has no control: left alone
}

TEST_F(ActorManagerTest, ClockHands) {
    LoadStage();
    Speak(MakeLine("Narator_Clock"));
    Node* hour = At("Canvas/Panel/Talk/Actor_Narator_Clock/HolderTexBox/Image/Shadow/Clock/mala");
    Node* minute = At("Canvas/Panel/Talk/Actor_Narator_Clock/HolderTexBox/Image/Shadow/Clock/velika");
    // Angles count down from 360. The hour hand turns 30 degrees an hour plus half a degree a
    // minute: 360 - (3 * 30 + 15) = 255. The minute hand turns 6 degrees a minute: 360 - 30 * 6 =
    // 180.
    Manager().ClockSet(3, 30);
    EXPECT_FLOAT_EQ(hour->localRotationZ, 255);
    EXPECT_FLOAT_EQ(minute->localRotationZ, 180);

    Manager().AnimationClock(true);
    // The spin starts from 0:00 and sets the hands within the call, so 360 is there before any
    // frame is stepped.
    EXPECT_FLOAT_EQ(hour->localRotationZ, 360);
    int frames = 0;
    // The frame limit turns a spin that does not end into failed checks below instead of a hanging
    // test.
    while (Manager().IsRoutineRunning("AnimaClock") && frames < 10000) {
        Engine::Step();
        ++frames;
    }
    EXPECT_EQ(Manager().animaH, 40);
    EXPECT_EQ(Manager().animaMin, 0);
    // The angle is not wrapped to one turn: 40 hours at 30 degrees are 1200, which leaves -840.
    // Wrapping it would fail here even though the hand would look the same.
    EXPECT_FLOAT_EQ(hour->localRotationZ, 360 - 1200);
    // 40 hours of 60 one-minute steps make 2400.
    EXPECT_GE(frames, 2400);  // one minute per step, each step at least one frame

    // Switching off stops the spin where it is.
    Manager().AnimationClock(true);
    Engine::StepFrames(5);
    Manager().AnimationClock(false);
    EXPECT_FALSE(Manager().IsRoutineRunning("AnimaClock"));
}

TEST_F(ActorManagerTest, ClockWithoutAClockOnTheSpeakerStopsTheSpin) {
    LoadStage();
    Speak(MakeLine("Narator"));
    // Narator's panel has no clock, so the routine finds nothing to turn and must end by itself
    // within the three frames.
    Manager().AnimationClock(true);
    Engine::StepFrames(3);
    EXPECT_FALSE(Manager().IsRoutineRunning("AnimaClock"));
}

TEST_F(ActorManagerTest, ActorAnimations) {
    LoadStage();
    // Nobody has spoken yet, so the current actor is "none"; that is answered with an ordinary log
    // line and no error.
    Manager().AnimationActorCurrActor();
    EXPECT_TRUE(Log::HasLine("Neman dodatnih animacija."));

    Speak(MakeLine("Ana"));
    Session::Current().globals.strAnimActor = "Money";
    Manager().AnimationActorCurrActor();
    EXPECT_TRUE(Log::HasLine("+++++++++++Pustamo animaciju : Money"));
    EXPECT_EQ(At("Canvas/Panel/Talk/Actor_Ana/Money")->GetComponent<ParticleSystem>()->PlayCount(), 1);
    // The pending name is used up by the call; left in place, the next call would play the
    // animation again.
    EXPECT_EQ(Session::Current().globals.strAnimActor, "none");

    // A condition not met or an unknown name: the error line, and the pending name is cleared.
    for (const char* name : {"SMSopen", "Dance"}) {
        Session::Current().globals.strAnimActor = name;
        Manager().AnimationActorCurrActor();
        // The error names the panel object, Actor_Ana, and not the actor's name Ana.
        EXPECT_TRUE(Log::HasError(std::string("Neodgovarajuci format funkcije : ") + name + " - za Glumca: Actor_Ana"));
        EXPECT_EQ(Session::Current().globals.strAnimActor, "none");
    }
}

TEST_F(ActorManagerTest, StopTalkOfTheCurrentActor) {
    LoadStage();
    Speak(MakeLine("Anna"));
    EXPECT_FLOAT_EQ(Weight("Actors/Anna/Anna", "Talk"), 1);
    Manager().CurrentActorStopTalk();
    EXPECT_FLOAT_EQ(Weight("Actors/Anna/Anna", "Talk"), 0);

    // Puts in a speaker that has no object on the stage, so that the lookup inside
    // CurrentActorStopTalk fails.
    Manager().currentActor = "Stranger";
    Manager().CurrentActorStopTalk();
    EXPECT_TRUE(Log::HasError("GLUMAC Talk: Stranger"));
}

TEST_F(ActorManagerTest, BackgroundSetNames) {
    LoadStage();
    Manager().BackgroundSet("Middle");
    EXPECT_TRUE(Log::HasError("BackgroundSet - invalid NAME : Middle"));
    // Without this the error for "Middle" would be counted against "Left".
    Log::ClearCapture();
    Manager().BackgroundSet("Left");
    EXPECT_EQ(Log::CountErrors(), 0);
}

TEST_F(ActorManagerTest, ClothesOnlyForMe) {
    LoadStage();
    Manager().ChangeClothes("Gold", "Anna");
    // The request for Anna must leave the stored outfit as it was; the same call for Me then fills
    // it, which shows that the name decides.
    EXPECT_EQ(Session::Current().globals.strMyChlothes, "");
    Manager().ChangeClothes("Gold", "Me");
    EXPECT_EQ(Session::Current().globals.strMyChlothes, "Gold");
    Manager().ChangeHairStyle("Braid", "Me");
    EXPECT_TRUE(Log::HasLine("Menjam hairstyle, promeniti sprite : Braid"));
}

TEST_F(ActorManagerTest, ClearingAndRestoringTheStage) {
    LoadStage();
    // The text-box actor is the table entry "Actor_Text"; here it is the common text panel.
    Manager().dicActors["Actor_Text"] = At("Canvas/Panel/Talk/Actor_Text");
    Speak(MakeLine("Narator"));
    // Hiding stores the speaker in lastShowActor before currentActor falls back to "none"; in the
    // other order there would be nobody to restore.
    Manager().ShowCurrentActor(false);
    EXPECT_EQ(Manager().lastShowActor, "Narator");
    EXPECT_EQ(Manager().currentActor, "none");
    EXPECT_FALSE(IsOpen("Canvas/Panel/Talk/Actor_Narator"));
    EXPECT_EQ(TextBoxParent(), "Canvas/Panel/Talk/Actor_Text/HolderTexBox/PositionTexBox");
    EXPECT_EQ(Box()->CurrentText(), "");

    Manager().ShowCurrentActor(true);
    // The line gives the current and the remembered speaker as they stand before the restore,
    // hence "none" first.
    EXPECT_TRUE(Log::HasLine("none - Narator"));
    EXPECT_EQ(Manager().currentActor, "Narator");
    EXPECT_TRUE(IsOpen("Canvas/Panel/Talk/Actor_Narator"));
    EXPECT_EQ(At("Canvas/Panel/Talk/Me_Michael")->SiblingIndex(), 0);
}

TEST_F(ActorManagerTest, ClearingWithoutATextBoxActorStillClosesEveryone) {
    LoadStage();
    Speak(MakeLine("Narator"));
    // Here the table has no Actor_Text entry, and the missing text box must not stop the panels
    // from closing.
    Manager().ShowCurrentActor(false);
    EXPECT_FALSE(IsOpen("Canvas/Panel/Talk/Actor_Narator"));
}

}  // namespace
}  // namespace dovra::testing
