/*
 * Sets up each screen when it wakes, opens its transition cover on start, and moves the run from
 * one screen to another. A GoTo method stores a destination code in the session, calls CloseCover
 * and saves. The matching AfterAnim method then loads the screen, called by the end of the cover's
 * animation or, on a screen without a cover, directly by CloseCover. The session's globals carry
 * the state that outlives a screen: the destination code, the story cursor and the flag that a
 * first screen has been loaded.
 */
#include "shell/scena_controler.h"

#include <string_view>
#include <utility>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "playback/story_runner.h"
#include "shell/aplikacija.h"
#include "shell/menu.h"
#include "shell/scrol_item_chapter.h"
#include "story/session.h"
#include "testtools/help_test.h"

namespace dovra {

namespace {
constexpr std::string_view kMainMenu = "MainMenu";

// Destination codes of the session's globals.isNextScene.
enum NextScene : int32_t {
    // A new code needs a case in DestinationScreen and one in CloseCover's switch; otherwise both
    // treat it as the way home.
    kHome = 0,
    kNext = 1,
    kEndMenu = 2,
    kEditor = 3,
    kOwl = 4,
    kSoundEditor = 5,
    kOwlRibbon = 6
};

// The screen each destination code leads to.
std::string_view DestinationScreen(int32_t code) {
    switch (code) {
        case kNext: return "scene_Template";
        case kEndMenu: return "EndMenu";
        case kEditor: return "EditorCharacter";
        case kOwl: return "scene_CastleFlyby";
        case kSoundEditor: return "SoundEditor";
        case kOwlRibbon: return "scene_OwlRibbon";
        default: return kMainMenu;
    }
}

std::string ScreenOf(const Component& c) {
    // The owning scene's name is preferred over the current screen's; the latter serves only for a
    // node that belongs to no scene.
    Scene* scene = c.GetNode()->OwnerScene();
    return scene ? scene->Name() : ScreenManager::CurrentScreenName();
}
}  // namespace

// ---- set-up and start ----

void ScenaControler::Awake() {
    ScreenManager::ReleaseUnusedResources();
    const std::string screen = ScreenOf(*this);
    // The flag is still false only for the first controller to wake in a run. It is set at the end
    // of this method on the redirected path as well, so the main menu loaded next isn't taken for
    // a first screen.
    if (!Session::Current().globals.isFirstSceneLoaded && screen != kMainMenu) {
        // Whatever screen a run opens first, the main menu is shown first.
        redirected = true;
        ScreenManager::LoadScreen(kMainMenu);
    } else if (screen != kMainMenu) {
        Node* canvas = Engine::Find("Canvas");
        menuManager = canvas ? canvas->GetComponent<MenuManager>() : nullptr;
        // A screen whose "Canvas" has no MenuManager may carry one on this controller's own node.
        // If neither is there, the cover's flag is set directly, in Start and CloseCover.
        if (!menuManager) menuManager = GetNode()->GetComponent<MenuManager>();
        blackCover = GetNode()->Find("Panel/TransitionCover");

        // The cursor's scene is looked up only where it is shown, so screens without a
        // current scene (the end menu after the last chapter) stay quiet.
        auto currentScene = [] {
            return Session::Current().globals.storyBook ? Session::Current().globals.storyBook->GetCurrentScene()
                                                        : nullptr;
        };
        if (Node* label = GetNode()->Find("Panel/textCurentScene")) {
            // The scene's name is a testing aid, displayed only when the player's name is one
            // HelpTest recognises.
            bool show = HelpTest::IsTestName(Session::Current().globals.strMyName);
            label->SetActive(show);
            if (Text* text = label->GetComponent<Text>(); show && text) {
                StoryScene* scene = currentScene();
                text->SetText(scene ? scene->nameScene : "");
            }
        }
        if (screen == "scene_Template")
            if (Node* button = GetNode()->Find("Panel/ButtonEditor")) {
                StoryScene* scene = currentScene();
                button->SetActive(scene && scene->isBtnEditorAvatartON);
            }
    } else {
        SetUpMainMenu();
    }
    // Must come after SetUpMainMenu, which reads the flag to tell a run that starts on the main
    // menu from a return to it. Set earlier, the reverse cover would also be activated at the very
    // start.
    Session::Current().globals.isFirstSceneLoaded = true;
    Log::Info("Application.loadedLevelName = " + screen);
}

void ScenaControler::SetUpMainMenu() {
    menuManager = GetNode()->GetComponent<MenuManager>();
    // On the main menu the cover is a direct child of this node; on the other screens it is under
    // "Panel".
    blackCover = GetNode()->FindChild("TransitionCover");
    if (Session::Current().globals.isFirstSceneLoaded)
        if (Node* reverse = GetNode()->FindChild("TransitionCoverReverse")) reverse->SetActive(true);

    if (Session::Current().globals.ShowStartLanguage()) {
        // First launch: the language panel opens and the first name must be entered.
        if (Node* panel = GetNode()->FindChild("StartLanguage"); panel && menuManager)
            menuManager->PlayOpenAnimation(panel->GetComponent<Animator>());
        // The play button is dimmed to a tenth of its opacity, through its CanvasGroup if it has
        // one and otherwise through its image. Hiding the close button of the name panel takes
        // away that way out of it before a name is entered.
        if (Node* play = GetNode()->Find("MainMenu/PlayBtn")) {
            if (auto* group = play->GetComponent<CanvasGroup>()) group->SetAlpha(0.1f);
            else if (auto* image = play->GetComponent<Image>()) image->color.a = 0.1f;
        }
        if (Node* close = GetNode()->Find("InsertName/Panel/ButtonClose")) close->SetActive(false);
    } else if (menuManager) {
        // Reached only when the language panel isn't due, so the menu and that panel are not
        // opened together.
        menuManager->ShowMenu(menuManager->CurrentMenu);
    }
}

void ScenaControler::Start() {
    // The main menu has already been asked for, so this screen's cover and chapter row are left
    // alone.
    if (redirected) return;
    const std::string screen = ScreenOf(*this);
    if (screen == kMainMenu) return;
    // Open means the cover is drawn aside and the screen visible; CloseCover clears the same flag
    // to hide the screen again. The main menu returned above, as its cover is inactive while the
    // menu is shown.
    if (Animator* cover = CoverAnimator()) {
        if (menuManager) menuManager->PlayOpenSingleAnimaton(cover);
        else SetOpenFlag(*cover, true);
    }
    if (screen == "EndMenu") BindEndMenuChapter();
}

void ScenaControler::BindEndMenuChapter() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book) return;
    // The cursor already points at the chapter to offer, counted from 0. With 5 chapters, 5 means
    // there is no next one and the card is hidden. If 4 has the state End, "THE END" is shown, but
    // the card still appears for that entry.
    int32_t next = book->GetCurrentNumOfChapter();
    Node* item = GetNode()->Find("MainMenu/ButtonEmptyEnd");
    bool noNext = next < 0 || next >= static_cast<int32_t>(book->listChapter.size());
    // "THE END" only after the last chapter (or before the book's "more soon" entry); after
    // any other, the chapter is finished and the next one is offered.
    bool storyFinished =
        noNext || book->listChapter[static_cast<size_t>(next)].state == GlobalEnum::ChapterStatus::End;
    for (auto [path, shown] : {std::pair{"MainMenu/TextEnd", storyFinished},
                               {"MainMenu/TextChapterFinished", !storyFinished},
                               {"MainMenu/TextNextChapter", !storyFinished}})
        if (Node* label = GetNode()->Find(path)) label->SetActive(shown);
    if (noNext) {
        if (item) item->SetActive(false);
        return;
    }
    // Done before SetData, so the card is drawn from the state this call leaves. The card receives
    // a pointer into listChapter, not a copy of the chapter.
    book->SetChapterAvailable(next);
    if (auto* row = item ? item->GetComponent<ScrolItemChapter>() : nullptr)
        row->SetData(&book->listChapter[static_cast<size_t>(next)]);
}

