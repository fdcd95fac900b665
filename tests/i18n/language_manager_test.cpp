// The screen language: start-up from the stored suffix, language tables (whole, short, not
// XML, right-to-left), fonts by the substring rules, binders re-applied on a change, and the
// scenes read again from the new language's folder.
#include "i18n/language_manager.h"

#include "../shell/shell_fixture.h"
#include "i18n/font_check.h"
#include "i18n/text_binders.h"
#include "platform/arabic_shaper.h"
#include "platform/widgets.h"
#include "shell/aplication_option_controller.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// A language table of `count` texts: "<tag> 0", "<tag> 1", ...
std::string Table(const std::string& tag, int count) {
    std::string xml = "<language>";
    for (int i = 0; i < count; ++i) xml += "<text>" + tag + " " + std::to_string(i) + "</text>";
    return xml + "</language>";
}

class Languages : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        OwnContent();
        Write("Dovra/Screens/ScreenList.json", R"(["Loading", "MainMenu"])");
        Write("Dovra/Animators/Panel.json", R"({"template": "Panel"})");
        Write("Dovra/Screens/MainMenu.json", R"({"roots": [{"name": "Canvas", "components": [
            {"kind": "LanguageManager", "fields": {"fallBackFont": "Fallback", "koreanFont": "Korean",
             "arrAllMeniWithLanguage": ["Canvas/Options", "Canvas/Share", "Canvas/Plain"]}}],
          "children": [
            {"name": "Options", "components": [
               {"kind": "AplicationOptionController", "fields": {"btnLanguageHolder": "Canvas/Options/Holder"}},
               {"kind": "Language_Options", "fields": {"setName": "Canvas/Options/SetName", "settings": "Canvas/Options/Settings",
                "privacyPolicy": "Canvas/Options/Privacy", "reportProblem": "Canvas/Options/Report"}}],
             "children": [
               {"name": "SetName", "components": [{"kind": "Text", "fields": {"font": "Own"}}]},
               {"name": "Settings", "components": [{"kind": "Text", "fields": {"font": "Own"}}]},
               {"name": "Privacy", "components": [{"kind": "Text", "fields": {"font": "Own"}}]},
               {"name": "Report", "components": [{"kind": "Text", "fields": {"font": "Own"}}]},
               {"name": "Holder", "children": [{"name": "_usa"}, {"name": "_fr"}, {"name": "_ar"}, {"name": "_ko"}]}]},
            {"name": "Share", "components": [{"kind": "Language_PopUpShare", "fields": {"btnShare": "Canvas/Share/Label"}}],
             "children": [{"name": "Label", "components": [{"kind": "Text", "fields": {"text": "Share!", "font": "Own"}}]}]},
            {"name": "Plain"}
          ]}]})");
        Write("Dovra/XML/Language/Language_usa.xml", Table("usa", 35));
        Write("Dovra/XML/Language/Language_fr.xml", Table("fr", 35));
        Write("Dovra/XML/Language/Language_ja.xml", Table("ja", 40));                // extra children are ignored
        Write("Dovra/XML/Language/Language_pl.xml", Table("pl", 20));                // short
        Write("Dovra/XML/Language/Language_de.xml", "<language><text>de 0</text>");  // not XML
        Write("Dovra/XML/Language/Language_ar.xml", Table("نص", 35));
    }
    LanguageManager& Manager() { return *At("Canvas")->GetComponent<LanguageManager>(); }
    static std::string TextOf(const char* path) { return At(path)->GetComponent<Text>()->GetText(); }
    static std::string FontOf(const char* path) { return At(path)->GetComponent<Text>()->font; }
};

