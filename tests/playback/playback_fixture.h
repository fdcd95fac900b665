/*
 * Assembles a playback screen node by node, so that tests can press its buttons and read its nodes
 * without loading a real screen. SetUp selects the content folder; a test then needs the story
 * book, the screen and enough stepped time for the first line, in that order, which StartScreen
 * does in one call. BuildScreen fills the node and component pointers that the tests and the
 * button listeners share, so they are null until it has run. The readers at the end look at the
 * live nodes and keep no state.
 */
#pragma once
// A small story screen built in code: "Canvas" with the menu manager, the screen controller,
// the talk panel (text box, its buttons, the answer panels, the note panel, the dark cover)
// and "Aplikacija" with the playback controller and the action dispatcher. The story comes
// from the small playback fixture content.
#include <functional>
#include "../story/story_fixture.h"
#include "i18n/language_manager.h"

#include "platform/animator.h"
#include "platform/audio_source.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "playback/action_manager.h"
#include "playback/story_manager.h"
#include "playback/text_box.h"
#include "shell/menu.h"
#include "shell/scena_controler.h"
#include "story/session.h"

namespace dovra::testing {

inline const std::filesystem::path kPlaybackFixture = std::filesystem::path(DOVRA_FIXTURES) / "playback";

class PlaybackWorld : public StoryWorld {
protected:
    Node* canvas = nullptr;
    Node* talk = nullptr;
    Node* app = nullptr;
    StoryManager* story = nullptr;
    ActionManager* actions = nullptr;
    TextBox* box = nullptr;
    int editorPresses = 0;

    void SetUp() override {
        StoryWorld::SetUp();
        Resources::SetContentRoot(kPlaybackFixture);
        Session::Current().globals.isFirstSceneLoaded = true;
    }

    static void AddPanelAnimator(Node* node) {
        node->AddComponent<Animator>()->SetController(
            ReadAnimatorController(Json::parse(R"({"template": "Panel"})"), "test panel"));
    }
    static Text* AddText(Node* parent, const std::string& name) {
        return parent->CreateChild(name)->AddComponent<Text>();
    }
    // Appends four buttons to `buttons` without clearing it, so with an empty vector index 2 is
    // Answer_2. No listeners are added here, because the story manager they call does not exist
    // yet.
    static Node* AnswerPanel(Node* parent, const std::string& name, std::vector<Node*>& buttons) {
        Node* panel = parent->CreateChild(name);
        AddPanelAnimator(panel);
        for (int i = 0; i < 4; ++i) {
            Node* button = panel->CreateChild("Answer_" + std::to_string(i));
            button->AddComponent<Button>();
            AddPanelAnimator(button);
            AddText(button, "Text");
            buttons.push_back(button);
        }
        panel->CreateChild("TextHolder")->CreateChild("PositionTexBox");
        return panel;
    }

