// The time from starting `dovra play --chapter 1 </dev/null` on the bundled story (a fresh
// data folder each run) to its first story line on stdout, against the start and end of an
// empty C++ program, timed in turn in the same run: the ratio is the figure (target 5, and
// 15 ms to the first line). Pin it to quiet cores: taskset -c 0-1 build/bench/first_line_bench
// [--dovra PATH] (another build of the program, to compare).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string program = DOVRA_BINARY;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Starts `argv` with stdin from /dev/null, stdout to a pipe and stderr to /dev/null.
pid_t Start(const std::vector<std::string>& args, int& out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDERR_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    out = fds[0];
    return pid;
}

// Until the first line of the story: not the blank lines or the "== title ==" before it.
bool ReadToFirstLine(int fd) {
    std::string pending;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            if (!line.empty() && !line.starts_with("==")) return true;
        }
    }
    return false;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FirstLineAgainstEmptyProgram(benchmark::State& state) {
    fs::path data = fs::temp_directory_path() / ("dovra-first-line-" + std::to_string(getpid()));
    std::vector<double> firstLine, empty;
    for (auto _ : state) {
        fs::remove_all(data);
        int out = -1;
        auto started = Clock::now();
        pid_t pid = Start({program, "--data-dir", data.string(), "play", "--chapter", "1"}, out);
        bool seen = ReadToFirstLine(out);
        auto shown = Clock::now();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(out);
        if (!seen) {
            state.SkipWithError("no story line on stdout");
            break;
        }
        firstLine.push_back(Ms(shown - started));

        started = Clock::now();
        pid = Start({EMPTY_PROGRAM}, out);
        waitpid(pid, nullptr, 0);
        empty.push_back(Ms(Clock::now() - started));
        close(out);
        state.SetIterationTime((firstLine.back() + empty.back()) / 1000);
    }
    fs::remove_all(data);
    state.counters["first_line_ms"] = Median(firstLine);
    state.counters["empty_program_ms"] = Median(empty);
    // The median of the pairs' ratios: each pair ran under the same moment's load.
    std::vector<double> ratios;
    for (size_t i = 0; i < firstLine.size() && i < empty.size(); ++i) ratios.push_back(firstLine[i] / empty[i]);
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_FirstLineAgainstEmptyProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--dovra" && i + 1 < argc) program = argv[++i];
        else rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
