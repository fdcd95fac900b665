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

// The story screen's top buttons. They read the table's unshaped positions, so the binder
// shapes them for a right-to-left language itself; it applies itself when the screen starts,
// as the story screen is loaded again for every scene.
class Language_StoryScreen : public LanguageBase {
public:
    Text* menu = nullptr;
    Text* sounds = nullptr;
    Text* avatar = nullptr;
    void Start() override { OnLanguageChange(); }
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
    Text* reading = nullptr;  // the button of the reading panel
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

// A binder whose labels take the language file's named texts: label i shows the text of
// key i. The avatar editor, the sound editor and the flybys bind their labels this way.
class Language_Keyed : public LanguageBase {
public:
    std::vector<Node*> labels;
    std::vector<std::string> keys;
    void OnLanguageChange() override;

protected:
    void SetList() override;
};

class Language_EditorCharacter : public Language_Keyed {};
class Language_SoundEditor : public Language_Keyed {};
class Language_Flyby : public Language_Keyed {};
class Language_Reading : public Language_Keyed {};
// A moment's caption: the moment is made while a scene plays, so it applies itself when it starts.
class Language_Moment : public Language_Keyed {
public:
    void Start() override { OnLanguageChange(); }
};

// Binders without labels: only the (empty) font pass.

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
