// `dovra autoplay`: the auto-play tester plays a chapter headless at the fixed frame time,
// pressing the story screen's buttons; the run is written as a transcript of what the
// screen showed.
#include <fstream>
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "app/story_session.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "platform/xmljson.h"
#include "story/global_variables.h"
#include "story/story_model.h"

namespace dovra {

namespace {

// Writes one JSON object a line; no file, no output.
class Transcript {
public:
    explicit Transcript(const std::string& path) {
        if (!path.empty()) file = std::make_unique<std::ofstream>(path, std::ios::trunc);
    }
    bool Ok() const { return !file || file->good(); }
    void Write(const OrderedJson& j) {
        if (file) *file << j.dump() << '\n' << std::flush;
    }

private:
    std::unique_ptr<std::ofstream> file;
};

struct Cursor {
    int chapter = 0, scene = 0, item = 0, line = 0, answer = -1;
    std::string sceneName;
    bool operator==(const Cursor& o) const {
        return chapter == o.chapter && scene == o.scene && item == o.item && line == o.line && answer == o.answer &&
               sceneName == o.sceneName;
    }
};

Cursor ReadCursor() {
    Cursor c;
    StoryBook* book = GlobalVariables::storyBook.get();
    if (!book) return c;
    c.chapter = book->PeekCurrentChapter();
    c.scene = book->GetCurrentNumOfScene();
    c.item = book->GetCurrentNumOfStoryItem();
    c.line = book->GetCurrentNumOfLine();
    c.answer = book->GetCurrentAnswerIndex();
    if (c.chapter >= 0 && c.chapter < static_cast<int>(book->listChapter.size())) {
        const auto& scenes = book->listChapter[c.chapter].listStoryScene;
        if (c.scene >= 0 && c.scene < static_cast<int>(scenes.size())) c.sceneName = scenes[c.scene].nameScene;
    }
    return c;
}

struct Options {
    std::string name = "SelfDrive1";
    int chapter = 0;
    std::string transcript;
    double idleSeconds = 30;   // simulated seconds without a button press that end the run
    double maxSeconds = 4 * 3600;
    // Game speed. Above 1 a line shows whole as soon as its panel has opened, so the
    // tester's "next" after 0.6 s always finds the line ended.
    float speed = 2;
};

int RunAutoplay(CommandContext& ctx, const Options& o) {
    if (!ctx.Prepare()) return ctx.exitCode;
    Transcript out(o.transcript);
    if (!out.Ok()) return UsageError("can't write the transcript " + o.transcript);
    StorySession session;
    if (auto error = session.Enter(o.chapter, o.name)) return UsageError(*error);

    double lastPress = 0;
    // Every press of a story-screen button counts as the tester being alive; an answer
    // press is written down with its number.
    auto watch = [&](const std::string&) {
        // The game speed control of the screen's menu manager, as a tester sets it.
        if (Node* canvas = Engine::Find("Canvas"))
            if (Component* menus = canvas->GetComponent("MenuManager"))
                ComponentRegistry::Invoke(*menus, "SetSpeed", OpArg::Float(o.speed));
        for (const char* path : {stage_paths::kButtonEOL, stage_paths::kButtonNext})
            if (Node* n = Engine::Find(path))
                if (auto* b = n->GetComponent<Button>()) b->AddListener([&] { lastPress = Time::time; });
        for (const char* panel : {"Choiceser", "ChoiceserQuest"})
            for (int i = 0; i < 4; ++i)
                if (Node* n = Engine::Find(std::string(stage_paths::kTalk) + "/" + panel + "/Answer_" + std::to_string(i)))
                    if (auto* b = n->GetComponent<Button>())
                        b->AddListener([&, i] {
                            lastPress = Time::time;
                            out.Write({{"event", "chosen"}, {"index", i}});
                        });
    };
    size_t screensSeen = 0;
    std::optional<Cursor> lastLine, lastAnswers;
    std::string reason;
    while (true) {
        Engine::Step();
        const auto& screens = session.LoadedScreens();
        for (; screensSeen < screens.size(); ++screensSeen) {
            out.Write({{"event", "screen"}, {"name", screens[screensSeen]}});
            if (screens[screensSeen] == ScreenManager::CurrentScreenName()) watch(screens[screensSeen]);
        }
        if (session.Ended()) {
            reason = "screen";
            break;
        }
        StageView v = ReadStage();
        if (v.onStoryScreen) {
            Cursor c = ReadCursor();
            // A line has ended when "next" takes a tap, its text is on the box and its speaker
            // is in view (just after an answer, "next" shows before the response's first line
            // has been put up; the tester may end a line before its panel has opened).
            if (v.lineEnded && !v.typing && !v.text.empty() && !v.speaker.empty() && v.answers.empty() &&
                (!lastLine || !(*lastLine == c))) {
                lastLine = c;
                out.Write({{"event", "line"}, {"chapter", c.chapter}, {"scene", c.sceneName}, {"item", c.item},
                           {"line", c.line}, {"actor", v.speaker}, {"name", v.namePlate}, {"text", v.text}});
            }
            bool allShown = !v.answers.empty() && static_cast<int>(v.answers.size()) == v.answersOffered;
            if (allShown && (!lastAnswers || !(*lastAnswers == c))) {
                lastAnswers = c;
                out.Write({{"event", "answers"}, {"scene", c.sceneName}, {"item", c.item}, {"question", v.text},
                           {"answers", v.answers}});
            }
        }
        if (Time::time - lastPress > o.idleSeconds) {
            reason = "idle";
            break;
        }
        if (Time::time > o.maxSeconds) {
            reason = "time limit";
            break;
        }
    }
    // The run ends as the app going to the background would: the story position is saved.
    AppInput::SetPaused(true);
    OrderedJson end = {{"event", "end"}, {"reason", reason}, {"t", Time::time}};
    if (reason == "screen") end["screen"] = session.MissingScreen();
    if (reason == "screen" && session.Broken()) reason = "broken screen";
    end["reason"] = reason;
    out.Write(end);
    if (reason == "screen" || reason == "broken screen") std::cout << session.EndLine() << '\n';
    else if (reason == "idle")
        std::cout << "The story stopped: nothing was pressed for " << o.idleSeconds << " simulated seconds.\n";
    else std::cout << "The story was still going after " << o.maxSeconds << " simulated seconds.\n";
    Prefs::Save();
    return reason == "screen" ? 0 : 1;
}

}  // namespace

void AddAutoplayCommand(CLI::App& app, CommandContext& ctx) {
    auto* cmd = app.add_subcommand("autoplay",
                                   "Let the auto-play tester play a chapter headless: SelfDrive1 takes the first answer of\n"
                                   "every choice, SelfDrive2 the second (exit 0 when the story leaves the story screen)");
    static Options o;
    cmd->add_option("--name", o.name, "Player name that switches the tester on")
        ->check(CLI::IsMember({"SelfDrive1", "SelfDrive2"}))
        ->default_str("SelfDrive1");
    cmd->add_option("--chapter", o.chapter, "Chapter to play, from 1 (default: the saved chapter)")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--transcript", o.transcript, "Write what the screen showed to FILE, one JSON object a line");
    cmd->add_option("--idle", o.idleSeconds, "Simulated seconds without a press that end the run")
        ->default_str("30")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--speed", o.speed, "Game speed, as the test panel sets it (1: lines type out in real time)")
        ->default_str("2")
        ->check(CLI::Range(0.1f, 100.f));
    cmd->callback([&ctx] { ctx.exitCode = RunAutoplay(ctx, o); });
}

}  // namespace dovra
