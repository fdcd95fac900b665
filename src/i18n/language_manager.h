#pragma once
// The screen-side language: the suffix that governs screen texts, fonts and right-to-left
// decisions on screens, the table of screen texts read from the language file of that
// suffix, the fonts for scripts the labels' own fonts lack, and the screen objects whose
// text binders re-apply their texts when the language changes.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"

namespace dovra {

class LanguageManager : public Component {
public:
    // "_eng" until a language start-up sets it.
    static std::string chosenLanguage;
    // Suffixes that take the fallback font / the Korean font (substring tests).
    static std::string badLanguages;   // "_srb_ru_ch_jp_el_ar_pl_tr_ir"
    static std::string badLanguages2;  // "_ko"

    // The screen-text table, by position in the language file (English defaults).
    static constexpr size_t kTableSize = 35;
    static std::string soundOn, soundOff, languages, rate, setName, chooseLanguage, insertName, end, moreGames, chapter,
        toBeContinue, updatePopUp, completPrevious, settings, hairStyles, skinColors, hairAccessories, eyeColours,
        outfits, hairColours, wingsColors, chooseEpisode, privacyPolicy, reportProblem, storyMenu, storySounds,
        storyAvatar, phoneCalling, phoneInCall;
    // The end menu's title after a chapter that has a next one, and the label over that chapter.
    static std::string chapterFinished, nextChapter;
    // The field of each position; nullptr for a reserved one (read, not kept).
    static const std::array<std::string*, kTableSize>& TableFields();
    // The name of each position's field ("" for reserved), for tools.
    static std::string_view TableFieldName(size_t position);

    // Texts after the positional table, each found by its element's "name" (the editors'
    // and flybys' labels, place and effect names). A key the file lacks gives the key itself
    // and one error line.
    static std::string NamedText(std::string_view key);
    static bool HasNamedText(std::string_view key);

    // Fonts (fontconfig patterns, as a Text's font) set in the screen content.
    std::string fallBackFont;
    std::string koreanFont;
    std::vector<Node*> arrAllMeniWithLanguage;  // objects that each carry one text binder

    ~LanguageManager() override;

    // The language manager of the loaded screens: the cached one, else the first found in
    // the current screen (then the surviving objects). nullptr when there is none.
    static LanguageManager* Instance();

    // Makes `name` the current language: stored (when accepted), screen texts reloaded,
    // every binder re-applied.
    void SetChangeLanguageSceneMenu(std::string name);
    // Loads the language file of chosenLanguage into the table. False when the file was
    // missing or not XML (the table keeps its texts).
    static bool RefreshTexts();
    // The font a label must use under the screen language; `myFont` is the label's own font.
    std::string GetFont(const std::string& myFont) const;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    // Back to the values of process start.
    static void ResetForTests();

private:
    // The stored language resolved, then made the current language.
    void LanguageStartUp();

    static LanguageManager* instance;
    static std::map<std::string, std::string, std::less<>> namedTexts;
    int subscription = -1;
};

}  // namespace dovra
