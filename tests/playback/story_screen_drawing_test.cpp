// The bundled story screen as drawn: at a choice, the question inside its box and the answers
// over the moment and the particles of the scene; under a moment, the caption, the plate's
// colour and the top buttons in the player's language and reading direction.
#include <gtest/gtest.h>

#include <map>

#include "../story/story_fixture.h"
#include "i18n/language_manager.h"
#include "platform/arabic_shaper.h"
#include "platform/engine.h"
#include "platform/screens.h"
#include "playback/story_manager.h"
#include "playback/story_runner.h"
#include "render/draw_list.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

class StoryScreenDrawing : public StoryWorld {
protected:
    // Opens the bundled story screen at `scene` of `chapter` (from 0), as the chapter list does.
    void EnterScene(int chapter, int scene, const std::string& language) {
        ResetProcessState();
        Prefs::OpenInMemory();
        DataFolder::Set(temp / "data");
        Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
        Session::Current().general.SetMyLanguge(language);
        LanguageManager::chosenLanguage = language;
        Session::Current().globals.SetStoryBook();
        Session::Current().globals.storyBook->SetCurrentChapter(chapter);
        Session::Current().globals.storyBook->SetCurrentScene(scene);
        Session::Current().globals.isFirstSceneLoaded = true;  // entered from the chapter list
        ScreenManager::LoadScreen("scene_Template");
        Engine::Step();
        ASSERT_EQ(ScreenManager::CurrentScreenName(), "scene_Template") << ScreenManager::LastLoadError();
    }
    // Enters the bundled chapter at `scene` and taps through it until its first choice is up.
    void ReachChoice(int scene, const std::string& language, int chapter = 0) {
        EnterScene(chapter, scene, language);
        if (HasFatalFailure()) return;
        for (int frame = 0; frame < 20000; ++frame) {
            Engine::Step();
            if (!StoryRunner::Answers().empty() && StoryRunner::AllAnswersPressable()) break;
            if (StoryRunner::Typing()) StoryRunner::ShowWholeLine();
            else if (StoryRunner::LineEnded()) StoryRunner::Next();
        }
        ASSERT_FALSE(StoryRunner::Answers().empty()) << "no choice reached on " << ScreenManager::CurrentScreenName();
    }
    // Enters the bundled chapter 1 at `scene` and taps through it until `actor`'s plate shows.
    void ReachPlate(int scene, const std::string& language, const std::string& actor) {
        EnterScene(0, scene, language);
        if (HasFatalFailure()) return;
        const std::string plate = StoryRunner::DisplayName(actor);
        for (int frame = 0; frame < 20000 && StoryRunner::NamePlate() != plate; ++frame) {
            Engine::Step();
            if (StoryRunner::Typing()) StoryRunner::ShowWholeLine();
            else if (StoryRunner::LineEnded() && StoryRunner::NamePlate() != plate) StoryRunner::Next();
        }
        ASSERT_EQ(StoryRunner::NamePlate(), plate) << language;
        Engine::StepSeconds(1.5f);
    }
    static std::vector<size_t> Under(const DrawList& list, const std::string& prefix) {
        std::vector<size_t> at;
        for (size_t i = 0; i < list.commands.size(); ++i)
            if (list.commands[i].path.starts_with(prefix)) at.push_back(i);
        return at;
    }
    static const DrawCommand* At(const DrawList& list, const std::string& path) {
        for (const auto& c : list.commands)
            if (c.path == path) return &c;
        return nullptr;
    }
};

TEST_F(StoryScreenDrawing, TheQuestionSitsInsideItsBoxAndTheAnswersOverMomentAndParticles) {
    for (const char* language : {"_usa", "_ar"}) {
        ReachChoice(1, language);
        // What a scene may put over the stage while the answers are up.
        Node* app = Engine::Find("Aplikacija");
        app->GetComponent<StoryManager>()->ParticleOn("On");
        app->GetComponent<StoryManager>()->MomentAnimationText("0");
        Engine::StepSeconds(1);
        DrawList list = BuildDrawList(1080, 1920);

        const DrawCommand* holder = At(list, "Canvas/Panel/Talk/Choiceser/TextHolder");
        const DrawCommand* question = nullptr;
        for (const auto& c : list.commands)
            if (c.kind == DrawCommand::Kind::Text && c.path.ends_with("TextBox/Text")) question = &c;
        ASSERT_NE(holder, nullptr) << language;
        ASSERT_NE(question, nullptr) << language;
        EXPECT_EQ(question->text.empty(), false) << language;
        // y grows downwards: the text's top edge is inside the box, under its border.
        EXPECT_GE(question->box.y, holder->box.y + 16) << language;
        EXPECT_LE(question->box.y + question->box.height, holder->box.y + holder->box.height) << language;
        EXPECT_GE(question->box.x, holder->box.x) << language;
        EXPECT_LE(question->box.x + question->box.width, holder->box.x + holder->box.width) << language;

        auto answers = Under(list, "Canvas/Panel/Talk/Choiceser/Answer_");
        ASSERT_FALSE(answers.empty()) << language;
        for (const char* over : {"Canvas/Panel/Talk/Moments/", "Canvas/Panel/Talk/Particle"}) {
            auto drawn = Under(list, over);
            EXPECT_FALSE(drawn.empty()) << over << " draws nothing: the test shows nothing";
            for (size_t i : drawn) EXPECT_LT(i, answers.front()) << over << " drawn over the answers in " << language;
        }
    }
}

