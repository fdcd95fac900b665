// The menus drawn at the phone sizes the web player is made for (taller than 9:16) use the
// whole height: no band of the camera's black above or below the screen's own pictures.
#include <gtest/gtest.h>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/picture.h"

namespace {

using dovra::testing::RunDovra;
using dovra::testing::TempFolder;

// The share of black pixels in rows [from, to).
double BlackShare(const dovra::Picture& p, int from, int to) {
    int black = 0;
    for (int y = from; y < to; ++y) {
        const uint8_t* row = p.Row(y);
        for (int x = 0; x < p.width; ++x)
            if (row[x * 4] < 6 && row[x * 4 + 1] < 6 && row[x * 4 + 2] < 6) ++black;
    }
    return static_cast<double>(black) / (static_cast<double>(to - from) * p.width);
}

TEST(PhoneSizes, MenusFillTheWholeHeightOfATallPhone) {
    for (const char* screen : {"MainMenu", "EndMenu", "EditorCharacter", "SoundEditor"})
        for (const char* size : {"390x844", "360x740", "412x915"}) {
            SCOPED_TRACE(std::string(screen) + " at " + size);
            TempFolder home;
            auto out = home / "shot.png";
            auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "shot", "--screen", screen,
                                            "--size", size, "--out", out.string()});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            auto picture = dovra::LoadPng(out);
            ASSERT_TRUE(picture);
            // The strips a 9:16 screen would leave: a twentieth of the height at each end (a
            // row of pixels lost to rounding is not a band).
            int band = picture->height / 20;
            EXPECT_LT(BlackShare(*picture, 0, band), 0.1) << "black above the screen";
            EXPECT_LT(BlackShare(*picture, picture->height - band, picture->height), 0.1) << "black below it";
        }
}

}  // namespace
