/*
 * Builds the command line, runs the chosen command and turns the outcome into the process's exit
 * code. Each Add…Command call registers its part on the parser and is handed the one
 * CommandContext that the global options write into. The work happens inside app.parse: options
 * fill the context first, then callbacks run, so everything must be registered before that call.
 */
#include <csignal>
#include <iostream>

#include "app/commands.h"
#include "app/process_state.h"
#include "platform/device.h"

int main(int argc, char** argv) {
    using namespace dovra;
    // A file-size limit (ulimit -f) makes the write that passes it fail with EFBIG, which each
    // writer reports as a failed save, instead of killing the process mid-save.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{
        "Dovra plays interactive illustrated stories told in chapters and scenes, and gives "
        "story authors and testers tools to inspect and check their content.",
        "dovra"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("--version", std::string("dovra ") + DOVRA_VERSION);
    CommandContext ctx;
    // The directory check below applies only to a value given on the command line, so this default
    // isn't checked by the parser.
    ctx.contentDir = DOVRA_DEFAULT_CONTENT;
    app.add_option("--content", ctx.contentDir, "Content folder that holds Dovra/ (default: the bundled story)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--data-dir", ctx.dataDir,
                   "Persistent data folder for progress and avatar files "
                   "(default: $XDG_DATA_HOME/dovra, else ~/.local/share/dovra)");
    app.add_option("--log-file", ctx.logFile, "Append every log line to FILE as 'INFO <msg>' or 'ERROR <msg>'");
    app.add_flag("-v,--verbose", ctx.verbose, "Also print ordinary log lines on stderr (errors always are)");
    app.add_flag_callback(
        "--open-links", [] { DeviceServices::SetOpenUrlsEnabled(true); },
        "Hand links (outside pages, the problem report) and shared pictures to xdg-open; "
        "without it they are only logged");

    AddPrefsCommand(app, ctx);
    AddInspectCommand(app, ctx);
    AddCheckCommand(app, ctx);
    AddPlayCommand(app, ctx);
    AddAutoplayCommand(app, ctx);
    AddExploreCommand(app, ctx);
    AddDriveCommand(app, ctx);
    AddShotCommand(app, ctx);
    AddJumpCommand(app, ctx);
    AddTourCommand(app, ctx);
    AddNewCommand(app, ctx);
    AddTranslateCommand(app, ctx);
    AddExportWebCommand(app, ctx);
    // At most one subcommand; with none, the callback below starts play, so a bare `dovra
    // --verbose` still plays.
    app.require_subcommand(0, 1);
    app.callback([&] {
        if (app.get_subcommands().empty()) ctx.exitCode = RunPlay(ctx, 0);
    });

    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must precede the general one, or `--help` would end as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageError(ParseErrorText(app, e));
    }
    // Screens are torn down here, while every service their objects use still exists.
    dovra::ResetProcessState();
    // RunPlay's result reaches the shell through this field, since a parser callback returns
    // nothing.
    return ctx.exitCode;
}
