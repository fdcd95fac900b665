/*
 * Sets up the session and an in-memory story book for each test, then gives the test short ways to
 * load the stage, play a line and read the result. SetUp only fills the globals and the book; a
 * test calls LoadStage itself, which leaves room to change the book or the scene first. After
 * that, Speak drives the text box and the actor manager, and the lookups read the panels, the
 * camera and the rigs by their node paths.
 */
#pragma once
// A small story screen: text, narrator, note-less panels, a clock panel, the actor camera,
// the stage with the "Me" rig and two empty holders, and rig and background assets under
// tests/fixtures/actors. The story book is built in code: one chapter, one scene, and an
// actor table of panels and rigs.
#include <gtest/gtest.h>

#include <string>

#include "../story/story_fixture.h"
#include "actors/actor_control.h"
#include "actors/actor_manager.h"
#include "i18n/language_manager.h"
#include "platform/animator.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "playback/story_manager.h"
#include "playback/text_box.h"
#include "story/global_enum.h"
#include "story/session.h"

namespace dovra::testing {

inline const std::filesystem::path kActorsFixture = std::filesystem::path(DOVRA_FIXTURES) / "actors";

class StageWorld : public StoryWorld {
protected:
    // Points into the book that the session owns, so it dangles once that book is replaced or its
    // chapter or scene list reallocates.
    StoryScene* scene = nullptr;

    void SetUp() override {
        StoryWorld::SetUp();
        Resources::SetContentRoot(kActorsFixture);
        Session::Current().globals.isFirstSceneLoaded = true;
        Session::Current().globals.strAnimActor = "none";
        Session::Current().globals.strMyName = "Petra";
        BuildBook();
    }

    // A rig gets an emotion table in which Neutral, Joy and Sad name one parameter each, while
    // Angry has an entry that names none. Panel actors keep the table they were constructed with.
    static ActorData Actor(const std::string& name, bool rig, bool textOnMe, std::string texture = "actors") {
        ActorData a(name, std::move(texture), rig ? 1 : 0, textOnMe ? 1 : 0);
        if (rig) {
            a.dicEmoParameter["Neutral"] = {"Neutral_Face"};
            a.dicEmoParameter["Joy"] = {"Joy_Face"};
            a.dicEmoParameter["Sad"] = {"Sad_Face"};
            a.dicEmoParameter["Angry"] = {};
        }
        return a;
    }

    void BuildBook() {
        Session::Current().globals.storyBook = std::make_unique<StoryBook>();
        StoryBook& book = *Session::Current().globals.storyBook;
        StoryChapter chapter;
        chapter.name = "0";
        StoryScene s;
        s.nameScene = "scene_0";
        s.background = "Attic";
        // Christian_Armor and Nobody have no entry under these names in the actor table below,
        // which holds Christian; Ghost is the reverse, in the table but not in this scene.
        s.listActors = {"Me", "Anna", "Christian_Armor", "Nobody"};
        chapter.listStoryScene.push_back(std::move(s));
        book.listChapter.push_back(std::move(chapter));
        book.numberOfStoryChapter = 1;
        for (ActorData a : {Actor("Text", false, false), Actor("Narator", false, false), Actor("Ana", false, true),
                            Actor("Narator_Clock", false, false), Actor("Me", true, true), Actor("Anna", true, false),
                            Actor("Christian", true, false), Actor("Ghost", true, false)})
            book.dicActorsData[a.name] = a;
        Session::Current().globals.backgroundTexturesAll = BackgroundTexturesAll{};
        Session::Current().globals.backgroundTexturesAll->listBackgroundTexture = {{"Attic", "Attic_Decor"},
                                                                                   {"Balkon_Night", "Missing_Decor"}};
        // Taken from the book once everything is in place: s and chapter are locals that were
        // moved from, so a pointer to either would not reach the scene that is played.
        scene = &book.listChapter[0].listStoryScene[0];
    }

    // Loads the story screen and runs its first frame (every component started).
    void LoadStage() {
        ScreenManager::LoadScreen("scene_Template");
        Engine::Step();
        Engine::Step();
        // A failed ASSERT returns from this helper only and the calling test runs on, so the load
        // error is printed here, where the cause is known.
        ASSERT_EQ(ScreenManager::CurrentScreenName(), "scene_Template") << ScreenManager::LastLoadError();
    }

    static Node* At(const std::string& path) { return Engine::Find(path); }
    // This lookup and those below dereference what they find without a null check, so they need a
    // loaded stage and an existing path.
    static ActorManager& Manager() { return *At("Aplikacija")->GetComponent<ActorManager>(); }
    static TextBox* Box() { return At("Aplikacija")->GetComponent<StoryManager>()->_textBox; }
    static std::string TextBoxParent() { return Box()->GetNode()->Parent()->Path(); }
    static bool IsOpen(const std::string& path) { return At(path)->GetComponent<Animator>()->GetBool("IsOpen"); }
    static std::string CameraState() { return At("Actor Camera")->GetComponent<Animator>()->GetCurrentStateName(0); }
    static ActorControl& Control(const std::string& path) { return *At(path)->GetComponent<ActorControl>(); }
    static float Weight(const std::string& rig, const std::string& layer) { return Control(rig).GetLayerWeight(layer); }

    static Line MakeLine(std::string actor, GlobalEnum::ActorEmotion emotion = GlobalEnum::ActorEmotion::Neutral,
                         std::string text = "Hello") {
        Line line;
        line.actor = std::move(actor);
        line.emotion = emotion;
        line.textLine = std::move(text);
        return line;
    }
    // SetActor as the playback controller does it: the text box gets the line first.
    static void Speak(const Line& line) {
        // The text box receives the address of the caller's line, not a copy made here, so keep
        // the line alive while the box may still read it.
        Box()->SetLine(&line);
        Manager().SetActor(line);
    }
};

}  // namespace dovra::testing
