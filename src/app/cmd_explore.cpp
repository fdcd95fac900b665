// `dovra explore`: every path of the story walked with its own branching rules, for authors:
// which scenes and chapter ends are reached and by how many paths, what no path reaches and
// why, where the story stalls or goes round.
#include <iostream>

#include "app/commands.h"
#include "platform/log.h"
#include "story/explore.h"
#include "story/general_global_variables.h"
#include "story/session.h"

namespace dovra {

void AddExploreCommand(CLI::App& app, CommandContext& ctx) {
    auto* cmd =
        app.add_subcommand("explore",
                           "Walk every answer of every choice from a new player's start and report the scenes and "
                           "chapter ends reached (with exact path counts), what no path reaches and why, stalls "
                           "and cycles (exit 1 when a scene is unreachable or the story stalls)");
    static ExploreOptions options;
    static bool asJson = false;
    static std::string language = "_usa";
    cmd->add_option("--chapter", options.chapter,
                    "Explore only chapter N (from 1), entered as the chapters before it can leave it");
    cmd->add_option("--lang", language, "Story language whose scene files are walked")->default_str("_usa");
    cmd->add_flag("--json", asJson, "Print one JSON document instead of the text report");
    cmd->callback([cmd, &ctx] {
        // A typed 0 or less is -1, which the walk answers with the chapters there are.
        if (cmd->count("--chapter") && options.chapter < 1) options.chapter = -1;
        if (!ctx.PrepareToRead(false)) return;
        if (!GeneralGlobalVariables::IsListedLanguage(language)) {
            ctx.exitCode = UsageError("unknown language suffix " + language);
            return;
        }
        Session::Current().general.strMyLanguage = language;
        // The walk's own lines would repeat each content error many times; the report lists
        // each once.
        Log::SetStderr(ctx.verbose ? Log::StderrMode::All : Log::StderrMode::Off);
        ExploreResult result = ExploreStory(options);
        if (!result.error.empty()) {
            ctx.exitCode = UsageError(result.error);
            return;
        }
        std::cout << (asJson ? FormatExploreJson(result.report) + "\n" : FormatExploreText(result.report));
        ctx.exitCode = result.report.Failed() ? 1 : 0;
    });
}

}  // namespace dovra
