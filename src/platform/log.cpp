#include "platform/log.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace dovra {
namespace {
Log::StderrMode stderrMode = Log::StderrMode::Errors;
std::ofstream logFile;
std::vector<LogLine> captured;
bool capturing = false;
int64_t errorCount = 0;
std::string lastError;
// Whether ordinary lines go anywhere, asked for every line the readers could build: kept
// up to date where its parts change instead of asking the file stream each time.
bool takesInfo = false;
void UpdateTakesInfo() { takesInfo = capturing || logFile.is_open() || stderrMode == Log::StderrMode::All; }

const char* LevelWord(LogLevel level) { return level == LogLevel::Error ? "ERROR" : "INFO"; }

// A sink writes a line once; the same line again right after it is only counted, and the
// count is written when a different line comes (or the log is flushed), so a fault that
// repeats every frame is one line and a count, not thousands of lines.
struct RepeatFilter {
    LogLevel level = LogLevel::Info;
    std::string last;
    int64_t repeats = 0;
    bool any = false;

    template <typename Emit>
    void Write(LogLevel lineLevel, std::string_view message, Emit emit) {
        if (any && lineLevel == level && message == last) {
            ++repeats;
            return;
        }
        Flush(emit);
        emit(lineLevel, message);
        any = true;
        level = lineLevel;
        last.assign(message);
    }
    template <typename Emit>
    void Flush(Emit emit) {
        if (repeats > 0)
            emit(level, "(the line above repeated " + std::to_string(repeats) + " more time" +
                            (repeats == 1 ? "" : "s") + ")");
        repeats = 0;
        any = false;
        last.clear();
    }
};
RepeatFilter fileRepeats, stderrRepeats;

void EmitFile(LogLevel level, std::string_view message) {
    logFile << LevelWord(level) << ' ' << message << '\n';
    logFile.flush();
}
void EmitStderr(LogLevel level, std::string_view message) { std::cerr << LevelWord(level) << ' ' << message << '\n'; }

// Writes pending repeat counts when the program ends.
struct FlushAtExit {
    ~FlushAtExit() { Log::Flush(); }
} flushAtExit;
}  // namespace

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    if (level == LogLevel::Error) {
        ++errorCount;
        lastError.assign(message);
    }
    if (capturing) captured.push_back({level, std::string(message)});
    if (logFile.is_open()) fileRepeats.Write(level, message, EmitFile);
    if (stderrMode == StderrMode::All || (stderrMode == StderrMode::Errors && level == LogLevel::Error))
        stderrRepeats.Write(level, message, EmitStderr);
}

void Log::Flush() {
    if (logFile.is_open()) fileRepeats.Flush(EmitFile);
    stderrRepeats.Flush(EmitStderr);
}

void Log::SetStderr(StderrMode mode) {
    stderrRepeats.Flush(EmitStderr);
    stderrMode = mode;
    UpdateTakesInfo();
}

bool Log::TakesInfo() { return takesInfo; }

bool Log::OpenFile(const std::string& path) {
    CloseFile();
    logFile.open(path, std::ios::out | std::ios::app);
    UpdateTakesInfo();
    return logFile.is_open();
}

void Log::CloseFile() {
    if (logFile.is_open()) {
        fileRepeats.Flush(EmitFile);
        logFile.close();
    }
    UpdateTakesInfo();
}

void Log::SetCapture(bool on) {
    capturing = on;
    UpdateTakesInfo();
}
bool Log::IsCapturing() { return capturing; }
int64_t Log::ErrorCount() { return errorCount; }
const std::string& Log::LastError() { return lastError; }
const std::vector<LogLine>& Log::Captured() { return captured; }
void Log::ClearCapture() { captured.clear(); }

bool Log::HasLine(std::string_view message) {
    for (const auto& line : captured)
        if (line.message == message) return true;
    return false;
}

bool Log::HasError(std::string_view message) {
    for (const auto& line : captured)
        if (line.level == LogLevel::Error && line.message == message) return true;
    return false;
}

int Log::CountErrors() {
    int n = 0;
    for (const auto& line : captured) n += line.level == LogLevel::Error;
    return n;
}

void Log::Reset() {
    Flush();
    captured.clear();
    errorCount = 0;
    lastError.clear();
    CloseFile();
    stderrMode = StderrMode::Errors;
    UpdateTakesInfo();
}

}  // namespace dovra
