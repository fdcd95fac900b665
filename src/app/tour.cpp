#include "app/tour.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>

#include "app/screen_view.h"
#include "app/story_session.h"
#include "i18n/language_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "playback/story_runner.h"
#include "story/general_global_variables.h"
#include "story/reading_settings.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

// The story screen is visited line by line; the start-up screens open as a run opens them;
// every other screen is reached from the first chapter's story screen, as a player reaches it.
// (A language without a story text of its own shows the English lines: its walk visits the
// first line of each chapter only, where its labels and chapter title are.)
bool OpensFromStart(const std::string& screen) { return screen == "Loading" || screen == "MainMenu"; }

std::string Sanitised(const std::string& text) {
    std::string out;
    for (char c : text) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '-';
    return out;
}

// A fresh preference store in memory for one language: the language chosen and, for the
// story, every chapter open (the unlock pass of the next story build opens each chapter
// after a finished one).
void FreshStore(const std::string& language) {
    Prefs::OpenInMemory();
    Prefs::DeleteAll();
    Session::Current().general.SetMyLanguge(language);
    LanguageManager::chosenLanguage = language;
    Prefs::SetInt("isAppStarted", 1);  // not a first run: the main menu opens without its language panel
}

void OpenEveryChapter(size_t chapters) {
    for (size_t i = 1; i < chapters; ++i) Prefs::SetInt("Finished_" + std::to_string(i), 1);
    Prefs::DeleteKey("chapter_" + std::to_string(chapters - 1) + "_old");
}

bool HasOwnStory(const std::string& language) {
    return !Resources::ListFolder("Dovra/XML/1/" + language).empty();
}

// What the player sees of a screen, to tell a panel that opened from a tap that did nothing.
std::string Signature(const ScreenView& view) {
    std::string s = view.screen;
    for (const auto& t : view.texts) s += '\n' + t;
    for (const auto& i : view.items) s += '\n' + i.path;
    return s;
}

class Walker {
public:
    Walker(const TourOptions& o, const std::function<void(const TourState&)>& v) : options(o), visit(v) {}

    size_t visited = 0;

    // Opens `screen` as a player reaches it. False when it can't be shown.
    bool Open(const std::string& screen) {
        session = std::make_unique<StorySession>();
        if (!OpensFromStart(screen)) {
            if (session->Enter(1)) return false;
            Engine::Step();  // the story screen sets its background up
        }
        // The end menu opens when the chapter ends, and the story has moved on to the next.
        if (screen == "EndMenu") Session::Current().globals.storyBook->GetNextChapter();
        return Load(screen);
    }

    // Loads `screen` afresh over what is shown, the story entered as it was. False when it
    // can't be shown.
    bool Load(const std::string& screen) {
        ScreenManager::LoadScreen(screen);
        Engine::Step();
        if (ScreenManager::CurrentScreenName() != screen) return false;
        Engine::StepSeconds(options.settle);
        return true;
    }

    // The screen as it opens, then each panel one tap away that stays on the screen.
    void VisitScreen(const std::string& language, const std::string& screen) {
        TourState state;
        state.language = language;
        state.screen = screen;
        if (screen == "MainMenu") {
            // The first run's language panel, once; the menu opens without it afterwards.
            Prefs::DeleteKey("isAppStarted");
            if (!Open(screen)) return;
            state.panel = state.panelObject = "first run";
            Visit(state);
            state.panel.clear();
            state.panelObject.clear();
        }
        if (!Open(screen)) return;
        Visit(state);
        ScreenView opened = ReadScreen();
        std::set<std::string> seen{Signature(opened)};
        bool asOpened = true;  // the screen is still as it opened: the next tap needs no fresh one
        for (const auto& item : opened.items) {
            if (item.input) continue;
            // The screen again for the next tap: built anew, the session that reached it kept.
            if (!asOpened && !Load(screen)) return;
            asOpened = !TapButton(item.path).Pressed();
            if (asOpened) continue;
            Engine::Step();
            if (ScreenManager::CurrentScreenName() != screen) continue;  // another screen: visited on its own
            Engine::StepSeconds(options.settle);
            if (ScreenManager::CurrentScreenName() != screen || !seen.insert(Signature(ReadScreen())).second) continue;
            state.panelObject = item.path.substr(item.path.rfind('/') + 1);
            state.panel = item.label.empty() ? state.panelObject : item.label;
            Visit(state);
        }
    }