TEST_F(Languages, StartUpResolvesTheStoredSuffix) {
    struct Case {
        const char* stored;
        const char* language;
        const char* settings;
    };
    const Case cases[] = {
        {nullptr, "_usa", "usa 18"},                           // first start: English, stored
        {"_el", "_usa", "usa 18"},                             // withdrawn ones are replaced
        {"_hol", "_usa", "usa 18"},  {"_ja", "_ja", "ja 18"},  // a stored choice stands
        {"_xx", "_xx", "Settings"},                            // not a language: refused, the English defaults stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        TearDown();
        SetUp();
        if (c.stored) Prefs::SetString("choosenLanguage", c.stored);
        Open("MainMenu");
        EXPECT_EQ(Session::Current().general.strMyLanguage, c.language);
        EXPECT_EQ(LanguageManager::chosenLanguage, c.language);
        EXPECT_EQ(Prefs::GetString("choosenLanguage"),
                  std::string(c.stored && std::string(c.stored) == "_xx" ? "_xx" : c.language));
        EXPECT_EQ(TextOf("Canvas/Options/Settings"), c.settings);
        if (c.stored && std::string(c.stored) == "_xx") {
            EXPECT_TRUE(Log::HasLine("Jezik --_xx-- ne postoji u listi jezika!!!"));
        }
    }
}

TEST_F(Languages, TablesLoadWholeShortOrNotAtAll) {
    Open("MainMenu");
    ASSERT_EQ(LanguageManager::settings, "usa 18");
    // Right to left: positions 0 to 29 shaped, once; 30 to 34 kept as they are.
    Manager().SetChangeLanguageSceneMenu("_ar");
    EXPECT_TRUE(Log::HasLine("RadimoFiksaciju Arapskog"));
    ArabicShapeOptions shaping{.removeDiacritics = true, .keepWesternDigits = true};
    EXPECT_EQ(LanguageManager::settings, ShapeArabic("نص 18", shaping));
    EXPECT_EQ(LanguageManager::reportProblem, ShapeArabic("نص 28", shaping));
    // Back to a left-to-right language: plain texts from its own file.
    Manager().SetChangeLanguageSceneMenu("_fr");
    EXPECT_EQ(LanguageManager::settings, "fr 18");
    EXPECT_EQ(TextOf("Canvas/Options/Privacy"), "fr 27");
    // A short table changes what it has and keeps the rest, with one error.
    Manager().SetChangeLanguageSceneMenu("_pl");
    EXPECT_TRUE(Log::HasError("Error XML parssing...."));
    EXPECT_EQ(LanguageManager::outfits, "fr 23");
    EXPECT_EQ(LanguageManager::settings, "pl 18");
    // A table that is not XML changes no text and calls no binder; the suffix still changes.
    At("Canvas/Options/Settings")->GetComponent<Text>()->SetText("untouched");
    Manager().SetChangeLanguageSceneMenu("_de");
    EXPECT_EQ(LanguageManager::chosenLanguage, "_de");
    EXPECT_EQ(LanguageManager::settings, "pl 18");
    EXPECT_EQ(TextOf("Canvas/Options/Settings"), "untouched");
    // A language without a table keeps the texts; the binders still run.
    Manager().SetChangeLanguageSceneMenu("_es");
    EXPECT_EQ(TextOf("Canvas/Options/Settings"), "pl 18");
}

TEST_F(Languages, FontsFollowTheSubstringRulesFromTheLabelsOwnFont) {
    Open("MainMenu");
    struct Case {
        const char* language;
        const char* font;
    };
    for (Case c : {Case{"_ja", "Own"}, Case{"_ko", "Korean"}, Case{"_ar", "Fallback"}, Case{"_ir", "Fallback"},
                   Case{"_ch", "Fallback"}, Case{"_ru", "Fallback"}, Case{"_usa", "Own"}, Case{"_fr", "Own"}}) {
        SCOPED_TRACE(c.language);
        Manager().SetChangeLanguageSceneMenu(c.language);
        EXPECT_EQ(Manager().GetFont("Own"), c.font);
        EXPECT_EQ(FontOf("Canvas/Options/SetName"), c.font);
        EXPECT_EQ(FontOf("Canvas/Options/Report"), c.font);
        // The share label takes the font only; its text stays the screen content's.
        EXPECT_EQ(FontOf("Canvas/Share/Label"), c.font);
        EXPECT_EQ(TextOf("Canvas/Share/Label"), "Share!");
    }
}

