/*
 * Checks the device services: opening URLs, the clipboard, named activity calls, saved pictures,
 * share files and the analytics log. Tests call through Device(), then look at the desktop
 * device's records, the captured log and the files left on disk. The device, the log and the data
 * folder are shared by the whole process, so the fixture resets the first two around each test,
 * and tests that set the data folder set it back to an empty path themselves. A recording script
 * takes the place of the real opener wherever a launch is to be observed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/text.h"

#include <nlohmann/json.hpp>
#include "temp_folder.h"

using namespace dovra;
using dovra::testing::TempFolder;

namespace {

class DeviceTest : public ::testing::Test {
protected:
    // Starts from an empty log and a fresh desktop device with URL opening off. Tests count log
    // lines exactly, so anything left from an earlier test would break them.
    void SetUp() override {
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        ResetDevice();
    }
    void TearDown() override {
        ResetDevice();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
    }

    // A stand-in opener that writes each argument it gets on its own line.
    std::filesystem::path WriteRecordingOpener(const TempFolder& dir) {
        auto script = dir / "opener.sh";
        // The output goes beside the script, as opener.sh.args, with one line per argument, so an
        // argument split in two would show as an extra line. The temporary stream closes at the
        // end of this statement, which matters because a file still open for writing may fail to
        // execute.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
        // The script is run as a program, so it needs its execute bit.
        chmod(script.c_str(), 0755);
        return script;
    }
};

}  // namespace

TEST_F(DeviceTest, UrlsOutsideHttpHttpsMailtoAreRefused) {
    // Each case pairs a URL with whether the device should accept it. Accepted ones need a known
    // scheme in either letter case; refused ones include a bare scheme, an option-like "-h",
    // spaces and control characters.
    struct Case {
        std::string url;
        bool accepted;
    };
    for (const auto& c : {
             Case{"https://example.org/page?a=1&b=2", true},
             Case{"http://example.org", true},
             Case{"HTTPS://EXAMPLE.ORG", true},
             Case{"mailto:someone@example.org?subject=Hi", true},
             Case{"file:///etc/passwd", false},
             Case{"javascript:alert(1)", false},
             Case{"ftp://example.org", false},
             Case{"example.org", false},
             Case{"-h", false},
             Case{"", false},
             Case{"https://", false},
             Case{"https://example.org/\nrm -rf", false},
             Case{"https://example.org/\x7f", false},
             Case{std::string("https://example.org/\0x", 22), false},
             Case{"https://example.org/a b", false},
         }) {
        // Clearing here makes the counts below belong to this case alone.
        Log::ClearCapture();
        EXPECT_EQ(Device().OpenUrl(c.url), c.accepted) << c.url;
        // Both outcomes log exactly one line, but only a refusal counts as an error.
        EXPECT_EQ(Log::CountErrors(), c.accepted ? 0 : 1) << c.url;
        ASSERT_EQ(Log::Captured().size(), 1u) << c.url;
        // A refused URL may itself contain a line break, which must not split the log message.
        EXPECT_EQ(Log::Captured()[0].message.find('\n'), std::string::npos) << "one line for " << c.url;
    }
    // Nothing refused was recorded as opened.
    EXPECT_EQ(CurrentDesktopDevice()->OpenedUrls().size(), 4u);
}

TEST_F(DeviceTest, UrlsAreOnlyLoggedUntilOpeningIsEnabled) {
    TempFolder dir;
    auto opener = WriteRecordingOpener(dir);
    SetDevice(std::make_unique<DesktopDevice>(opener.string()));
    // SetDevice replaced the device made in SetUp, so the pointer has to be fetched after that
    // call.
    auto* desktop = CurrentDesktopDevice();
    ASSERT_NE(desktop, nullptr);
    EXPECT_FALSE(DeviceServices::OpenUrlsEnabled());

    EXPECT_TRUE(Device().OpenUrl("https://example.org/"));
    // Had an opener been launched, it would have finished by now, so the missing output file shows
    // that none ran.
    desktop->WaitForOpeners();
    EXPECT_FALSE(std::filesystem::exists(opener.string() + ".args"));
    EXPECT_TRUE(Log::HasLine("Open URL \"https://example.org/\" (opening links is off)"));
}

// The URL holds a command substitution, backticks, a pipe and both kinds of quote. It uses ${IFS}
// where a shell command would have a space, because a URL with a real space is refused before it
// reaches the opener.
TEST_F(DeviceTest, EnabledOpenerGetsTheUrlAsOneArgumentWithoutAShell) {
    TempFolder dir;
    auto opener = WriteRecordingOpener(dir);
    SetDevice(std::make_unique<DesktopDevice>(opener.string()));
    DeviceServices::SetOpenUrlsEnabled(true);
    auto marker = dir / "injected";
    // Shell syntax in the URL must reach the program untouched and run nothing.
    std::string url = "https://example.org/?q=$(touch${IFS}" + marker.string() + ")&x=`id`;|'\"";
    ASSERT_TRUE(Device().OpenUrl(url));
    CurrentDesktopDevice()->WaitForOpeners();

    auto args = ReadWholeFile(opener.string() + ".args");
    ASSERT_TRUE(args.has_value());
    // One line equal to the whole URL means the script got a single, unaltered argument.
    EXPECT_EQ(*args, url + "\n");
    // This file would exist if a shell had expanded the touch command.
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(Log::HasLine("Open URL \"" + url + "\""));
}

// A program that can't be launched is reported by OpenUrl's own return value, without waiting for
// openers.
TEST_F(DeviceTest, MissingOpenerIsOneErrorLine) {
    SetDevice(std::make_unique<DesktopDevice>("/nonexistent/dovra-opener"));
    DeviceServices::SetOpenUrlsEnabled(true);
    EXPECT_FALSE(Device().OpenUrl("mailto:a@example.org"));
    EXPECT_EQ(Log::CountErrors(), 1);
}

// Each new text replaces the one before, with line breaks and non-ASCII text kept as they are. A
// reset device starts with an empty clipboard.
TEST_F(DeviceTest, ClipboardKeepsTheLastText) {
    EXPECT_EQ(Device().GetClipboard(), "");
    Device().SetClipboard(" action=\"ShowBG_Castle\"");
    Device().SetClipboard("مرحبا\nline two");
    EXPECT_EQ(Device().GetClipboard(), "مرحبا\nline two");
    ResetDevice();
    EXPECT_EQ(Device().GetClipboard(), "");
}

TEST_F(DeviceTest, ActivityCallsAreRecordedInOrder) {
    TempFolder dir;
    // The analytics call below writes into the data folder, so it is pointed at the test's own
    // directory.
    DataFolder::Set(dir / "data");
    auto* desktop = CurrentDesktopDevice();
    desktop->SetPicturesFolder(dir / "pictures");
    std::string pic = (dir / "pic.png").string();
    // SaveToSD fails when its source doesn't exist, so a file is made first; its content need not
    // be a real PNG.
    std::ofstream(pic) << "png";
    EXPECT_TRUE(Device().CallActivity("ShareFBlink"));
    EXPECT_TRUE(Device().CallActivity("flurryAnalytics", std::string("Chapter_1")));
    EXPECT_TRUE(Device().CallActivity("SetLevel", 7));
    EXPECT_TRUE(Device().CallActivity("SaveToSD", pic, "Album"));
    DataFolder::Set({});
    // String arguments are kept in a list and the integer argument apart from them: SetLevel has
    // an empty list and 7, while SaveToSD has two strings and no number.
    std::vector<ActivityCall> want = {
        {"ShareFBlink", {}, {}, true},
        {"flurryAnalytics", {"Chapter_1"}, {}, true},
        {"SetLevel", {}, 7, true},
        {"SaveToSD", {pic, "Album"}, {}, true},
    };
    EXPECT_EQ(desktop->ActivityCalls(), want);
    EXPECT_TRUE(Log::HasLine("Activity call SaveToSD(\"" + pic + "\", \"Album\")"));
    EXPECT_EQ(Log::CountErrors(), 0);
}

// Once the known methods are set, calling another one returns false but is still recorded, with
// succeeded false. It is not logged as an error.
TEST_F(DeviceTest, UnknownActivityMethodFailsWithoutAnError) {
    auto* desktop = CurrentDesktopDevice();
    desktop->SetActivityMethods({"ShareFBlink"});
    EXPECT_TRUE(Device().CallActivity("ShareFBlink"));
    EXPECT_FALSE(Device().CallActivity("NoSuchMethod", 3));
    ASSERT_EQ(desktop->ActivityCalls().size(), 2u);
    EXPECT_FALSE(desktop->ActivityCalls()[1].succeeded);
    EXPECT_EQ(Log::CountErrors(), 0);
}

// Swaps in a device that isn't a DesktopDevice and checks that calls reach it, then that a reset
// restores the desktop one.
TEST_F(DeviceTest, ReplaceableForTests) {
    struct FakeDevice : DeviceServices {
        int opened = 0;
        bool OpenUrl(std::string_view) override { return ++opened, true; }
        void SetClipboard(std::string_view) override {}
        std::string GetClipboard() override { return "fake"; }
        bool CallActivity(std::string_view) override { return false; }
        bool CallActivity(std::string_view, const std::string&) override { return false; }
        bool CallActivity(std::string_view, int) override { return false; }
        bool CallActivity(std::string_view, const std::string&, const std::string&) override { return false; }
    };
    auto fake = std::make_unique<FakeDevice>();
    // SetDevice takes ownership, so this pointer is kept for inspection and must not be used after
    // ResetDevice below.
    auto* raw = fake.get();
    SetDevice(std::move(fake));
    EXPECT_EQ(CurrentDesktopDevice(), nullptr);
    // The desktop device would refuse this text for lack of a scheme. The fake gets it unchecked,
    // so the check belongs to the device and not to Device().
    Device().OpenUrl("anything");
    EXPECT_EQ(raw->opened, 1);
    EXPECT_EQ(Device().GetClipboard(), "fake");
    // Turned on just so that the reset below can be seen to turn it off again.
    DeviceServices::SetOpenUrlsEnabled(true);
    ResetDevice();
    EXPECT_NE(CurrentDesktopDevice(), nullptr);
    EXPECT_FALSE(DeviceServices::OpenUrlsEnabled());
}

// Saves the same file name three times with different content. Later copies get a number before
// the extension, from -2 upwards, and the earlier ones keep their content.
TEST_F(DeviceTest, SaveToSDNeverReplacesAnEarlierPicture) {
    TempFolder dir;
    auto* desktop = CurrentDesktopDevice();
    desktop->SetPicturesFolder(dir / "pictures");
    auto source = dir / "Moment_3.png";
    std::vector<std::string> contents = {"first", "second", "third"};
    for (const auto& content : contents) {
        // Rewrites the one source file, which is closed again before the call reads it.
        std::ofstream(source) << content;
        ASSERT_TRUE(Device().CallActivity("SaveToSD", source.string(), "VistrelMoments"));
    }
    auto album = dir / "pictures" / "VistrelMoments";
    std::vector<std::string> names = {"Moment_3.png", "Moment_3-2.png", "Moment_3-3.png"};
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadWholeFile(album / names[i]), contents[i]) << names[i];
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(album), {}), 3) << "no temporary file left";
    EXPECT_EQ(Log::CountErrors(), 0);
}

// Each case blocks the save in a different way and must give false and one error. Afterwards the
// source and the earlier picture are compared with what was written here.
TEST_F(DeviceTest, SaveToSDThatCannotWriteIsOneErrorLineAndLosesNothing) {
    TempFolder dir;
    auto* desktop = CurrentDesktopDevice();
    auto source = dir / "Moment_1.png";
    std::ofstream(source) << "picture";
    struct Case {
        std::string what;
        std::filesystem::path pictures;
        std::string album;
    };
    std::filesystem::create_directories(dir / "pictures");
    std::ofstream(dir / "pictures" / "earlier.png") << "earlier";
    // A plain file takes the name the album folder would need, so the folder can't be created.
    std::ofstream(dir / "pictures" / "VistrelMoments") << "a file, not a folder";
    std::ofstream(dir / "plain-file") << "x";
    for (const auto& c : {
             Case{"album is a file", dir / "pictures", "VistrelMoments"},
             Case{"pictures folder under a file", dir / "plain-file" / "Pictures", "VistrelMoments"},
             Case{"album climbs out", dir / "pictures", ".."},
             Case{"album with a slash", dir / "pictures", "a/b"},
         }) {
        Log::ClearCapture();
        desktop->SetPicturesFolder(c.pictures);
        EXPECT_FALSE(Device().CallActivity("SaveToSD", source.string(), c.album)) << c.what;
        EXPECT_EQ(Log::CountErrors(), 1) << c.what;
    }
    Log::ClearCapture();
    EXPECT_FALSE(Device().CallActivity("SaveToSD", (dir / "missing.png").string(), "VistrelMoments"));
    EXPECT_EQ(Log::CountErrors(), 1);
    EXPECT_EQ(ReadWholeFile(dir / "pictures" / "earlier.png"), "earlier");
    EXPECT_EQ(ReadWholeFile(source), "picture");
    // The two entries are earlier.png and the file named VistrelMoments, so the failed saves added
    // nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "pictures"), {}), 2);
}

TEST_F(DeviceTest, ShareFileIsWrittenWholeAndHandedToTheDesktop) {
    TempFolder dir;
    DataFolder::Set(dir / "data");
    auto opener = WriteRecordingOpener(dir);
    SetDevice(std::make_unique<DesktopDevice>(opener.string()));
    // The widths differ, 3 against 5, so the width read back later tells which picture the file
    // holds.
    Picture red(3, 2), blue(5, 4);
    red.SetPixel(0, 0, Color{1, 0, 0, 1});
    blue.SetPixel(0, 0, Color{0, 0, 1, 1});
    auto first = WriteSharePicture(red);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, dir / "data" / "ShareScreenShoot.png");
    auto second = WriteSharePicture(blue);
    ASSERT_EQ(second, first) << "one share file, replaced";
    Log::ClearCapture();
    // An empty picture fails to encode. The file from the second write must survive that, which
    // the width of 5 below confirms.
    EXPECT_FALSE(WriteSharePicture(Picture{}).has_value()) << "a picture that can't be encoded";
    EXPECT_EQ(Log::CountErrors(), 1);
    auto kept = LoadPng(*first);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->width, 5) << "the failed share left the earlier file whole";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data"), {}), 1) << "no temporary file left";

    DeviceServices::SetOpenUrlsEnabled(true);
    ASSERT_TRUE(Device().CallActivity("ShareToAll", first->string(), "https://example.org/app"));
    CurrentDesktopDevice()->WaitForOpeners();
    // Just the file path reaches the opener; the link given as second argument does not.
    EXPECT_EQ(ReadWholeFile(opener.string() + ".args"), first->string() + "\n");
    Log::ClearCapture();
    EXPECT_FALSE(Device().CallActivity("ShareToAll", (dir / "none.png").string(), "x"));
    EXPECT_EQ(Log::CountErrors(), 1);
    DataFolder::Set({});
}

// The events contain quotes, a line break, a backslash, a tab and Arabic text. They must be
// escaped so that each event stays on one line and parses back to the same string.
TEST_F(DeviceTest, AnalyticsEventsAreJsonLinesInTheDataFolder) {
    TempFolder dir;
    DataFolder::Set(dir / "data");
    std::vector<std::string> events = {"Chapter_1", "Promotion_\"quoted\"", "line\nbreak", "مرحبا \\ tab\t"};
    for (const auto& event : events) EXPECT_TRUE(Device().CallActivity("flurryAnalytics", event));
    auto text = ReadWholeFile(dir / "data" / "analytics.jsonl");
    // Put back before the first ASSERT, which would leave the test early on failure.
    DataFolder::Set({});
    ASSERT_TRUE(text.has_value());
    std::vector<std::string> lines = Split(*text, '\n');
    // The text ends with a newline, so splitting four events gives five pieces, the last one
    // empty.
    ASSERT_EQ(lines.size(), events.size() + 1);
    EXPECT_EQ(lines.back(), "") << "every line ends with a newline";
    for (size_t i = 0; i < events.size(); ++i) {
        auto record = nlohmann::json::parse(lines[i]);
        EXPECT_EQ(record.at("event"), events[i]);
        // The time changes with every run, so its length is checked instead of its value.
        EXPECT_EQ(record.at("time").get<std::string>().size(), 20u) << lines[i];
    }
}
