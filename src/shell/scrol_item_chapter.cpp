/*
 * Draws one chapter's card and reacts to a click on it. SetData binds the chapter, fills in
 * thumbnail, title and font, and ends in OnStatusChange, which sets everything that depends on the
 * chapter's state and the reading direction. OnStatusChange can also be called alone when only the
 * state has changed. OnClick branches on the same state: it starts the chapter, explains why it is
 * locked, or opens a promotion's link.
 */
#include "shell/scrol_item_chapter.h"

#include "i18n/language_manager.h"
#include "platform/arabic_shaper.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "shell/pop_up_manager.h"
#include "shell/scena_controler.h"
#include "story/general_global_variables.h"
#include "story/session.h"

namespace dovra {

namespace {
using Status = GlobalEnum::ChapterStatus;

// The chapter's thumbnail: the language sheet first (quietly), then the thumbnails sheet.
const Sprite* Thumbnail(const std::string& spriteName) {
    const std::string languageSheet = "Texture/Ui_languages";
    // The sheet's existence is checked first because a project without a language sheet is normal
    // and shouldn't cause an error line. A sheet that lacks this sprite also falls through to the
    // thumbnails sheet.
    if (Resources::Exists(GlobalVariables::projectName + "/" + languageSheet, ".json"))
        if (const SpriteSheet* sheet = Resources::LoadSpriteSheet(GlobalVariables::projectName + "/" + languageSheet))
            if (const Sprite* sprite = sheet->Find(spriteName)) return sprite;
    return GlobalVariables::GetSpriteByName(spriteName, "Texture/Ui_chapters_thumbs");
}

Text* TextAt(Node* row, const char* path) {
    Node* n = row->Find(path);
    return n ? n->GetComponent<Text>() : nullptr;
}
Image* ImageAt(Node* row, const char* path) {
    Node* n = row->Find(path);
    return n ? n->GetComponent<Image>() : nullptr;
}
void Show(Node* row, const char* path, bool on) {
    if (Node* n = row->Find(path)) n->SetActive(on);
}

// The state badge at the card's end ("Badge", optional): one of its children, or none.
void ShowBadge(Node* row, std::string_view which) {
    Node* badge = row->Find("Badge");
    if (!badge) return;
    for (const auto& child : badge->Children()) child->SetActive(child->Name() == which);
}

// A chapter the player has played to one of its final scenes.
bool IsFinished(const StoryChapter& chapter) { return Prefs::HasKey("Finished_" + chapter.name); }
}  // namespace

std::string ScrolItemChapter::TitleOf(const StoryChapter& chapter) {
    if (const SceneText* title = chapter.dicNameLanguages.get(Session::Current().general.strMyLanguage))
        return title->str();
    // A language without a title for this chapter shows the English one.
    if (const SceneText* title = chapter.dicNameLanguages.get("_usa")) return title->str();
    return "";
}

void ScrolItemChapter::SetData(const std::any& objData) {
    // Binding comes first because everything below reads data. An item of another kind is logged,
    // and the card isn't redrawn.
    if (!Bind(objData)) {
        Log::Error("ScrolItemChapter " + GetNode()->Path() + ": the item is not a chapter");
        return;
    }
    if (!button) StartUp();
    Node* row = GetNode();
    // An End entry uses "chapter_end" whatever its name is; a chapter named "3" uses "chapter_3".
    const Sprite* thumb = Thumbnail("chapter_" + (data->state == Status::End ? std::string("end") : data->name));
    if (Image* img = ImageAt(row, "Chapter_Img")) img->SetSprite(thumb);
    if (Image* img = ImageAt(row, "Chapter_Img/Chapter_Img_Fill")) img->SetSprite(thumb);
    // Hidden for every chapter first; OnStatusChange turns it back on for a promotion.
    Show(row, "Chapter_Img/ImgAd", false);

    std::string title = TitleOf(*data);
    Text* text = TextAt(row, "Chapter/Text");
    Text* textLock = TextAt(row, "Chapter/TextLock");
    if (text) text->SetText(title);
    if (textLock) textLock->SetText(title);
    if (LanguageManager* manager = LanguageManager::Instance(); manager && text) {
        // The font is looked up once, from the plain title's current font, and given to both
        // titles so that they look alike in either state.
        std::string font = manager->GetFont(text->font);
        text->font = font;
        if (textLock) textLock->font = font;
    }
    // Must stay last: for a right-to-left language it replaces the raw titles set above with
    // shaped ones.
    OnStatusChange();
}

void ScrolItemChapter::OnStatusChange() {
    // Callers may ask for a refresh before SetData has bound a chapter; there is nothing to draw
    // then.
    if (!data) return;
    Node* row = GetNode();
    if (Image* lock = ImageAt(row, "Chapter_Img/ImgLock")) lock->SetEnabled(false);
    Show(row, "Chapter/Button_play", false);
    Text* text = TextAt(row, "Chapter/Text");
    Text* textLock = TextAt(row, "Chapter/TextLock");
    // Exactly one of the two titles is visible: "Text" when plain is true, "TextLock" when it is
    // false.
    auto look = [&](bool fill, bool plain, bool youtube) {
        Show(row, "Chapter_Img/Chapter_Img_Fill", fill);
        Show(row, "Chapter/Text", plain);
        Show(row, "Chapter/TextLock", !plain);
        Show(row, "Button_youtube", youtube);
    };
    // The badge has a switch of its own because it groups the states differently: Unlock and
    // FreeToUnlock share one, and a chapter played to a final scene shows "Finished" in place of
    // "Open".
    switch (data->state) {
        case Status::Unlock:
        case Status::FreeToUnlock: ShowBadge(row, IsFinished(*data) ? "Finished" : "Open"); break;
        case Status::End:
        case Status::Promotion: ShowBadge(row, ""); break;
        default: ShowBadge(row, "Locked"); break;  // Lock, and a state drawn locked below
    }
    switch (data->state) {
        case Status::Unlock: look(false, true, false); break;
        case Status::Lock:
            look(true, false, false);
            if (text) text->color = Color{0.4745098f, 0.4745098f, 0.4745098f, 1};
            break;
        case Status::End: look(false, true, true); break;
        case Status::Promotion:
            look(false, true, false);
            Show(row, "Chapter_Img/ImgAd", true);
            break;
        case Status::FreeToUnlock:
            // Drawn as playable: it is the chapter the list scrolls to.
            look(false, true, false);
            break;
        default:
            // A state the book's reader doesn't know: the locked look, so it is never played.
            Log::Error("ScrolItemChapter: chapter " + data->name + " has the unknown state " +
                       std::to_string(static_cast<int32_t>(data->state)) + "; it is shown locked");
            look(true, false, false);
            break;
    }
    // A right-to-left title is shaped for display and starts at the card's right edge.
    const bool rtl = GeneralGlobalVariables::IsRightToLeftLanguage(Session::Current().general.strMyLanguage);
    // Its end keeps clear of the state badge on the card's right.
    constexpr float kBadgeRoom = 90;
    for (Text* title : {text, textLock}) {
        if (!title) continue;
        title->alignment = rtl ? TextAnchor::MiddleRight : TextAnchor::MiddleLeft;
        // In a right-to-left language the title moves 90 units to the left, which leaves that room
        // for the badge. Setting 0 otherwise undoes the shift after a change of language.
        title->GetNode()->localPosition.x = rtl ? -kBadgeRoom : 0;
    }
    if (rtl) {
        // Shaping starts from the chapter's stored title and not from the text on display, so
        // repeated refreshes never shape a title that is already shaped.
        std::string title = ShapeArabic(TitleOf(*data), kShownTextShaping);
        if (text) text->SetText(title);
        if (textLock) textLock->SetText(title);
    }
}

void ScrolItemChapter::OnClick() {
    if (!data) return;
    Log::Info("Klikno na ItemChapter " + data->name);
    StoryBook* book = Session::Current().globals.storyBook.get();
    switch (data->state) {
        case Status::Unlock:
        case Status::FreeToUnlock: {
            int number = 0;
            // Chapter names are numbers counted from 1 while the story's cursor counts from 0: a
            // click on "3" sets chapter 2. A name that can't be read as a number stops here,
            // before the cursor is moved.
            if (!ParseInt(data->name, number)) {
                Log::Error("Klikno na ItemChapter " + data->name + ": the chapter's name is not its number");
                return;
            }
            Session::Current().globals.SetChapterStory(number - 1);
            Node* canvas = Engine::Find("Canvas");
            // The cursor is set before this call, because GoToNextScene saves the progress and the
            // next screen reads the cursor to find its scene.
            if (auto* controler = canvas ? canvas->GetComponent<ScenaControler>() : nullptr) controler->GoToNextScene();
            break;
        }
        case Status::Lock:
            // Under this player name a click unlocks the chapter and redraws the card at once. For
            // other players the main menu explains that the previous chapters must be finished
            // first; on other screens the click does nothing.
            if (Session::Current().globals.strMyName == "ProbatorGate") {
                if (book) book->SetChaoterUnlock(*data);
                OnStatusChange();
            } else if (ScreenManager::CurrentScreenName() == "MainMenu") {
                Node* popUp = Engine::Find("Canvas/PopUp");
                if (auto* manager = popUp ? popUp->GetComponent<PopUpManager>() : nullptr)
                    manager->ShowFinishPrevious();
            }
            break;
        case Status::End: break;
        case Status::Promotion:
            // The click is reported to the device under the chapter's name before the link takes
            // the player out of the game.
            Device().CallActivity("flurryAnalytics", "Promotion_" + data->name);
            Device().OpenUrl(data->linkgp);
            break;
        default: break;
    }
}

// ScenaControler::RefreshChapterInterface invokes "OnStatusChange" by this string, so the two must
// match.
DOVRA_COMPONENT(ScrolItemChapter, "ScrolItemChapter")
    .Op("OnStatusChange", &ScrolItemChapter::OnStatusChange)
    .Op("OnClick", &ScrolItemChapter::OnClick);
static RegisterScrollItem<ScrolItemChapter> chapterRowKind("TemplateStory.ScrolItemChapter");

}  // namespace dovra
