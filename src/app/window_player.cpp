// The window player: the story drawn in an SDL2 window at the engine's fixed frame time
// (60 frames a second), a click or touch tapping the topmost button under it, Escape or
// the mouse's back button as the back key, and closing the window as the app going to the
// background (progress saved) before quitting.
#include "app/window_player.h"

#include "app/commands.h"
#include "app/scene_watch.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/audio_device.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/screens.h"
#include "render/draw_list.h"
#include "render/focus.h"
#include "render/painter.h"

namespace dovra {

namespace {

// A phone held upright, as tall as the display comfortably allows.
void WindowSize(int& width, int& height) {
    width = 540, height = 960;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 200) {
        height = std::min(1920, usable.h * 9 / 10);
        width = height * 9 / 16;
    }
}

}  // namespace

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions& options, std::string& whyNot) {
    std::unique_ptr<GameWindow> w(new GameWindow());
    w->options = options;
    // A real display only: SDL's offscreen and dummy drivers would "open" a window no one sees.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        whyNot = std::string("the display can't be used: ") + SDL_GetError();
        return nullptr;
    }
    w->videoStarted = true;
    int width = options.width, height = options.height;
    if (width <= 0 || height <= 0) WindowSize(width, height);
    w->window = SDL_CreateWindow("Dovra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window) {
        whyNot = std::string("no window could open: ") + SDL_GetError();
        return nullptr;
    }
    w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_ACCELERATED);
    if (!w->renderer) w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer) {
        whyNot = std::string("the window can't be drawn: ") + SDL_GetError();
        return nullptr;
    }
    return w;
}

GameWindow::~GameWindow() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Vec2 GameWindow::ToDrawing(int x, int y) const {
    // Window points to drawing pixels (they differ on high-density screens).
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &dw, &dh);
    return {x * static_cast<float>(dw) / std::max(ww, 1), y * static_cast<float>(dh) / std::max(wh, 1)};
}

namespace {
// A band across the top of the window: the edited scene file that couldn't be read.
void ShowWatchError(DrawList& list, const std::string& error) {
    const float h = list.height * 0.16f;
    DrawCommand band;
    band.kind = DrawCommand::Kind::Fill;
    band.path = "(watch)";
    band.box = {0, 0, float(list.width), h};
    band.color = {0.11f, 0.21f, 0.34f, 0.94f};
    list.commands.push_back(band);
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.path = "(watch)/Text";
    text.box = {h * 0.15f, h * 0.1f, float(list.width) - h * 0.3f, h * 0.8f};
    text.color = {0.95f, 0.89f, 0.78f, 1};
    text.text = "The edited scene file can't be read: " + error + ". The last good version plays on.";
    text.font = "Noto Sans";
    text.fontSize = h * 0.14f;
    text.alignment = TextAnchor::MiddleLeft;
    list.commands.push_back(text);
}
}  // namespace

int GameWindow::Run() {
    // The window follows every screen the app goes to; a screen that can't be built ends it.
    std::string failed;
    int subscription = ScreenManager::OnScreenLoaded([&failed](const std::string& name, bool loaded) {
        if (!loaded && failed.empty()) failed = name;
    });
    AudioDevice::Open();
    AudioDevice::WaitUntilProbed();  // its SDL calls are not made beside this thread's
    {
        Painter painter(renderer);
        DrawList shown;  // what the player sees: taps land on it
        PointerGesture gesture;
        KeyboardFocus focus;
        using clock = std::chrono::steady_clock;
        const auto frame = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(Time::frameTime));
        auto next = clock::now();
        bool quit = false;
        int64_t frames = 0;
        while (!quit && !(options.stop && *options.stop)) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                switch (e.type) {
                    case SDL_QUIT: quit = true; break;
                    case SDL_MOUSEBUTTONDOWN:
                        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events below have it
                        if (e.button.button == SDL_BUTTON_X1) {
                            AppInput::PressBack();
                            break;
                        }
                        if (e.button.button == SDL_BUTTON_LEFT) gesture.Down(shown, ToDrawing(e.button.x, e.button.y));
                        break;
                    case SDL_MOUSEMOTION:
                        if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
                            gesture.Move(shown, ToDrawing(e.motion.x, e.motion.y));
                        break;
                    case SDL_MOUSEBUTTONUP:
                        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                            gesture.Up(shown);
                        break;
                    case SDL_MOUSEWHEEL: {
                        // One notch moves the list under the pointer by a good part of a row.
                        int mx = 0, my = 0;
                        SDL_GetMouseState(&mx, &my);
                        Vec2 at = ToDrawing(mx, my);
                        float notch = 120 * shown.canvasScale;
                        float dy = e.wheel.preciseY, dx = e.wheel.preciseX;
                        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
                        ScrollAt(shown, at.x, at.y, -dx * notch, dy * notch);
                        break;
                    }
                    case SDL_FINGERDOWN: gesture.Down(shown, {e.tfinger.x * shown.width, e.tfinger.y * shown.height}); break;
                    case SDL_FINGERMOTION:
                        gesture.Move(shown, {e.tfinger.x * shown.width, e.tfinger.y * shown.height});
                        break;
                    case SDL_FINGERUP: gesture.Up(shown); break;
                    case SDL_KEYDOWN:
                        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) AppInput::PressBack();
                        // Keyboard play: Tab (Shift-Tab back) between the buttons, Enter presses.
                        if (e.key.keysym.sym == SDLK_TAB) {
                            auto button = focus.Move(shown, (e.key.keysym.mod & KMOD_SHIFT) == 0);
                            if (button && options.sayFocused) options.sayFocused(button->label);
                        }
                        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) focus.Press(shown);
                        break;
                    default: break;
                }
            }
            if (quit) break;
            Engine::Step();
            AudioDevice::Sync();
            if (!failed.empty()) break;
            if (options.watch) options.watch->Poll();
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(renderer, &w, &h);
            Screen::width = w;
            Screen::height = h;
            shown = BuildDrawList(w, h);
            focus.DrawRing(shown);  // drawn only: the ring takes no taps
            if (options.watch && !options.watch->Error().empty()) ShowWatchError(shown, options.watch->Error());
            painter.Draw(shown);
            SDL_RenderPresent(renderer);
            ++frames;
            if (options.maxFrames > 0 && frames >= options.maxFrames) break;
            next += frame;
            auto now = clock::now();
            if (now - next > std::chrono::milliseconds(250)) next = now;  // fell behind: don't race to catch up
            std::this_thread::sleep_until(next);
        }
    }
    // Closing the window is the app going to the background: the story saves its place.
    AppInput::SetPaused(true);
    AudioDevice::Close();
    ScreenManager::Unsubscribe(subscription);
    if (!failed.empty()) {
        std::cout << StorySession::EndLine(failed) << '\n';
        bool saved = SayWhetherSaved("");
        if (Resources::Exists("Dovra/Screens/" + failed, ".json")) {
            std::cerr << "dovra: the screen " << failed << " couldn't be built: " << ScreenManager::LastLoadError()
                      << '\n';
            return 1;
        }
        return saved ? 0 : 1;
    }
    return SayWhetherSaved("Saved. Run dovra again to go on from this line.") ? 0 : 1;
}

}  // namespace dovra
