#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    dovra::Log::SetStderr(dovra::Log::StderrMode::Off);
    dovra::Log::SetCapture(true);
    // A home of the tests' own: the data folder, the pictures folder and analytics lines
    // written by the device layer never land in the user's real folders.
    std::string home = (std::filesystem::temp_directory_path() / "dovra-tests-XXXXXX").string();
    bool ownHome = mkdtemp(home.data()) != nullptr;
    if (ownHome) {
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    if (ownHome) std::filesystem::remove_all(home, ec);
    return rc;
}
