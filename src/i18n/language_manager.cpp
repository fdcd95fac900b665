/*
 * Holds the screen texts of the chosen language and picks the font they are drawn with. The first
 * elements of a language file fill static strings by position, through TableFields; the elements
 * after them go into namedTexts by their "name" attribute. SetChangeLanguageSceneMenu stores the
 * choice, has RefreshTexts read the file and then tells the binders, so they find the new texts in
 * place. At start-up that chain is set off by Start or by the screen-load subscription, depending
 * on the screen. Texts and chosen language are shared by all instances, while the fonts and the
 * list of objects to refresh belong to each component.
 */
#include "i18n/language_manager.h"

#include "i18n/text_binders.h"
#include "platform/arabic_shaper.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/screens.h"
#include "platform/xmljson.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

std::string LanguageManager::chosenLanguage = "_eng";
// Searched as plain text, so a suffix that is part of a listed one matches too: "_sr" would be
// found inside "_srb" and get the fallback font.
std::string LanguageManager::badLanguages = "_srb_ru_ch_jp_el_ar_pl_tr_ir";
std::string LanguageManager::badLanguages2 = "_ko";
LanguageManager* LanguageManager::instance = nullptr;
// The transparent comparison lets a string_view be looked up without building a string first.
std::map<std::string, std::string, std::less<>> LanguageManager::namedTexts;

// These have to stay above defaultsSet: statics in one source file are initialised in the order
// they are defined, and setting the defaults writes into these strings.
std::string LanguageManager::soundOn, LanguageManager::soundOff, LanguageManager::languages, LanguageManager::rate,
    LanguageManager::setName, LanguageManager::chooseLanguage, LanguageManager::insertName, LanguageManager::end,
    LanguageManager::moreGames, LanguageManager::chapter, LanguageManager::toBeContinue, LanguageManager::updatePopUp,
    LanguageManager::completPrevious, LanguageManager::settings, LanguageManager::hairStyles,
    LanguageManager::skinColors, LanguageManager::hairAccessories, LanguageManager::eyeColours,
    LanguageManager::outfits, LanguageManager::hairColours, LanguageManager::wingsColors,
    LanguageManager::chooseEpisode, LanguageManager::privacyPolicy, LanguageManager::reportProblem,
    LanguageManager::storyMenu, LanguageManager::storySounds, LanguageManager::storyAvatar,
    LanguageManager::phoneCalling, LanguageManager::phoneInCall, LanguageManager::chapterFinished,
    LanguageManager::nextChapter;

namespace {
struct Position {
    const char* name;  // "" for a reserved position
    const char* englishText;
};
// The language file's positions. Skin colours come before hair accessories, and hair
// colours after outfits: the files depend on this order.
constexpr Position kPositions[LanguageManager::kTableSize] = {
    {"soundOn", "Sound ON"},
    {"soundOff", "Sound OFF"},
    {"languages", "Languages"},
    {"rate", "Rate App"},
    {"setName", "Set name"},
    {"", ""},
    {"", ""},
    {"chooseLanguage", "Choose story language:"},
    {"insertName", "Insert name:"},
    {"end", "THE END"},
    {"moreGames", "MORE GAMES"},
    {"chapterFinished", "Chapter complete!"},
    {"chapter", "Chapter"},
    {"toBeContinue", "To be continue..."},
    {"nextChapter", "Next chapter"},
    {"updatePopUp", "New chapter available"},
    {"", ""},
    {"completPrevious", "Complete all previous chapters!"},
    {"settings", "Settings"},
    {"hairStyles", "Hairstyles"},
    {"skinColors", "Skin colours"},
    {"hairAccessories", "Hair accessories"},
    {"eyeColours", "Eye colours"},
    {"outfits", "Outfits"},
    {"hairColours", "Hair colours"},
    {"wingsColors", "Wings colours"},
    {"chooseEpisode", "Choose Episode"},
    {"privacyPolicy", "Privacy Policy"},
    {"reportProblem", "Report a problem"},
    {"", ""},
    {"storyMenu", "Menu"},
    {"storySounds", "Sounds"},
    {"storyAvatar", "Avatar"},
    {"phoneCalling", "Calling…"},
    {"phoneInCall", "In call"},
};
// Positions 0 to 29 are shaped for right-to-left display; 30 to 34 are not.
constexpr size_t kShapedPositions = 30;

// Pairs field and text by index, so TableFields and kPositions must keep the same order; index 11
// is chapterFinished in both. Reserved positions have no field and are passed over.
void SetEnglishDefaults() {
    const auto& fields = LanguageManager::TableFields();
    for (size_t i = 0; i < LanguageManager::kTableSize; ++i)
        if (fields[i]) *fields[i] = kPositions[i].englishText;
}

// Every text inside an element, joined, as the file holds it.
std::string FullText(const pugi::xml_node& element) {
    // Collects text at any depth, so words inside a nested element are kept in reading order.
    std::string text;
    for (const pugi::xpath_node& n : element.select_nodes(".//text()")) text += n.node().value();
    return text;
}

// Searches the roots in order, each with its descendants, and gives null for no scene or no
// manager.
LanguageManager* FirstIn(const Scene* scene) {
    if (!scene) return nullptr;
    for (const auto& root : scene->Roots())
        if (auto* m = root->GetComponentInChildren<LanguageManager>()) return m;
    return nullptr;
}

// Sets the defaults once, when the program starts.
[[maybe_unused]] const bool defaultsSet = (SetEnglishDefaults(), true);
}  // namespace

