#pragma once
// The story settings: the stored story language, game speed and menu delay (one of these
// lives in each Session, story/session.h), and the shared language list, persistent data
// folder and push-message topic.
#include <string>
#include <string_view>

namespace dovra {

class StoryBook;

class GeneralGlobalVariables {
public:
    // Every accepted language suffix; a suffix is accepted when this string contains it.
    static constexpr std::string_view kAcceptedLanguages =
        "_usa_eng_srb_ru_fr_de_es_pt_ita_tr_pl_el_hols_br_ar_ir_ja_id_ko_ch";
    // The language setting's own test (SetMyLanguge): the list contains the suffix.
    static bool IsAcceptedLanguage(std::string_view suffix) {
        return kAcceptedLanguages.find(suffix) != std::string_view::npos;
    }
    // For what a user types (--lang): one whole entry of the list ("_usa", not "_us").
    static bool IsListedLanguage(std::string_view suffix);

    // The right-to-left languages are exactly "_ar" and "_ir".
    static bool IsRightToLeftLanguage(std::string_view suffix) { return suffix == "_ar" || suffix == "_ir"; }

    float speed = 1.f;
    float timeForScrollRefresh = 0.5f;  // s
    std::string strMyLanguage;          // empty until start-up

    // Validates, stores under "choosenLanguage" and saves. A suffix outside the list: error
    // "Jezik --" + language + "-- ne postoji u listi jezika!!!" and nothing changes.
    void SetMyLanguge(std::string_view language);
    // A stored language the story doesn't offer (chosen for another story, or one of its
    // scene files missing for now) would read files that aren't there: the story's first
    // language stands in for this run, with one error line. The stored choice stays, for
    // when the files are back.
    void KeepToOffered(const StoryBook& book);
    // Resolves the stored language at start-up: the stored choice stands unless absent or
    // a withdrawn one ("_hol", "_el"), which become "_usa".
    void SetStoryShop();
    static std::string GetDataPath();
    static std::string GetFireBaseTopic();
    static void SetFireBaseTopic(std::string_view topic);
};

}  // namespace dovra
