#pragma once
// `dovra play --window`: the story in a desktop window.
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/story_session.h"
#include "platform/math.h"

struct SDL_Window;
struct SDL_Renderer;

namespace dovra {

class SceneWatch;

struct WindowOptions {
    int width = 0, height = 0;                         // 0: a portrait window as tall as the display allows
    int64_t maxFrames = 0;                             // stop after this many frames (smoke tests); 0 runs until closed
    const volatile std::sig_atomic_t* stop = nullptr;  // set by a signal: save and quit
    std::function<void(const std::string&)> sayFocused;  // a button's label, when Tab focuses it
    SceneWatch* watch = nullptr;                       // --watch: the scene file read again when saved
};

// True when $DISPLAY or $WAYLAND_DISPLAY names a display.
bool DisplayAvailable();

class GameWindow {
public:
    // A portrait window on the display, or nullptr with `whyNot` set (the caller falls back
    // to the terminal).
    static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string& whyNot);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Shows the app from whatever screen is loading until the window is closed (the app
    // goes to the background, then quits) or the app goes to a screen that can't be built.
    // The exit status.
    int Run();

private:
    GameWindow() = default;
    Vec2 ToDrawing(int x, int y) const;  // window point to drawing pixels
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool videoStarted = false;
};

}  // namespace dovra
