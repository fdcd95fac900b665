// The bundled story screen as drawn at a choice: the question inside its box, the answers
// over the moment and the particles of the scene.
#include <gtest/gtest.h>

#include "../story/story_fixture.h"
#include "i18n/language_manager.h"
#include "platform/engine.h"
#include "platform/screens.h"
#include "playback/story_manager.h"
#include "playback/story_runner.h"
#include "render/draw_list.h"

namespace dovra::testing {
namespace {

class StoryScreenDrawing : public StoryWorld {
protected:
    // Enters the bundled chapter 1 at `scene` and taps through it until its first choice is up.
    void ReachChoice(int scene, const std::string& language, int chapter = 0) {
        ResetProcessState();
        Prefs::OpenInMemory();
        DataFolder::Set(temp / "data");
        Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
        GeneralGlobalVariables::SetMyLanguge(language);
        LanguageManager::chosenLanguage = language;
        GlobalVariables::SetStoryBook();
        GlobalVariables::storyBook->SetCurrentChapter(chapter);
        GlobalVariables::storyBook->SetCurrentScene(scene);
        GlobalVariables::isFirstSceneLoaded = true;  // entered from the chapter list
        ScreenManager::LoadScreen("scene_Template");
        Engine::Step();
        ASSERT_EQ(ScreenManager::CurrentScreenName(), "scene_Template") << ScreenManager::LastLoadError();
        for (int frame = 0; frame < 20000; ++frame) {
            Engine::Step();
            if (!StoryRunner::Answers().empty() && StoryRunner::AllAnswersPressable()) break;
            if (StoryRunner::Typing()) StoryRunner::ShowWholeLine();
            else if (StoryRunner::LineEnded()) StoryRunner::Next();
        }
        ASSERT_FALSE(StoryRunner::Answers().empty()) << "no choice reached on " << ScreenManager::CurrentScreenName();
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

}  // namespace
}  // namespace dovra::testing
