#pragma once
// The screen-flow controller on every screen's "Canvas": screen set-up and start, and the
// transitions. A transition sets the session's globals.isNextScene, closes the transition cover
// and saves where needed; the cover's closing animation ends with an event that calls the
// matching after-animation operation, which loads the destination screen.
#include <string>

#include "platform/animator.h"
#include "platform/component.h"

namespace dovra {

class MenuManager;

class ScenaControler : public Component {
public:
    MenuManager* menuManager = nullptr;
    Node* blackCover = nullptr;          // "TransitionCover" on the main menu, else "Panel/TransitionCover"
    Component* scrollManager = nullptr;  // the chapter list builder, taken on first use

    void Awake() override;
    void Start() override;

    void GoToNextScene();
    void GoToHome();
    void GoToEndMenu();
    void GoToEditorCharacter();
    void GoToOwlScene();
    void GoToOwlRibbonScene();
    void GoToSoundEditor();

    void GoToNextSceneAfterAnima();
    void GoToHomeAfterAnim();
    void GoToEndMenuAfterAnim();
    void GoToEditorCharacterAfterAnim();
    void GoToOwlSceneAfterAnim();
    void GoToOwlRibbonSceneAfterAnim();
    void GoToSoundEditorAfterAnim();

    void ShowInsertName();
    void SetScrollChapters();
    void RefreshChapterInterface();

private:
    Animator* CoverAnimator() const;
    void CloseCover();
    void SaveProgress();
    void SetUpMainMenu();
    void BindEndMenuChapter();

    bool redirected = false;  // set-up sent the run to the main menu instead
};

}  // namespace dovra