TEST_F(Languages, ChoosingALanguageReadsTheNextSceneFromItsFolder) {
    Write("Dovra/XML/StoryBook.xml", R"(<story><chapter name="1" state="Unlock"><nameLanguages>
        <lang langauge="_usa">One</lang><lang langauge="_fr">Un</lang></nameLanguages>
        <scene name="scene_1" isAvatar="0" background="Harbour" side="Center" sound="Sea" isEditAvatar="0"/>
        <scene name="scene_2" isAvatar="0" background="Harbour" side="Center" sound="Sea" isEditAvatar="0"/>
      </chapter><actor name="Narator" texture="actor_mira" isAnima2D="0" isTextOnMe="0"/></story>)");
    Write("Dovra/XML/ActorNames.xml", "<actors/>");
    auto scene = [&](const char* lang, const char* name, const char* text) {
        Write(std::string("Dovra/XML/1/") + lang + "/" + name + ".xml",
              std::string(R"(<scene><storyItem type="Narator"><line actor="Narator" emotion="Neutral">)") + text +
                  "</line></storyItem></scene>");
    };
    scene("_usa", "scene_1", "Hello");
    scene("_usa", "scene_2", "Goodbye");
    scene("_fr", "scene_1", "Bonjour");
    Prefs::SetString("choosenLanguage", "_usa");
    Open("MainMenu");
    StoryBook& book = BuildBook();
    book.ReadCurrentScene();
    ASSERT_EQ(book.GetCurrentLine()->textLine, "Hello");

    auto& options = *At("Canvas/Options")->GetComponent<AplicationOptionController>();
    options.SetLanguage(At("Canvas/Options/Holder/_fr"));
    EXPECT_TRUE(Log::HasLine("Jezik za namestanje: _fr"));
    EXPECT_EQ(Prefs::GetString("choosenLanguage"), "_fr");
    EXPECT_EQ(TextOf("Canvas/Options/Settings"), "fr 18");
    book.ReadCurrentScene();
    EXPECT_EQ(book.GetCurrentLine()->textLine, "Bonjour");
    // A scene the language lacks: one error line and the English file, the story goes on.
    book.SetCurrentScene(1);
    book.ReadCurrentScene();
    ASSERT_NE(book.GetCurrentLine(), nullptr);
    EXPECT_EQ(book.GetCurrentLine()->textLine, "Goodbye");
    EXPECT_TRUE(Log::HasError("Dovra/XML/1/_fr/scene_2: no scene file in \"_fr\"; the English one is read"));
}

}  // namespace
}  // namespace dovra::testing

namespace dovra::testing {
namespace {

// The fonts named by the screens must have the characters of every language's texts.
class FontCheck : public StoryWorld {};

TEST_F(FontCheck, ReportsALanguageItsFontsDoNotCover) {
    OwnContent();
    Write("Dovra/Screens/MainMenu.json", R"({"roots": [{"name": "Canvas", "components": [
        {"kind": "LanguageManager", "fields": {"fallBackFont": "DejaVu Sans,Noto Naskh Arabic", "koreanFont": "DejaVu Sans"}}],
        "children": [{"name": "Label", "components": [{"kind": "Text", "fields": {"font": "DejaVu Sans"}}]}]}]})");
    Write("Dovra/XML/StoryBook.xml", R"(<story><chapter name="1" state="Unlock"><nameLanguages>
        <lang langauge="_fr">Le Phare</lang><lang langauge="_ko">등대</lang><lang langauge="_ar">المنارة</lang>
        </nameLanguages></chapter></story>)");
    Write("Dovra/XML/Language/Language_fr.xml", Table("Réglages", 35));
    Write("Dovra/XML/Language/Language_ar.xml", Table("الإعدادات", 35));
    Write("Dovra/XML/Language/Language_ko.xml", Table("설정", 35));
    CheckReport report;
    CheckFonts(report);
    ASSERT_EQ(report.messages.size(), 1u);
    const CheckMessage& m = report.messages[0];
    EXPECT_EQ(m.file, "Dovra/XML/Language/Language_ko.xml");
    EXPECT_THAT(m.message, ::testing::HasSubstr("the font \"DejaVu Sans\" lacks (설 정 등 대)"));
    // A Korean family is installed (setup.sh installs fonts-nanum and fonts-noto-cjk).
    EXPECT_THAT(m.message, ::testing::HasSubstr("the installed font \""));
}

}  // namespace
}  // namespace dovra::testing