    // Builds the screen, makes it current and runs the creation step of every object.
    void BuildScreen(const std::function<void()>& beforeAwake = {}) {
        auto scene = std::make_unique<Scene>("scene_Template");
        canvas = scene->CreateRoot("Canvas");
        canvas->AddComponent<MenuManager>();
        canvas->AddComponent<ScenaControler>();
        canvas->AddComponent<AudioSource>();
        Node* panel = canvas->CreateChild("Panel");
        AddPanelAnimator(panel->CreateChild("TransitionCover"));
        Node* editorButton = panel->CreateChild("ButtonEditor");
        editorButton->AddComponent<Button>()->AddListener([this] { ++editorPresses; });
        talk = panel->CreateChild("Talk");

        Node* actorText = talk->CreateChild("Actor_Text");
        actorText->AddComponent<CanvasGroup>();
        AddPanelAnimator(actorText);
        actorText->CreateChild("HolderTexBox")->CreateChild("PositionTexBox");

        Node* boxNode = talk->CreateChild("TextBox");
        // The starting width differs from the 580 the box gets when the ordinary answer panel
        // opens, so a test can see whether it was resized.
        boxNode->Rect().size = {590, 120};
        AddPanelAnimator(boxNode);
        AddText(boxNode, "Text");
        box = boxNode->AddComponent<TextBox>();
        Node* eol = talk->CreateChild("ButtonEOL");
        eol->AddComponent<Button>()->AddListener([this] { box->EndOfLine(); });
        Node* next = talk->CreateChild("ButtonNext");
        next->AddComponent<Button>()->AddListener([this] { box->Next(); });

        // Parked at 3000, away from the stage; an open answer panel brings it to 0 and a chosen
        // answer sends it back.
        talk->CreateChild("BlackCoverChoiceser")->SetAnchoredPosition({0, 3000});
        std::vector<Node*> answers, quests;
        Node* choiceser = AnswerPanel(talk, "Choiceser", answers);
        Node* choiceserQuest = AnswerPanel(talk, "ChoiceserQuest", quests);
        // These begin switched off, so an action such as ShowItem_On has an effect that Active()
        // can see.
        for (const char* name : {"ShowItem", "FadeIn", "FoundItem", "Moment", "MomentShare", "MomentStay1",
                                 "MomentStay2", "BackgroundProlog"})
            talk->CreateChild(name)->SetActive(false);
        Node* chapterName = talk->CreateChild("ChapterName");
        chapterName->SetActive(false);
        AddText(chapterName->CreateChild("Holder"), "Text");

        Node* note = talk->CreateChild("Actor_Note");
        Node* noteText =
            note->CreateChild("HolderTexBox")->CreateChild("Image")->CreateChild("PositionTexBox")->CreateChild("Text");
        noteText->AddComponent<Text>();
        noteText->AddComponent<TextBoxShadowSMS>();

        Node* menu = talk->CreateChild("Actor_Menu");
        Node* bg = menu->CreateChild("Phone")->CreateChild("Menu Restaurant")->CreateChild("Bg");
        bg->SetActive(false);
        bg->AddComponent<Animator>()->SetController(
            ReadAnimatorController(Json::parse(R"({"parameters": [{"name": "OnSlide", "type": "Trigger"}],
                            "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})"),
                                   "test slide"));
        bg->CreateChild("Texts")->CreateChild("Welcome");

        app = scene->CreateRoot("Aplikacija");
        story = app->AddComponent<StoryManager>();
        story->choiceser = choiceser;
        story->choiceserQuest = choiceserQuest;
        story->listBtnAnswers = answers;
        story->listBtnAnswersQuest = quests;
        // Each listener holds its own copy of `b`, so a button passes its own node; `story` is
        // read through `this` at the press.
        for (Node* b : answers) b->GetComponent<Button>()->AddListener([this, b] { story->ChoseAnswer(b); });
        for (Node* b : quests) b->GetComponent<Button>()->AddListener([this, b] { story->ChoseAnswerQuest(b); });
        actions = app->AddComponent<ActionManager>();
        app->CreateChild("Piano")->SetActive(false);

        scene->CreateRoot("Actor Camera")->CreateChild("BlackCoverLight");

        // Raw pointers are gathered now because `scene` is empty once it has been moved into the
        // engine. The nodes themselves stay where they are, and they wake in the order Roots()
        // gives them.
        std::vector<Node*> roots;
        for (const auto& root : scene->Roots()) roots.push_back(root.get());
        // A component added by this hook wakes together with the rest, since no node has been
        // woken yet.
        if (beforeAwake) beforeAwake();
        Engine::SetActiveScene(std::move(scene));
        for (Node* root : roots) AwakeTree(root);
    }

    // The story book as the main menu builds it, then the screen, then its start delay.
    void StartScreen() {
        BuildBook();
        BuildScreen();
        // Just past the half-second start delay: at 0.45 there is no line yet, at 0.55 the first
        // one is up.
        Engine::StepSeconds(0.55);
    }

    static Node* At(const std::string& path) { return Engine::Find(path); }
    // Looks at the node's own switch only, so an active node under a switched-off parent still
    // counts. A path that is not found gives false too.
    static bool Active(const std::string& path) {
        Node* node = At(path);
        return node && node->ActiveSelf();
    }
    static bool IsOpen(Node* node) {
        Animator* animator = node ? node->GetComponent<Animator>() : nullptr;
        return animator && animator->GetBool("IsOpen");
    }
    std::string Shown() const { return box->textLine->text; }
    bool NextShown() const { return box->btnNext->GetNode()->ActiveSelf(); }
    bool EolShown() const { return box->btnEndOfLine->GetNode()->ActiveSelf(); }
    // The line the box holds, in full even while Shown() is still being typed. The two part at a
    // choice: the label keeps the question while the box has no line.
    std::string ShownLine() const { return box->GetLine() ? box->GetLine()->textLine : "<none>"; }
};

}  // namespace dovra::testing
