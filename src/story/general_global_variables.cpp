/*
 * Keeps the chosen story language in step between memory and the preference store, and reads or
 * writes the push topic there. At start-up SetStoryShop loads the stored suffix; KeepToOffered has
 * an effect only after that, since it returns at once on an empty language. SetMyLanguge is the
 * one path here that writes the language to the store.
 */
#include "story/general_global_variables.h"

#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "story/story_model.h"

namespace dovra {

namespace {
constexpr const char* kLanguageKey = "choosenLanguage";
constexpr const char* kTopicKey = "FirebaseDovraSennaveltTopic";
}  // namespace

bool GeneralGlobalVariables::IsListedLanguage(std::string_view suffix) {
    // The second "_" test refuses joined entries such as "_usa_eng", which the search below would
    // otherwise find as one match.
    if (suffix.size() < 2 || suffix[0] != '_' || suffix.find('_', 1) != std::string_view::npos) return false;
    // An entry ends where the next "_" starts, or at the end of the list.
    for (size_t at = kAcceptedLanguages.find(suffix); at != std::string_view::npos;
         at = kAcceptedLanguages.find(suffix, at + 1)) {
        size_t end = at + suffix.size();
        // "_hol" matches at the start of "_hols", but the next character is "s", so it is not a
        // whole entry.
        if (end == kAcceptedLanguages.size() || kAcceptedLanguages[end] == '_') return true;
    }
    return false;
}

void GeneralGlobalVariables::SetMyLanguge(std::string_view language) {
    if (!IsAcceptedLanguage(language)) {
        Log::Error("Jezik --" + std::string(language) + "-- ne postoji u listi jezika!!!");
        return;
    }
    strMyLanguage = std::string(language);
    Prefs::SetString(kLanguageKey, strMyLanguage);
    Prefs::Save();
}

void GeneralGlobalVariables::SetStoryShop() {
    if (auto stored = Prefs::TryGetString(kLanguageKey)) {
        strMyLanguage = *stored;
        // A withdrawn suffix falls through to SetMyLanguge, so "_usa" also replaces it in the
        // store.
        if (*stored != "_hol" && *stored != "_el") return;
    }
    SetMyLanguge("_usa");
}

void GeneralGlobalVariables::KeepToOffered(const StoryBook& book) {
    if (strMyLanguage.empty() || book.OffersLanguage(strMyLanguage)) return;
    // Logged before the assignment below, while strMyLanguage still holds the language being
    // replaced.
    Log::Error("The story does not offer the stored language \"" + strMyLanguage + "\"; it is played in \"" +
               book.OfferedLanguages().front() + "\"");
    // Assigned directly because SetMyLanguge would overwrite the stored choice.
    strMyLanguage = book.OfferedLanguages().front();
}

std::string GeneralGlobalVariables::GetDataPath() { return DataFolder::Get().string(); }

std::string GeneralGlobalVariables::GetFireBaseTopic() {
    return Prefs::TryGetString(kTopicKey).value_or("DovraSennavelt_gp_usa");
}

void GeneralGlobalVariables::SetFireBaseTopic(std::string_view topic) {
    Prefs::SetString(kTopicKey, topic);
    Prefs::Save();
}

}  // namespace dovra
