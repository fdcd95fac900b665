/*
 * Turns a draw list into SDL calls, for a window or for memory. Each frame first walks the list
 * backwards to find what later opaque boxes hide, then forwards to draw the rest, and last drops
 * cached textures that have gone idle. Fills, sprites and texts each have their own path; sprites
 * and texts go through caches of textures bound to the painter's renderer, stamped with the frame
 * counter that eviction reads. The offscreen half owns a software renderer over a plain pixel
 * buffer and rebuilds the painter with it whenever the size changes. Those parts depend on one
 * another, so they are taken down in the order painter, renderer, surface.
 */
#include "render/painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace dovra {

namespace {

// Rounds to nearest, so 0.5 gives 127.5 and then 128. Opacity tests compare this rounded byte with
// 255, so they agree with what is really drawn.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.f)); }

SDL_FRect ToSdl(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// SDL's modulation of a channel by a tint.
uint8_t Modulate(uint8_t value, uint8_t by) { return static_cast<uint8_t>(value * by / 255); }

// A pixel rectangle [x0, x1) × [y0, y1).
struct PixelBox {
    // Right and bottom edges are excluded: [0, 10) and [10, 20) share no pixel, and Meets says so.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Contains(const PixelBox& o) const { return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1; }
    bool Meets(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    // Widened before multiplying, so a large box can't overflow an int.
    int64_t Area() const { return static_cast<int64_t>(x1 - x0) * (y1 - y0); }
};

// The box a command draws into: texts take whole pixels.
Rect DrawnBox(const DrawCommand& cmd) {
    // Must round as DrawText does, or the hidden test would work on a smaller box than the one
    // painted.
    Rect r = cmd.box;
    if (cmd.kind == DrawCommand::Kind::Text) {
        r.width = std::ceil(r.width);
        r.height = std::ceil(r.height);
    }
    return r;
}

// Every pixel a command may touch. Renderers differ in how they round a box to pixels
// (the software one truncates its corner and size, others sample pixel centres), so this
// holds all of them; turned boxes get their corners' bounds and a pixel more.
PixelBox Touched(const DrawCommand& cmd) {
    Rect r = DrawnBox(cmd);
    // The low edge takes the smaller of floor and truncation, which differ left of zero (-0.5
    // floors to -1 but truncates to 0). The high edge allows at least one pixel. Example: x 10.6
    // and width 5.8 give 10 to max(17, 10 + 5), so [10, 17); x 10 and width 0 still give [10, 11).
    if (cmd.rotation == 0) {
        int tx = static_cast<int>(r.x), ty = static_cast<int>(r.y);
        return {std::min(static_cast<int>(std::floor(r.x)), tx), std::min(static_cast<int>(std::floor(r.y)), ty),
                std::max(static_cast<int>(std::ceil(r.x + r.width)), tx + std::max(static_cast<int>(r.width), 1)),
                std::max(static_cast<int>(std::ceil(r.y + r.height)), ty + std::max(static_cast<int>(r.height), 1))};
    }
    float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    float rad = cmd.rotation * static_cast<float>(M_PI) / 180.f;
    // Half extents of the upright box around the turned one. A 100 × 20 box turned by 90 degrees
    // gets hw = 10 and hh = 50.
    float hw = (std::abs(std::cos(rad)) * r.width + std::abs(std::sin(rad)) * r.height) / 2;
    float hh = (std::abs(std::sin(rad)) * r.width + std::abs(std::cos(rad)) * r.height) / 2;
    return {static_cast<int>(std::floor(cx - hw)) - 1, static_cast<int>(std::floor(cy - hh)) - 1,
            static_cast<int>(std::ceil(cx + hw)) + 1, static_cast<int>(std::ceil(cy + hh)) + 1};
}

// The pixels an unturned box surely covers, however the renderer rounds it.
PixelBox SurelyCovered(const Rect& r) {
    // The counterpart of Touched, erring inwards: x 10.6 and width 5.8 start at 11 and end at
    // min(16, 10 + 5), so [11, 15). A thin box can come out empty or inverted, which Hidden checks
    // for before using it.
    return {static_cast<int>(std::ceil(r.x)), static_cast<int>(std::ceil(r.y)),
            std::min(static_cast<int>(std::floor(r.x + r.width)), static_cast<int>(r.x) + static_cast<int>(r.width)),
            std::min(static_cast<int>(std::floor(r.y + r.height)), static_cast<int>(r.y) + static_cast<int>(r.height))};
}

// 96 MiB, counted at four bytes a pixel. It is a soft limit: sprites drawn in the current frame
// are kept even beyond it.
constexpr size_t kScaledBudget = 96u << 20;

}  // namespace

// A sheet that names its picture is looked up beside the sheet itself; otherwise the picture is
// the path with .png added. An empty result means that the path was not accepted, and SheetPicture
// then treats the picture as missing.
std::optional<std::filesystem::path> PictureFile(const std::string& sheetPath) {
    if (const SpriteSheet* sheet = Resources::LoadSpriteSheet(sheetPath); sheet && !sheet->picture.empty()) {
        // Keeps the trailing slash. Without a slash in the path, rfind gives npos, npos + 1 wraps
        // to 0 and the folder is empty, so the picture's name stands alone.
        std::string folder = sheetPath.substr(0, sheetPath.rfind('/') + 1);
        return Resources::CheckedPath(folder + sheet->picture);
    }
    auto base = Resources::CheckedPath(sheetPath);
    if (!base) return std::nullopt;
    *base += ".png";
    // Appended, not replaced, so a dot already in the name survives.
    return base;
}


// Whether every pixel of the picture's rectangle has full alpha, and whether all are one.
Painter::Look Painter::LookAt(const dovra::Picture& picture, int x, int y, int width, int height) {
    // The caller must pass a rectangle inside the picture, as the rows are read unchecked. An
    // empty rectangle stays neither opaque nor flat.
    Look look{x, y, width, height};
    if (width <= 0 || height <= 0) return look;
    const uint8_t* first = picture.Row(y) + static_cast<size_t>(x) * 4;
    look.r = first[0], look.g = first[1], look.b = first[2], look.a = first[3];
    look.opaque = look.flat = true;
    // Every pixel is compared with the first one. The scan ends after the row in which both
    // answers have become false, so ordinary artwork costs little.
    for (int row = y; row < y + height && (look.opaque || look.flat); ++row) {
        const uint8_t* p = picture.Row(row) + static_cast<size_t>(x) * 4;
        for (int i = 0; i < width; ++i, p += 4) {
            look.opaque = look.opaque && p[3] == 255;
            look.flat = look.flat && std::memcmp(p, first, 4) == 0;
        }
    }
    return look;
}

// Drops what hasn't been drawn for a while (the typed steps of a line, a finished fade), or,
// past the budget, everything this frame didn't draw.
template <typename Key>
void Painter::LetGo(std::map<Key, Cached>& cache, int64_t frame, size_t* bytes, size_t budget) {
    // Decided once before the loop, so a cache over its budget loses everything idle, not just
    // enough to fit. An entry last used in frame 100 goes at the end of frame 131, or at the end
    // of 101 when over budget; one used in this frame has idle 0 and stays.
    bool over = bytes && *bytes > budget;
    for (auto it = cache.begin(); it != cache.end();) {
        int64_t idle = frame - it->second.lastUsed;
        if (idle > 30 || (over && idle > 0)) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            // Must subtract exactly what ScaledSprite added, which includes entries whose texture
            // could not be made.
            if (bytes) *bytes -= static_cast<size_t>(it->second.width) * it->second.height * 4;
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

Painter::Painter(SDL_Renderer* r) : renderer(r) {
    SDL_RendererInfo info{};
    // If SDL can't describe the renderer, it is treated as not software and sprites are drawn
    // straight from their sheets.
    software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// The renderer is borrowed and not destroyed here, but it must still exist: SDL textures belong to
// their renderer, and destroying that first would free them already.
Painter::~Painter() {
    for (auto& [name, sheet] : sheets)
        if (sheet.texture) SDL_DestroyTexture(sheet.texture);
    for (auto& [key, text] : texts)
        if (text.texture) SDL_DestroyTexture(text.texture);
    for (auto& [key, sprite] : scaled)
        if (sprite.texture) SDL_DestroyTexture(sprite.texture);
}

size_t Painter::TextureBytes() const {
    size_t bytes = scaledBytes;
    for (const auto& [name, sheet] : sheets) bytes += static_cast<size_t>(sheet.width) * sheet.height * 4;
    for (const auto& [key, text] : texts) bytes += static_cast<size_t>(text.width) * text.height * 4;
    return bytes;
}

// Decodes on first use and remembers the outcome, failures included, so a missing file isn't
// looked for again every frame. Entries are never erased and map nodes don't move, so the returned
// reference stays valid while other sheets are added.
const Painter::Sheet& Painter::SheetPicture(const std::string& sheetPath) {
    if (auto it = sheets.find(sheetPath); it != sheets.end()) return it->second;
    Sheet sheet;
    std::optional<dovra::Picture> picture;
    if (auto file = PictureFile(sheetPath)) picture = LoadPng(*file);
    if (picture) {
        sheet.width = picture->width;
        sheet.height = picture->height;
        // The empty name stands for the whole picture, matching commands that name no sprite.
        sheet.looks[""] = LookAt(*picture, 0, 0, picture->width, picture->height);
        if (const SpriteSheet* sprites = Resources::LoadSpriteSheet(sheetPath))
            for (const auto& sprite : sprites->sprites) {
                int x = static_cast<int>(sprite.rect.x), y = static_cast<int>(sprite.rect.y);
                int w = static_cast<int>(sprite.rect.width), h = static_cast<int>(sprite.rect.height);
                // A sprite reaching outside the picture gets no look, so it is never taken for
                // flat or opaque, and LookAt never reads past the pixels.
                if (x >= 0 && y >= 0 && x + w <= picture->width && y + h <= picture->height)
                    sheet.looks[sprite.name] = LookAt(*picture, x, y, w, h);
            }
        sheet.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture->width,
                                          picture->height);
        if (sheet.texture) {
            SDL_UpdateTexture(sheet.texture, nullptr, picture->rgba.data(), picture->width * 4);
            SDL_SetTextureBlendMode(sheet.texture, SDL_BLENDMODE_BLEND);
        }
    }
    return sheets.emplace(sheetPath, std::move(sheet)).first->second;
}

// The look of the part of a sprite a command shows; nullptr when it isn't known.
const Painter::Look* Painter::LookOf(const Sheet& sheet, const DrawCommand& cmd, int srcX, int srcY, int srcW,
                                     int srcH) const {
    // A look describes the sprite's full rectangle. A part of it inherits opaque and flat, but a
    // source rectangle that sticks out could include other pixels, so it counts as unknown.
    auto it = sheet.looks.find(cmd.sprite);
    if (it == sheet.looks.end()) return nullptr;
    const Look& look = it->second;
    bool inside =
        srcX >= look.x && srcY >= look.y && srcX + srcW <= look.x + look.width && srcY + srcH <= look.y + look.height;
    return inside ? &look : nullptr;
}

void Painter::Placeholder(const DrawCommand& cmd, const std::string& what) {
    // The set makes the message appear once per name, while the box is drawn every time.
    if (reported.insert(what).second) Log::Error("missing picture: " + what + " (drawn as a magenta box)");
    DrawFill(cmd, {1, 0, 1, 1});
}

void Painter::DrawFill(const DrawCommand& cmd, Color color) {
    DrawFill(cmd, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
}

// Takes final bytes rather than a colour so that DrawSprite can pass an already tinted flat sprite
// without rounding it again.
void Painter::DrawFill(const DrawCommand& cmd, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    SDL_Color c{r, g, b, a};
    if (cmd.rotation == 0) {
        // A solid colour simply overwrites, which saves reading the target back.
        SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_FRect rect = ToSdl(cmd.box);
        SDL_RenderFillRectF(renderer, &rect);
        return;
    }
    float cx = cmd.box.x + cmd.box.width / 2, cy = cmd.box.y + cmd.box.height / 2;
    float rad = cmd.rotation * static_cast<float>(M_PI) / 180.f, cs = std::cos(rad), sn = std::sin(rad);
    SDL_Vertex v[4];
    const float dx[4] = {-1, 1, 1, -1}, dy[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        // Turns each corner about the centre. With y pointing down, a positive angle goes
        // clockwise: for a 100 × 20 box at 90 degrees the corner (-50, -10) lands at (10, -50).
        float x = dx[i] * cmd.box.width / 2, y = dy[i] * cmd.box.height / 2;
        v[i] = {{cx + x * cs - y * sn, cy + x * sn + y * cs}, c, {0, 0}};
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, nullptr, v, 4, order, 6);
}

// The sprite scaled and tinted once into a picture of its drawn size (nearest pixel, as the
// software renderer scales), which frames then copy one to one.
SDL_Texture* Painter::ScaledSprite(const DrawCommand& cmd, SDL_Texture* sheet, int srcX, int srcY, int srcW, int srcH,
                                   int width, int height) {
    uint8_t r = Byte(cmd.color.r), g = Byte(cmd.color.g), b = Byte(cmd.color.b);
    // Alpha is left out of the key on purpose: DrawSprite applies it when copying, so a fading
    // sprite keeps reusing one scaled picture.
    ScaledKey key{cmd.sheet, srcX, srcY, srcW, srcH, width, height, (uint32_t{r} << 16) | (uint32_t{g} << 8) | b};
    if (auto it = scaled.find(key); it != scaled.end()) {
        it->second.lastUsed = frame;
        return it->second.texture;
    }
    Cached sprite;
    sprite.width = width;
    sprite.height = height;
    sprite.lastUsed = frame;
    sprite.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    if (sprite.texture) {
        // The previous target is put back afterwards, as this runs in the middle of drawing a
        // frame.
        SDL_Texture* target = SDL_GetRenderTarget(renderer);
        if (SDL_SetRenderTarget(renderer, sprite.texture) == 0) {
            // With blending off, the sprite's own alpha is copied as it is instead of being mixed
            // with the new texture's undefined contents. The alpha modulation is reset because the
            // sheet may still carry the value of an earlier draw.
            SDL_SetTextureBlendMode(sheet, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(sheet, r, g, b);
            SDL_SetTextureAlphaMod(sheet, 255);
            SDL_Rect src{srcX, srcY, srcW, srcH};
            SDL_RenderCopy(renderer, sheet, &src, nullptr);
            SDL_SetRenderTarget(renderer, target);
            SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_BLEND);
        } else {
            SDL_DestroyTexture(sprite.texture);
            sprite.texture = nullptr;
        }
    }
    // Counted even when the texture failed. The null entry is kept too, so the attempt isn't
    // repeated while the sprite stays in use, and DrawSprite falls back to the sheet.
    scaledBytes += static_cast<size_t>(width) * height * 4;
    return scaled.emplace(std::move(key), sprite).first->second.texture;
}

void Painter::DrawSprite(const DrawCommand& cmd) {
    const Sheet& sheet = SheetPicture(cmd.sheet);
    std::string name = cmd.sprite.empty() ? cmd.sheet : cmd.sheet + ":" + cmd.sprite;
    // Checked before the empty source below, so a missing picture shows up even when the command
    // would otherwise draw nothing.
    if (!sheet.texture) return Placeholder(cmd, name);
    SDL_Rect src{static_cast<int>(cmd.source.x), static_cast<int>(cmd.source.y), static_cast<int>(cmd.source.width),
                 static_cast<int>(cmd.source.height)};
    // Without a sprite name the command's source rectangle is ignored and the whole picture is
    // shown.
    if (cmd.sprite.empty()) src = {0, 0, sheet.width, sheet.height};
    if (src.w <= 0 || src.h <= 0) return;  // an empty fill
    if (src.x < 0 || src.y < 0 || src.x + src.w > sheet.width || src.y + src.h > sheet.height)
        return Placeholder(cmd, name + " (outside its picture)");
    uint8_t r = Byte(cmd.color.r), g = Byte(cmd.color.g), b = Byte(cmd.color.b), a = Byte(cmd.color.a);
    const Look* look = LookOf(sheet, cmd, src.x, src.y, src.w, src.h);
    // Scaling or flipping one colour changes nothing, so the box is filled with that pixel times
    // the tint. For example, alpha 128 under a tint alpha of 128 becomes 128 * 128 / 255 = 64.
    if (look && look->flat && cmd.rotation == 0)
        return DrawFill(cmd, Modulate(look->r, r), Modulate(look->g, g), Modulate(look->b, b), Modulate(look->a, a));
    // Needs both opaque pixels and an undimmed command; the copy can then overwrite instead of
    // blending.
    bool opaque = look && look->opaque && a == 255;
    int flip = (cmd.flipX ? SDL_FLIP_HORIZONTAL : 0) | (cmd.flipY ? SDL_FLIP_VERTICAL : 0);
    // The software renderer truncates a box to whole pixels; the scaled picture is that size.
    int width = static_cast<int>(cmd.box.width), height = static_cast<int>(cmd.box.height);
    bool tinted = r != 255 || g != 255 || b != 255;
    // Worth caching only if there is scaling or tinting to save: at its own size and untinted, the
    // sheet can be copied directly. Turned or flipped sprites take the general path below.
    if (software && cmd.rotation == 0 && flip == 0 && width > 0 && height > 0 &&
        (width != src.w || height != src.h || tinted)) {
        if (SDL_Texture* picture = ScaledSprite(cmd, sheet.texture, src.x, src.y, src.w, src.h, width, height)) {
            SDL_SetTextureAlphaMod(picture, a);
            SDL_SetTextureBlendMode(picture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_FRect dst{static_cast<float>(static_cast<int>(cmd.box.x)),
                          static_cast<float>(static_cast<int>(cmd.box.y)), static_cast<float>(width),
                          static_cast<float>(height)};
            SDL_RenderCopyF(renderer, picture, nullptr, &dst);
            return;
        }
    }
    // These settings stay on the texture, which all sprites of the sheet share, so each draw has
    // to set all three again.
    SDL_SetTextureColorMod(sheet.texture, r, g, b);
    SDL_SetTextureAlphaMod(sheet.texture, a);
    SDL_SetTextureBlendMode(sheet.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_FRect dst = ToSdl(cmd.box);
    if (cmd.rotation == 0 && flip == 0) SDL_RenderCopyF(renderer, sheet.texture, &src, &dst);
    else
        SDL_RenderCopyExF(renderer, sheet.texture, &src, &dst, cmd.rotation, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
}

// The text laid out in a width × height box and drawn in its colour (alpha aside), cropped
// to the pixels its letters touch.
Painter::Cached Painter::RenderText(const DrawCommand& cmd, int width, int height) {
    Cached out;
    TextLayout layout = LayOutText(fonts, cmd, width);
    const int px = layout.pixelSize, lineSkip = layout.lineSkip;
    const std::vector<std::u32string>& lines = layout.lines;
    auto measure = [&](const std::u32string& s) { return MeasureLine(fonts, cmd, px, s); };
    // The font of a Latin letter fixes the baseline for the whole text, whatever fonts its lines
    // really use.
    auto baseRuns = fonts.Runs(U"A", cmd.font, cmd.fontStyle, px);
    int baseAscent = baseRuns.empty() ? 0 : TTF_FontAscent(baseRuns.front().font);

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!canvas) return out;
    // Glyphs in the text's colour over that colour fully transparent: blending keeps the
    // edges in the colour, only alpha varies.
    SDL_Color colour{Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b), 255};
    SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, colour.r, colour.g, colour.b, 0));
    int total = static_cast<int>(lines.size()) * lineSkip;
    // With a height of 100 and three lines of 20, the first line starts at 20 for middle and at 40
    // for lower. Text taller than its box starts at a negative y in both cases, and the blit crops
    // it.
    int y = IsMiddle(cmd.alignment) ? (height - total) / 2 : IsLower(cmd.alignment) ? height - total : 0;
    for (const auto& line : lines) {
        int lineWidth = measure(line);
        int x = IsRight(cmd.alignment) ? width - lineWidth : IsCentre(cmd.alignment) ? (width - lineWidth) / 2 : 0;
        // Runs come in visual order even for right-to-left lines, so x only ever moves to the
        // right.
        for (const auto& run : fonts.Runs(line, cmd.font, cmd.fontStyle, px, cmd.rightToLeft)) {
            // Direction and script are set on the font, which several runs may share, so this
            // belongs directly before each run's rendering.
            Fonts::Prepare(run);
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), colour);
            if (!glyphs) continue;
            // Runs of another font share the line's baseline.
            int ascentGap = baseAscent - TTF_FontAscent(run.font);
            SDL_Rect dst{x, y + ascentGap, glyphs->w, glyphs->h};
            SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(glyphs, nullptr, canvas, &dst);
            x += glyphs->w;
            SDL_FreeSurface(glyphs);
        }
        y += lineSkip;
    }
    // Only the letters' pixels are kept: blending the empty rest would change nothing.
    int x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (int row = 0; row < height; ++row) {
        const uint8_t* p = static_cast<const uint8_t*>(canvas->pixels) + static_cast<size_t>(row) * canvas->pitch;
        for (int col = 0; col < width; ++col)
            if (p[col * 4 + 3]) {
                // The right and bottom bounds are exclusive. If no pixel has any alpha, x0 stays
                // at the width and x1 at 0, and no texture is made.
                x0 = std::min(x0, col), x1 = std::max(x1, col + 1);
                y0 = std::min(y0, row), y1 = row + 1;
            }
    }
    if (x0 < x1) {
        out.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, x1 - x0, y1 - y0);
        if (out.texture) {
            // Starts at the first ink pixel but steps by the canvas's pitch, which skips the
            // cropped margins of each row.
            SDL_UpdateTexture(
                out.texture, nullptr,
                static_cast<const uint8_t*>(canvas->pixels) + static_cast<size_t>(y0) * canvas->pitch + x0 * 4,
                canvas->pitch);
            SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
            out.width = x1 - x0, out.height = y1 - y0;
            out.offsetX = x0, out.offsetY = y0;
        }
    }
    SDL_FreeSurface(canvas);
    return out;
}

void Painter::DrawText(const DrawCommand& cmd) {
    if (!fonts.Ready()) return;
    int width = static_cast<int>(std::ceil(cmd.box.width)), height = static_cast<int>(std::ceil(cmd.box.height));
    if (width <= 0 || height <= 0) return;
    uint8_t r = Byte(cmd.color.r), g = Byte(cmd.color.g), b = Byte(cmd.color.b);
    // Must hold whatever changes the rendered pixels. Alpha is absent because it is applied at the
    // copy, so a fade doesn't rasterise again. The separators keep a text's end from running into
    // the font's name.
    std::string key = cmd.text + '\x1f' + cmd.font + '\x1f' + std::to_string(static_cast<int>(cmd.fontStyle)) + ' ' +
                      std::to_string(static_cast<int>(cmd.alignment)) + ' ' +
                      std::to_string(std::lround(cmd.fontSize)) + ' ' + std::to_string(width) + 'x' +
                      std::to_string(height) + (cmd.rightToLeft ? "r " : "l ") +
                      std::to_string((r << 16) | (g << 8) | b);
    auto it = texts.find(key);
    // Blank or failed texts are stored as well, with a null texture, so they aren't laid out again
    // in every frame.
    if (it == texts.end()) it = texts.emplace(std::move(key), RenderText(cmd, width, height)).first;
    // Also needed right after insertion: RenderText leaves the stamp at 0, which LetGo would soon
    // take for long idle.
    it->second.lastUsed = frame;
    const Cached& text = it->second;
    if (!text.texture) return;
    SDL_SetTextureAlphaMod(text.texture, Byte(cmd.color.a));
    // The software renderer puts the box's corner on whole pixels; the ink keeps its place in it.
    float x = cmd.box.x, y = cmd.box.y;
    if (software) x = static_cast<float>(static_cast<int>(x)), y = static_cast<float>(static_cast<int>(y));
    SDL_FRect dst{x + text.offsetX, y + text.offsetY, static_cast<float>(text.width), static_cast<float>(text.height)};
    if (cmd.rotation == 0) {
        SDL_RenderCopyF(renderer, text.texture, nullptr, &dst);
    } else {
        // Turned about the box's centre, as the whole box would be.
        SDL_FPoint centre{width / 2.f - text.offsetX, height / 2.f - text.offsetY};
        SDL_RenderCopyExF(renderer, text.texture, nullptr, &dst, cmd.rotation, &centre, SDL_FLIP_NONE);
    }
}

// Which commands can't be seen: outside the target, or wholly under a later opaque box
// (the covers of transitions and the prologue hide the whole stage). `coversTarget` says
// whether such a box covers the whole target, so that clearing it is useless.
std::vector<bool> Painter::Hidden(const DrawList& list, bool& coversTarget) {
    PixelBox target{0, 0, list.width, list.height};
    std::vector<bool> hidden(list.commands.size(), false);
    std::vector<PixelBox> covers;  // only large ones: they are few, and small ones hide little
    coversTarget = false;
    // Walks from the last command to the first, so covers holds only boxes drawn after the current
    // one.
    for (size_t i = list.commands.size(); i-- > 0;) {
        const DrawCommand& cmd = list.commands[i];
        PixelBox touched = Touched(cmd);
        // Only the part on the target has to be covered. A clip is not considered here, which can
        // at worst keep a command that could have been skipped.
        PixelBox seen{std::max(touched.x0, 0), std::max(touched.y0, 0), std::min(touched.x1, target.x1),
                      std::min(touched.y1, target.y1)};
        // One cover must contain the whole visible part; two covers that hide it only together
        // don't count.
        hidden[i] = !touched.Meets(target) ||
                    std::any_of(covers.begin(), covers.end(), [&](const PixelBox& c) { return c.Contains(seen); });
        // A cover has to paint its whole upright box solidly, so turned, translucent and clipped
        // commands don't qualify. A command that is itself hidden is passed over too.
        if (hidden[i] || cmd.rotation != 0 || Byte(cmd.color.a) != 255 || cmd.Clipped()) continue;
        bool opaque = cmd.kind == DrawCommand::Kind::Fill;
        if (cmd.kind == DrawCommand::Kind::Sprite) {
            // May decode the sheet here, before anything of the frame is drawn, since opacity is
            // known only from the pixels.
            const Sheet& sheet = SheetPicture(cmd.sheet);
            SDL_Rect src{static_cast<int>(cmd.source.x), static_cast<int>(cmd.source.y),
                         static_cast<int>(cmd.source.width), static_cast<int>(cmd.source.height)};
            if (cmd.sprite.empty()) src = {0, 0, sheet.width, sheet.height};
            const Look* look =
                sheet.texture && src.w > 0 && src.h > 0 ? LookOf(sheet, cmd, src.x, src.y, src.w, src.h) : nullptr;
            opaque = look && look->opaque;
        }
        if (!opaque) continue;
        PixelBox cover = SurelyCovered(cmd.box);
        // Multiplying by 16 keeps covers of at least a sixteenth of the target: on 1600 × 900 that
        // is 90000 pixels, so 300 × 300 just qualifies.
        if (cover.x0 >= cover.x1 || cover.y0 >= cover.y1 || cover.Area() * 16 < target.Area()) continue;
        covers.push_back(cover);
        coversTarget = coversTarget || cover.Contains(target);
    }
    return hidden;
}

void Painter::Draw(const DrawList& list) {
    // Comes first, so that everything used below is stamped with the number that LetGo compares at
    // the end.
    ++frame;
    bool covered = false;
    std::vector<bool> hidden = Hidden(list, covered);
    if (!covered) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, Byte(list.background.r), Byte(list.background.g), Byte(list.background.b),
                               255);
        SDL_RenderClear(renderer);
    }
    // Remembers whether a clip is set, so the renderer is only told to drop it when an unclipped
    // command follows a clipped one.
    bool clipping = false;
    for (size_t i = 0; i < list.commands.size(); ++i) {
        if (hidden[i]) continue;
        const DrawCommand& cmd = list.commands[i];
        if (cmd.Clipped()) {
            SDL_Rect clip{static_cast<int>(std::floor(cmd.clip.x)), static_cast<int>(std::floor(cmd.clip.y)),
                          static_cast<int>(std::ceil(cmd.clip.width)), static_cast<int>(std::ceil(cmd.clip.height))};
            SDL_RenderSetClipRect(renderer, &clip);
            clipping = true;
        } else if (clipping) {
            SDL_RenderSetClipRect(renderer, nullptr);
            clipping = false;
        }
        switch (cmd.kind) {
            case DrawCommand::Kind::Fill: DrawFill(cmd, cmd.color); break;
            case DrawCommand::Kind::Sprite: DrawSprite(cmd); break;
            case DrawCommand::Kind::Text: DrawText(cmd); break;
        }
    }
    // The next frame starts by assuming no clip; one left over would crop its unclipped commands.
    if (clipping) SDL_RenderSetClipRect(renderer, nullptr);
    // Texts have no byte budget and leave by age alone.
    LetGo(texts, frame, nullptr, 0);
    LetGo(scaled, frame, &scaledBytes, kScaledBudget);
}

