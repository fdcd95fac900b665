// `dovra tour`: every state of the app drawn into a PNG, with a contact sheet (index.html) of
// them all, for an author or a reviewer to see the whole app at once. The walk is the tour's
// (app/tour.h); each state is drawn as `dovra shot` draws one.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>

#include "app/commands.h"
#include "app/tour.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "render/painter.h"
#include "story/general_global_variables.h"

namespace dovra {

namespace {

namespace fs = std::filesystem;

// The size stays text until RunTour parses it, so a bad one is answered with the same message as
// in the other picture command. An empty language list is handed to the walk as it is.
struct TourCommandOptions {
    std::string out;
    std::vector<std::string> languages;
    std::string size = "1080x1920";
};

// The file is a bare name relative to index.html, which lies in the same folder, so the links
// still work when the folder is moved. Both strings are kept raw and escaped only by WriteSheet.
struct SheetEntry {
    std::string file;
    std::string name;
};

// The ampersand has to go first: replaced later, it would also hit the "&" of "&lt;", and "<"
// would come out as "&amp;lt;". Quotes are replaced because the result also goes inside
// attributes.
std::string Html(const std::string& text) {
    return ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;"), "\"",
                      "&quot;");
}

bool WriteSheet(const fs::path& file, const std::vector<SheetEntry>& entries, int width, int height) {
    std::ofstream out(file, std::ios::trunc);
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Dovra tour</title>\n"
           "<style>body{font-family:sans-serif;background:#20242c;color:#eee;margin:16px}"
           "main{display:flex;flex-wrap:wrap;gap:12px}figure{margin:0;width:180px}"
           "img{width:180px;height:auto;display:block;background:#000}"
           "figcaption{font-size:12px;margin-top:4px;word-wrap:break-word}a{color:inherit}</style></head>\n"
           "<body><h1>Dovra tour</h1><p>"
        << entries.size() << " states, " << width << "×" << height << "</p>\n<main>\n";
    for (const auto& e : entries)
        out << "<figure><a href=\"" << Html(e.file) << "\"><img loading=\"lazy\" src=\"" << Html(e.file)
            << "\" alt=\"" << Html(e.name) << "\"></a><figcaption>" << Html(e.name) << "</figcaption></figure>\n";
    out << "</main></body></html>\n";
    // A stream that failed to open or to take a write stays failed, so this one test covers all
    // the output above it.
    return static_cast<bool>(out);
}

// "[#######.............]  35%  140/400" on one line, redrawn in place.
void ShowProgress(size_t done, size_t total) {
    constexpr size_t kBar = 30;
    // Whole-number arithmetic rounds down: 140 of 400 gives 140 * 30 / 400 = 10 marks and 35%. A
    // total of 0 shows a full bar and avoids dividing by zero.
    size_t filled = total ? done * kBar / total : kBar;
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kBar - filled, '.') << "] " << std::setw(3)
              << (total ? done * 100 / total : 100) << "%  " << done << '/' << total << std::flush;
    // The line break comes only at the end, so earlier calls overwrite the same line and later
    // messages start on a fresh one.
    if (done == total) std::cerr << '\n';
}

int RunTour(CommandContext& ctx, const TourCommandOptions& o) {
    int width = 0, height = 0;
    if (auto error = ParsePictureSize(o.size, width, height)) return UsageError(*error);
    for (const auto& language : o.languages)
        if (!GeneralGlobalVariables::IsListedLanguage(language))
            return UsageError("--lang takes language suffixes such as _usa or _ar");
    // Declared at function level because its destructor deletes the folder: it has to outlast the
    // whole walk.
    ThrowawayFolder folder;
    if (ctx.dataDir.empty()) ctx.dataDir = folder.path;
    if (!ctx.Prepare(false)) return ctx.exitCode;
    std::error_code ec;
    // The error code isn't read; the folder test below decides, so an existing folder passes and a
    // plain file of that name is refused.
    fs::create_directories(o.out, ec);
    if (!fs::is_directory(o.out)) return UsageError("can't make the folder " + o.out);

    Screen::width = width;
    Screen::height = height;
    std::vector<SheetEntry> entries;
    int failed = 0;
    std::set<std::string> taken;
    auto visit = [&](const TourState& state) {
        // Labels that are only symbols ("⚙", "♥") give the same stem: each file keeps its own.
        std::string file = state.FileStem() + ".png";
        // The insert both tests and claims a name: a second state with the stem "a" becomes
        // a-2.png, a third a-3.png.
        for (int n = 2; !taken.insert(file).second; ++n) file = state.FileStem() + "-" + std::to_string(n) + ".png";
        auto picture = RenderScreen(width, height);
        if (!picture || !SavePng(*picture, fs::path(o.out) / file)) {
            // A failed picture doesn't stop the walk. It is counted for the exit status and left
            // out of the entries, so the sheet has no link to it.
            ++failed;
            return;
        }
        entries.push_back({file, state.Name()});
    };
    TourOptions options;
    options.languages = o.languages;
    const bool terminal = isatty(STDERR_FILENO);
    // Redrawing with a carriage return only makes sense on a terminal; with stderr sent elsewhere
    // the walk gets an empty function instead.
    WalkTour(options, visit, terminal ? std::function<void(size_t, size_t)>(ShowProgress) : nullptr);
    if (!WriteSheet(fs::path(o.out) / "index.html", entries, width, height)) {
        std::cerr << "dovra: can't write " << (fs::path(o.out) / "index.html").string() << '\n';
        return 1;
    }
    std::cout << entries.size() << " states drawn into " << o.out << " (contact sheet: "
              << (fs::path(o.out) / "index.html").string() << ")\n";
    if (failed) std::cerr << "dovra: " << failed << " pictures couldn't be written\n";
    return failed ? 1 : 0;
}

}  // namespace

void AddTourCommand(CLI::App& app, CommandContext& ctx) {
    auto* cmd = app.add_subcommand("tour",
                                   "Draw every screen a player can reach and every line of every chapter into PNGs, "
                                   "with a contact sheet DIR/index.html, without a display");
    // Static because the options hold references to it and the callback runs after this function
    // has returned.
    static TourCommandOptions o;
    cmd->add_option("--out", o.out, "Folder for the pictures and index.html (made if missing)")->required();
    cmd->add_option("--lang", o.languages,
                    "Language suffixes to tour, e.g. --lang _usa _ar (default: every language the content ships)");
    cmd->add_option("--size", o.size, "Picture size WIDTHxHEIGHT (default 1080x1920)");
    cmd->callback([&ctx] { ctx.exitCode = RunTour(ctx, o); });
}

}  // namespace dovra