// The one mapping from file position to field. A null entry marks a reserved position: its element
// is counted but its text is dropped.
const std::array<std::string*, LanguageManager::kTableSize>& LanguageManager::TableFields() {
    static const std::array<std::string*, kTableSize> fields = {
        &soundOn,     &soundOff,        &languages,       &rate,          &setName,
        nullptr,      nullptr,          &chooseLanguage,  &insertName,    &end,
        &moreGames,   &chapterFinished, &chapter,         &toBeContinue,  &nextChapter,
        &updatePopUp, nullptr,          &completPrevious, &settings,      &hairStyles,
        &skinColors,  &hairAccessories, &eyeColours,      &outfits,       &hairColours,
        &wingsColors, &chooseEpisode,   &privacyPolicy,   &reportProblem, nullptr,
        &storyMenu,   &storySounds,     &storyAvatar,     &phoneCalling,  &phoneInCall};
    return fields;
}

// Gives an empty name for a reserved position as well as for one past the table.
std::string_view LanguageManager::TableFieldName(size_t position) {
    return position < kTableSize ? kPositions[position].name : "";
}

// An unknown key is logged and comes back as the text, so the gap shows on screen. Callers with a
// fallback of their own ask HasNamedText first.
std::string LanguageManager::NamedText(std::string_view key) {
    if (auto it = namedTexts.find(key); it != namedTexts.end()) return it->second;
    Log::Error("No text \"" + std::string(key) + "\" in the language file of " + chosenLanguage);
    return std::string(key);
}

bool LanguageManager::HasNamedText(std::string_view key) { return namedTexts.find(key) != namedTexts.end(); }

LanguageManager::~LanguageManager() {
    // Only the manager that is cached clears the pointer; destroying another one leaves it alone.
    if (instance == this) instance = nullptr;
}

LanguageManager* LanguageManager::Instance() {
    if (!instance) {
        // The active scene goes before the persistent one. A search that finds nothing is not
        // remembered, so the next call looks again.
        instance = FirstIn(Engine::ActiveScene());
        if (!instance) instance = FirstIn(&Engine::Persistent());
    }
    return instance;
}

void LanguageManager::SetChangeLanguageSceneMenu(std::string name) {
    Session::Current().general.SetMyLanguge(name);
    // Set before RefreshTexts, which builds the file name and decides on shaping from it.
    chosenLanguage = name;
    // Only a file that fails to parse stops here, leaving the labels as they are; a missing file
    // or a short table still lets the binders run.
    if (!RefreshTexts()) return;
    for (Node* object : arrAllMeniWithLanguage) {
        // An entry without a binder is skipped.
        if (auto* binder = object ? object->GetComponent<LanguageBase>() : nullptr) binder->OnLanguageChange();
    }
}

