/*
 * Drives a MenuManager on a bare canvas built in code, so no screen has to be loaded. Tests that
 * need panels hang them under that canvas, call Wake once, then call the manager and read back the
 * "IsOpen" animator flag, the node's active state and the log. Panels with a Menu are followed
 * through CurrentMenu and LastMenu, plain animators through openObject and lastOpenObject.
 */
#include "shell/menu.h"

#include "shell_fixture.h"
#include "story/general_global_variables.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

class Menus : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        Engine::SetActiveScene(std::make_unique<Scene>("Test"));
        canvas = Engine::ActiveScene()->CreateRoot("Canvas");
        manager = canvas->AddComponent<MenuManager>();
    }
    // A panel with the shared open/close animator; a menu panel also has a canvas group.
    Animator* Panel(const std::string& name, bool menu = false) {
        Node* node = canvas->CreateChild(name);
        auto* animator = node->AddComponent<Animator>();
        EXPECT_TRUE(animator->LoadController("Dovra/Animators/Panel"));
        if (menu) {
            node->AddComponent<CanvasGroup>();
            node->AddComponent<Menu>();
        }
        return animator;
    }
    // Call this after the panels are in place: AwakeTree starts from the canvas, so what hangs
    // under it by then is what gets woken.
    void Wake() { AwakeTree(canvas); }
    Node* canvas = nullptr;
    MenuManager* manager = nullptr;
};

TEST_F(Menus, MenuTakesInputOnlyWhileFullyOpen) {
    Menu* menu = Panel("Chapters", true)->GetNode()->GetComponent<Menu>();
    auto* group = menu->GetNode()->GetComponent<CanvasGroup>();
    Wake();
    Engine::Step();
    EXPECT_FALSE(group->interactable);
    manager->ShowMenu(menu);
    // The opening animation must still be running after 0.1 s and be over by 0.4 s (0.1 + 0.3). A
    // panel controller with other lengths needs other steps here.
    Engine::StepSeconds(0.1);  // opening
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);
    Engine::StepSeconds(0.3);
    EXPECT_TRUE(group->interactable);
    EXPECT_TRUE(group->blocksRaycasts);
    menu->SetIsOpen(false);
    Engine::StepSeconds(0.1);  // closing
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);
}

TEST_F(Menus, ShowMenuSwitchesAndRemembersTheLastMenu) {
    Menu* home = Panel("MainMenu", true)->GetNode()->GetComponent<Menu>();
    Menu* chapters = Panel("Chapters", true)->GetNode()->GetComponent<Menu>();
    // Chapters starts switched off, so the ActiveSelf check below shows that ShowMenu activates
    // the node as well as setting its open flag.
    chapters->GetNode()->SetActive(false);
    Wake();
    manager->ShowMenu(home);
    manager->ShowMenu(chapters);
    EXPECT_TRUE(Log::HasLine("MENU Chapters"));
    EXPECT_EQ(manager->CurrentMenu, chapters);
    EXPECT_EQ(manager->LastMenu, home);
    EXPECT_TRUE(chapters->GetNode()->ActiveSelf());
    EXPECT_TRUE(chapters->IsOpen());
    EXPECT_FALSE(home->IsOpen());

    manager->ShowLastMenu();
    EXPECT_EQ(manager->CurrentMenu, home);
    EXPECT_TRUE(home->IsOpen());
}

TEST_F(Menus, ShowingTheCurrentMenuDoesNothingExceptForTheMainMenu) {
    Menu* home = Panel("MainMenu", true)->GetNode()->GetComponent<Menu>();
    Menu* chapters = Panel("Chapters", true)->GetNode()->GetComponent<Menu>();
    Wake();
    manager->ShowMenu(chapters);
    // The first ShowMenu logs a "MENU" line. With that cleared, an empty capture shows that the
    // repeated call stopped before logging.
    Log::ClearCapture();
    manager->ShowMenu(chapters);
    EXPECT_TRUE(Log::Captured().empty());

    manager->ShowMenu(home);
    // Closed on the menu itself, not through the manager, so the next ShowMenu(home) asks for the
    // current menu while it is shut. MainMenu has to open again in that case.
    home->SetIsOpen(false);
    manager->ShowMenu(home);
    EXPECT_TRUE(home->IsOpen());
    EXPECT_EQ(manager->CurrentMenu, home);
    manager->ShowMenu(nullptr);
    EXPECT_EQ(manager->CurrentMenu, home);
}