// ---- transitions ----

Animator* ScenaControler::CoverAnimator() const { return blackCover ? blackCover->GetComponent<Animator>() : nullptr; }

void ScenaControler::CloseCover() {
    // Reads isNextScene, as the switch below does, so callers must set the code before calling
    // this.
    StoryRunner::ReportScreenAsked(std::string(DestinationScreen(Session::Current().globals.isNextScene)));
    Animator* cover = CoverAnimator();
    if (!cover) {
        // No cover, so no closing animation will complete the change: complete it now.
        Log::Error("ScenaControler: no transition cover on " + ScreenOf(*this));
        switch (Session::Current().globals.isNextScene) {
            case kNext: GoToNextSceneAfterAnima(); break;
            case kEndMenu: GoToEndMenuAfterAnim(); break;
            case kEditor: GoToEditorCharacterAfterAnim(); break;
            case kOwl: GoToOwlSceneAfterAnim(); break;
            case kSoundEditor: GoToSoundEditorAfterAnim(); break;
            case kOwlRibbon: GoToOwlRibbonSceneAfterAnim(); break;
            default: GoToHomeAfterAnim(); break;
        }
        return;
    }
    // Nothing is loaded here. Clearing the flag starts the closing animation, and the event at its
    // end calls the AfterAnim method.
    if (menuManager) menuManager->PlayStopSingleAnimaton(cover);
    else SetOpenFlag(*cover, false);
}

