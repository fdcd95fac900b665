#pragma once
// Plain-text logging at two levels. The messages are the exact texts the behaviour names;
// sinks are stderr, a file and an in-memory capture used by tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string message;
};

class Log {
public:
    static void Info(std::string_view message);
    static void Error(std::string_view message);
    // A line identical to the one a sink wrote just before is counted, not written again;
    // "(the line above repeated N more times)" follows when a different line comes, on
    // Flush, and when the program ends. The in-memory capture keeps every line.
    static void Write(LogLevel level, std::string_view message);
    static void Flush();
    // Whether any sink keeps ordinary lines: work that only feeds such a line can be skipped
    // when none does.
    static bool TakesInfo();

    // stderr sink: off, errors only (the program's default) or every line.
    enum class StderrMode { Off, Errors, All };
    static void SetStderr(StderrMode mode);
    // File sink: every line as "INFO <message>" or "ERROR <message>". False when it can't open.
    static bool OpenFile(const std::string& path);
    static void CloseFile();

    // In-memory capture (off unless switched on; the test suite switches it on): every line
    // since the last ClearCapture. A long run of the program keeps nothing in memory.
    static void SetCapture(bool on);
    static bool IsCapturing();
    // Kept whatever the sinks: error lines written since the process started (or Reset), and
    // the last of them, so callers can tell whether an operation reported a fault.
    static int64_t ErrorCount();
    static const std::string& LastError();
    static const std::vector<LogLine>& Captured();
    static void ClearCapture();
    static bool HasLine(std::string_view message);   // exact match, any level
    static bool HasError(std::string_view message);  // exact match, error level
    static int CountErrors();

    // Back to process start: capture cleared (capturing stays as set), file closed, stderr
    // at errors only.
    static void Reset();
};

}  // namespace dovra
