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
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "platform/xmljson.h"
#include "playback/story_runner.h"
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

struct Options {
    std::string name = "SelfDrive1";
    int chapter = 0;
    std::string transcript;
    double idleSeconds = 30;   // simulated seconds without a button press that end the run
    double stuckSeconds = 5;   // simulated seconds on the story screen with nothing to press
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

    // Any event of the story counts as the tester being alive.
    double lastEvent = 0;
    bool noAnswers = false;  // a choice was offered without answers: nothing to press, ever
    // A line goes into the transcript once, when it has ended, with the name plate as the
    // frame shows it (the plate is set after a line that needs no opening animation ends).
    std::optional<ShownLine> pendingLine;
    double endedAt = 0;
    std::optional<StoryPosition> lastWritten;
    int subscription = StoryRunner::Events().Add([&](const StoryEvent& e) {
        lastEvent = Time::time;
        switch (e.kind) {
            case StoryEventKind::LineEnded:
                if (!lastWritten || !(*lastWritten == e.at)) {
                    pendingLine = StoryRunner::Current();
                    endedAt = Time::time;
                    lastWritten = e.at;
                }
                break;
            case StoryEventKind::AnswersOffered: {
                const ShownLine& question = StoryRunner::Current();
                if (StoryRunner::Answers().empty()) noAnswers = true;
                std::vector<std::string> texts;
                for (const auto& a : StoryRunner::Answers()) texts.push_back(a.text);
                out.Write({{"event", "answers"}, {"scene", e.at.sceneName}, {"item", e.at.item},
                           {"actor", question.speaker}, {"question", question.boxText}, {"answers", texts}});
                break;
            }
            case StoryEventKind::AnswerChosen:
                out.Write({{"event", "chosen"}, {"index", e.answer}});
                if (o.name == "SelfDrive2" && e.answer == 0)
                    std::cout << "SelfDrive2 took the first answer in " << e.at.sceneName << ", item " << e.at.item
                              << ": the choice has no second one.\n";
                break;
            default: break;
        }
    });
    auto writeLine = [&] {
        if (!pendingLine) return;
        const ShownLine& l = *pendingLine;
        out.Write({{"event", "line"}, {"chapter", l.at.chapter}, {"scene", l.at.sceneName}, {"item", l.at.item},
                   {"line", l.at.line}, {"actor", l.speaker}, {"name", StoryRunner::NamePlate()},
                   {"display", l.displayName}, {"text", l.boxText}, {"t", endedAt}});
        pendingLine.reset();
    };
    size_t screensSeen = 0;
    std::string reason, stuckAt;
    double pressableAt = 0;
    const int64_t errorsAtStart = Log::ErrorCount();
    while (true) {
        Engine::Step();
        writeLine();
        const auto& screens = session.LoadedScreens();
        for (; screensSeen < screens.size(); ++screensSeen) {
            out.Write({{"event", "screen"}, {"name", screens[screensSeen]}});
            // The game speed control of the screen's menu manager, as a tester sets it.
            if (Node* canvas = Engine::Find("Canvas"))
                if (Component* menus = canvas->GetComponent("MenuManager"))
                    ComponentRegistry::Invoke(*menus, "SetSpeed", OpArg::Float(o.speed));
        }
        if (session.Ended()) {
            reason = "screen";
            break;
        }
        // The first state in which nothing can be pressed (once it has lasted past the
        // transitions between lines) ends the run, named.
        StageView v = ReadStage();
        if (!v.onStoryScreen || v.typing || v.lineEnded || !v.answers.empty() || v.leaving) pressableAt = Time::time;
        if (noAnswers || Time::time - pressableAt > o.stuckSeconds) {
            reason = "stuck";
            stuckAt = DescribeStoryState();
            break;
        }
        if (Time::time - lastEvent > o.idleSeconds) {
            reason = "idle";
            break;
        }
        if (Time::time > o.maxSeconds) {
            reason = "time limit";
            break;
        }
    }
    StoryRunner::Events().Remove(subscription);
    // The run ends as the app going to the background would: the story position is saved.
    AppInput::SetPaused(true);
    OrderedJson end = {{"event", "end"}, {"reason", reason}, {"t", Time::time}};
    if (reason == "screen") end["screen"] = session.MissingScreen();
    if (reason == "stuck") {
        end["state"] = stuckAt;
        if (Log::ErrorCount() > errorsAtStart) end["error"] = Log::LastError();
    }
    if (reason == "screen" && session.Broken()) reason = "broken screen";
    end["reason"] = reason;
    out.Write(end);
    if (reason == "screen" || reason == "broken screen") std::cout << session.EndLine() << '\n';
    else if (reason == "stuck") {
        std::cout << "The story is stuck at " << stuckAt << ": nothing can be pressed";
        if (Log::ErrorCount() > errorsAtStart) std::cout << " (last error: " << ForTerminal(Log::LastError()) << ")";
        std::cout << ".\n";
    } else if (reason == "idle")
        std::cout << "The story stopped: nothing happened for " << o.idleSeconds << " simulated seconds.\n";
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
    cmd->add_option("--idle", o.idleSeconds, "Simulated seconds in which nothing happens that end the run")
        ->default_str("30")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--speed", o.speed, "Game speed, as the test panel sets it (1: lines type out in real time)")
        ->default_str("2")
        ->check(CLI::Range(0.1f, 100.f));
    cmd->callback([&ctx] { ctx.exitCode = RunAutoplay(ctx, o); });
}

}  // namespace dovra
