// `dovra autoplay`: the auto-play tester plays a chapter headless at the fixed frame time,
// pressing the story screen's buttons; the run is written as a transcript of what the
// screen showed.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>

#include "app/commands.h"
#include "app/process_state.h"
#include "app/runner_play.h"
#include "app/story_session.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "platform/xmljson.h"
#include "playback/story_runner.h"
#include "story/session.h"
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
    std::string name;  // default SelfDrive1; "Player" with --random
    int chapter = 0;
    std::string transcript;
    double idleSeconds = 30;  // simulated seconds without a button press that end the run
    double stuckSeconds = 5;  // simulated seconds on the story screen with nothing to press
    double maxSeconds = 4 * 3600;
    // Game speed. Above 1 a line shows whole as soon as its panel has opened, so the
    // tester's "next" after 0.6 s always finds the line ended.
    float speed = 2;
    // Random play: every choice answered at random from the seed, the lines pressed on as
    // the tester would; `runs` seeds from `seed` on.
    std::optional<uint32_t> seed;
    int runs = 1;
    // Chapters played one after the other in one run (--chapters A-B, --all: `lastChapter`
    // 0 runs on to the last playable one); `chapter` is the first of them.
    bool chapterRun = false;
    int lastChapter = 0;
};

// What a run reached: every scene a line was shown in (chapter name, scene name), and how it
// ended.
struct RunResult {
    int exitCode = 0;
    std::vector<std::pair<std::string, std::string>> scenes;
    std::string ending;
};

std::string FormatSeconds(double seconds) {
    std::ostringstream text;
    text << seconds;
    return text.str();
}

std::string ChapterName(int index) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book || index < 0 || index >= static_cast<int>(book->listChapter.size())) return std::to_string(index + 1);
    return book->listChapter[static_cast<size_t>(index)].name;
}

