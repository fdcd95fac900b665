// `dovra export-web --content DIR --out SITE`: an author's story as a static web site. The
// story is checked first (as `dovra check` does; errors stop the export); then SITE gets the
// built web player's page and engine, the story's files packed (content.data, and
// content.json saying where each lies, as page.js unpacks them), a manifest titled after
// the story's first chapter, icons made from that chapter's thumbnail, and the offline
// copy's script stamped with the version of all of it. Any static web host can serve SITE.
// (The file is named _site: a name ending in _web.cpp would be built for the web alone.)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <regex>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "app/commands.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/resources.h"
#include "story/content_check.h"

namespace dovra {
namespace {
namespace fs = std::filesystem;

// What the web build (./setup.sh --web) leaves in build-web/ beside the source tree.
fs::path DefaultPlayer() { return fs::path(DOVRA_DEFAULT_CONTENT).parent_path() / "build-web"; }
constexpr const char* kPlayerFiles[] = {"index.html", "page.js", "voice.js", "dovra.js", "dovra.wasm", "sw.js"};
constexpr int kIconSizes[] = {192, 512};

struct Site {
    fs::path out;
    uint64_t version = 0xcbf29ce484222325ULL;  // FNV-1a of every file written

    bool Write(const std::string& name, std::string_view bytes) {
        for (unsigned char c : name) version = (version ^ c) * 0x100000001b3ULL;
        for (unsigned char c : bytes) version = (version ^ c) * 0x100000001b3ULL;
        std::string why;
        if (WriteFileAtomic(out / name, bytes, &why)) return true;
        std::cerr << "dovra export-web: can't write " << (out / name).string() << ": " << why << '\n';
        return false;
    }
};

// The story's files, in name order, under the names page.js unpacks them to.
bool WritePack(Site& site, const fs::path& story) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(story, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) {
        std::cerr << "dovra export-web: can't read " << story.string() << ": " << ec.message() << '\n';
        return false;
    }
    std::sort(files.begin(), files.end());
    std::string data;
    nlohmann::json index = {{"files", nlohmann::json::array()}};
    for (const auto& file : files) {
        std::string why;
        auto bytes = ReadWholeFile(file, &why);
        if (!bytes) {
            std::cerr << "dovra export-web: can't read " << file.string() << ": " << why << '\n';
            return false;
        }
        index["files"].push_back({"/content/Dovra/" + file.lexically_relative(story).generic_string(), data.size(),
                                  data.size() + bytes->size()});
        data += *bytes;
    }
    index["size"] = data.size();
    return site.Write("content.data", data) && site.Write("content.json", index.dump());
}

// The first chapter's name in the first language it is written in (US English first).
struct Front {
    std::string title = "Dovra";
    std::string chapter;  // its name attribute, which names its thumbnail
};

Front ReadFront(const fs::path& story) {
    Front front;
    pugi::xml_document doc;
    if (!doc.load_file((story / "XML/StoryBook.xml").c_str())) return front;
    pugi::xml_node chapter = doc.child("storyBook").child("chapter");
    front.chapter = chapter.attribute("name").as_string();
    pugi::xml_node names = chapter.child("nameLanguages");
    pugi::xml_node name = names.find_child_by_attribute("lang", "langauge", "_usa");
    if (!name) name = names.child("lang");
    if (name && *name.text().get()) front.title = name.text().get();
    return front;
}

// The chapter's thumbnail, as the chapter list shows it, scaled to `size` (each pixel the
// mean of the thumbnail's pixels it covers, or bilinear when it grows).
std::optional<Picture> Thumbnail(const fs::path& story, const std::string& chapter) {
    auto sheetText = ReadWholeFile(story / "Texture/Ui_chapters_thumbs.json");
    if (!sheetText) return std::nullopt;
    nlohmann::json sheet = nlohmann::json::parse(*sheetText, nullptr, false);
    if (!sheet.is_object() || !sheet.contains("sprites") || !sheet.contains("picture")) return std::nullopt;
    auto picture = LoadPng(story / "Texture" / sheet.value("picture", std::string()));
    if (!picture) return std::nullopt;
    for (const auto& s : sheet["sprites"]) {
        if (s.value("name", std::string()) != "chapter_" + chapter) continue;
        int x0 = s.value("x", 0), y0 = s.value("y", 0), w = s.value("w", 0), h = s.value("h", 0);
        if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > picture->width || y0 + h > picture->height)
            return std::nullopt;
        Picture block(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) block.SetPixel(x, y, picture->GetPixel(x0 + x, y0 + y));
        return block;
    }
    return std::nullopt;
}

Picture Scaled(const Picture& from, int size) {
    Picture out(size, size);
    const float sx = float(from.width) / size, sy = float(from.height) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.0f, float(from.width - 1));
            float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.0f, float(from.height - 1));
            int x0 = int(fx), y0 = int(fy);
            int x1 = std::min(x0 + 1, from.width - 1), y1 = std::min(y0 + 1, from.height - 1);
            float ax = fx - x0, ay = fy - y0;
            Color c00 = from.GetPixel(x0, y0), c10 = from.GetPixel(x1, y0), c01 = from.GetPixel(x0, y1),
                  c11 = from.GetPixel(x1, y1);
            auto mix = [&](float Color::*ch) {
                return (c00.*ch * (1 - ax) + c10.*ch * ax) * (1 - ay) + (c01.*ch * (1 - ax) + c11.*ch * ax) * ay;
            };
            Color c{mix(&Color::r), mix(&Color::g), mix(&Color::b), 1.0f};
            out.SetPixel(x, y, c);
        }
    return out;
}

