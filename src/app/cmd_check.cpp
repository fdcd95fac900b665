// `dovra check`: the content validator authors run before shipping.
#include <iostream>

#include "app/commands.h"
#include "app/layout_check.h"
#include "app/screen_check.h"
#include "i18n/font_check.h"
#include "platform/log.h"
#include "story/content_check.h"

namespace dovra {

CheckReport CheckWholeContent(bool withLayout) {
    Log::SetStderr(Log::StderrMode::Off);  // the loader's lines come back as check messages
    // The screens are checked first (a loader reports a file's faults on its first read
    // only); their messages still follow the story's.
    CheckReport screenReport;
    CheckScreenContent(screenReport);
    const auto screens = ReadScreenFacts();
    CheckReport report = CheckContent(screens ? &*screens : nullptr);
    report.messages.insert(report.messages.end(), screenReport.messages.begin(), screenReport.messages.end());
    CheckFonts(report);
    if (withLayout) CheckLayout(report);
    return report;
}

void AddCheckCommand(CLI::App& app, CommandContext& ctx) {
    auto* check = app.add_subcommand("check",
                                     "Check every story file, screen, prefab and animator of the content folder and "
                                     "report content errors "
                                     "as FILE:LINE: error: message (exit 1 when there are errors)");
    static bool asJson = false;
    check->add_flag("--json", asJson, "Print the messages as a JSON array of {file, line, severity, message}, with \"kind\": \"layout\" "
                    "for the layout check's");
    // The layout check plays every line of the story on the story screen, about a millisecond
    // a line and language: an author of a long story may want the rest of the check alone.
    static bool withoutLayout = false;
    check->add_flag("--no-layout", withoutLayout,
                    "Skip the layout check (every screen and story line laid out in every language; the slow part "
                    "on a long story)");
    check->callback([&ctx] {
        if (!ctx.PrepareToRead(false)) return;
        CheckReport report = CheckWholeContent(!withoutLayout);
        if (asJson) {
            std::cout << FormatCheckJson(report) << '\n';
        } else {
            for (const auto& m : report.messages) std::cout << FormatCheckLine(m) << '\n';
            std::cout << FormatCheckSummary(report) << '\n';
        }
        ctx.exitCode = report.ErrorCount() > 0 ? 1 : 0;
    });
}

}  // namespace dovra