RunResult PlayOnce(const Options& o, Transcript& out, std::optional<uint32_t> seed) {
    RunResult result;
    StorySession session;
    if (auto error = session.Enter(o.chapter, o.name)) {
        result.exitCode = UsageError(*error);
        return result;
    }
    std::mt19937 random(seed.value_or(0));
    if (seed) out.Write({{"event", "run"}, {"seed", *seed}});
    double shownAt = 0, lineEndedAt = 0, offeredAt = 0;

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
            case StoryEventKind::LineShown: {
                shownAt = Time::time;
                std::pair<std::string, std::string> at{ChapterName(e.at.chapter), e.at.sceneName};
                if (std::find(result.scenes.begin(), result.scenes.end(), at) == result.scenes.end())
                    result.scenes.push_back(at);
                break;
            }
            case StoryEventKind::LineEnded:
                lineEndedAt = Time::time;
                if (!lastWritten || !(*lastWritten == e.at)) {
                    pendingLine = StoryRunner::Current();
                    endedAt = Time::time;
                    lastWritten = e.at;
                }
                break;
            case StoryEventKind::AnswersOffered: {
                offeredAt = Time::time;
                const ShownLine& question = StoryRunner::Current();
                if (StoryRunner::Answers().empty()) noAnswers = true;
                std::vector<std::string> texts;
                for (const auto& a : StoryRunner::Answers()) texts.push_back(a.text);
                out.Write({{"event", "answers"},
                           {"scene", e.at.sceneName},
                           {"item", e.at.item},
                           {"actor", question.speaker},
                           {"question", question.boxText},
                           {"answers", texts}});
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
        out.Write({{"event", "line"},
                   {"chapter", l.at.chapter},
                   {"scene", l.at.sceneName},
                   {"item", l.at.item},
                   {"line", l.at.line},
                   {"actor", l.speaker},
                   {"name", StoryRunner::NamePlate()},
                   {"display", l.displayName},
                   {"text", l.boxText},
                   {"t", endedAt}});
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
        if (StageTakesATap()) pressableAt = Time::time;
        if (noAnswers || Time::time - pressableAt > o.stuckSeconds) {
            reason = "stuck";
            stuckAt = DescribeStoryState();
            break;
        }
        // The random player presses as the tester does: the whole line one frame after it
        // is shown, "next" 0.6 s after it has ended, an answer 1.5 s after the choice is up.
        if (seed && !StoryRunner::Leaving()) {
            auto answers = StoryRunner::Answers();
            if (!answers.empty()) {
                if (StoryRunner::AllAnswersPressable() && Time::time - offeredAt >= 1.5)
                    StoryRunner::Choose(random() % answers.size());
            } else if (StoryRunner::Typing() && Time::time > shownAt) {
                StoryRunner::ShowWholeLine();
            } else if (StoryRunner::LineEnded() && Time::time - lineEndedAt >= 0.6) {
                StoryRunner::Next();
            }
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
    if (reason == "screen" || reason == "broken screen") result.ending = session.EndLine();
    else if (reason == "stuck") {
        result.ending = "The story is stuck at " + stuckAt + ": nothing can be pressed";
        if (Log::ErrorCount() > errorsAtStart) result.ending += " (last error: " + ForTerminal(Log::LastError()) + ")";
        result.ending += ".";
    } else if (reason == "idle")
        result.ending =
            "The story stopped: nothing happened for " + FormatSeconds(o.idleSeconds) + " simulated seconds.";
    else result.ending = "The story was still going after " + FormatSeconds(o.maxSeconds) + " simulated seconds.";
    Prefs::Save();
    result.exitCode = reason == "screen" ? 0 : 1;
    return result;
}

// Several runs with no transcript report only the path, so the story runner plays them
// alone, with no story screen, on the story clock: the same seed takes the same path and
// ends the same way as on the screen. Not with an idle limit shorter than the default: the
// screen's own pauses (the covers between scenes, a flyby) could reach it, and the story
// clock doesn't count them.
bool ByRunner(const Options& o) { return o.transcript.empty() && o.idleSeconds >= Options().idleSeconds; }

// One of several runs, played by the story runner alone.
RunResult PlayOnceByRunner(const Options& o, uint32_t seed) {
    RunResult result;
    StorySession session;
    if (auto error = session.Open(o.chapter, o.name)) {
        result.exitCode = UsageError(*error);
        return result;
    }
    std::mt19937 random(seed);
    const int64_t errorsAtStart = Log::ErrorCount();
    RunnerPlay run = PlayByRunner(random, o.maxSeconds, o.idleSeconds);
    for (const auto& [chapter, scene] : run.scenes) result.scenes.emplace_back(ChapterName(chapter), scene);
    if (run.reason == "screen") {
        result.ending = StorySession::EndLine(run.screen, !Resources::Exists("Dovra/Screens/" + run.screen, ".json"));
    } else if (run.reason == "stuck") {
        result.ending = "The story is stuck at " + run.stuckAt + ": nothing can be pressed";
        if (Log::ErrorCount() > errorsAtStart) result.ending += " (last error: " + ForTerminal(Log::LastError()) + ")";
        result.ending += ".";
    } else if (run.reason == "idle") {
        result.ending =
            "The story stopped: nothing happened for " + FormatSeconds(o.idleSeconds) + " simulated seconds.";
    } else {
        result.ending = "The story was still going after " + FormatSeconds(o.maxSeconds) + " simulated seconds.";
    }
    result.exitCode = run.reason == "screen" ? 0 : 1;
    return result;
}

// Opens the process again for the next run or chapter, as the command's start did: the
// store in memory holding `prefs` (nothing saved), or, without them, the data folder's.
bool StartOver(CommandContext& ctx, const std::vector<std::pair<std::string, PrefValue>>* prefs) {
    ResetProcessState();
    if (!prefs) return ctx.Prepare();
    Log::SetStderr(ctx.verbose ? Log::StderrMode::All : Log::StderrMode::Errors);
    if (!ctx.logFile.empty()) Log::OpenFile(ctx.logFile);
    Resources::SetContentRoot(ctx.contentDir);
    DataFolder::Set(ctx.dataDir.empty() ? DataFolder::DefaultPath() : std::filesystem::path(ctx.dataDir));
    Prefs::OpenInMemory();
    for (const auto& [key, value] : *prefs) {
        if (value.kind == PrefKind::Int) Prefs::SetInt(key, value.intValue);
        else if (value.kind == PrefKind::Float) Prefs::SetFloat(key, value.floatValue);
        else Prefs::SetString(key, value.textValue);
    }
    return true;
}

// Plays the chapters of a chapter run one after the other, each entered as a tap on its row
// after the one before went to the end menu (which opened it); one chapter otherwise. The
// chapters' scenes are gathered, the ending is the last chapter's, and each chapter's ending
// is printed as it comes when `printEach`. `inMemory`: the store is the run's own (--runs).
RunResult PlayChapters(CommandContext& ctx, Options o, Transcript& out, std::optional<uint32_t> seed, bool inMemory,
                       bool printEach) {
    // A chapter run opens each next chapter through the story screen's end of chapter, so only
    // single chapters of several runs go to the story runner alone.
    if (!o.chapterRun) return inMemory && seed && ByRunner(o) ? PlayOnceByRunner(o, *seed) : PlayOnce(o, out, seed);
    RunResult all;
    for (int chapter = o.chapter;; ++chapter) {
        if (chapter > o.chapter) {
            auto kept = Prefs::All();
            if (!StartOver(ctx, inMemory ? &kept : nullptr)) {
                all.exitCode = ctx.exitCode ? ctx.exitCode : 2;
                return all;
            }
        }
        o.chapter = chapter;
        RunResult r = PlayOnce(o, out, seed);
        for (const auto& at : r.scenes)
            if (std::find(all.scenes.begin(), all.scenes.end(), at) == all.scenes.end()) all.scenes.push_back(at);
        all.exitCode = r.exitCode;
        all.ending = "chapter " + std::to_string(chapter) + ": " + r.ending;
        if (printEach && r.exitCode != 2) std::cout << "Chapter " << chapter << ": " << r.ending << '\n';
        StoryBook* book = Session::Current().globals.storyBook.get();
        int last = o.lastChapter > 0 ? o.lastChapter : book ? book->numberOfStoryChapter : chapter;
        bool toEndMenu = r.ending == StorySession::EndLine("EndMenu", false);
        if (r.exitCode != 0 || chapter >= last) return all;
        if (!toEndMenu) {
            all.exitCode = 1;
            all.ending += " (the chapters after it were not played)";
            if (printEach)
                std::cout << "Chapter " << chapter << " didn't end at the end menu; chapter " << chapter + 1
                          << " is not played.\n";
            return all;
        }
    }
}

int RunAutoplay(CommandContext& ctx, Options o) {
    if (o.name.empty()) o.name = o.seed ? "Player" : "SelfDrive1";
    if (o.seed && (o.name == "SelfDrive1" || o.name == "SelfDrive2"))
        return UsageError("--random answers by itself; --name " + o.name + " would switch the tester on as well");
    if (!o.seed && o.name != "SelfDrive1" && o.name != "SelfDrive2")
        return UsageError("--name must be SelfDrive1 or SelfDrive2 (or give --random SEED)");
    if (o.runs > 1 && !o.seed) return UsageError("--runs needs --random SEED");
    if (!ctx.Prepare()) return ctx.exitCode;
    Transcript out(o.transcript);
    if (!out.Ok()) return UsageError("can't write the transcript " + o.transcript);
    if (o.runs == 1) {
        RunResult r = PlayChapters(ctx, o, out, o.seed, false, true);
        if (r.exitCode == 2) return 2;
        if (!o.chapterRun) std::cout << r.ending << '\n';
        if (o.seed) {
            std::cout << "Scenes reached:";
            for (const auto& [chapter, scene] : r.scenes) std::cout << " " << scene << " (chapter " << chapter << ")";
            std::cout << '\n';
        }
        return r.exitCode;
    }
    // Several runs: each starts from the saved progress of the data folder and saves nothing.
    auto saved = Prefs::All();
    std::vector<std::pair<std::string, std::string>> order;
    std::map<std::pair<std::string, std::string>, int> sceneRuns;
    std::vector<std::string> endingOrder;
    std::map<std::string, int> endingRuns;
    int failed = 0;
    for (int run = 0; run < o.runs; ++run) {
        uint32_t seed = *o.seed + static_cast<uint32_t>(run);
        StartOver(ctx, &saved);
        RunResult r = PlayChapters(ctx, o, out, seed, true, false);
        if (r.exitCode == 2) return 2;
        failed += r.exitCode != 0;
        std::cout << "Seed " << seed << ": " << r.ending << '\n';
        for (const auto& at : r.scenes)
            if (sceneRuns[at]++ == 0) order.push_back(at);
        if (endingRuns[r.ending]++ == 0) endingOrder.push_back(r.ending);
    }
    auto runs = [](int n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); };
    std::cout << "\nScenes reached in " << runs(o.runs) << ":\n";
    for (const auto& at : order)
        std::cout << "  chapter " << at.first << "  " << at.second << "  " << runs(sceneRuns[at]) << '\n';
    std::cout << "Endings:\n";
    for (const auto& e : endingOrder) std::cout << "  " << runs(endingRuns[e]) << ": " << e << '\n';
    return failed ? 1 : 0;
}

}  // namespace

