#include <gtest/gtest.h>

#include "platform/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    dovra::Log::SetStderr(dovra::Log::StderrMode::Off);
    dovra::Log::SetCapture(true);
    return RUN_ALL_TESTS();
}
