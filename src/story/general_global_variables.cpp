#include "story/general_global_variables.h"

#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace dovra {

float GeneralGlobalVariables::speed = 1.f;
float GeneralGlobalVariables::timeForScrollRefresh = 0.5f;
std::string GeneralGlobalVariables::strMyLanguage;

namespace {
constexpr const char* kLanguageKey = "choosenLanguage";
constexpr const char* kTopicKey = "FirebaseDovraSennaveltTopic";
}  // namespace

void GeneralGlobalVariables::SetMyLanguge(std::string_view language) {
    if (kAcceptedLanguages.find(language) == std::string_view::npos) {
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
        if (*stored != "_hol" && *stored != "_el") return;
    }
    SetMyLanguge("_usa");
}

std::string GeneralGlobalVariables::GetDataPath() { return DataFolder::Get().string(); }

std::string GeneralGlobalVariables::GetFireBaseTopic() {
    return Prefs::TryGetString(kTopicKey).value_or("DovraSennavelt_gp_usa");
}

void GeneralGlobalVariables::SetFireBaseTopic(std::string_view topic) {
    Prefs::SetString(kTopicKey, topic);
    Prefs::Save();
}

void GeneralGlobalVariables::ResetForTests() {
    speed = 1.f;
    timeForScrollRefresh = 0.5f;
    strMyLanguage.clear();
}

}  // namespace dovra
