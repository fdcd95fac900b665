/*
 * Checks that the fonts each language is drawn with contain the characters its texts need.
 * CheckFonts collects font names from the menu screens and chapter titles from the story book,
 * then walks the language folder, joins each table's texts with its titles and reports what a font
 * lacks. Right-to-left text is shaped first, because shaping can replace letters with other
 * characters, and those are the ones drawn. The font choice and the reading by position mirror
 * LanguageManager's GetFont and RefreshTexts, so a change there has to be repeated here.
 */
#include "i18n/font_check.h"

#include <map>
#include <set>

#include "i18n/language_manager.h"
#include "platform/arabic_shaper.h"
#include "platform/font_coverage.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "platform/xmljson.h"
#include "story/general_global_variables.h"

namespace dovra {

namespace {

struct ScreenFonts {
    std::string fallBackFont, koreanFont;
    std::set<std::string> labelFonts;  // the fonts labels are given in the screen content
};

// Walks the node and everything below it. The first non-empty fallback and Korean font win, each
// on its own, so a value from "MainMenu" stands before one from "EndMenu".
void Collect(Node* node, ScreenFonts& fonts) {
    if (auto* manager = node->GetComponent<LanguageManager>()) {
        if (fonts.fallBackFont.empty()) fonts.fallBackFont = manager->fallBackFont;
        if (fonts.koreanFont.empty()) fonts.koreanFont = manager->koreanFont;
    }
    // The cast also catches classes derived from Text. Labels with no font name or with "Default"
    // add nothing to the set.
    for (const auto& c : node->Components())
        if (auto* text = dynamic_cast<Text*>(c.get()); text && !text->font.empty() && text->font != "Default")
            fonts.labelFonts.insert(text->font);
    for (const auto& child : node->Children()) Collect(child.get(), fonts);
}

std::string Shown(const std::string& text, bool rightToLeft) {
    return rightToLeft ? ShapeArabic(text, kShownTextShaping) : text;
}

// The chapter titles of the story book, one text per language suffix (as stored: shaped
// where shown right to left), from one read of the book.
std::map<std::string, std::string> TitlesByLanguage() {
    std::map<std::string, std::string> titles;
    auto book = Resources::LoadText("Dovra/XML/StoryBook");
    // Without a book the map is empty, and the tables are checked on their own texts alone.
    if (!book) return titles;
    XmlDoc xml;
    ParseXml(xml, book->text, book->name, true);
    for (pugi::xml_node chapter : xml.doc.document_element().children("chapter"))
        for (pugi::xml_node lang : chapter.child("nameLanguages").children("lang")) {
            // The attribute name has to match the book letter for letter, spelling included, or
            // the titles end up under the wrong suffix.
            std::string suffix = lang.attribute("langauge").value();
            titles[suffix] += Shown(lang.child_value(), GeneralGlobalVariables::IsRightToLeftLanguage(suffix)) + "\n";
        }
    return titles;
}

// Shows at most eight characters: ten missing ones give the first eight, separated by spaces, and
// then an ellipsis.
std::string List(const std::u32string& chars) {
    std::string out;
    for (size_t i = 0; i < chars.size() && i < 8; ++i) {
        if (i) out += " ";
        AppendUtf8(out, chars[i]);
    }
    if (chars.size() > 8) out += " …";
    return out;
}

}  // namespace

void CheckFonts(CheckReport& report) {
    ScreenFonts fonts;
    for (const char* screen : {"MainMenu", "EndMenu"}) {
        if (!Resources::Exists(std::string("Dovra/Screens/") + screen, ".json")) continue;
        if (auto scene = ScreenLoader::BuildScreen(screen))
            for (const auto& root : scene->Roots()) Collect(root.get(), fonts);
    }
    if (fonts.labelFonts.empty() && fonts.fallBackFont.empty()) return;  // no screens name fonts
    const auto titles = TitlesByLanguage();
    for (const auto& entry : Resources::ListFolder("Dovra/XML/Language")) {
        const std::string prefix = "Language";
        if (!StartsWith(entry, prefix) || !EndsWith(entry, ".xml")) continue;
        // "Language_eng.xml" has 16 characters; less 8 for the prefix and 4 for the extension, the
        // suffix is "_eng".
        std::string suffix = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
        std::string file = "Dovra/XML/Language/" + entry;
        auto table =
            Resources::LoadTextWithExtension("Dovra/XML/Language/" + entry.substr(0, entry.size() - 4), ".xml");
        if (!table) continue;
        XmlDoc xml;
        ParseXml(xml, table->text, table->name, true);
        if (!xml.ok) continue;  // the content checker reports it
        bool rightToLeft = GeneralGlobalVariables::IsRightToLeftLanguage(suffix);
        std::string texts;
        size_t position = 0;
        for (pugi::xml_node child : xml.doc.document_element().children()) {
            // Comments and loose text between elements do not count as positions.
            if (child.type() != pugi::node_element) continue;
            // The counter goes up here, so below it is one-based: "position <= 30" covers table
            // positions 0 to 29, the same ones RefreshTexts shapes. With a table of 35, the 36th
            // element ends the loop.
            if (position++ == LanguageManager::kTableSize) break;
            std::string text;
            for (const pugi::xpath_node& n : child.select_nodes(".//text()")) text += n.node().value();
            texts += Shown(text, rightToLeft && position <= 30) + "\n";
        }
        if (auto it = titles.find(suffix); it != titles.end()) texts += it->second;

        std::set<std::string> used;
        // Same order of tests as GetFont: "_ar" is checked against the fallback font, "_ko"
        // against the Korean one, and "_eng", found in neither list, against every font the labels
        // name.
        if (LanguageManager::badLanguages.find(suffix) != std::string::npos) used = {fonts.fallBackFont};
        else if (LanguageManager::badLanguages2.find(suffix) != std::string::npos) used = {fonts.koreanFont};
        else used = fonts.labelFonts;
        for (const auto& font : used) {
            std::u32string missing = FontCoverage::Missing(font, texts);
            if (missing.empty()) continue;
            // The hint names another family only if one is found for all the missing characters
            // together.
            std::string other = FontCoverage::FamilyCovering(missing);
            std::string hint = other.empty()
                                   ? "no installed font has them: install a font package for this script (see setup.sh)"
                                   : "the installed font \"" + other + "\" has them: name it in the font";
            // The fallback or Korean font can be empty here, since label fonts alone are enough to
            // get past the early return.
            std::string name = font.empty() ? "(none)" : "\"" + font + "\"";
            report.messages.push_back({file, 0, CheckSeverity::Error,
                                       "the screen texts and chapter titles of \"" + suffix + "\" use " +
                                           std::to_string(missing.size()) + " characters the font " + name +
                                           " lacks (" + List(missing) + "); " + hint});
        }
    }
}

}  // namespace dovra