TEST_F(Menus, SinglePanelsCloseEachOtherAndToggle) {
    Animator* a = Panel("A");
    Animator* b = Panel("B");
    b->GetNode()->SetActive(false);
    Wake();
    manager->PlayOpenAnimation(a);
    EXPECT_TRUE(a->GetBool("IsOpen"));
    manager->PlayOpenAnimation(b);
    EXPECT_TRUE(Log::HasLine("Animator A"));
    EXPECT_TRUE(b->GetNode()->ActiveSelf());
    EXPECT_FALSE(a->GetBool("IsOpen"));
    EXPECT_TRUE(b->GetBool("IsOpen"));
    EXPECT_EQ(manager->openObject, b);
    EXPECT_EQ(manager->lastOpenObject, a);

    // Closing through the toggle also moves the panel into lastOpenObject: the pair goes from
    // (open b, last a) to (open null, last b). ShowLastAnimation therefore brings back b, not a.
    manager->PlayOpenAnimation(b);  // the same button closes its panel
    EXPECT_FALSE(b->GetBool("IsOpen"));
    EXPECT_EQ(manager->openObject, nullptr);
    EXPECT_EQ(manager->lastOpenObject, b);

    manager->ShowLastAnimation();
    EXPECT_TRUE(b->GetBool("IsOpen"));
}

TEST_F(Menus, OpenFlagReportsWhetherItChangedAndCloseClearsIt) {
    Animator* panel = Panel("Actor_Anna");
    Wake();
    EXPECT_TRUE(manager->OpenPanel(panel));
    EXPECT_FALSE(manager->OpenPanel(panel));
    EXPECT_TRUE(panel->GetBool("IsOpen"));
    manager->ClosePanel(panel);
    EXPECT_FALSE(panel->GetBool("IsOpen"));
    // ClosePanel has just cleared the flag, so this call changes it again and reports true. A null
    // animator reports false.
    EXPECT_TRUE(manager->PlayOpenSingleAnimaton(panel));
    EXPECT_FALSE(manager->PlayOpenSingleAnimaton(nullptr));
    manager->PlayStopSingleAnimaton(nullptr);  // nothing to close, no crash
}

TEST_F(Menus, ReopenClosesAndOpensAgainAfterTheRefreshTime) {
    Animator* panel = Panel("List");
    Wake();
    manager->PlayReOpenAnimation(panel);
    EXPECT_TRUE(panel->GetBool("IsOpen"));
    manager->PlayReOpenAnimation(panel);
    EXPECT_FALSE(panel->GetBool("IsOpen"));
    Engine::StepSeconds(0.4);
    EXPECT_FALSE(panel->GetBool("IsOpen"));
    manager->PlayReOpenAnimation(panel);  // still closed: opens at once, the pending reopen stays harmless
    EXPECT_TRUE(panel->GetBool("IsOpen"));
    // The first reopen was asked for 0.4 s ago and falls due 0.45 to 0.55 s after its call, which
    // is 0.05 to 0.15 s from now. Still being closed after another 0.45 s shows that this call
    // cancelled it; the panel then opens by 0.55 s on the new clock.
    manager->PlayReOpenAnimation(panel);
    Engine::StepSeconds(0.45);
    EXPECT_FALSE(panel->GetBool("IsOpen"));  // the new reopen replaced the pending one
    Engine::StepSeconds(0.1);
    EXPECT_TRUE(panel->GetBool("IsOpen"));
}

TEST_F(Menus, SetSpeedSetsTheGameSpeedAndTheTimeScale) {
    Wake();
    manager->SetSpeed(2.5f);
    EXPECT_FLOAT_EQ(Session::Current().general.speed, 2.5f);
    EXPECT_FLOAT_EQ(Time::timeScale, 2.5f);
}

TEST_F(Menus, DisabledObjectsAreSwitchedOffAndEditModeIsNamed) {
    Node* hint = canvas->CreateChild("Hint");
    // Set before Wake, which is when the listed nodes are switched off. The null entry checks that
    // an empty slot in the list is skipped.
    manager->disabledObjects = {hint, nullptr};
    Menu* build = Panel("BuildMode2", true)->GetNode()->GetComponent<Menu>();
    Wake();
    EXPECT_FALSE(hint->ActiveSelf());
    EXPECT_FALSE(manager->IsCurrentMenuEdit());
    manager->ShowMenu(build);
    EXPECT_TRUE(manager->IsCurrentMenuEdit());
}

TEST_F(Menus, NameCloseButtonShowsAgain) {
    // The same node path as the name panel of the main menu screen. The manager is handed no
    // reference to the button and has to find it under the canvas.
    Node* close = canvas->CreateChild("InsertName")->CreateChild("Panel")->CreateChild("ButtonClose");
    close->SetActive(false);
    Wake();
    manager->ShowCloseBtnInsertName();
    EXPECT_TRUE(close->ActiveSelf());
}

}  // namespace
}  // namespace dovra::testing
