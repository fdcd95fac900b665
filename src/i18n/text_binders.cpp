/*
 * Puts the current language's fonts and texts on screen labels. A language change enters through
 * OnLanguageChange, which runs the font pass before writing any text. The first font pass calls
 * the subclass's SetList to record its labels with their fonts; later passes reuse that list.
 * Texts come from LanguageManager's static table or, for keyed binders, from its named texts. The
 * registrations at the end tie the label fields to the names used in content.
 */
#include "i18n/text_binders.h"

#include "i18n/language_manager.h"
#include "platform/arabic_shaper.h"
#include "platform/registry.h"
#include "platform/widgets.h"
#include "story/general_global_variables.h"

namespace dovra {

namespace {
// Skips a null label, so a binder works with some of its fields unset.
void Write(Text* label, const std::string& text) {
    if (label) label->SetText(text);
}
}  // namespace

// Copies the font at this moment, so the entry must be built before the label's first SetFont; a
// null label gets an empty font.
TextSturuktua::TextSturuktua(Text* txt) : textGUI(txt), fontStart(txt ? txt->font : std::string()) {}

// Passes fontStart, not the label's current font: a substitute chosen for one language would
// otherwise become the starting point for the next. Without a manager the font stays as it is.
void TextSturuktua::SetFont() {
    if (!textGUI) return;
    if (LanguageManager* manager = LanguageManager::Instance()) textGUI->font = manager->GetFont(fontStart);
}

// Leaves an existing list alone, so the fonts already recorded in it survive another call.
void LanguageBase::Inicijalizacija() {
    if (!listTextStructura) listTextStructura.emplace();
}

// Call Inicijalizacija first: dereferencing an empty optional is undefined. Null labels are stored
// too, and TextSturuktua::SetFont skips them.
void LanguageBase::Remember(Text* label) { listTextStructura->emplace_back(label); }

// Tests whether the list exists, not whether it has entries, so a binder without labels also runs
// SetList just once. A label assigned after that first pass gets its text but no font.
void LanguageBase::SetFont() {
    if (!listTextStructura) SetList();
    for (auto& label : *listTextStructura) label.SetFont();
}

void Language_Chapter::SetList() {
    Inicijalizacija();
    Remember(setName);
}
void Language_Chapter::OnLanguageChange() {
    SetFont();
    // Here the setName label shows the chooseEpisode text; in Language_Options a field of the same
    // name shows the setName text.
    Write(setName, LanguageManager::chooseEpisode);
}

void Language_StoryScreen::SetList() {
    Inicijalizacija();
    Remember(menu);
    Remember(sounds);
    Remember(avatar);
}
void Language_StoryScreen::OnLanguageChange() {
    SetFont();
    const bool rtl = GeneralGlobalVariables::IsRightToLeftLanguage(LanguageManager::chosenLanguage);
    // Returns a new string, so the table's own text stays unshaped and the next language change
    // doesn't shape it twice.
    auto shown = [rtl](const std::string& text) { return rtl ? ShapeArabic(text, kShownTextShaping) : text; };
    Write(menu, shown(LanguageManager::storyMenu));
    Write(sounds, shown(LanguageManager::storySounds));
    Write(avatar, shown(LanguageManager::storyAvatar));
}

void Language_EndMenu::SetList() {
    Inicijalizacija();
    Remember(end);
    Remember(moreGames);
    Remember(chapterFinished);
    Remember(nextChapter);
}
void Language_EndMenu::OnLanguageChange() {
    SetFont();
    Write(end, LanguageManager::end);
    Write(moreGames, LanguageManager::moreGames);
    Write(chapterFinished, LanguageManager::chapterFinished);
    Write(nextChapter, LanguageManager::nextChapter);
}

void Language_InsertName::SetList() {
    Inicijalizacija();
    Remember(insertName);
}
void Language_InsertName::OnLanguageChange() {
    SetFont();
    Write(insertName, LanguageManager::insertName);
}

void Language_Options::SetList() {
    Inicijalizacija();
    Remember(setName);
    Remember(settings);
    Remember(privacyPolicy);
    Remember(reportProblem);
    Remember(reading);
}
void Language_Options::OnLanguageChange() {
    SetFont();
    Write(setName, LanguageManager::setName);
    Write(settings, LanguageManager::settings);
    Write(privacyPolicy, LanguageManager::privacyPolicy);
    Write(reportProblem, LanguageManager::reportProblem);
    // Looked up by name rather than table position; if the language file lacks the key, the button
    // shows "reading".
    Write(reading, LanguageManager::NamedText("reading"));
}

void Language_StartLanguage::SetList() {
    Inicijalizacija();
    Remember(chooseLanguage);
}
void Language_StartLanguage::OnLanguageChange() {
    SetFont();
    Write(chooseLanguage, LanguageManager::chooseLanguage);
}

void Language_PopUpShare::SetList() {
    Inicijalizacija();
    Remember(btnShare);
}
void Language_PopUpShare::OnLanguageChange() { SetFont(); }

namespace {
// Gives null for a null node or one without a Text, which both Remember and Write accept.
Text* LabelOf(Node* node) { return node ? node->GetComponent<Text>() : nullptr; }
}  // namespace

void Language_Keyed::SetList() {
    Inicijalizacija();
    // Remembers every label, including those with no matching key, so they still take part in the
    // font pass.
    for (Node* label : labels) Remember(LabelOf(label));
}
void Language_Keyed::OnLanguageChange() {
    SetFont();
    // Stops at the shorter list: with three labels and two keys, labels 0 and 1 are written and
    // label 2 keeps its text.
    for (size_t i = 0; i < labels.size() && i < keys.size(); ++i)
        Write(LabelOf(labels[i]), LanguageManager::NamedText(keys[i]));
}

DOVRA_COMPONENT(Language_Chapter, "Language_Chapter").Field("setName", &Language_Chapter::setName);
DOVRA_COMPONENT(Language_StoryScreen, "Language_StoryScreen")
    .Field("menu", &Language_StoryScreen::menu)
    .Field("sounds", &Language_StoryScreen::sounds)
    .Field("avatar", &Language_StoryScreen::avatar);
DOVRA_COMPONENT(Language_EndMenu, "Language_EndMenu")
    .Field("end", &Language_EndMenu::end)
    .Field("moreGames", &Language_EndMenu::moreGames)
    .Field("chapterFinished", &Language_EndMenu::chapterFinished)
    .Field("nextChapter", &Language_EndMenu::nextChapter);
DOVRA_COMPONENT(Language_InsertName, "Language_InsertName").Field("insertName", &Language_InsertName::insertName);
DOVRA_COMPONENT(Language_Options, "Language_Options")
    .Field("setName", &Language_Options::setName)
    .Field("settings", &Language_Options::settings)
    .Field("privacyPolicy", &Language_Options::privacyPolicy)
    .Field("reportProblem", &Language_Options::reportProblem)
    .Field("reading", &Language_Options::reading);
DOVRA_COMPONENT(Language_StartLanguage, "Language_StartLanguage")
    .Field("chooseLanguage", &Language_StartLanguage::chooseLanguage);
DOVRA_COMPONENT(Language_PopUpShare, "Language_PopUpShare").Field("btnShare", &Language_PopUpShare::btnShare);
// The fields are inherited, so these member pointers belong to Language_Keyed rather than the
// registered class, and the field type is spelled out.
DOVRA_COMPONENT(Language_EditorCharacter, "Language_EditorCharacter")
    .Field<std::vector<Node*>>("labels", &Language_Keyed::labels)
    .Field<std::vector<std::string>>("keys", &Language_Keyed::keys);
DOVRA_COMPONENT(Language_SoundEditor, "Language_SoundEditor")
    .Field<std::vector<Node*>>("labels", &Language_Keyed::labels)
    .Field<std::vector<std::string>>("keys", &Language_Keyed::keys);
DOVRA_COMPONENT(Language_Flyby, "Language_Flyby")
    .Field<std::vector<Node*>>("labels", &Language_Keyed::labels)
    .Field<std::vector<std::string>>("keys", &Language_Keyed::keys);
DOVRA_COMPONENT(Language_Reading, "Language_Reading")
    .Field<std::vector<Node*>>("labels", &Language_Keyed::labels)
    .Field<std::vector<std::string>>("keys", &Language_Keyed::keys);
DOVRA_COMPONENT(Language_Moment, "Language_Moment")
    .Field<std::vector<Node*>>("labels", &Language_Keyed::labels)
    .Field<std::vector<std::string>>("keys", &Language_Keyed::keys);
// No fields to register: the list is created empty and the font loop has nothing to visit.
DOVRA_COMPONENT(Language_PopUpAlert, "Language_PopUpAlert");
DOVRA_COMPONENT(Language_PopUpTemplate, "Language_PopUpTemplate");

}  // namespace dovra
