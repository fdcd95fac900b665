#include <gtest/gtest.h>

#include <fstream>

#include "platform/log.h"
#include "run_dovra.h"
#include "temp_folder.h"

using namespace dovra;
using dovra::testing::ReadAll;
using dovra::testing::RunDovra;
using dovra::testing::TempFolder;

namespace {
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        wasCapturing = Log::IsCapturing();
    }
    // Cases here switch the capture off; the tests that run after them in the same process
    // (one process for all of them under node) count on it.
    void TearDown() override {
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        Log::SetCapture(wasCapturing);
    }
    TempFolder dir;
    bool wasCapturing = false;
};
}  // namespace

TEST_F(LogTest, FileSinkWritesLevelThenMessage) {
    auto file = dir / "dovra.log";
    ASSERT_TRUE(Log::OpenFile(file.string()));
    Log::Info("RadimoFiksaciju Arapskog");
    Log::Error("Error XML parssing....");
    Log::Info("two\nlines");
    Log::Info("");
    Log::CloseFile();
    Log::Info("after close: not in the file");
    EXPECT_EQ(ReadAll(file), "INFO RadimoFiksaciju Arapskog\nERROR Error XML parssing....\nINFO two\nlines\nINFO \n");

    // Opening again appends.
    ASSERT_TRUE(Log::OpenFile(file.string()));
    Log::Error("again");
    Log::Reset();
    EXPECT_TRUE(ReadAll(file).ends_with("INFO \nERROR again\n"));

    EXPECT_FALSE(Log::OpenFile((dir / "no" / "such" / "folder" / "x.log").string()));
}

TEST_F(LogTest, CaptureTellsLevelsApart) {
    Log::Info("shown");
    Log::Error("failed");
    Log::Error("failed");
    EXPECT_TRUE(Log::HasLine("shown"));
    EXPECT_TRUE(Log::HasLine("failed"));
    EXPECT_FALSE(Log::HasError("shown"));
    EXPECT_TRUE(Log::HasError("failed"));
    EXPECT_FALSE(Log::HasLine("faile"));
    EXPECT_EQ(Log::CountErrors(), 2);
    ASSERT_EQ(Log::Captured().size(), 3u);
    EXPECT_EQ(Log::Captured()[0].level, LogLevel::Info);
    Log::ClearCapture();
    EXPECT_EQ(Log::Captured().size(), 0u);
}

TEST_F(LogTest, ProgramLogFileOption) {
    auto data = dir / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "prefs.sqlite3", std::ios::binary) << std::string(300, '\x7f');  // not a store
    auto logFile = dir / "run.log";

    auto run = RunDovra(dir.path, {"--data-dir", data.string(), "--log-file", logFile.string(), "prefs", "list"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string logged = ReadAll(logFile);
    EXPECT_TRUE(logged.starts_with("ERROR Preference store " + (data / "prefs.sqlite3").string() + " is unreadable"))
        << logged;
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    EXPECT_EQ(run.err, logged) << "errors also reach stderr";

    auto bad = RunDovra(
        dir.path, {"--data-dir", data.string(), "--log-file", (dir / "missing" / "x.log").string(), "prefs", "list"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}

// A long run keeps no log lines in memory: the capture is off unless switched on, while the
// error count and the last error, which callers use to tell a failed operation, still follow.
TEST_F(LogTest, WithoutCaptureNothingIsKeptButErrorsAreCounted) {
    Log::SetCapture(false);
    Log::Info("ordinary");
    Log::Error("first fault");
    Log::Error("second fault");
    EXPECT_TRUE(Log::Captured().empty());
    EXPECT_EQ(Log::ErrorCount(), 2);
    EXPECT_EQ(Log::LastError(), "second fault");
    Log::SetCapture(true);
    Log::Error("seen");
    EXPECT_TRUE(Log::HasError("seen"));
    Log::Reset();
    EXPECT_EQ(Log::ErrorCount(), 0);
    EXPECT_TRUE(Log::IsCapturing());  // Reset leaves the capture switch as it was
}

// A fault that repeats every frame is written once with a count, in the file and on
// stderr; the capture (and the error count) keep every line.
TEST_F(LogTest, ARepeatedLineIsWrittenOnceWithACount) {
    auto file = dir / "dovra.log";
    ASSERT_TRUE(Log::OpenFile(file.string()));
    Log::SetCapture(true);
    for (int i = 0; i < 33195; ++i) Log::Error("Nema odgovora");
    Log::Info("next");
    Log::Info("next");
    Log::Error("Nema odgovora");
    Log::Error("Nema odgovora");
    Log::Error("once");
    Log::CloseFile();
    EXPECT_EQ(ReadAll(file),
              "ERROR Nema odgovora\nERROR (the line above repeated 33194 more times)\nINFO next\n"
              "INFO (the line above repeated 1 more time)\nERROR Nema odgovora\n"
              "ERROR (the line above repeated 1 more time)\nERROR once\n");
    EXPECT_EQ(Log::CountErrors(), 33198);
    EXPECT_EQ(Log::ErrorCount(), 33198);
    Log::SetCapture(false);
}
