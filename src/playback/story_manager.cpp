/*
 * Ties the story screen's objects to the flow object behind TheStoryFlow(). Buttons and story
 * content call the thin operations here, which go to the flow; the flow calls back through the
 * presenter overrides, and those change the text box, actors and panels. Awake finds the objects
 * and attaches to the flow before Start reads the scene and schedules the first resume. A plain
 * choice runs through OfferAnswers, LateUpdate and TakeAnswerDown, which share the box's saved
 * parent and height, questPanelUp and the global isChoserAnima.
 */
#include "playback/story_manager.h"

#include "actors/actor_manager.h"
#include "actors/stage_paths.h"
#include "i18n/language_manager.h"
#include "platform/animator.h"
#include "platform/arabic_shaper.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "playback/action_manager.h"
#include "playback/story_runner.h"
#include "playback/text_box.h"
#include "shell/menu.h"
#include "shell/scena_controler.h"
#include "story/general_global_variables.h"
#include "story/line_fault.h"
#include "story/session.h"

namespace dovra {

namespace {

using ItemType = GlobalEnum::StoryItemType;

// The dark cover behind the answers: in place, or parked above the 1920-pixel-high
// reference screen, out of sight.
const Vec2 kCoverShown{0, 0};
const Vec2 kCoverHidden{0, 3000};
// The text box's width while a plain choice's question is up: the answer panel's text
// holder, in reference pixels.
constexpr float kQuestionBoxWidth = 580;

// Opacity of a screen object: its canvas group, else whatever carries its alpha.
void SetNodeAlpha(Node* node, float alpha) {
    if (!node) return;
    // A canvas group ends the search, so on a node that has both a group and another alpha carrier
    // only the group changes.
    if (auto* group = node->GetComponent<CanvasGroup>()) {
        group->SetAlpha(alpha);
        return;
    }
    // Without a group, the first alpha carrier in component order is set and later ones keep their
    // value.
    for (const auto& c : node->Components())
        if (auto* target = dynamic_cast<AlphaTarget*>(c.get())) {
            target->SetAlpha(alpha);
            return;
        }
}

// Returns null, after logging, when either the canvas or its controller is missing; the callers
// then skip the screen change.
ScenaControler* FindScenaControler() {
    Node* canvas = Engine::Find("Canvas");
    ScenaControler* controler = canvas ? canvas->GetComponent<ScenaControler>() : nullptr;
    if (!controler) Log::Error("Nema ScenaControler na \"Canvas\"");
    return controler;
}

// Passes a missing box on as a null button, which SetButtonActive ignores, so the two can be
// nested without checks at the call.
Button* ButtonNextOf(TextBox* box) { return box ? box->btnNext : nullptr; }

void SetButtonActive(Button* button, bool active) {
    if (button) button->GetNode()->SetActive(active);
}

}  // namespace

// ---------------------------------------------------------------- life cycle

void StoryManager::Awake() {
    Node* canvas = Engine::Find("Canvas");
    _menuManager = canvas ? canvas->GetComponent<MenuManager>() : nullptr;
    if (Node* app = Engine::Find("Aplikacija")) {
        _actorManager = app->GetComponent<ActorManager>();
        _actionManager = app->GetComponent<ActionManager>();
    }
    // Without the talk panel both pointers stay null, and their later users check for that. The
    // text box is not looked up here: TextBox::Awake finds this component and sets _textBox
    // itself.
    if (Node* talk = Engine::Find(stage_paths::kTalk)) {
        actorText = talk->FindChild("Actor_Text");
        _blackCoverChoiceser = talk->FindChild("BlackCoverChoiceser");
    }
    // choiceser is a registered field filled from screen content, so its text holder can only be
    // resolved when the screen supplied the panel. With a null holder LateUpdate never moves the
    // box into it.
    if (choiceser) choiceserTextHolder = choiceser->Find("TextHolder/PositionTexBox");
    // Attach comes before the report below, so the flow already has this presenter when it hears
    // that the screen exists.
    TheStoryFlow().Attach(this);
    StoryRunner::StoryScreenCreated();
}

StoryManager::~StoryManager() {
    // Detaches only while this object is still the presenter. If a new story screen has attached
    // itself before the old one is destroyed, the new registration survives.
    if (TheStoryFlow().Presenter() == this) TheStoryFlow().Attach(nullptr);
}

void StoryManager::Start() {
    // Without a book there is no scene to read, so the opening routine is not started either.
    if (!Session::Current().globals.storyBook) {
        Log::Error("StoryManager: no story book");
        return;
    }
    // The scene is read before the routine starts, so the resume half a second later finds it
    // loaded.
    Session::Current().globals.storyBook->ReadCurrentScene();
    StartRoutine("StartStory", StartStoryLater());
}

Routine StoryManager::StartStoryLater() {
    co_await WaitSeconds(0.5f);
    StartStory();
}

// The text box follows the answer panel while it slides in and out.
void StoryManager::LateUpdate() {
    // Zero or less means no choice animation is running, and the box stays where its actor panel
    // put it.
    if (Session::Current().globals.isChoserAnima <= 0 || !_textBox) return;
    Node* box = _textBox->GetNode();
    // The first frame of the animation saves the box's height and parent, before the code below
    // can move it. The flag keeps later frames from overwriting them with the answer panel's own
    // values.
    if (!isSetOldValue) {
        oldChoiceserTextHolder = box->WorldPosition();
        oldChoiceserParent = box->Parent();
        isSetOldValue = true;
    }
    if (Session::Current().globals.isChoserAnima == 1) {
        // The box waits until the sliding holder has reached its height. With the box at y 200, a
        // holder at 150 changes nothing; at 200 or more the box becomes its child and from then on
        // travels with the panel.
        if (choiceserTextHolder && box->WorldPosition().y <= choiceserTextHolder->WorldPosition().y) {
            if (box->Parent() != choiceserTextHolder) {
                box->SetParent(choiceserTextHolder, true);
                _textBox->ApplyReadingLook();  // the question's holder is behind the text now
            }
            // Relative to the holder, so it is set only after the box has become the holder's
            // child.
            box->localPosition.y = 10;
        }
    } else if (box->WorldPosition().y <= oldChoiceserTextHolder.y) {
        // Any positive value other than 1 is the way out. Once the box is back at or below its
        // saved height, clearing the flag lets the next choice save a fresh position and parent.
        isSetOldValue = false;
    }
}

// ---------------------------------------------------------------- story flow

void StoryManager::StartStory() { TheStoryFlow().Resume(); }

void StoryManager::ResetStory() {
    // The globals are reset before the flow resumes, so the resume works from the cleared state.
    Session::Current().globals.ResetStory();
    StartStory();
}

void StoryManager::Next() { TheStoryFlow().Advance(); }

void StoryManager::PutUpLine(const Line& line) {
    // Only hands the line over; the typing starts in TextBox::AnimScaleFinish, which SetPosition
    // calls directly or leaves to the opening animation.
    if (_textBox) _textBox->SetLine(&line);
}

void StoryManager::StageLine(const Line& line) {
    if (_actorManager) _actorManager->SetActor(line);
}

void StoryManager::RunAction(const ActionStory& action) {
    if (_actionManager) _actionManager->DoAction(action);
}

void StoryManager::LineActionsDone(const Line& line) {
    // The match is on the line's exact text, before names are filled in or the text is wrapped, so
    // any change to this wording in the story keeps the next button on screen.
    if (line.textLine == "THE END !!!") SetButtonActive(ButtonNextOf(_textBox), false);
}

// An empty optional means there is no text box, which a caller can tell apart from a line that
// formats to an empty string.
std::optional<std::string> StoryManager::BoxText(const std::string& text) {
    if (!_textBox) return std::nullopt;
    return _textBox->FormatLine(text);
}

bool StoryManager::RightToLeft() { return TextBox::IsRightToLeft(); }

bool StoryManager::CompleteLine() {
    if (!_textBox) return false;
    // EndOfLine stops the typing, puts up the whole text and reports the end through StoryRunner,
    // so the flow's PresentationDone has already run, nested inside this call, when true is
    // returned.
    _textBox->EndOfLine();
    return true;
}

// After a step back the story screen is built again at the line, as after a restart: the
// stage, the background and the panels come from the cursor and the player's state.
bool StoryManager::ShowAgain() {
    ScreenManager::LoadScreen("scene_Template");
    return true;
}

// ---------------------------------------------------------------- answers

void StoryManager::ShowChoiceser() { TheStoryFlow().ShowChoice(false); }

void StoryManager::ShowChoiceserQuests() { TheStoryFlow().ShowChoice(true); }

// The answers vector goes both ways: it comes in with the texts to show and leaves holding only
// the answers that got a button, each with its button's path.
void StoryManager::OfferAnswers(bool quest, const Line* question, std::vector<OfferedAnswer>& answers) {
    Node* panel = quest ? choiceserQuest : choiceser;
    const std::vector<Node*>& buttons = quest ? listBtnAnswersQuest : listBtnAnswers;
    if (panel) {
        if (Animator* animator = panel->GetComponent<Animator>()) {
            // The menu manager plays the opening where there is one; otherwise the animator's open
            // flag is set directly, so the panel opens on a screen without a menu.
            if (_menuManager) _menuManager->PlayOpenSingleAnimaton(animator);
            else SetOpenFlag(*animator, true);
        }
    }
    // Hidden while the choice is up, so that a tap on next cannot step past it; TakeAnswerDown
    // brings it back.
    SetButtonActive(ButtonNextOf(_textBox), false);
    // With no line in the box, TextBox::AnimScaleFinish starts no typing, so an opening animation
    // that ends later does not type the previous line over the question.
    if (_textBox) _textBox->SetLine(nullptr);

    if (question) {
        // The copy stays valid whatever the calls below do to the line the pointer refers to.
        const Line copy = *question;
        if (_textBox) _textBox->SetText(copy.textLine);
        if (_actorManager) {
            _actorManager->SetActor(copy);
            // The question appears whole instead of being typed, so no end of typing would come to
            // stop the speaker's talking.
            _actorManager->CurrentActorStopTalk();
        }
    }
    // Set after the actor is staged, because TextBox::SetPosition gives the box 590 outside the
    // answer panel and would undo an earlier value.
    if (!quest && _textBox) _textBox->GetNode()->Rect().size.x = kQuestionBoxWidth;
    if (_blackCoverChoiceser) _blackCoverChoiceser->SetAnchoredPosition(kCoverShown);
    if (!quest) SetNodeAlpha(actorText, 0);

    // Remembered so that TakeAnswerDown closes the same panel that was opened here.
    questPanelUp = quest;
    // An answer without a button is not offered.
    std::vector<OfferedAnswer> offered;
    // At most four buttons are handled. With two answers, buttons 0 and 1 are shown and filled,
    // while 2 and 3 are hidden and their labels go back to "Answer2" and "Answer3".
    for (size_t i = 0; i < 4 && i < buttons.size(); ++i) {
        Node* button = buttons[i];
        if (!button) continue;
        Node* labelNode = button->FindChild("Text");
        Text* label = labelNode ? labelNode->GetComponent<Text>() : nullptr;
        if (i < answers.size()) {
            button->SetActive(true);
            OfferedAnswer onButton = answers[i];  // the texts as the runner made them
            // StoryRunner finds the button again by this path, both to test whether it can be
            // pressed and to press it.
            onButton.path = button->Path();
            onButton.pressable = false;  // until its button is revealed
            offered.push_back(std::move(onButton));
            // The original text is still intact here, since only the copy was moved into the
            // offered list.
            if (label) label->SetText(answers[i].text);
        } else {
            button->SetActive(false);
            if (label) label->SetText("Answer" + std::to_string(i));
        }
    }
    // Replaced only after the loop, which still reads the incoming answers by index.
    answers = std::move(offered);
}

void StoryManager::ChoseAnswer(Node* button) { ChoseFrom(button, listBtnAnswers, false); }

void StoryManager::ChoseAnswerQuest(Node* button) { ChoseFrom(button, listBtnAnswersQuest, true); }

void StoryManager::ChoseFrom(Node* button, const std::vector<Node*>& buttons, bool alwaysQuestPanel) {
    if (!Session::Current().globals.storyBook) return;
    // Stays -1 for a null button or one outside the list, and the flow is still called with that
    // value. Pressing the third button of the list gives 2.
    int chosen = -1;
    for (size_t i = 0; button && i < buttons.size(); ++i)
        if (buttons[i] == button) {
            chosen = static_cast<int>(i);
            break;
        }
    // Set before the flow is told, because TakeAnswerDown reads it to pick the panel to close. The
    // parent's name is checked too, so a quest panel button wired to the plain operation still
    // closes the quest panel.
    questPanelUp =
        alwaysQuestPanel || (button && button->Parent() && button->Parent()->Name() == "ChoiceserQuest");
    TheStoryFlow().ChooseFromScreen(chosen);
}

void StoryManager::TakeAnswerDown(int) {
    if (_textBox) {
        Node* box = _textBox->GetNode();
        // The box goes home before its position is zeroed, since the anchored position counts from
        // the parent. If LateUpdate never saved a parent, the box stays under its present one.
        if (oldChoiceserParent) box->SetParent(oldChoiceserParent, false);
        box->SetAnchoredPosition({0, 0});
        _textBox->SetText("");
        // The panel is going out from now on: until its closing animation says so, the
        // follower would pull the box straight back into the answer panel, and a response
        // spoken by the one who asked (nothing moves the box again) would type unseen.
        if (Session::Current().globals.isChoserAnima == 1) Session::Current().globals.isChoserAnima = 2;
    }
    if (_blackCoverChoiceser) _blackCoverChoiceser->SetAnchoredPosition(kCoverHidden);
    // Undoes the hiding done for a plain choice; after a quest choice the value is simply set
    // again.
    SetNodeAlpha(actorText, 1);

    // Uses the panel noted by OfferAnswers or ChoseFrom; the note is cleared only after the
    // closing has been started.
    if (Node* panel = questPanelUp ? choiceserQuest : choiceser) {
        if (Animator* animator = panel->GetComponent<Animator>()) {
            if (_menuManager) _menuManager->PlayStopSingleAnimaton(animator);
            else SetOpenFlag(*animator, false);
        }
    }
    questPanelUp = false;
    SetButtonActive(ButtonNextOf(_textBox), true);
}

void StoryManager::ConfirmChoseAnswer() {
    if (_blackCoverChoiceser) _blackCoverChoiceser->SetAnchoredPosition(kCoverHidden);
    SetNodeAlpha(actorText, 0);
    SetButtonActive(ButtonNextOf(_textBox), true);
    StartStory();
    // Comes after the resume, so it acts on the position left by any staging done inside
    // StartStory.
    if (_actorManager) _actorManager->ResetLocalPosition("Me");
}

void StoryManager::AnswerAnimation(int index) {
    // Valid indexes run from 0 to the number of plain answer buttons minus one; quest buttons are
    // not reached from here.
    if (index < 0 || static_cast<size_t>(index) >= listBtnAnswers.size()) return;
    Node* button = listBtnAnswers[index];
    // Buttons without an answer were switched off by OfferAnswers, so with two answers a call for
    // index 2 or 3 does nothing.
    if (!button || !button->ActiveSelf()) return;
    if (Animator* animator = button->GetComponent<Animator>()) {
        if (_menuManager) _menuManager->PlayOpenSingleAnimaton(animator);
        else SetOpenFlag(*animator, true);
    }
}

// ---------------------------------------------------------------- ends

void StoryManager::EndOfScene() { TheStoryFlow().EndScene(); }

void StoryManager::EndOfChapter() { TheStoryFlow().EndChapter(); }

void StoryManager::EndOfStory() { TheStoryFlow().EndStory(); }

void StoryManager::SceneEnding() {
    SetButtonActive(ButtonNextOf(_textBox), false);
    if (actorText) actorText->SetActive(false);
    if (_actorManager) _actorManager->CloseAll();
}

void StoryManager::GoToNextScene() {
    if (ScenaControler* controler = FindScenaControler()) controler->GoToNextScene();
}

void StoryManager::GoToEndMenu() {
    if (ScenaControler* controler = FindScenaControler()) controler->GoToEndMenu();
}

void StoryManager::StoryEnded() {
    ScenaControler* controler = FindScenaControler();
    // Away from the main menu the end of the story leads to the end menu, and the player's
    // progress is left alone.
    if (ScreenManager::CurrentScreenName() != "MainMenu") {
        if (controler) controler->GoToEndMenu();
    } else {
        // The reset comes before the screen change, so the next scene is chosen from the cleared
        // state. It also happens when no controller was found.
        Session::Current().globals.ResetStory();
        if (controler) controler->GoToNextScene();
    }
}

// ---------------------------------------------------------------- presentation actions

void StoryManager::SetActiveAt(const char* path, bool active) {
    // A missing object is logged and skipped, so wrong screen content costs one effect and does
    // not stop the story.
    if (Node* node = Engine::Find(path)) node->SetActive(active);
    else Log::Error(std::string("Nema objekta : ") + path);
}

void StoryManager::ShowChapterName() {
    // The backdrop and title are switched on before the text is looked up, so they appear even
    // when no title can be set.
    SetActiveAt(stage_paths::kBackgroundProlog, true);
    SetActiveAt(stage_paths::kChapterName, true);
    Node* title = Engine::Find(stage_paths::kChapterTitle);
    Text* text = title ? title->GetComponent<Text>() : nullptr;
    StoryChapter* chapter =
        Session::Current().globals.storyBook ? Session::Current().globals.storyBook->GetCurrentChapter() : nullptr;
    if (!text || !chapter) return;
    auto it = chapter->dicNameLanguages.find(Session::Current().general.strMyLanguage);
    // A missing translation leaves whatever text the title object already had.
    if (it == chapter->dicNameLanguages.end()) {
        Log::Error("Chapter " + chapter->name + " has no title for " + Session::Current().general.strMyLanguage);
        return;
    }
    text->SetText(it->second);
}

void StoryManager::FoundItem() { SetActiveAt("Canvas/Panel/Talk/FoundItem", true); }

void StoryManager::FadeInAnimation() { SetActiveAt("Canvas/Panel/Talk/FadeIn", true); }

void StoryManager::MomentAnimation() { SetActiveAt("Canvas/Panel/Talk/Moment", true); }

void StoryManager::MomentAnimationText(std::string parameter) {
    Node* canvas = Engine::Find("Canvas");
    Component* moments = canvas ? canvas->GetComponent("MomentControler") : nullptr;
    int index = 0;
    // "On" and "Off" are tested first, so the parser sees only other values. This check comes
    // before the one for the controller, so a bad parameter is reported as a line fault even in a
    // scene that has no moments.
    if (parameter != "On" && parameter != "Off" && !ParseInt(parameter, index)) {
        Log::Error("Input string was not in a correct format: \"" + parameter + "\"");
        ReportLineFault("\"Moment_" + parameter +
                        "\" names no moment: give the number of one of the scene's moments (Moment_1, ...), or On or "
                        "Off; no moment is shown");
        return;
    }
    if (!moments) {
        Log::Error("Nema MomentControler na \"Canvas\"");
        return;
    }
    // The controller is reached by registered names, not by type, so a renamed operation there is
    // not caught when this is compiled. A parameter of "3" ends in ShowMomentIndex with 3.
    if (parameter == "On") ComponentRegistry::Invoke(*moments, "ShowMoment");
    else if (parameter == "Off") ComponentRegistry::Invoke(*moments, "HideMoment");
    else ComponentRegistry::Invoke(*moments, "ShowMomentIndex", OpArg::Int(index));
}

void StoryManager::MomentAnimationSplit(std::string trigger) {
    Node* canvas = Engine::Find("Canvas");
    Component* moments = canvas ? canvas->GetComponent("MomentControler") : nullptr;
    if (!moments) {
        Log::Error("Nema MomentControler na \"Canvas\"");
        return;
    }
    ComponentRegistry::Invoke(*moments, "SetSplitTrigger", OpArg::Text(std::move(trigger)));
}

void StoryManager::MomentAnimationStay1(std::string parameter) {
    // Only the exact text "On" shows the object; "on", an empty string or anything else hides it.
    // The other on/off actions here compare the same way.
    SetActiveAt("Canvas/Panel/Talk/MomentStay1", parameter == "On");
}

void StoryManager::MomentAnimationStay2(std::string parameter) {
    SetActiveAt("Canvas/Panel/Talk/MomentStay2", parameter == "On");
}

void StoryManager::MomentGrandpa(std::string parameter) {
    Node* node = Engine::Find("Canvas/Panel/Talk/MomentGrandpa");
    Animator* animator = node ? node->GetComponent<Animator>() : nullptr;
    if (!animator) {
        Log::Error("Nema objekta : Canvas/Panel/Talk/MomentGrandpa");
        return;
    }
    // Opens and closes through the animator's flag; the node's own active state is not touched.
    SetOpenFlag(*animator, parameter == "On");
}

void StoryManager::MomentAnimationShare() { SetActiveAt("Canvas/Panel/Talk/MomentShare", true); }

void StoryManager::ParticleOn(std::string parameter) {
    Node* node = Engine::Find("Canvas/Panel/Talk/Particle");
    ParticleSystem* particles = node ? node->GetComponentInChildren<ParticleSystem>() : nullptr;
    if (!particles) {
        Log::Error("Nema objekta : Canvas/Panel/Talk/Particle");
        return;
    }
    if (parameter == "On") {
        // The node is activated before the system is played, since the content may have left it
        // switched off.
        node->SetActive(true);
        particles->SetEmission(true);
        particles->Play();
    } else {
        // Turning off stops the emission and the playback but leaves the node active.
        particles->SetEmission(false);
        particles->Stop();
    }
}

void StoryManager::ShowItem(std::string parameter) { SetActiveAt("Canvas/Panel/Talk/ShowItem", parameter == "On"); }

void StoryManager::NoteAdd() {
    Node* note = Engine::Find(stage_paths::kNote);
    if (!note) return;
    Node* view = note->Find("HolderTexBox/Image/PositionTexBox/Text");
    TextBoxShadowSMS* notes = view ? view->GetComponent<TextBoxShadowSMS>() : nullptr;
    if (!notes) {
        Log::Error("Actor_Note: no note view under \"HolderTexBox/Image/PositionTexBox/Text\"");
        return;
    }
    // A null line covers both a missing box and a box without a line, so the box is used below
    // only when it exists.
    const Line* line = _textBox ? _textBox->GetLine() : nullptr;
    // An entry is added even when there is no line, because TextBoxShadowSMS::LateUpdate draws
    // every entry except the last and puts the box's live text in its place. With three notes it
    // shows the first two and then the text being typed.
    notes->AddNote(line ? _textBox->FormatLine(line->textLine) : std::string());
}

// The quoted names are what screen content refers to, so they must stay the same when a method is
// renamed. The presenter overrides are absent because the flow calls them directly.
DOVRA_COMPONENT(StoryManager, "StoryManager")
    .Op("StartStory", &StoryManager::StartStory)
    .Op("ResetStory", &StoryManager::ResetStory)
    .Op("Next", &StoryManager::Next)
    .Op("ShowChoiceser", &StoryManager::ShowChoiceser)
    .Op("ShowChoiceserQuests", &StoryManager::ShowChoiceserQuests)
    .Op("ChoseAnswer", &StoryManager::ChoseAnswer)
    .Op("ChoseAnswerQuest", &StoryManager::ChoseAnswerQuest)
    .Op("ConfirmChoseAnswer", &StoryManager::ConfirmChoseAnswer)
    .Op("AnswerAnimation", &StoryManager::AnswerAnimation)
    .Op("EndOfScene", &StoryManager::EndOfScene)
    .Op("EndOfChapter", &StoryManager::EndOfChapter)
    .Op("EndOfStory", &StoryManager::EndOfStory)
    .Op("ShowChapterName", &StoryManager::ShowChapterName)
    .Op("FoundItem", &StoryManager::FoundItem)
    .Op("FadeInAnimation", &StoryManager::FadeInAnimation)
    .Op("MomentAnimation", &StoryManager::MomentAnimation)
    .Op("MomentAnimationText", &StoryManager::MomentAnimationText)
    .Op("MomentAnimationSplit", &StoryManager::MomentAnimationSplit)
    .Op("MomentAnimationStay1", &StoryManager::MomentAnimationStay1)
    .Op("MomentAnimationStay2", &StoryManager::MomentAnimationStay2)
    .Op("MomentGrandpa", &StoryManager::MomentGrandpa)
    .Op("MomentAnimationShare", &StoryManager::MomentAnimationShare)
    .Op("ParticleOn", &StoryManager::ParticleOn)
    .Op("ShowItem", &StoryManager::ShowItem)
    .Op("NoteAdd", &StoryManager::NoteAdd)
    .Field("choiceser", &StoryManager::choiceser)
    .Field("choiceserQuest", &StoryManager::choiceserQuest)
    .Field("listBtnAnswers", &StoryManager::listBtnAnswers)
    .Field("listBtnAnswersQuest", &StoryManager::listBtnAnswersQuest);

}  // namespace dovra
