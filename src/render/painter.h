#pragma once
// The SDL2 backend: draws a draw list with an SDL renderer, a window's or a software one
// over memory. Pictures of the sprite sheets are decoded once per painter; a picture or a
// sprite that can't be drawn shows as a magenta box, its name logged once.
//
// What keeps a frame cheap: a command hidden under a later opaque one (a full-screen
// cover) is not drawn; a sprite of one flat colour is a fill; text is rasterised once per
// text, font, size, colour and box, cropped to its ink; and on the software renderer a
// scaled or tinted sprite is scaled once into a picture of its drawn size, so a frame only
// copies and blends pixels one to one.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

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
    // Bytes held by decoded pictures, text textures and scaled sprites.
    size_t TextureBytes() const;
    // Decodes every sheet's picture now (tools, benchmarks).
    void Preload(const std::string& sheet) { SheetPicture(sheet); }

private:
    // What a sprite's pixels are like, found once when its picture is decoded.
    struct Look {
        int x = 0, y = 0, width = 0, height = 0;  // the sprite's rectangle in its picture
        bool opaque = false;                      // every pixel has full alpha
        bool flat = false;                        // every pixel is the same
        uint8_t r = 0, g = 0, b = 0, a = 0;       // that pixel, when flat
    };
    struct Sheet {
        SDL_Texture* texture = nullptr;  // nullptr: the picture is missing or unreadable
        int width = 0, height = 0;
        std::map<std::string, Look> looks;  // by sprite name; "" for the whole picture
    };
    struct Cached {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        int offsetX = 0, offsetY = 0;  // texts: where the cropped ink sits in the box
        int64_t lastUsed = 0;
    };
    // A sprite as drawn on the software renderer: sheet, source x, y, w, h, drawn w, h, tint.
    using ScaledKey = std::tuple<std::string, int, int, int, int, int, int, uint32_t>;

    static Look LookAt(const dovra::Picture& picture, int x, int y, int width, int height);
    template <typename Key>
    static void LetGo(std::map<Key, Cached>& cache, int64_t frame, size_t* bytes, size_t budget);
    const Sheet& SheetPicture(const std::string& sheet);
    const Look* LookOf(const Sheet& sheet, const DrawCommand& cmd, int srcX, int srcY, int srcW, int srcH) const;
    std::vector<bool> Hidden(const DrawList& list, bool& coversTarget);
    void DrawSprite(const DrawCommand& cmd);
    void DrawFill(const DrawCommand& cmd, Color color);
    void DrawFill(const DrawCommand& cmd, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void DrawText(const DrawCommand& cmd);
    SDL_Texture* ScaledSprite(const DrawCommand& cmd, SDL_Texture* sheet, int srcX, int srcY, int srcW, int srcH,
                              int width, int height);
    Cached RenderText(const DrawCommand& cmd, int width, int height);
    void Placeholder(const DrawCommand& cmd, const std::string& what);

    SDL_Renderer* renderer;
    bool software = false;  // SDL's software renderer: scaling and tinting cost a pass over pixels
    Fonts fonts;
    std::map<std::string, Sheet> sheets;
    std::map<std::string, Cached> texts;
    std::map<ScaledKey, Cached> scaled;
    size_t scaledBytes = 0;
    std::set<std::string> reported;
    int64_t frame = 0;
};

// The picture file of a sheet, or of a sprite mesh (a bare picture at its resource path).
std::optional<std::filesystem::path> PictureFile(const std::string& sheetPath);

// Draws without a display, into memory.
class OffscreenRenderer {
public:
    OffscreenRenderer();
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // The list's pixels (its width × height), valid until the next Render.
    const dovra::Picture& Render(const DrawList& list);
    Painter* CurrentPainter() { return painter.get(); }

private:
    void Resize(int width, int height);
    dovra::Picture picture;  // the software renderer draws straight into it
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Painter> painter;
};

// What the current screen shows, drawn offscreen at width × height. The program's screen
// capture (ScreenCapture) uses this.
std::optional<dovra::Picture> RenderScreen(int width, int height);

}  // namespace dovra