std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

int Export(const fs::path& player, const fs::path& out) {
    const fs::path story = fs::path(Resources::ContentRoot()) / "Dovra";
    for (const char* file : kPlayerFiles)
        if (!fs::is_regular_file(player / file))
            return UsageError("no built web player in " + player.string() + " (" + file +
                              " is missing): build it with ./setup.sh --web, or name it with --player");
    // A folder of other files would mix with the site; an earlier export is written over.
    std::error_code ec;
    if (fs::exists(out, ec) && !fs::is_empty(out, ec) && !fs::is_regular_file(out / "content.json", ec))
        return UsageError(out.string() + " holds other files: name an empty or new folder");
    fs::create_directories(out, ec);
    if (ec) return UsageError("can't make " + out.string() + ": " + ec.message());
    // Compressed copies of an earlier export would be sent in place of the new files.
    for (const auto& e : fs::directory_iterator(out, ec))
        if (e.path().extension() == ".gz" || e.path().extension() == ".br") fs::remove(e.path(), ec);

    Site site{out};
    const Front front = ReadFront(story);
    if (!WritePack(site, story)) return 1;
    for (const char* file : {"dovra.js", "dovra.wasm", "page.js", "voice.js", "index.html"}) {
        auto bytes = ReadWholeFile(player / file);
        if (!bytes) return UsageError("can't read " + (player / file).string());
        if (std::string_view(file) == "index.html")
            *bytes = std::regex_replace(*bytes, std::regex("<title>[^<]*</title>"),
                                        "<title>" + HtmlEscaped(front.title) + "</title>");
        if (!site.Write(file, *bytes)) return 1;
    }
    auto thumbnail = Thumbnail(story, front.chapter);
    for (int size : kIconSizes) {
        std::string name = "icon-" + std::to_string(size) + ".png";
        auto icon = thumbnail ? std::optional<std::string>(EncodePng(Scaled(*thumbnail, size)))
                              : ReadWholeFile(player / name);
        if (!icon) return UsageError("can't read " + (player / name).string());
        if (!site.Write(name, *icon)) return 1;
    }
    if (!thumbnail)
        std::cerr << "dovra export-web: the first chapter has no thumbnail (chapter_" << front.chapter
                  << " in Texture/Ui_chapters_thumbs): the site has the player's icons\n";
    nlohmann::ordered_json manifest = {
        {"name", front.title}, {"short_name", front.title}, {"start_url", "./"}, {"scope", "./"},
        {"display", "standalone"}, {"orientation", "portrait"}, {"theme_color", "#1d3557"},
        {"background_color", "#1d3557"}, {"icons", nlohmann::json::array()}};
    for (int size : kIconSizes) {
        std::string side = std::to_string(size);
        manifest["icons"].push_back({{"src", "icon-" + side + ".png"}, {"sizes", side + "x" + side},
                                     {"type", "image/png"}, {"purpose", "any maskable"}});
    }
    if (!site.Write("manifest.json", manifest.dump(2) + "\n")) return 1;
    // The offline copy, stamped with this site's version: a changed story is a new copy.
    auto worker = ReadWholeFile(player / "sw.js");
    if (!worker) return UsageError("can't read " + (player / "sw.js").string());
    char version[17];
    std::snprintf(version, sizeof version, "%016llx", static_cast<unsigned long long>(site.version));
    *worker = std::regex_replace(*worker, std::regex("const VERSION = \"[^\"]*\";"),
                                 std::string("const VERSION = \"") + version + "\";");
    if (!site.Write("sw.js", *worker)) return 1;
    std::cout << "Exported \"" << front.title << "\" to " << out.string() << " (version " << version
              << "): serve it with any static web host, e.g. node web/serve.js --dir " << out.string() << '\n';
    return 0;
}

}  // namespace

void AddExportWebCommand(CLI::App& app, CommandContext& ctx) {
    auto* cmd = app.add_subcommand("export-web",
                                   "Check the story, then write it with the web player into a folder any static web "
                                   "host can serve (the page, its offline copy, a manifest and icons)");
    cmd->add_option("--content", ctx.contentDir, "Content folder that holds Dovra/ (as the global --content)")
        ->check(CLI::ExistingDirectory);
    static std::string out;
    cmd->add_option("--out", out, "The site's folder (new, empty, or an earlier export)")->required();
    static std::string player = DefaultPlayer().string();
    cmd->add_option("--player", player, "The built web player (default: build-web/ of the source tree)");
    cmd->callback([&ctx] {
        if (!ctx.Prepare(false)) return;
        CheckReport report = CheckWholeContent(true);
        for (const auto& m : report.messages)
            if (m.severity == CheckSeverity::Error) std::cout << FormatCheckLine(m) << '\n';
        if (report.ErrorCount() > 0) {
            std::cout << FormatCheckSummary(report) << '\n';
            std::cerr << "dovra export-web: the story has errors (above; `dovra check` lists the warnings too): "
                         "nothing was exported\n";
            ctx.exitCode = 1;
            return;
        }
        ctx.exitCode = Export(player, out);
    });
}

}  // namespace dovra
