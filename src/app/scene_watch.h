#pragma once
// Live preview for `dovra play --watch`: the scene file the story screen plays is looked at
// every tenth of a second. When it has been saved it is read again, and the story screen
// starts again on the line the player was on, or on the nearest one the saved-line rules
// find (story/saved_line.h). A save that can't be read (broken XML, a reader's fault) keeps
// the last good version playing, and its error is there for the front end to show.
#include <chrono>
#include <filesystem>
#include <string>

namespace dovra {

class SceneWatch {
public:
    // Looks at the scene file (at most every 0.1 s); true when the story was read again.
    bool Poll();
    // Why the last save of the scene file couldn't be read; "" when it could.
    const std::string& Error() const { return error; }

private:
    void Reload();

    std::filesystem::path file;  // the scene file watched
    std::filesystem::file_time_type seen{};
    std::chrono::steady_clock::time_point nextLook{};
    std::string error;
};

}  // namespace dovra
