// Content made to hurt the program: a chain of prefabs deeper than a reader allows, sprite
// rectangles outside their picture, a picture that declares an enormous size, a sound of an
// hour. `dovra check` reports each as an error, and the commands that read them go on
// without a crash or a memory bomb.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/xmljson.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;

fs::path CopyContent(const TempFolder& home) {
    fs::path content = home / "content";
    fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
    return content;
}

// A run killed by a signal (a stack overflow, an abort) has exit code -1.
void ExpectNoCrash(const testing::ProgramRun& run) { EXPECT_GE(run.exitCode, 0) << run.err.substr(0, 2000); }

// A chain of 5,000 prefabs, each holding the next, under the main menu: each file is shallow,
// the chain is not.
TEST(HostileAssets, APrefabChainDeeperThanTheLimitIsAnErrorNotACrash) {
    TempFolder home;
    fs::path content = CopyContent(home);
    fs::path chain = content / "Dovra/Prefabs/Chain";
    fs::create_directories(chain);
    const int links = 5000;
    for (int i = 0; i < links; ++i) {
        Json node = {{"name", "Link" + std::to_string(i)}};
        if (i + 1 < links) node["children"] = Json::array({{{"prefab", "Dovra/Prefabs/Chain/P" + std::to_string(i + 1)}}});
        std::ofstream(chain / ("P" + std::to_string(i) + ".json")) << node.dump(2);
    }
    fs::path menu = content / "Dovra/Screens/MainMenu.json";
    Json screen = Json::parse(ReadAll(menu));
    screen["roots"].push_back({{"prefab", "Dovra/Prefabs/Chain/P0"}});
    std::ofstream(menu, std::ios::trunc) << screen.dump();
    const std::string deeper =
        "prefab \"Dovra/Prefabs/Chain/P100\" nests nodes deeper than 100 levels, counting the prefabs they copy";

    auto check = RunDovra(home.path, {"--content", content.string(), "check"});
    ExpectNoCrash(check);
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("Dovra/Prefabs/Chain/P99.json:7: error: Link99: " + deeper), std::string::npos)
        << check.out.substr(0, 2000);

    auto shot = RunDovra(home.path, {"--content", content.string(), "--data-dir", (home / "data").string(), "shot",
                                     "--screen", "MainMenu", "--size", "108x192", "--out", (home / "menu.png").string()});
    ExpectNoCrash(shot);
    EXPECT_NE(shot.err.find(deeper), std::string::npos) << shot.err.substr(0, 2000);
}