bool LanguageManager::RefreshTexts() {
    auto resource = Resources::LoadText(GlobalVariables::projectName + "/XML/Language/Language" + chosenLanguage);
    if (!resource) return true;  // no file: the table keeps its texts, the binders still run
    XmlDoc xml;
    ParseXml(xml, resource->text, resource->name);
    // Tested before anything is written, so a broken file leaves both the table and the named
    // texts untouched.
    if (!xml.ok) return false;
    const auto& fields = TableFields();
    const bool rightToLeft = GeneralGlobalVariables::IsRightToLeftLanguage(chosenLanguage);
    size_t read = 0;
    // Emptied first, so that names found only in the previous language's file do not linger.
    namedTexts.clear();
    for (pugi::xml_node child : xml.doc.document_element().children()) {
        if (child.type() != pugi::node_element) continue;
        // Once the 35 table positions are filled, each further element is a named text. The
        // counter stays at the table size from then on.
        if (read == kTableSize) {
            std::string text = FullText(child);
            // Named texts are shaped one by one here, while the table waits until it has been read
            // in full.
            if (rightToLeft) text = ShapeArabic(text, kShownTextShaping);
            // When a name occurs twice, the later element wins.
            namedTexts[child.attribute("name").value()] = std::move(text);
            continue;
        }
        // The counter also moves on for a reserved position, otherwise every later text would land
        // one field too early.
        if (fields[read]) *fields[read] = FullText(child);
        ++read;
    }
    if (read < kTableSize) {
        // The positions read hold the new texts, the rest keep the ones they had.
        Log::Error("Error XML parssing....");
        return true;
    }
    if (rightToLeft) {
        Log::Info("RadimoFiksaciju Arapskog");
        // Runs once per read, over fields that have just received raw text from the file; a text
        // must not go through shaping twice. Positions from 30 on stay as stored.
        for (size_t i = 0; i < kShapedPositions; ++i)
            if (fields[i]) *fields[i] = ShapeArabic(*fields[i], kShownTextShaping);
    }
    return true;
}

// A listed language overrides the label's own font: "_pl" gives the fallback font and "_ko" the
// Korean one, whatever is passed in, while "_eng" returns the argument unchanged.
std::string LanguageManager::GetFont(const std::string& myFont) const {
    if (badLanguages.find(chosenLanguage) != std::string::npos) return fallBackFont;
    if (badLanguages2.find(chosenLanguage) != std::string::npos) return koreanFont;
    return myFont;
}

void LanguageManager::LanguageStartUp() {
    Session::Current().general.SetStoryShop();
    if (const auto& book = Session::Current().globals.storyBook) Session::Current().general.KeepToOffered(*book);
    // The language is read from the session last, so a change made by the calls above is taken
    // into account.
    SetChangeLanguageSceneMenu(Session::Current().general.strMyLanguage);
}

void LanguageManager::OnEnable() {
    // The callback captures this object, so the subscription must be ended in OnDisable before the
    // object goes away.
    subscription = ScreenManager::OnScreenLoaded([this](const std::string& name, bool loaded) {
        const auto& screens = ScreenManager::ScreenNames();
        // Reacts to the second screen in the list being loaded, not unloaded; the size test
        // protects the index.
        if (loaded && screens.size() > 1 && name == screens[1]) LanguageStartUp();
    });
}

void LanguageManager::OnDisable() {
    ScreenManager::Unsubscribe(subscription);
    subscription = -1;
}

void LanguageManager::Start() {
    const auto& screens = ScreenManager::ScreenNames();
    Scene* scene = GetNode()->OwnerScene();
    std::string screen = scene ? scene->Name() : ScreenManager::CurrentScreenName();
    // On the first screen nothing is done yet, and the subscription starts the language when the
    // second one loads. On any other screen, or with no screen list, it starts at once.
    if (screens.empty() || screen != screens[0]) LanguageStartUp();
}

// The values repeat the definitions at the top and have to be changed together with them. Clearing
// the cached instance makes the next Instance call search again.
void LanguageManager::ResetForTests() {
    chosenLanguage = "_eng";
    badLanguages = "_srb_ru_ch_jp_el_ar_pl_tr_ir";
    badLanguages2 = "_ko";
    SetEnglishDefaults();
    namedTexts.clear();
    instance = nullptr;
}

// The quoted names are the keys under which the operation and the fields are registered, so
// renaming a member need not change them.
DOVRA_COMPONENT(LanguageManager, "LanguageManager")
    .Op("SetChangeLanguageSceneMenu", &LanguageManager::SetChangeLanguageSceneMenu)
    .Field("fallBackFont", &LanguageManager::fallBackFont)
    .Field("koreanFont", &LanguageManager::koreanFont)
    .Field("arrAllMeniWithLanguage", &LanguageManager::arrAllMeniWithLanguage);

}  // namespace dovra
