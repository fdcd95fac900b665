#pragma once
// Screen-text binders: each holds some labels of a screen (set in the screen content) and,
// when the language changes, gives them the font that suits the language and writes the
// language table's texts into them. The first change a binder meets remembers the labels'
// own fonts; every later font choice starts from those.
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"

namespace dovra {

class Text;

// One remembered label and its font at the moment it was remembered.
struct TextSturuktua {
    Text* textGUI = nullptr;
    std::string fontStart;

    explicit TextSturuktua(Text* txt);
    void SetFont();
};

class LanguageBase : public Component {
public:
    std::optional<std::vector<TextSturuktua>> listTextStructura;

    virtual void OnLanguageChange() = 0;

protected:
    virtual void SetList() = 0;
    void Inicijalizacija();
    void SetFont();
    void Remember(Text* label);
};

class Language_Chapter : public LanguageBase {
public:
    Text* setName = nullptr;
    void OnLanguageChange() override;

protected:
    void SetList() override;
};

class Language_EndMenu : public LanguageBase {
public:
    Text* end = nullptr;
    Text* moreGames = nullptr;
    Text* chapterFinished = nullptr;  // optional: the title after a chapter with a next one
    Text* nextChapter = nullptr;      // optional: the label over the next chapter's card
    void OnLanguageChange() override;

protected:
    void SetList() override;
};

class Language_InsertName : public LanguageBase {
public:
    Text* insertName = nullptr;
    void OnLanguageChange() override;

protected:
    void SetList() override;
};

class Language_Options : public LanguageBase {
public:
    Text* setName = nullptr;
    Text* settings = nullptr;
    Text* privacyPolicy = nullptr;
    Text* reportProblem = nullptr;
    void OnLanguageChange() override;

protected:
    void SetList() override;
};

class Language_StartLanguage : public LanguageBase {
public:
    Text* chooseLanguage = nullptr;
    void OnLanguageChange() override;

protected:
    void SetList() override;
};

// Font only: the share label keeps the text the screen content gave it.
class Language_PopUpShare : public LanguageBase {
public:
    Text* btnShare = nullptr;
    void OnLanguageChange() override;

protected:
    void SetList() override;
};

// Binders without labels: only the (empty) font pass.
class Language_EditorCharacter : public LanguageBase {
public:
    void OnLanguageChange() override { SetFont(); }

protected:
    void SetList() override { Inicijalizacija(); }
};

class Language_PopUpAlert : public LanguageBase {
public:
    void OnLanguageChange() override { SetFont(); }

protected:
    void SetList() override { Inicijalizacija(); }
};

class Language_PopUpTemplate : public LanguageBase {
public:
    void OnLanguageChange() override { SetFont(); }

protected:
    void SetList() override { Inicijalizacija(); }
};

}  // namespace dovra
