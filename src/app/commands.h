#pragma once
// The `dovra` program's subcommands. Each command file adds its subcommand to the CLI11 app;
// the callback calls Prepare() before doing its work and leaves its exit status in exitCode.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

struct CommandContext {
    std::string contentDir;  // the folder that holds "Dovra/"
    std::string dataDir;     // the persistent data folder
    std::string logFile;
    bool verbose = false;
    int exitCode = 0;

    // Applies the global options: content root, data folder (created), log sinks, and opens
    // the preference store. False, with a message on stderr, when that can't be done.
    bool Prepare(bool openPrefs = true);
    // For the commands that only read (they save nothing): no data folder is made, no
    // unfinished write removed, and the store, when `openPrefs`, is opened for reading.
    bool PrepareToRead(bool openPrefs = true);

private:
    bool PrepareFor(bool openPrefs, bool onlyReading);
};

// A user-facing failure: "dovra: <message>" on stderr, wrapped at kTerminalColumns, exit
// status 2.
int UsageError(const std::string& message);

// What the program prints fits a terminal of this width (help, messages, line mode).
constexpr size_t kTerminalColumns = 80;

// CLI11's help, with every line longer than kTerminalColumns broken at a space; the rest of
// an option's or subcommand's description stays under its description column. Set on the
// app before its subcommands are added: they take their parent's formatter.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
};

// For numbers that must be more than 0, with a plain message (CLI11's own checks print the
// whole range of the type, a 300-digit number for a float).
CLI::Validator MoreThanZero();

// The one line a command line that can't be parsed gets: CLI11's reason (or which
// subcommands a command needs), then where its help is ("see dovra prefs --help").
std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& error);

// A data folder of a run's own, removed with everything in it when the run ends (tools that
// must never move a player's saved place). `path` is empty when it couldn't be made.
class ThrowawayFolder {
public:
    ThrowawayFolder();
    ~ThrowawayFolder();
    ThrowawayFolder(const ThrowawayFolder&) = delete;
    ThrowawayFolder& operator=(const ThrowawayFolder&) = delete;
    std::string path;
};

// A picture size typed as WIDTHxHEIGHT (16 to 8192 each): an error text when it isn't one.
std::optional<std::string> ParsePictureSize(const std::string& text, int& width, int& height);

void AddPrefsCommand(CLI::App& app, CommandContext& ctx);
void AddInspectCommand(CLI::App& app, CommandContext& ctx);
void AddCheckCommand(CLI::App& app, CommandContext& ctx);
void AddPlayCommand(CLI::App& app, CommandContext& ctx);
void AddAutoplayCommand(CLI::App& app, CommandContext& ctx);
void AddExploreCommand(CLI::App& app, CommandContext& ctx);
void AddDriveCommand(CLI::App& app, CommandContext& ctx);
// What `dovra drive` runs once the content and the data folder are set: the app started at
// its first screen and driven by the script's lines. The exit status.
int RunDriveScript(std::istream& script);
void AddShotCommand(CLI::App& app, CommandContext& ctx);
void AddJumpCommand(CLI::App& app, CommandContext& ctx);
void AddTourCommand(CLI::App& app, CommandContext& ctx);
void AddNewCommand(CLI::App& app, CommandContext& ctx);
void AddTranslateCommand(CLI::App& app, CommandContext& ctx);
void AddExportWebCommand(CLI::App& app, CommandContext& ctx);

// What `dovra check` reports on the content folder set by Prepare (the layout check too
// when `withLayout`). Log lines go quiet on stderr: they come back as its messages.
struct CheckReport;
CheckReport CheckWholeContent(bool withLayout);

// `dovra play`, also what `dovra` with no subcommand does: plays chapter `chapter` (from 1;
// 0 for the saved chapter) in a window when there is a display (Auto), else in the terminal.
// `watching`: the scene file is read again when it is saved (app/scene_watch.h).
enum class PlayMode { Auto, Window, Terminal };
// With voiceOutFolder, what self-voicing says is written there (line mode only).
int RunPlay(CommandContext& ctx, int chapter, const std::string& playerName = "", PlayMode mode = PlayMode::Auto,
            int64_t maxFrames = 0, const std::string& voiceOutFolder = "", bool watching = false);

// Text helpers of the terminal player. WrapForTerminal breaks text into lines of at most
// `width` code points (at spaces where it can), in time linear in the text; ForTerminal
// turns control characters into U+FFFD so content never drives the terminal.
std::vector<std::string> WrapForTerminal(const std::string& text, size_t width);
std::string ForTerminal(std::string_view text);

// The last word of a run on its progress, once the app has saved as it does going to the
// background: `savedLine` when every save went through, else why not. True when saved; a
// run that says it wasn't exits 1.
bool SayWhetherSaved(const std::string& savedLine);

}  // namespace dovra
