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

const char* LevelWord(LogLevel level) { return level == LogLevel::Error ? "ERROR" : "INFO"; }
}  // namespace

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    if (level == LogLevel::Error) {
        ++errorCount;
        lastError.assign(message);
    }
    if (capturing) captured.push_back({level, std::string(message)});
    if (logFile.is_open()) {
        logFile << LevelWord(level) << ' ' << message << '\n';
        logFile.flush();
    }
    if (stderrMode == StderrMode::All || (stderrMode == StderrMode::Errors && level == LogLevel::Error))
        std::cerr << LevelWord(level) << ' ' << message << '\n';
}

bool Log::TakesInfo() { return capturing || logFile.is_open() || stderrMode == StderrMode::All; }

void Log::SetStderr(StderrMode mode) { stderrMode = mode; }

bool Log::OpenFile(const std::string& path) {
    CloseFile();
    logFile.open(path, std::ios::out | std::ios::app);
    return logFile.is_open();
}

void Log::CloseFile() {
    if (logFile.is_open()) logFile.close();
}

void Log::SetCapture(bool on) { capturing = on; }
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
    captured.clear();
    errorCount = 0;
    lastError.clear();
    CloseFile();
    stderrMode = StderrMode::Errors;
}

}  // namespace dovra
