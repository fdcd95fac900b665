#pragma once
// App-level actions: saving the story position (on pause and before screen changes),
// reading the story book when the main menu is created, analytics events, the problem-report
// e-mail and direct screen loads bound to buttons.
#include <string>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/input.h"

namespace dovra {

class Aplikacija : public Component, public AppPauseListener {
public:
    // The screen name the test-screen load goes to.
    static constexpr const char* kTestScreenName = "TestCharacter";

    std::string rateUrlGooglePlay;
    // Where the problem report goes.
    std::string supportEmail = "support@dovra.org";
    bool isShowLikeUs = false;

    ~Aplikacija() override;

    // The current screen's instance: the cached one, or the first found in the current
    // screen (then the surviving objects) and cached. nullptr when there is none.
    static Aplikacija* Instance();

    void Awake() override;
    void Start() override;

    void SaveProgress();
    void OnApplicationPause(bool pauseStatus) override;

    // The moments gallery: reached rows offer their save button, the others stay locked.
    void RefreshMoments();
    // Saves the moment picture a gallery row shows to the device's picture gallery.
    void DownloadMoment(Node* imageNode);
    // Interface sounds of the buttons.
    void SoundClick();
    void SoundChoiceser();
    void SoundNext();

    void FlurryEvent(std::string logEvent);
    void FlurryEventFromEndMenu(std::string logEvent);
    // Opens the e-mail composer with a problem report (through the device's URL opener).
    void SendEmailReport();
    // "mailto:" ADDRESS "?subject=" SUBJECT "&body=" BODY, every part escaped.
    static std::string ReportUrl(const std::string& address, const std::string& subject, const std::string& body);
    // Form-style percent-encoding of UTF-8 text, with "%20" for a space.
    static std::string MyEscapeURL(const std::string& url);
    // The maker's Facebook page, through the activity layer.
    void LikeUsOnFacebook();
    // Opens or closes the social-links panel.
    void ShowHideLikeUs(Animator* animator);

    // Direct loads: at once, without the cover and without saving.
    void GoToStart();
    void GoToEditor();
    void GoToEditorBackground();
    void GoToTestScene();

private:
    static Aplikacija* instance;
    void ShowHideLikeUsObject(Node* panel);
    friend struct AplikacijaKind;
};

}  // namespace dovra