    // Every line of one scene: a walk taking answer `answer` (or the last there is) at each
    // choice, visiting the lines no earlier walk of the scene showed. The most answers a
    // choice of the walk offered.
    size_t VisitScene(const std::string& language, int chapter, int sceneIndex, size_t answer, std::set<std::string>& seen,
                 bool firstLineOnly = false) {
        session = std::make_unique<StorySession>();
        OpenEveryChapter(Session::Current().globals.storyBook ? Session::Current().globals.storyBook->listChapter.size()
                                                              : 1);
        if (session->Enter(chapter)) return 0;
        StoryBook& book = *Session::Current().globals.storyBook;
        if (sceneIndex >= static_cast<int>(book.listChapter[size_t(chapter - 1)].listStoryScene.size())) return 0;
        book.SetCurrentScene(sceneIndex);
        const std::string sceneName = book.listChapter[size_t(chapter - 1)].listStoryScene[size_t(sceneIndex)].nameScene;
        size_t most = 1;
        int shown = 0, counted = 0;
        int subscription = StoryRunner::Events().Add([&shown](const StoryEvent& e) {
            if (e.kind == StoryEventKind::LineEnded || e.kind == StoryEventKind::AnswersOffered) ++shown;
        });
        double quiet = Time::time;
        while (Time::time - quiet < 60) {
            Engine::Step();
            if (session->Ended()) break;
            if (StoryRunner::Typing()) StoryRunner::ShowWholeLine();
            const auto answers = StoryRunner::Answers();
            bool choice = !answers.empty() && StoryRunner::AllAnswersPressable();
            if (!choice && !StoryRunner::LineEnded()) continue;
            if (shown == counted) continue;  // the line already handled, the tap not yet taken
            counted = shown;
            quiet = Time::time;
            const ShownLine& line = StoryRunner::Current();
            if (line.at.sceneName != sceneName) break;  // the story went on to another scene
            std::string key = std::to_string(line.at.item) + '/' + std::to_string(line.at.line) + '/' +
                              std::to_string(line.at.answer) + (choice ? "?" : "");
            if (seen.insert(key).second) {
                SettleUntilReadable();
                Engine::StepSeconds(options.settle);
                TourState state;
                state.language = language;
                state.screen = "scene_Template";
                state.chapter = chapter;
                state.scene = sceneName;
                state.line = shown;
                state.answer = static_cast<int>(answer);
                state.question = choice;
                Visit(state);
                if (firstLineOnly) break;
            }
            if (choice) {
                most = std::max(most, answers.size());
                StoryRunner::Choose(std::min(answer, answers.size() - 1));
            } else {
                StoryRunner::Next();
            }
        }
        StoryRunner::Events().Remove(subscription);
        return most;
    }

private:
    void Visit(const TourState& state) {
        ++visited;
        visit(state);
    }

    const TourOptions& options;
    const std::function<void(const TourState&)>& visit;
    std::unique_ptr<StorySession> session;
};

}  // namespace

std::string TourState::Name() const {
    std::string name;
    if (chapter > 0) {
        name = "chapter " + std::to_string(chapter) + " · " + scene + " · line " + std::to_string(line);
        if (answer > 0) name += " (answer " + std::to_string(answer + 1) + ")";
        if (question) name += " · choice";
    } else {
        name = screen + (panel.empty() ? "" : " · " + panel);
    }
    return name + " · " + language;
}

std::string TourState::FileStem() const {
    std::string stem = Sanitised(language.substr(language.empty() ? 0 : 1));
    if (chapter > 0) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", line);
        stem += "-c" + std::to_string(chapter) + "-" + Sanitised(scene) + "-l" + number;
        if (answer > 0) stem += "-a" + std::to_string(answer + 1);
    } else {
        stem += "-" + Sanitised(screen) + (panelObject.empty() ? "" : "-" + Sanitised(panelObject));
    }
    return stem;
}

std::vector<std::string> ShippedLanguages() {
    std::vector<std::string> out;
    for (const auto& file : Resources::ListFolder("Dovra/XML/Language")) {
        if (!file.starts_with("Language_") || !file.ends_with(".xml")) continue;
        std::string suffix = "_" + file.substr(9, file.size() - 13);
        if (GeneralGlobalVariables::IsListedLanguage(suffix)) out.push_back(suffix);
    }
    std::sort(out.begin(), out.end());
    // English first: the language most readers of a contact sheet look at first.
    auto usa = std::find(out.begin(), out.end(), "_usa");
    if (usa != out.end()) std::rotate(out.begin(), usa, usa + 1);
    return out;
}

size_t WalkTour(const TourOptions& options, const std::function<void(const TourState&)>& visit,
                const std::function<void(size_t, size_t)>& progress) {
    std::vector<std::string> languages = options.languages.empty() ? ShippedLanguages() : options.languages;
    std::vector<std::string> screens;
    for (const auto& name : ScreenManager::ScreenNames())
        if (name != "scene_Template" && Resources::Exists("Dovra/Screens/" + name, ".json")) screens.push_back(name);
    // The story's shape, read once: scenes per chapter.
    FreshStore(languages.empty() ? "_usa" : languages.front());
    Session::Current().globals.SetStoryBook();
    std::vector<int> scenes;
    if (Session::Current().globals.storyBook)
        for (const auto& chapter : Session::Current().globals.storyBook->listChapter)
            scenes.push_back(static_cast<int>(chapter.listStoryScene.size()));
    size_t sceneCount = 0;
    for (int n : scenes) sceneCount += static_cast<size_t>(n);

    // A coarser frame, when asked for, for the whole walk; the engine's own again after it.
    const float engineFrame = Time::frameTime;
    if (options.frame > 0) Time::frameTime = options.frame;
    Walker walker(options, visit);
    const size_t total = languages.size() * (screens.size() + sceneCount);
    size_t done = 0;
    auto step = [&] {
        ++done;
        if (progress) progress(done, total);
    };
    if (progress) progress(0, total);
    for (const auto& language : languages) {
        FreshStore(language);
        for (const auto& screen : screens) {
            if (!options.storyOnly) walker.VisitScreen(language, screen);
            step();
        }
        FreshStore(language);
        reading::SetSize(static_cast<TextSize>(options.textSize));
        const bool allLines = !options.storyOnlyWhereTranslated || HasOwnStory(language);
        for (size_t c = 0; c < scenes.size(); ++c)
            for (int s = 0; s < scenes[c]; ++s) {
                std::set<std::string> seen;
                if (allLines || s == 0) {
                    size_t answers = walker.VisitScene(language, static_cast<int>(c) + 1, s, 0, seen, !allLines);
                    if (allLines)
                        for (size_t a = 1; a < answers; ++a) walker.VisitScene(language, static_cast<int>(c) + 1, s, a, seen);
                }
                step();
            }
    }
    Engine::SetActiveScene(nullptr);
    Time::frameTime = engineFrame;
    return walker.visited;
}

}  // namespace dovra
