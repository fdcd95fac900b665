// Time and memory against a story's size: the generated table story (20 chapters x 50
// scenes) and three, ten and thirty times its chapters, each read (the story book and every
// scene file, in a process of its own), checked (`dovra check --no-layout`: the layout check
// plays every line on the story screen, about 40 s at 1x; task "check" for the whole check),
// explored (`dovra explore`)
// and auto-played (`dovra autoplay --chapter 1`, the same chapter at every size: what grows
// is the story read around it). Every measure is a child process: its wall time and peak
// resident memory. At the end, a table with the growth exponent of each (the slope of
// log time and log memory against log size, fitted over the sizes).
//   scale_bench [--sizes 1,3,10,30] [--stories DIR] [--runs N] [--tasks read,check,...]
// --stories keeps the generated stories in DIR for the next run (table1, table3, ...).
// Pin it to quiet cores: taskset -c 0-1 build/bench/scale_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "story/parser.h"
#include "story/session.h"
#include "story_generator.h"

namespace fs = std::filesystem;
using namespace dovra;

namespace {

struct Measure {
    double seconds = 0, peakMB = 0;
    bool ok = false;
};

// Runs `body` in a child process (exit status 0 when it did its work): wall time and peak RSS.
template <class Body>
Measure InChild(Body body) {
    auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    m.peakMB = usage.ru_maxrss / 1024.0;
    // check and explore exit 1 when they report faults: the generated story has unreachable
    // variants by design; only a crash or a usage error is a failed measure.
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    return m;
}

int RunProgram(const std::vector<std::string>& args) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    return 127;
}

int ReadWholeStory(const fs::path& content) {
    Log::SetStderr(Log::StderrMode::Off);
    Resources::SetContentRoot(content);
    Prefs::OpenInMemory();
    Session::Current().general.strMyLanguage = "_usa";
    Session::Current().globals.SetStoryBook();
    for (auto& chapter : Session::Current().globals.storyBook->listChapter)
        for (auto& scene : chapter.listStoryScene) Parser::ReadXMLScene(scene);
    return 0;
}

Measure Run(const std::string& task, const fs::path& content, const fs::path& data) {
    fs::remove_all(data);
    if (task == "read") return InChild([&] { return ReadWholeStory(content); });
    std::vector<std::string> args{DOVRA_BINARY, "--content", content.string(), "--data-dir", data.string()};
    if (task == "check") args.push_back("check");
    else if (task == "check-no-layout") args.insert(args.end(), {"check", "--no-layout"});
    else if (task == "explore") args.push_back("explore");
    else if (task == "autoplay") args.insert(args.end(), {"autoplay", "--chapter", "1"});
    return InChild([&] { return RunProgram(args); });
}

std::map<std::string, std::map<int, Measure>> results;  // task → size → best of the runs

void BM_Task(benchmark::State& state, std::string task, int size, fs::path content) {
    fs::path data = fs::temp_directory_path() / ("dovra-scale-data-" + std::to_string(getpid()));
    Measure best;
    for (auto _ : state) {
        Measure m = Run(task, content, data);
        if (!m.ok) {
            state.SkipWithError("the command failed");
            break;
        }
        state.SetIterationTime(m.seconds);
        if (!best.ok || m.seconds < best.seconds) best.seconds = m.seconds;
        best.peakMB = std::max(best.peakMB, m.peakMB);
        best.ok = true;
    }
    fs::remove_all(data);
    state.counters["peak_rss_MB"] = best.peakMB;
    if (best.ok) results[task][size] = best;
}

// Least-squares slope of log(y) against log(x).
double Exponent(const std::map<int, Measure>& bySize, double Measure::*field) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [size, m] : bySize) {
        double x = std::log(size), y = std::log(m.*field);
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    double d = n * sxx - sx * sx;
    return n < 2 || d == 0 ? NAN : (n * sxy - sx * sy) / d;
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find(',', from)) != std::string::npos; from = at + 1) out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sizes = "1,3,10,30", tasks = "read,check-no-layout,explore,autoplay";
    fs::path stories;
    int runs = 1;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sizes" && i + 1 < argc) sizes = argv[++i];
        else if (a == "--tasks" && i + 1 < argc) tasks = argv[++i];
        else if (a == "--stories" && i + 1 < argc) stories = argv[++i];
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else rest.push_back(argv[i]);
    }
    bool keep = !stories.empty();
    if (!keep) stories = fs::temp_directory_path() / ("dovra-scale-" + std::to_string(getpid()));
    std::vector<int> factors;
    for (const auto& s : SplitList(sizes)) factors.push_back(std::max(1, std::atoi(s.c_str())));
    for (int factor : factors) {
        fs::path content = stories / ("table" + std::to_string(factor));
        if (!fs::exists(content / "Dovra" / "XML" / "StoryBook.xml")) {
            auto counts = bench::GenerateStory(bench::TableStory(factor), content, DOVRA_DEFAULT_CONTENT);
            std::printf("%s: %s\n", content.c_str(), bench::Describe(counts).c_str());
        }
        for (const auto& task : SplitList(tasks))
            benchmark::RegisterBenchmark((task + "/x" + std::to_string(factor)).c_str(), BM_Task, task, factor, content)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(runs);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-16s", "task");
    for (int f : factors) std::printf(" %9s", ("x" + std::to_string(f) + " s").c_str());
    for (int f : factors) std::printf(" %9s", ("x" + std::to_string(f) + " MB").c_str());
    std::printf(" %10s %10s\n", "time exp", "memory exp");
    for (const auto& [task, bySize] : results) {
        std::printf("%-16s", task.c_str());
        for (int f : factors) std::printf(" %9.3f", bySize.count(f) ? bySize.at(f).seconds : NAN);
        for (int f : factors) std::printf(" %9.1f", bySize.count(f) ? bySize.at(f).peakMB : NAN);
        std::printf(" %10.2f %10.2f\n", Exponent(bySize, &Measure::seconds), Exponent(bySize, &Measure::peakMB));
    }
    if (!keep) fs::remove_all(stories);
    return 0;
}
