#pragma once
// The screen-side language: the suffix that governs screen texts, fonts and right-to-left
// decisions on screens.
#include <string>

namespace dovra {

class LanguageManager {
public:
    // "_eng" until a language start-up sets it.
    static std::string chosenLanguage;

    // Back to the values of process start.
    static void ResetForTests();
};

}  // namespace dovra