// Chapter 2's last scene: Mira asks, and Mira speaks the answer's response. Nothing moves the
// text box then, so it must already be back in the dialogue box, its text drawn there.
TEST_F(StoryScreenDrawing, AResponseSpokenByTheOneWhoAskedIsDrawnInTheDialogueBox) {
    ReachChoice(3, "_usa", 1);
    ASSERT_EQ(StoryRunner::Current().speaker, "Mira");
    StoryRunner::Choose(0);
    Engine::StepSeconds(2);
    ASSERT_EQ(StoryRunner::Current().plainText, "Tonight it is! Let the fishing boats find their way home.");
    DrawList list = BuildDrawList(1080, 1920);
    const DrawCommand* box = At(list, "Canvas/Panel/Talk/Actor_Text");
    const DrawCommand* text = nullptr;
    for (const auto& c : list.commands)
        if (c.kind == DrawCommand::Kind::Text && c.path.ends_with("TextBox/Text") && !c.text.empty()) text = &c;
    ASSERT_NE(text, nullptr) << "the response is typed where nothing draws it";
    EXPECT_EQ(text->path.find("Choiceser"), std::string::npos) << text->path;
    ASSERT_NE(box, nullptr);
    EXPECT_GE(text->box.y, box->box.y);
    EXPECT_LE(text->box.y + text->box.height, box->box.y + box->box.height);
}

// Chapter 1's second scene opens under the beam's moment with the aunt speaking: the caption
// is the language table's, the plate wears her accent (not the player's), and the Menu button
// sits at the reading start: left, or right in a right-to-left language.
TEST_F(StoryScreenDrawing, UnderAMomentCaptionPlateAndTopButtonsFollowTheLanguage) {
    for (const char* language : {"_usa", "_ja", "_ar", "_ir"}) {
        SCOPED_TRACE(language);
        const bool rightToLeft = GeneralGlobalVariables::IsRightToLeftLanguage(language);
        ReachPlate(1, language, "Mira");
        DrawList list = BuildDrawList(1080, 1920);

        const DrawCommand* caption = At(list, "Canvas/Panel/Talk/Moments/Moment_LighthouseBeam/Caption");
        ASSERT_NE(caption, nullptr);
        // The language table's text, shaped for the state, is drawn as written.
        const std::string named = LanguageManager::NamedText("moment_LighthouseBeam");
        EXPECT_EQ(caption->text, rightToLeft ? WrittenText(named) : named);
        if (std::string(language) != "_usa") {
            EXPECT_NE(caption->text, "The beam returns");
        }

        const DrawCommand* back = nullptr;
        for (const auto& d : list.commands)
            if (d.path == "Canvas/Panel/Talk/Actor_Text/Name" && d.kind == DrawCommand::Kind::Sprite) back = &d;
        ASSERT_NE(back, nullptr);
        const Color roof{0xe7 / 255.f, 0x6f / 255.f, 0x51 / 255.f};
        EXPECT_NEAR(back->color.r, roof.r, 0.01f);
        EXPECT_NEAR(back->color.g, roof.g, 0.01f);
        EXPECT_NEAR(back->color.b, roof.b, 0.01f);

        const DrawCommand* menu = At(list, "Canvas/Panel/ButtonMainMenu");
        const DrawCommand* sounds = At(list, "Canvas/Panel/ButtonSoundEditor");
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(sounds, nullptr);
        const float middle = 540;
        EXPECT_EQ(menu->box.x > middle, rightToLeft) << menu->box.x;
        EXPECT_EQ(sounds->box.x + sounds->box.width < middle, rightToLeft) << sounds->box.x;
    }
}

// Every character the bundled story names on a plate wears an accent of its own; the narrator
// has no plate and the note is read on its own card.
TEST_F(StoryScreenDrawing, EveryNamedSpeakerHasItsOwnPlateAccent) {
    Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
    Session::Current().globals.SetStoryBook();
    ASSERT_TRUE(Session::Current().globals.actorNamesByLang);
    std::map<std::string, std::string> characterOf;  // accent → the character wearing it
    for (const auto& [actor, names] : *Session::Current().globals.actorNamesByLang) {
        if (actor == "Narator" || actor == "Note") continue;
        SCOPED_TRACE(actor);
        const ActorData* data = Session::Current().globals.storyBook->dicActorsData.get(actor);
        ASSERT_NE(data, nullptr);
        Color accent;
        ASSERT_TRUE(ColorFromHex(data->plateColor, accent)) << "plateColor \"" << data->plateColor << "\"";
        const std::string character = actor.substr(0, actor.find('_'));  // Tobin_Phone is Tobin
        auto [at, added] = characterOf.emplace(data->plateColor, character);
        EXPECT_EQ(at->second, character) << "shares its accent with " << at->second;
    }
    EXPECT_GE(characterOf.size(), 3u);
}

}  // namespace
}  // namespace dovra::testing
