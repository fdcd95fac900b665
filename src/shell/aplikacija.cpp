/*
 * Carries out app-wide actions that screen content calls by name through the operations registered
 * at the end. On the main menu, Awake has the session set up its story book, and Start uses that
 * book to choose the language buttons before showing a pending notice. Progress is saved through
 * the session when the app is paused. Most other methods are thin bridges to the device, the sound
 * manager, the menu manager or the screen loader. Other code can reach the component through a
 * cached static pointer, which is filled on demand and cleared on destruction.
 */
#include "shell/aplikacija.h"

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "playback/story_runner.h"
#include "shell/language_buttons.h"
#include "shell/menu.h"
#include "shell/moments_gallery.h"
#include "sound/sound_manager.h"
#include "story/session.h"

namespace dovra {

Aplikacija* Aplikacija::instance = nullptr;

namespace {
// The owning scene decides, since it may differ from the current screen; the current screen's name
// is used only when the node has no scene.
bool OnMainMenu(const Component& c) {
    Scene* scene = c.GetNode()->OwnerScene();
    return (scene ? scene->Name() : ScreenManager::CurrentScreenName()) == "MainMenu";
}

// Roots are tried in their stored order and the first match wins. A null scene gives nullptr, so a
// caller may pass the active scene unchecked.
Aplikacija* FirstIn(const Scene* scene) {
    if (!scene) return nullptr;
    for (const auto& root : scene->Roots())
        if (auto* app = root->GetComponentInChildren<Aplikacija>()) return app;
    return nullptr;
}
}  // namespace

// The cached pointer never outlives its screen.
Aplikacija::~Aplikacija() {
    // The comparison matters when several instances exist: destroying one that isn't cached must
    // not drop the pointer to another.
    if (instance == this) instance = nullptr;
}

Aplikacija* Aplikacija::Instance() {
    // A failed search is not remembered, so each call searches again until an instance turns up.
    if (!instance) {
        instance = FirstIn(Engine::ActiveScene());
        if (!instance) instance = FirstIn(&Engine::Persistent());
    }
    return instance;
}

// Start reads the story book set here, so this step has to stay in the earlier callback.
void Aplikacija::Awake() {
    if (OnMainMenu(*this)) Session::Current().globals.SetStoryBook();
}

void Aplikacija::Start() {
    if (!OnMainMenu(*this)) return;
    // Each root is walked separately because the helper only looks at the children below the node
    // it is given.
    if (const StoryBook* book = Session::Current().globals.storyBook.get())
        if (Scene* scene = GetNode()->OwnerScene())
            for (const auto& root : scene->Roots()) ShowOfferedLanguageButtons(*root, *book);
    // The key's presence is the whole signal; its value is never read.
    if (!Prefs::HasKey("ShowPopUpUpdate")) return;
    // The manager is found and invoked by name, so this code does not depend on its class.
    if (Node* popUp = Engine::Find("Canvas/PopUp"))
        if (Component* manager = popUp->GetComponent("PopUpManager")) ComponentRegistry::Invoke(*manager, "ShowUpdate");
    // The key goes even when no pop-up was found, so one stored request is handled by a single
    // main-menu start. Save follows to write the removal out.
    Prefs::DeleteKey("ShowPopUpUpdate");
    Prefs::Save();
}

void Aplikacija::SaveProgress() {
    Log::Info("...Save progress..");
    Session::Current().globals.SaveCurrentProgress();
}

void Aplikacija::OnApplicationPause(bool pauseStatus) {
    if (pauseStatus) {
        Log::Info("Out of game");
        SaveProgress();
    } else {
        Log::Info("Back to game");
    }
}

void Aplikacija::FlurryEvent(std::string logEvent) { Device().CallActivity("flurryAnalytics", logEvent); }

void Aplikacija::FlurryEventFromEndMenu(std::string logEvent) {
    // Without a story book the chapter counts as 0. The number is appended with no separator:
    // "End" in chapter 3 is sent as "End3".
    int32_t chapter =
        Session::Current().globals.storyBook ? Session::Current().globals.storyBook->GetCurrentNumOfChapter() : 0;
    FlurryEvent(logEvent + std::to_string(chapter));
}

std::string Aplikacija::MyEscapeURL(const std::string& url) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
    // and the shift below would index outside the hex table. For example, "é" is the bytes C3 A9
    // and becomes "%C3%A9".
    for (unsigned char c : url) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '*';
        if (keep) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += "%20";  // form encoding's "+", which mail programs show as a plus
        } else {
            out += '%';
            // The high four bits come first, then the low four: "&" is 0x26, giving "%26".
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string Aplikacija::ReportUrl(const std::string& address, const std::string& subject, const std::string& body) {
    // The address keeps its "@"; the parts around it are escaped like the other fields.
    size_t at = address.rfind('@');
    // The split is at the last "@", so an earlier one belongs to the first part and becomes "%40".
    // Without any "@" the whole text is escaped as one piece.
    std::string to = at == std::string::npos
                         ? MyEscapeURL(address)
                         : MyEscapeURL(address.substr(0, at)) + "@" + MyEscapeURL(address.substr(at + 1));
    // Escaping keeps a "&", "?" or "#" inside the subject or body from being read as the end of
    // its field.
    return "mailto:" + to + "?subject=" + MyEscapeURL(subject) + "&body=" + MyEscapeURL(body);
}

// The subject goes out as "Report%20problem", and the empty body leaves the link ending in
// "&body=".
void Aplikacija::SendEmailReport() { Device().OpenUrl(ReportUrl(supportEmail, "Report problem", "")); }

void Aplikacija::Rate() { Device().OpenUrl(rateUrlGooglePlay); }
void Aplikacija::GoToFAQ() { Device().OpenUrl(faqUrl); }
void Aplikacija::GoToPrivacyPolicy() { Device().OpenUrl(privacyPolicyUrl); }
void Aplikacija::LikeUsOnWeb() { Device().OpenUrl(webUrl); }
void Aplikacija::LikeUsOnVKontakt() { Device().OpenUrl(vkUrl); }
void Aplikacija::LikeUsOnTwitter() { Device().OpenUrl(twitterUrl); }
void Aplikacija::LikeUsOnInstagram() { Device().OpenUrl(instagramUrl); }
void Aplikacija::LikeUsOnYouTube() { Device().OpenUrl(youTubeUrl); }
void Aplikacija::LikeUsOnFacebook() { Device().CallActivity("ShareFBlink"); }

void Aplikacija::SetPivotPanel(Node* panel) {
    if (panel) panel->Rect().pivot = {0.5f, 0.4f};
}

// The component's own flag, not the animator, decides the direction, so calls alternate between
// opening and closing. With no canvas or menu manager the method returns before the flag changes,
// and the next call tries the same direction again.
void Aplikacija::ShowHideLikeUs(Animator* animator) {
    Node* canvas = Engine::Find("Canvas");
    MenuManager* menus = canvas ? canvas->GetComponent<MenuManager>() : nullptr;
    if (!menus) return;
    if (isShowLikeUs) {
        menus->PlayStopSingleAnimaton(animator);
        isShowLikeUs = false;
    } else {
        // The panel's closing animation switches its object off: opening it again needs it on.
        if (animator && !animator->GetNode()->ActiveSelf()) animator->GetNode()->SetActive(true);
        // The single-panel calls leave the manager's record of its open panel alone, so this panel
        // can show beside another one.
        menus->PlayOpenSingleAnimaton(animator);
        isShowLikeUs = true;
    }
}

void Aplikacija::ShowHideLikeUsObject(Node* panel) {
    // Content passes a node, so this form finds the animator for it. It is the one registered
    // under the name "ShowHideLikeUs".
    ShowHideLikeUs(panel ? panel->GetComponent<Animator>() : nullptr);
}

namespace {
// A direct load, without the transition cover.
void LoadDirectly(const std::string& screen) {
    // The story runner is told the screen's name before the load is requested.
    StoryRunner::ReportScreenAsked(screen);
    ScreenManager::LoadScreen(screen);
}
}  // namespace

void Aplikacija::GoToStart() { LoadDirectly("MainMenu"); }
void Aplikacija::GoToEditor() { LoadDirectly("EditorCharacter"); }
void Aplikacija::GoToEditorBackground() { LoadDirectly("scene_EditorBackground"); }
void Aplikacija::GoToTestScene() { LoadDirectly(kTestScreenName); }

void Aplikacija::RefreshMoments() { RefreshMomentRows(Engine::Find(kMomentsScrollPath)); }

void Aplikacija::DownloadMoment(Node* imageNode) {
    SaveMomentPicture(imageNode ? imageNode->GetComponent<Image>() : nullptr);
}

void Aplikacija::SoundClick() { SoundManager::PlayClickInterface(); }
void Aplikacija::SoundChoiceser() { SoundManager::PlayClickChoiceser(); }
void Aplikacija::SoundNext() { SoundManager::PlayClickNext(); }

// Registration sits in a struct because the class names it as a friend, which lets it bind the
// private ShowHideLikeUsObject. The names given here are what content refers to, so renaming one
// breaks the content that uses it.
struct AplikacijaKind {
    AplikacijaKind() {
        RegisterKind<Aplikacija>("Aplikacija")
            .Op("SaveProgress", &Aplikacija::SaveProgress)
            .Op("OnApplicationPause", &Aplikacija::OnApplicationPause)
            .Op("RefreshMoments", &Aplikacija::RefreshMoments)
            .Op("DownloadMoment", &Aplikacija::DownloadMoment)
            .Op("SoundClick", &Aplikacija::SoundClick)
            .Op("SoundChoiceser", &Aplikacija::SoundChoiceser)
            .Op("SoundNext", &Aplikacija::SoundNext)
            .Op("FlurryEvent", &Aplikacija::FlurryEvent)
            .Op("FlurryEventFromEndMenu", &Aplikacija::FlurryEventFromEndMenu)
            .Op("ShowHideLikeUs", &Aplikacija::ShowHideLikeUsObject)
            .Op("SendEmailReport", &Aplikacija::SendEmailReport)
            .Op("Rate", &Aplikacija::Rate)
            .Op("GoToFAQ", &Aplikacija::GoToFAQ)
            .Op("GoToPrivacyPolicy", &Aplikacija::GoToPrivacyPolicy)
            .Op("LikeUsOnWeb", &Aplikacija::LikeUsOnWeb)
            .Op("LikeUsOnVKontakt", &Aplikacija::LikeUsOnVKontakt)
            .Op("LikeUsOnTwitter", &Aplikacija::LikeUsOnTwitter)
            .Op("LikeUsOnInstagram", &Aplikacija::LikeUsOnInstagram)
            .Op("LikeUsOnYouTube", &Aplikacija::LikeUsOnYouTube)
            .Op("LikeUsOnFacebook", &Aplikacija::LikeUsOnFacebook)
            .Op("SetPivotPanel", &Aplikacija::SetPivotPanel)
            .Op("GoToStart", &Aplikacija::GoToStart)
            .Op("GoToEditor", &Aplikacija::GoToEditor)
            .Op("GoToEditorBackground", &Aplikacija::GoToEditorBackground)
            .Op("GoToTestScene", &Aplikacija::GoToTestScene)
            .Field("rateUrlGooglePlay", &Aplikacija::rateUrlGooglePlay)
            .Field("faqUrl", &Aplikacija::faqUrl)
            .Field("privacyPolicyUrl", &Aplikacija::privacyPolicyUrl)
            .Field("webUrl", &Aplikacija::webUrl)
            .Field("vkUrl", &Aplikacija::vkUrl)
            .Field("twitterUrl", &Aplikacija::twitterUrl)
            .Field("instagramUrl", &Aplikacija::instagramUrl)
            .Field("youTubeUrl", &Aplikacija::youTubeUrl)
            .Field("supportEmail", &Aplikacija::supportEmail)
            .Field("isShowLikeUs", &Aplikacija::isShowLikeUs);
    }
};
// Constructing this object during static initialization is what performs the registration; nothing
// else needs to refer to it.
static AplikacijaKind aplikacijaKind;

}  // namespace dovra
