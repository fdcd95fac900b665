#pragma once
// Runs the dovra program in a child process with HOME and XDG_DATA_HOME pointed into a test
// folder, so it never sees the user's data, and returns its exit status and output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dovra::testing {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// `input` is the program's standard input (a file, so play works line by line); without it
// the program inherits the test's.
inline ProgramRun RunDovra(const std::filesystem::path& home, const std::vector<std::string>& args,
                           const std::string* input = nullptr) {
    auto inFile = home / "stdin.txt";
    if (input) std::ofstream(inFile, std::ios::trunc) << *input;
    auto outFile = home / "stdout.txt";
    auto errFile = home / "stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (input) {
            int in = open(inFile.c_str(), O_RDONLY);
            dup2(in, STDIN_FILENO);
        }
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "xdg").c_str(), 1);
        std::vector<char*> argv;
        std::string program = DOVRA_BINARY;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(outFile);
    run.err = ReadAll(errFile);
    return run;
}

// The program with its input and output through pipes (output and errors together), so that
// the test can act on it while it runs: `during` is called once `waitFor` has been printed,
// with the process id, before `input` is written. A run still going after 60 s is killed
// (exitCode -1), so a hang fails the test instead of stopping the suite.
struct LiveRun {
    int exitCode = -1;
    bool signalled = false;
    std::string out;
};
inline LiveRun RunLive(const std::filesystem::path& home, const std::vector<std::string>& args, const std::string& waitFor,
                const std::function<void(pid_t)>& during, const std::string& input) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(in[1]);
        close(out[0]);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "xdg").c_str(), 1);
        std::vector<std::string> copies = args;
        std::vector<char*> argv{const_cast<char*>(DOVRA_BINARY)};
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(DOVRA_BINARY, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    LiveRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool acted = waitFor.empty();
    if (acted) {
        during(pid);
        (void)!write(in[1], input.data(), input.size());
        close(in[1]);
    }
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        run.out.append(buf, static_cast<size_t>(n));
        if (!acted && run.out.find(waitFor) != std::string::npos) {
            acted = true;
            during(pid);
            (void)!write(in[1], input.data(), input.size());
            close(in[1]);
        }
    }
    if (!acted) close(in[1]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.signalled = WIFSIGNALED(status);
    if (WIFEXITED(status) && std::chrono::steady_clock::now() < deadline) run.exitCode = WEXITSTATUS(status);
    return run;
}

// The ERROR lines of a run's stderr. A run that plays as a player would (the bundled story,
// a clean fixture) has none; an end-to-end test expects this to be empty.
inline std::vector<std::string> ErrorLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ERROR", 0) == 0) lines.push_back(line);
    return lines;
}

}  // namespace dovra::testing
