// The labels of the avatar editor, the sound editor, the flybys and the moments' captions in the player's language:
// every text they ask the language files for is there in every language, and the sound
// editor names its places and effects in that language and marks the one open.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "../story/story_fixture.h"
#include "i18n/language_manager.h"
#include "platform/engine.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "platform/xmljson.h"
#include "sound/sound_editor.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// Gathers the text keys that the bundled screens, moment captions, ambience table and outfits
// refer to, then looks each one up in the accepted languages. EditorLabels points the resources at
// the bundled content and builds the story book, which EditorKeys needs for its outfit keys.
// SoundEditorScreen reuses that set-up to load the real screen and read its nodes back through
// static helpers. The chosen language, session globals and preferences are shared state, so each
// pass sets them before refreshing the texts or loading the screen.
const std::filesystem::path kContent = DOVRA_DEFAULT_CONTENT;

// Expects a path relative to kContent: joining an absolute one with / would drop kContent, so
// paths from the directory iterator are made relative first.
Json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(kContent / file);
    return Json::parse(in);
}

// Every key the bundled screens' keyed binders and the editors' cards ask for.
std::vector<std::string> EditorKeys() {
    std::vector<std::string> keys = {"editorStyle", "editorLocked"};
    // A std::function rather than auto, because the lambda calls itself by name through the
    // reference capture.
    std::function<void(const Json&)> walk = [&](const Json& node) {
        for (const Json& c : node.value("components", Json::array())) {
            std::string kind = c.value("kind", "");
            // The order of the tests matters: "fields" is looked into only once it is known to
            // exist. A binder without "keys" adds nothing.
            if (kind.starts_with("Language_") && c.contains("fields") && c["fields"].contains("keys"))
                for (const Json& k : c["fields"]["keys"]) keys.push_back(k);
            if (kind == "EditorChapterManager")
                for (const Json& k : c["fields"]["eyeColourNames"]) keys.push_back(k);
        }
        for (const Json& child : node.value("children", Json::array())) walk(child);
    };
    for (const char* screen :
         {"EditorCharacter", "SoundEditor", "scene_CastleFlyby", "scene_OwlRibbon", "scene_EditorBackground"}) {
        // Held in a named value because the loop below refers into it; looping over a temporary's
        // ["roots"] could leave that reference dangling.
        const Json file = ReadJson(std::string("Dovra/Screens/") + screen + ".json");
        for (const Json& root : file["roots"]) walk(root);
    }
    // The moments' captions.
    for (const auto& entry : std::filesystem::directory_iterator(kContent / "Dovra/Prefabs/Moments"))
        if (entry.path().extension() == ".json") walk(ReadJson(std::filesystem::relative(entry.path(), kContent)));
    const Json ambience = ReadJson("Dovra/XML/BackgroundSound.json");
    // A sound named "Harbour" gives "place_Harbour", plus one "effect_" key for each of its
    // effects. Duplicates are kept; they only repeat a check.
    for (const Json& sound : ambience["sounds"]) {
        keys.push_back("place_" + sound["name"].get<std::string>());
        for (const Json& effect : sound["effects"]) keys.push_back("effect_" + effect["name"].get<std::string>());
    }
    // Without a book the outfit keys are silently left out, so SetStoryBook has to run before this
    // function.
    if (StoryBook* book = Session::Current().globals.storyBook.get())
        for (const ClothesType* outfit : book->GetAllClothes()) keys.push_back("outfit_" + outfit->name);
    return keys;
}

class EditorLabels : public StoryWorld {
protected:
    void SetUp() override {
        StoryWorld::SetUp();
        // Comes after the base SetUp so that this root is the one in force, and before the book is
        // built.
        Resources::SetContentRoot(kContent);
        Session::Current().globals.SetStoryBook();
    }
};

