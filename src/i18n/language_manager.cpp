#include "i18n/language_manager.h"

namespace dovra {

std::string LanguageManager::chosenLanguage = "_eng";

void LanguageManager::ResetForTests() { chosenLanguage = "_eng"; }

}  // namespace dovra
