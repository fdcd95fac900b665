#pragma once
// `dovra play --window`: the story in a desktop window.
#include <csignal>
#include <cstdint>
#include <string>

#include "app/story_session.h"

namespace dovra {

struct WindowOptions {
    int width = 0, height = 0;  // 0: a portrait window as tall as the display allows
    int64_t maxFrames = 0;      // stop after this many frames (smoke tests); 0 runs until closed
    const volatile std::sig_atomic_t* stop = nullptr;  // set by a signal: save and quit
};

// True when $DISPLAY or $WAYLAND_DISPLAY names a display.
bool DisplayAvailable();

// Plays in a window until it is closed or the story leaves for a screen this program
// lacks. -1 with `whyNot` set when no window could open (the caller falls back to the
// terminal); otherwise the exit status.
int PlayInWindow(StorySession& session, const WindowOptions& options, std::string& whyNot);

}  // namespace dovra