TEST_F(EditorLabels, EveryLabelResolvesInEveryLanguage) {
    auto keys = EditorKeys();
    // Guards against a walk that finds next to nothing, which would let the loops below pass
    // without checking much.
    ASSERT_GT(keys.size(), 40u) << ::testing::PrintToString(keys);
    std::string_view all = GeneralGlobalVariables::kAcceptedLanguages;
    size_t languages = 0;
    // Cuts the list before each underscore, which stays with its suffix: "_usa_de" gives "_usa"
    // (at 0, next 4), then "_de" (at 4, next npos), and the count ends at 2.
    for (size_t at = all.find('_'); at != std::string_view::npos; ++languages) {
        size_t next = all.find('_', at + 1);
        std::string language(all.substr(at, next == std::string_view::npos ? all.size() - at : next - at));
        at = next;
        SCOPED_TRACE(language);
        LanguageManager::chosenLanguage = language;
        ASSERT_TRUE(LanguageManager::RefreshTexts());
        EXPECT_EQ(LanguageManager::settings.empty(), false) << "the positional table still reads";
        for (const std::string& key : keys) {
            // Two checks, since a key can be present with an empty text.
            EXPECT_TRUE(LanguageManager::HasNamedText(key)) << key;
            EXPECT_FALSE(LanguageManager::NamedText(key).empty()) << key;
        }
    }
    EXPECT_EQ(languages, 20u);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

class SoundEditorScreen : public EditorLabels {
protected:
    // Looked up on every call, because the test loads the screen again for each language and a
    // kept pointer would go stale.
    static SoundCollection& Collection() { return *Engine::Find("Canvas")->GetComponent<SoundCollection>(); }
    static std::vector<Node*> Places() {
        std::vector<Node*> places;
        for (const auto& child : Collection().content->Children())
            if (child->ActiveSelf() && !child->IsMarkedForDestroy()) places.push_back(child.get());
        return places;
    }
    static Text& Label(Node* place) { return *place->GetComponentInChildren<Text>(); }
    // The places whose names show in the open colour.
    static std::vector<std::string> Marked() {
        // Returns a list, so that no mark or two marks fail the comparison as well as a wrong one.
        std::vector<std::string> marked;
        for (Node* place : Places())
            if (Label(place).color == SoundCollection::kOpenColour) marked.push_back(place->Name());
        return marked;
    }
    static std::vector<std::string> EffectNames() {
        std::vector<std::string> names;
        for (Node* row : Collection().Rows()) names.push_back(row->FindChild("Name")->GetComponent<Text>()->GetText());
        return names;
    }
};

TEST_F(SoundEditorScreen, PlacesAndEffectsAreNamedInThePlayersLanguageAndTheOpenOneIsMarked) {
    struct Case {
        const char* language;
        const char* hall;
        const char* harbour;
        std::vector<std::string> harbourEffects;
    };
    const Case cases[] = {
        {"_de", "Leuchtturmhalle", "Hafen", {"Möwen", "Wellen"}},
        {"_usa", "Lighthouse hall", "Harbor", {"Gulls", "Waves"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language, flag and background are set before the load, so the second pass starts
        // from LighthouseHall again although the first ended on Harbour.
        Prefs::SetString("choosenLanguage", c.language);
        Session::Current().globals.isFirstSceneLoaded = true;
        Session::Current().globals.backgroundToSet = "LighthouseHall";
        ScreenManager::LoadScreen("SoundEditor");
        Engine::StepSeconds(0.5);
        ASSERT_EQ(ScreenManager::CurrentScreenName(), "SoundEditor") << ScreenManager::LastLoadError();
        auto places = Places();
        ASSERT_EQ(places.size(), 9u);
        for (Node* place : places)
            EXPECT_EQ(Label(place).GetText(), LanguageManager::NamedText("place_" + place->Name()));
        // Node names stay the same in every language and form the key; only the label changes, as
        // with "Harbour" shown as "Hafen".
        ASSERT_EQ(places[2]->Name(), "LighthouseHall");
        EXPECT_EQ(Label(places[2]).GetText(), c.hall);
        EXPECT_EQ(Marked(), std::vector<std::string>{"LighthouseHall"});

        Node* harbour = places[0];
        ASSERT_EQ(harbour->Name(), "Harbour");
        ASSERT_TRUE(TapButton(harbour->Path()).Pressed()) << TapButton(harbour->Path()).Reason();
        Engine::Step();
        EXPECT_EQ(Label(harbour).GetText(), c.harbour);
        EXPECT_EQ(Marked(), std::vector<std::string>{"Harbour"}) << "the mark moves with the open place";
        EXPECT_EQ(EffectNames(), c.harbourEffects);
    }
}

}  // namespace
}  // namespace dovra::testing
