#pragma once
// App-level actions: the moments gallery, saving the story position (on pause and before
// screen changes), reading the story book when the main menu is created and showing the
// pending new-chapter notice, outside pages and the problem-report e-mail, and conveniences
// bound to buttons (interface sounds, analytics events, the social-links panel, a panel
// pivot, direct screen loads).
#include <string>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/input.h"

namespace dovra {

class Aplikacija : public Component, public AppPauseListener {
public:
    // The screen name the test-screen load goes to.
    static constexpr const char* kTestScreenName = "TestCharacter";

    // The outside pages: settings of the screen content.
    std::string rateUrlGooglePlay = "https://dovra.org/app";
    std::string faqUrl = "https://dovra.org/faq";
    std::string privacyPolicyUrl = "https://dovra.org/privacy";
    std::string webUrl = "https://dovra.org";
    std::string vkUrl = "https://vk.com/dovrastories";
    std::string twitterUrl = "https://twitter.com/dovrastories";
    std::string instagramUrl = "https://www.instagram.com/dovrastories";
    std::string youTubeUrl = "https://www.youtube.com/@dovrastories";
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
    // Outside pages, through the device's URL opener.
    void Rate();
    void GoToFAQ();
    void GoToPrivacyPolicy();
    void LikeUsOnWeb();
    void LikeUsOnVKontakt();
    void LikeUsOnTwitter();
    void LikeUsOnInstagram();
    void LikeUsOnYouTube();
    // The maker's Facebook page, through the activity layer.
    void LikeUsOnFacebook();
    // The panel's rectangle pivots at (0.5, 0.4).
    void SetPivotPanel(Node* panel);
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