void ScenaControler::SaveProgress() {
    // Saving goes through the application object where one exists; without it the session's
    // globals are saved directly.
    if (Aplikacija* app = Aplikacija::Instance()) app->SaveProgress();
    else Session::Current().globals.SaveCurrentProgress();
}

void ScenaControler::GoToNextScene() {
    Session::Current().globals.isNextScene = kNext;
    // The main menu's cover is inactive while the menu is shown.
    if (ScreenOf(*this) == kMainMenu && blackCover) blackCover->SetActive(true);
    CloseCover();
    // Every scene change is saved: a process killed later loses at most the scene it is in.
    SaveProgress();
}

// This and the following GoTo methods share one order: the destination code first, because
// CloseCover reads it, then the cover, then the save.
void ScenaControler::GoToHome() {
    Session::Current().globals.isNextScene = kHome;
    CloseCover();
    SaveProgress();
}

void ScenaControler::GoToEndMenu() {
    Session::Current().globals.isNextScene = kEndMenu;
    CloseCover();
    SaveProgress();
}

void ScenaControler::GoToEditorCharacter() {
    Session::Current().globals.isNextScene = kEditor;
    CloseCover();
    SaveProgress();
}

void ScenaControler::GoToOwlScene() {
    Session::Current().globals.isNextScene = kOwl;
    CloseCover();
    SaveProgress();
}

void ScenaControler::GoToOwlRibbonScene() {
    Session::Current().globals.isNextScene = kOwlRibbon;
    CloseCover();
    SaveProgress();
}

void ScenaControler::GoToSoundEditor() {
    Session::Current().globals.isNextScene = kSoundEditor;
    CloseCover();
    SaveProgress();
}

void ScenaControler::GoToNextSceneAfterAnima() {
    // The number is only for the log line. Story scenes share the screen "scene_Template",
    // whichever scene the cursor is at.
    int32_t scene =
        Session::Current().globals.storyBook ? Session::Current().globals.storyBook->GetCurrentNumOfScene() : 0;
    Log::Info("Application.LoadLevel - scene_" + std::to_string(scene));
    ScreenManager::LoadScreen("scene_Template");
}