// ---- offscreen ----

OffscreenRenderer::OffscreenRenderer() = default;

// The painter's textures need the renderer, and the renderer draws into the surface, so each goes
// before what it relies on.
OffscreenRenderer::~OffscreenRenderer() {
    painter.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
}

void OffscreenRenderer::Resize(int width, int height) {
    // Keeping the painter at an unchanged size also keeps its decoded sheets and cached texts; any
    // other size starts them afresh.
    if (surface && surface->w == width && surface->h == height) return;
    painter.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    renderer = nullptr;
    // The old surface pointed into the old buffer, so the buffer is replaced only once that
    // surface is gone.
    picture = dovra::Picture(width, height);
    // SDL uses these pixels in place without copying or owning them, so the buffer must not be
    // reallocated while the surface lives.
    surface =
        SDL_CreateRGBSurfaceWithFormatFrom(picture.rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Log::Error(std::string("can't draw offscreen: ") + SDL_GetError());
        return;
    }
    painter = std::make_unique<Painter>(renderer);
}

const dovra::Picture& OffscreenRenderer::Render(const DrawList& list) {
    static const dovra::Picture nothing;
    if (list.width <= 0 || list.height <= 0) return nothing;
    Resize(list.width, list.height);
    // If no renderer could be made, the caller gets the picture as Resize allocated it, with
    // nothing drawn.
    if (!painter) return picture;
    painter->Draw(list);
    // SDL may queue drawing commands; without the flush the buffer could be read before they are
    // carried out.
    SDL_RenderFlush(renderer);
    // The screen is opaque, whatever the drawing left in the alpha channel (SDL's fast
    // blend writes the source's alpha). Four pixels at a time.
    using FourPixels = uint32_t __attribute__((vector_size(16)));
    // A pixel with only its alpha bits set, laid out as the surface stores it; or-ing it in leaves
    // the colours alone.
    const uint32_t alpha = SDL_MapRGBA(surface->format, 0, 0, 0, 255);
    uint8_t* p = picture.rgba.data();
    size_t size = picture.rgba.size(), i = 0;
    for (; i + 16 <= size; i += 16) {
        FourPixels four;
        // Copying through memcpy puts no alignment demand on the buffer.
        std::memcpy(&four, p + i, 16);
        four |= alpha;
        std::memcpy(p + i, &four, 16);
    }
    // Pixels left over after the blocks of 16 bytes: a 3 × 3 picture has 36 bytes, so two blocks
    // and one single pixel.
    for (; i < size; i += 4) p[i + 3] = 255;
    return picture;
}

std::optional<dovra::Picture> RenderScreen(int width, int height) {
    // The largest size accepted, 8192 × 8192, already needs 256 MiB for the pixels alone.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        Log::Error("screen capture: a size of " + std::to_string(width) + "x" + std::to_string(height) +
                   " can't be drawn");
        return std::nullopt;
    }
    // Kept between calls, so repeated captures of one size reuse the decoded sheets. The caller
    // receives its own copy of the picture, which the next capture can't change.
    static OffscreenRenderer offscreen;
    return offscreen.Render(BuildDrawList(width, height));
}

namespace {
// Runs during static initialisation, so RenderScreen is installed as the provider without any
// explicit call.
[[maybe_unused]] const bool registered = [] {
    ScreenCapture::SetProvider(RenderScreen);
    return true;
}();
}  // namespace

}  // namespace dovra