void AddAutoplayCommand(CLI::App& app, CommandContext& ctx) {
    auto* cmd =
        app.add_subcommand("autoplay",
                           "Let the auto-play tester play a chapter headless: SelfDrive1 takes the first answer of "
                           "every choice, SelfDrive2 the second (exit 0 when the story leaves the story screen)");
    static Options o;
    cmd->add_option("--name", o.name,
                    "Player name that switches the tester on: SelfDrive1 or SelfDrive2 "
                    "(with --random, any player name; default Player)")
        ->default_str("SelfDrive1");
    cmd->add_option("--random", o.seed,
                    "Answer every choice at random from SEED instead (the same seed plays the same path)");
    cmd->add_option("--runs", o.runs,
                    "With --random: play K seeds (SEED, SEED+1, ...), each from the saved progress, saving "
                    "nothing, and print which scenes and endings were reached")
        ->check(CLI::Range(1, 100000));
    auto* chapter = cmd->add_option("--chapter", o.chapter, "Chapter to play, from 1 (default: the saved chapter)");
    static std::string range;
    auto* chapters = cmd->add_option("--chapters", range,
                                     "Play chapters A to B (A-B) in order in one run, each opened by the one before "
                                     "as the end menu opens it")
                         ->excludes(chapter);
    static bool everyChapter = false;
    cmd->add_flag("--all", everyChapter, "Play every chapter in order in one run, from chapter 1")
        ->excludes(chapter)
        ->excludes(chapters);
    cmd->add_option("--transcript", o.transcript, "Write what the screen showed to FILE, one JSON object a line");
    cmd->add_option("--idle", o.idleSeconds, "Simulated seconds in which nothing happens that end the run")
        ->default_str("30")
        ->check(MoreThanZero());
    cmd->add_option("--speed", o.speed, "Game speed, as the test panel sets it (1: lines type out in real time)")
        ->default_str("2")
        ->check(CLI::Range(0.1f, 100.f));
    cmd->callback([cmd, &ctx] {
        o.chapter = TypedChapter(cmd->count("--chapter") > 0, o.chapter);
        o.chapterRun = cmd->count("--chapters") > 0 || cmd->count("--all") > 0;
        if (cmd->count("--all")) o.chapter = 1, o.lastChapter = 0;
        if (cmd->count("--chapters")) {
            std::smatch m;
            if (!std::regex_match(range, m, std::regex("([0-9]{1,6})-([0-9]{1,6})")) || std::stoi(m[1]) < 1 ||
                std::stoi(m[2]) < std::stoi(m[1])) {
                ctx.exitCode = UsageError("--chapters is A-B, two chapter numbers from 1 with A at most B, e.g. 1-3");
                return;
            }
            o.chapter = std::stoi(m[1]), o.lastChapter = std::stoi(m[2]);
        }
        ctx.exitCode = RunAutoplay(ctx, o);
    });
}

}  // namespace dovra