// These load fixed screens and don't look at isNextScene, so each name must agree with
// DestinationScreen, whose answer CloseCover has already reported.
void ScenaControler::GoToHomeAfterAnim() { ScreenManager::LoadScreen("MainMenu"); }
void ScenaControler::GoToEndMenuAfterAnim() { ScreenManager::LoadScreen("EndMenu"); }
void ScenaControler::GoToEditorCharacterAfterAnim() { ScreenManager::LoadScreen("EditorCharacter"); }
void ScenaControler::GoToOwlSceneAfterAnim() { ScreenManager::LoadScreen("scene_CastleFlyby"); }
void ScenaControler::GoToOwlRibbonSceneAfterAnim() { ScreenManager::LoadScreen("scene_OwlRibbon"); }
void ScenaControler::GoToSoundEditorAfterAnim() { ScreenManager::LoadScreen("SoundEditor"); }

// ---- main menu panels ----

void ScenaControler::ShowInsertName() {
    Node* panel = GetNode()->FindChild("InsertName");
    // PlayOpenAnimation closes a panel that is already open, so a second call while the name panel
    // is showing puts it away.
    if (panel && menuManager) menuManager->PlayOpenAnimation(panel->GetComponent<Animator>());
}

void ScenaControler::SetScrollChapters() {
    // The lookup is repeated on later calls until it succeeds; after that the component found is
    // kept.
    if (!scrollManager)
        if (Node* scroll = GetNode()->Find("Chapters/Holder_Chapters/ChapterScroll/Scroll"))
            scrollManager = scroll->GetComponent("ScrollManager");
    if (!scrollManager) {
        Log::Error("Ne mogu da pronadjem objekat Chapters/ChapterScroll/Scroll");
        return;
    }
    // The list is addressed through the registry by operation name, so a renamed "OpenScroll"
    // would not be caught when compiling.
    ComponentRegistry::Invoke(*scrollManager, "OpenScroll", OpArg::Text("Chapter"));
}

void ScenaControler::RefreshChapterInterface() {
    const std::string screen = ScreenOf(*this);
    // Only the main menu and the end menu show chapter cards. The first reopens its whole list,
    // the second redraws its single card, and other screens have nothing to refresh.
    if (screen == kMainMenu) {
        SetScrollChapters();
    } else if (screen == "EndMenu") {
        if (Node* item = GetNode()->Find("MainMenu/ButtonEmptyEnd"))
            if (Component* row = item->GetComponent("ScrolItemChapter"))
                ComponentRegistry::Invoke(*row, "OnStatusChange");
    }
}

// These strings are the names by which screen content and animation events reach the methods, so
// they must stay in step with that content.
DOVRA_COMPONENT(ScenaControler, "ScenaControler")
    .Op("GoToNextScene", &ScenaControler::GoToNextScene)
    .Op("GoToHome", &ScenaControler::GoToHome)
    .Op("GoToEndMenu", &ScenaControler::GoToEndMenu)
    .Op("GoToEditorCharacter", &ScenaControler::GoToEditorCharacter)
    .Op("GoToOwlScene", &ScenaControler::GoToOwlScene)
    .Op("GoToOwlRibbonScene", &ScenaControler::GoToOwlRibbonScene)
    .Op("GoToSoundEditor", &ScenaControler::GoToSoundEditor)
    .Op("GoToNextSceneAfterAnima", &ScenaControler::GoToNextSceneAfterAnima)
    .Op("GoToHomeAfterAnim", &ScenaControler::GoToHomeAfterAnim)
    .Op("GoToEndMenuAfterAnim", &ScenaControler::GoToEndMenuAfterAnim)
    .Op("GoToEditorCharacterAfterAnim", &ScenaControler::GoToEditorCharacterAfterAnim)
    .Op("GoToOwlSceneAfterAnim", &ScenaControler::GoToOwlSceneAfterAnim)
    .Op("GoToOwlRibbonSceneAfterAnim", &ScenaControler::GoToOwlRibbonSceneAfterAnim)
    .Op("GoToSoundEditorAfterAnim", &ScenaControler::GoToSoundEditorAfterAnim)
    .Op("ShowInsertName", &ScenaControler::ShowInsertName)
    .Op("SetScrollChapters", &ScenaControler::SetScrollChapters)
    .Op("RefreshChapterInterface", &ScenaControler::RefreshChapterInterface)
    .Field("blackCover", &ScenaControler::blackCover);

}  // namespace dovra
