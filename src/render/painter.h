#pragma once
// The SDL2 backend: draws a draw list with an SDL renderer, a window's or a software one
// over memory. Pictures of the sprite sheets are decoded once per painter; a picture or a
// sprite that can't be drawn shows as a magenta box, its name logged once.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/picture.h"
#include "render/draw_list.h"
#include "render/fonts.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace dovra {

class Painter {
public:
    explicit Painter(SDL_Renderer* renderer);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Clears to the list's background and draws every command in order.
    void Draw(const DrawList& list);
    // Bytes held by decoded pictures and text textures.
    size_t TextureBytes() const;
    // Decodes every sheet's picture now (tools, benchmarks).
    void Preload(const std::string& sheet) { SheetPicture(sheet); }

private:
    struct Sheet {
        SDL_Texture* texture = nullptr;  // nullptr: the picture is missing or unreadable
        int width = 0, height = 0;
        bool opaque = false;
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        int64_t lastUsed = 0;
    };
    const Sheet& SheetPicture(const std::string& sheet);
    void DrawSprite(const DrawCommand& cmd);
    void DrawFill(const DrawCommand& cmd, Color color);
    void DrawText(const DrawCommand& cmd);
    SDL_Texture* RenderText(const DrawCommand& cmd, int width, int height);
    void Placeholder(const DrawCommand& cmd, const std::string& what);

    SDL_Renderer* renderer;
    Fonts fonts;
    std::map<std::string, Sheet> sheets;
    std::map<std::string, TextTexture> texts;
    std::set<std::string> reported;
    int64_t frame = 0;
};

// Draws without a display, into memory.
class OffscreenRenderer {
public:
    OffscreenRenderer();
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // The list's pixels (its width × height).
    dovra::Picture Render(const DrawList& list);
    Painter* CurrentPainter() { return painter.get(); }

private:
    void Resize(int width, int height);
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Painter> painter;
};

// What the current screen shows, drawn offscreen at width × height. The program's screen
// capture (ScreenCapture) uses this.
std::optional<dovra::Picture> RenderScreen(int width, int height);

}  // namespace dovra