// The rectangles the gallery's download once sized a copy from (4 TB for x 2e9, w 2e9).
TEST(HostileAssets, SpriteRectanglesOutsideThePictureAreErrorsAndTheGalleryGoesOn) {
    struct Case {
        const char* name;
        Json rect;
    };
    const Case cases[] = {
        {"huge", {{"x", 2e9}, {"w", 2e9}}},
        {"negative width", {{"w", -5}}},
        {"past the edge", {{"x", 1800}, {"w", 900}}},
        {"not finite in float", {{"h", 1e39}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        fs::path content = CopyContent(home);
        fs::path sheetFile = content / "Dovra/Texture/mom_gallery.json";
        Json sheet = Json::parse(ReadAll(sheetFile));
        for (auto& sprite : sheet["sprites"])
            if (sprite["name"] == "LighthouseBeam") sprite.update(c.rect);
        std::ofstream(sheetFile, std::ios::trunc) << sheet.dump(2);

        auto check = RunDovra(home.path, {"--content", content.string(), "check"});
        ExpectNoCrash(check);
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_NE(check.out.find("Dovra/Texture/mom_gallery.json:13: error: LighthouseBeam: the sprite's rectangle"),
                  std::string::npos)
            << check.out.substr(0, 2000);

        // In chapter 2, so that chapter 1's moment and its download button are there.
        fs::path data = home / "data";
        RunDovra(home.path, {"--content", content.string(), "--data-dir", data.string(), "jump", "2", "1"});
        RunDovra(home.path, {"--data-dir", data.string(), "prefs", "set", "isAppStarted", "1", "--int"});
        auto script = home / "script.txt";
        std::ofstream(script) << "wait 3\npress Canvas/MainMenu/MomentsBtn\nwait 1\n"
                                 "press Canvas/Moments/Holder_Chapters/ChapterScroll/Scroll/1/DownloadBtn\nwait 1\nquit\n";
        auto drive = RunDovra(home.path, {"--content", content.string(), "--data-dir", data.string(), "drive",
                                          "--script", script.string()});
        ExpectNoCrash(drive);
        EXPECT_NE(drive.out.find("\"path\":\"Canvas/Moments/Holder_Chapters/ChapterScroll/Scroll/1/DownloadBtn\""),
                  std::string::npos)
            << drive.out << drive.err.substr(0, 2000);
    }
}

// A PNG of a few bytes whose header declares 20000x20000 pixels (1.6 GB decoded).
std::string Chunk(const std::string& type, const std::string& data) {
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    return be(static_cast<uint32_t>(data.size())) + type + data + be(crc(type + data));
}

std::string PictureBomb(uint32_t side) {
    std::string ihdr = {static_cast<char>(side >> 24), static_cast<char>(side >> 16), static_cast<char>(side >> 8),
                        static_cast<char>(side)};
    ihdr += ihdr;
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    // An empty zlib stream: the rows are missing.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           Chunk("IEND", "");
}

// Peak memory of one run of the program, in MiB.
long PeakMiB(const TempFolder& home, const std::vector<std::string>& args, const fs::path& input = "/dev/null") {
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(input.c_str(), O_RDONLY);
        dup2(in, STDIN_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        setenv("HOME", home.path.c_str(), 1);
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        std::string program = DOVRA_BINARY;
        argv.push_back(program.data());
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss / 1024;
}

TEST(HostileAssets, APictureDeclaringAnEnormousSizeIsRefusedBeforeDecoding) {
    TempFolder home;
    fs::path content = CopyContent(home);
    std::ofstream(content / "Dovra/Texture/ui_menu.png", std::ios::binary | std::ios::trunc) << PictureBomb(20000);

    auto check = RunDovra(home.path, {"--content", content.string(), "check"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("Dovra/Texture/ui_menu.png:0: error: the picture declares 20000x20000 pixels"),
              std::string::npos)
        << check.out.substr(0, 2000);

    const std::vector<std::string> shot = {"--content", content.string(), "--data-dir", (home / "data").string(),
                                           "shot", "--screen", "MainMenu", "--size", "108x192",
                                           "--out", (home / "menu.png").string()};
    auto run = RunDovra(home.path, shot);
    ExpectNoCrash(run);
    EXPECT_NE(run.err.find("ui_menu.png can't be read: it declares 20000x20000 pixels"), std::string::npos)
        << run.err.substr(0, 2000);
    EXPECT_LT(PeakMiB(home, shot), 800);
}

// Sounds of twenty minutes as every long sound of the story (the theme, the ambiences),
// played in line mode through a real mixer (SDL's disk driver, writing to /dev/null):
// streamed, each costs a buffer; decoded whole, each took 200 MB.
TEST(HostileAssets, LongSoundsAreStreamedNotDecodedWhole) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sox to make the sound with";
    TempFolder home;
    fs::path content = CopyContent(home);
    fs::path sound = home / "long.ogg";
    std::string make = "sox -n -r 8000 -c 1 -C -1 '" + sound.string() + "' trim 0 1200";
    ASSERT_EQ(std::system(make.c_str()), 0);
    for (const auto& entry : fs::directory_iterator(content / "Dovra/Audio"))
        if (entry.path().extension() == ".ogg" && entry.path().filename() != "Flyby.ogg")
            fs::copy_file(sound, entry.path(), fs::copy_options::overwrite_existing);
    std::ofstream(home / "stdin.txt") << "\n\n\n\nq\n";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    long peak = PeakMiB(home, {"--content", content.string(), "--data-dir", (home / "data").string(), "play",
                               "--chapter", "1", "--name", "Ana"},
                        home / "stdin.txt");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    // Under the address sanitizer the same run streams in about 220 MB (its shadow memory and
    // quarantine); one sound decoded whole still adds 200 MB more.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peak, 400);
#else
    EXPECT_LT(peak, 150);
#endif
}

}  // namespace
}  // namespace dovra
