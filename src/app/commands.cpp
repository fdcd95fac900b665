/*
 * Prepares the ground a command runs on and words the answers to a command line that can't be
 * used. A command calls Prepare or PrepareToRead before its work; both lead to PrepareFor, which
 * sets up the log, content root and data folder in that order and, on failure, leaves the status
 * in exitCode. UsageError prints wrapped text and returns status 2, so a check such as
 * ParsePictureSize need only hand back its sentence. Help text and parse errors are reshaped from
 * what CLI11 produces. A ThrowawayFolder has to outlive the work that uses it as the data folder.
 */
#include "app/commands.h"

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <iostream>
#include <regex>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace dovra {
namespace fs = std::filesystem;

namespace {
// Continuation lines of a wrapped message start this far in.
constexpr size_t kContinuationIndent = 2;
}  // namespace

int UsageError(const std::string& message) {
    const auto lines = WrapForTerminal("dovra: " + message, kTerminalColumns);
    std::cerr << (lines.empty() ? "dovra:" : lines[0]) << '\n';
    if (lines.size() > 1) {
        // The rest is wrapped again for the narrower room after the indent.
        std::string rest;
        // Joins the leftover lines with single spaces before wrapping again, because they were
        // broken for the full width and have less room once indented.
        for (size_t i = 1; i < lines.size(); ++i) rest += (i > 1 ? " " : "") + lines[i];
        for (const auto& line : WrapForTerminal(rest, kTerminalColumns - kContinuationIndent))
            std::cerr << std::string(kContinuationIndent, ' ') << line << '\n';
    }
    return 2;
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
    std::string out;
    for (const auto& line : Split(CLI::Formatter::make_help(app, std::move(name), mode), '\n')) {
        // Counted in code points, so a line with multi-byte UTF-8 letters isn't taken for longer
        // than it looks.
        if (CodePointCount(line) <= kTerminalColumns) {
            out += line + '\n';
            continue;
        }
        // A row of a table ("  --name TEXT   description") goes on under its description;
        // any other line (the command's own description) from the left margin.
        const bool row = !line.empty() && line[0] == ' ' && line.size() > column_width_;
        const size_t indent = row ? column_width_ : 0;
        const auto parts = WrapForTerminal(line.substr(indent), kTerminalColumns - indent);
        // The first part keeps the option's name from the original line; later parts get blanks
        // instead. With a column width of 30, they start after 30 spaces.
        for (size_t i = 0; i < parts.size(); ++i)
            out += (i == 0 ? line.substr(0, indent) : std::string(indent, ' ')) + parts[i] + '\n';
    }
    return out;
}

CLI::Validator MoreThanZero() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            float number = 0;
            // Written as a negated comparison so that NaN is refused too; "number <= 0" would be
            // false for it.
            if (!ParseFloat(value, number) || !(number > 0)) return "must be more than 0, not " + value;
            return {};
        },
        "more than 0");
}

std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& error) {
    // The deepest subcommand the command line named is the one whose help answers it.
    std::string command = "dovra";
    const CLI::App* at = &app;
    // Without a filter, CLI11 returns only the subcommands that were given, so this follows the
    // command line down, for example to "dovra translate export".
    while (!at->get_subcommands().empty()) {
        at = at->get_subcommands().front();
        command += " " + at->get_name();
    }
    std::string reason = error.what();
    // With a filter it returns the defined subcommands instead, whether given or not.
    const auto offered = at->get_subcommands([](const CLI::App*) { return true; });
    if (at != &app && at->get_require_subcommand_min() > 0 && !offered.empty()) {
        // For a bare "dovra translate" this gives "translate needs export or import (see dovra
        // translate --help)".
        reason = command.substr(std::string("dovra ").size()) + " needs";
        for (size_t i = 0; i < offered.size(); ++i)
            reason += std::string(i == 0 ? " " : i + 1 == offered.size() ? " or " : ", ") + offered[i]->get_name();
    }
    return reason + " (see " + command + " --help)";
}

bool CommandContext::Prepare(bool openPrefs) { return PrepareFor(openPrefs, false); }

bool CommandContext::PrepareToRead(bool openPrefs) { return PrepareFor(openPrefs, true); }

bool CommandContext::PrepareFor(bool openPrefs, bool onlyReading) {
    Log::SetStderr(verbose ? Log::StderrMode::All : Log::StderrMode::Errors);
    if (!logFile.empty() && !Log::OpenFile(logFile)) {
        std::cerr << "dovra: can't open log file " << logFile << '\n';
        exitCode = 2;
        return false;
    }
    Resources::SetContentRoot(contentDir);
    fs::path data = dataDir.empty() ? DataFolder::DefaultPath() : fs::path(dataDir);
    std::error_code ec;
    // When only reading, nothing is created, and the error code stays clear for the test below.
    if (!onlyReading) fs::create_directories(data, ec);
    if (ec) {
        std::cerr << "dovra: can't create data folder " << data.string() << ": " << ec.message() << '\n';
        exitCode = 2;
        return false;
    }
    DataFolder::Set(data);
    if (!onlyReading) DataFolder::RemoveStaleTemporaries();
    // A store that is busy or can't be opened is left as it is, and nothing runs on an empty
    // stand-in: what it holds would look lost.
    if (openPrefs && !(onlyReading ? Prefs::OpenForReading(data) : Prefs::Open(data))) {
        std::cerr << "dovra: the saved progress can't be used: " << Prefs::CheckWritable().value_or("") << '\n';
        // Status 1, not 2: the command line was fine, but the store could not be used.
        exitCode = 1;
        return false;
    }
    return true;
}

std::optional<std::string> ParsePictureSize(const std::string& text, int& width, int& height) {
    std::smatch m;
    // At most five digits a side keeps stoi from overflowing; 99999 still parses and is refused by
    // the range test. The whole text must match, so "1080x1920px" fails.
    static const std::regex pattern("([0-9]{1,5})x([0-9]{1,5})");
    if (!std::regex_match(text, m, pattern)) return "--size is WIDTHxHEIGHT, e.g. 1080x1920";
    width = std::stoi(m[1]), height = std::stoi(m[2]);
    if (width < 16 || height < 16 || width > 8192 || height > 8192)
        return "--size must be between 16x16 and 8192x8192";
    return std::nullopt;
}

ThrowawayFolder::ThrowawayFolder() {
    std::string pattern = (fs::temp_directory_path() / "dovra-shot-XXXXXX").string();
    // mkdtemp fills in the X's in place, so on success the pattern is the real path. On failure
    // the path stays empty, which callers can test.
    if (mkdtemp(pattern.data())) path = pattern;
}

ThrowawayFolder::~ThrowawayFolder() {
    std::error_code ec;
    // The error code keeps remove_all from throwing out of a destructor.
    if (!path.empty()) fs::remove_all(path, ec);
}

}  // namespace dovra
