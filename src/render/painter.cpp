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

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.f)); }

bool IsRight(TextAnchor a) { return a == TextAnchor::UpperRight || a == TextAnchor::MiddleRight || a == TextAnchor::LowerRight; }
bool IsCentre(TextAnchor a) { return a == TextAnchor::UpperCenter || a == TextAnchor::MiddleCenter || a == TextAnchor::LowerCenter; }
bool IsMiddle(TextAnchor a) { return a == TextAnchor::MiddleLeft || a == TextAnchor::MiddleCenter || a == TextAnchor::MiddleRight; }
bool IsLower(TextAnchor a) { return a == TextAnchor::LowerLeft || a == TextAnchor::LowerCenter || a == TextAnchor::LowerRight; }

// The picture file of a sheet, or of a sprite mesh (a bare picture at its resource path).
std::optional<std::filesystem::path> PictureFile(const std::string& sheetPath) {
    if (const SpriteSheet* sheet = Resources::LoadSpriteSheet(sheetPath); sheet && !sheet->picture.empty()) {
        std::string folder = sheetPath.substr(0, sheetPath.rfind('/') + 1);
        return Resources::CheckedPath(folder + sheet->picture);
    }
    auto base = Resources::CheckedPath(sheetPath);
    if (!base) return std::nullopt;
    *base += ".png";
    return base;
}

SDL_FRect ToSdl(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

Painter::Painter(SDL_Renderer* r) : renderer(r) {}

Painter::~Painter() {
    for (auto& [name, sheet] : sheets)
        if (sheet.texture) SDL_DestroyTexture(sheet.texture);
    for (auto& [key, text] : texts)
        if (text.texture) SDL_DestroyTexture(text.texture);
}

size_t Painter::TextureBytes() const {
    size_t bytes = 0;
    for (const auto& [name, sheet] : sheets) bytes += static_cast<size_t>(sheet.width) * sheet.height * 4;
    for (const auto& [key, text] : texts) bytes += static_cast<size_t>(text.width) * text.height * 4;
    return bytes;
}

const Painter::Sheet& Painter::SheetPicture(const std::string& sheetPath) {
    if (auto it = sheets.find(sheetPath); it != sheets.end()) return it->second;
    Sheet sheet;
    std::optional<dovra::Picture> picture;
    if (auto file = PictureFile(sheetPath)) picture = LoadPng(*file);
    if (picture) {
        sheet.width = picture->width;
        sheet.height = picture->height;
        sheet.opaque = true;
        for (size_t i = 3; i < picture->rgba.size() && sheet.opaque; i += 4) sheet.opaque = picture->rgba[i] == 255;
        sheet.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture->width,
                                          picture->height);
        if (sheet.texture) {
            SDL_UpdateTexture(sheet.texture, nullptr, picture->rgba.data(), picture->width * 4);
            SDL_SetTextureBlendMode(sheet.texture, SDL_BLENDMODE_BLEND);
        }
    }
    return sheets.emplace(sheetPath, sheet).first->second;
}

void Painter::Placeholder(const DrawCommand& cmd, const std::string& what) {
    if (reported.insert(what).second) Log::Error("missing picture: " + what + " (drawn as a magenta box)");
    DrawFill(cmd, {1, 0, 1, 1});
}

void Painter::DrawFill(const DrawCommand& cmd, Color color) {
    SDL_Color c{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
    if (cmd.rotation == 0) {
        SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_FRect r = ToSdl(cmd.box);
        SDL_RenderFillRectF(renderer, &r);
        return;
    }
    float cx = cmd.box.x + cmd.box.width / 2, cy = cmd.box.y + cmd.box.height / 2;
    float rad = cmd.rotation * static_cast<float>(M_PI) / 180.f, cs = std::cos(rad), sn = std::sin(rad);
    SDL_Vertex v[4];
    const float dx[4] = {-1, 1, 1, -1}, dy[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        float x = dx[i] * cmd.box.width / 2, y = dy[i] * cmd.box.height / 2;
        v[i] = {{cx + x * cs - y * sn, cy + x * sn + y * cs}, c, {0, 0}};
    }
    const int order[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, nullptr, v, 4, order, 6);
}

void Painter::DrawSprite(const DrawCommand& cmd) {
    const Sheet& sheet = SheetPicture(cmd.sheet);
    std::string name = cmd.sprite.empty() ? cmd.sheet : cmd.sheet + ":" + cmd.sprite;
    if (!sheet.texture) return Placeholder(cmd, name);
    SDL_Rect src{static_cast<int>(cmd.source.x), static_cast<int>(cmd.source.y), static_cast<int>(cmd.source.width),
                 static_cast<int>(cmd.source.height)};
    if (cmd.sprite.empty()) src = {0, 0, sheet.width, sheet.height};
    if (src.w <= 0 || src.h <= 0) return;  // an empty fill
    if (src.x < 0 || src.y < 0 || src.x + src.w > sheet.width || src.y + src.h > sheet.height)
        return Placeholder(cmd, name + " (outside its picture)");
    SDL_SetTextureColorMod(sheet.texture, Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b));
    SDL_SetTextureAlphaMod(sheet.texture, Byte(cmd.color.a));
    SDL_SetTextureBlendMode(sheet.texture, sheet.opaque && cmd.color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_FRect dst = ToSdl(cmd.box);
    int flip = (cmd.flipX ? SDL_FLIP_HORIZONTAL : 0) | (cmd.flipY ? SDL_FLIP_VERTICAL : 0);
    if (cmd.rotation == 0 && flip == 0) SDL_RenderCopyF(renderer, sheet.texture, &src, &dst);
    else SDL_RenderCopyExF(renderer, sheet.texture, &src, &dst, cmd.rotation, nullptr, static_cast<SDL_RendererFlip>(flip));
}

SDL_Texture* Painter::RenderText(const DrawCommand& cmd, int width, int height) {
    int px = std::max(1, static_cast<int>(std::lround(cmd.fontSize)));
    auto measure = [&](const std::u32string& s) {
        int w = 0;
        for (const auto& run : fonts.Runs(s, cmd.font, cmd.fontStyle, px)) {
            int rw = 0, rh = 0;
            TTF_SizeUTF8(run.font, run.text.c_str(), &rw, &rh);
            w += rw;
        }
        return w;
    };
    auto trimmed = [](std::u32string s) {
        while (!s.empty() && s.back() == U' ') s.pop_back();
        while (!s.empty() && s.front() == U' ') s.erase(s.begin());
        return s;
    };
    std::vector<std::u32string> paragraphs;
    for (const auto& para : Split(cmd.text, '\n')) paragraphs.push_back(ToUtf32(para));
    // Text broken into lines by its writer keeps those lines: when one is a little too
    // wide for the box, the font shrinks (to half at most) rather than leaving a word alone.
    if (paragraphs.size() > 1) {
        int widest = 0;
        for (const auto& p : paragraphs) widest = std::max(widest, measure(trimmed(p)));
        if (widest > width) px = std::max(std::max(1, px / 2), px * width / widest);
    }
    int lineSkip = fonts.LineSkip(cmd.font, cmd.fontStyle, px);
    // Lines: the text's own breaks, then words wrapped to the box. Display-order
    // right-to-left text is read from its end, so its first line takes the last words.
    std::vector<std::u32string> lines;
    for (const auto& text : paragraphs) {
        std::vector<std::u32string> words;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i)
            if (i == text.size() || text[i] == U' ') {
                if (i > start || i < text.size()) words.push_back(text.substr(start, i - start + (i < text.size())));
                start = i + 1;
            }
        if (cmd.rightToLeft) std::reverse(words.begin(), words.end());
        std::vector<std::u32string> paraLines;
        std::u32string line;
        for (const auto& word : words) {
            std::u32string candidate = cmd.rightToLeft ? word + line : line + word;
            if (!line.empty() && measure(trimmed(candidate)) > width) {
                paraLines.push_back(trimmed(line));
                line = word;
            } else {
                line = candidate;
            }
        }
        paraLines.push_back(trimmed(line));
        lines.insert(lines.end(), paraLines.begin(), paraLines.end());
    }
    auto baseRuns = fonts.Runs(U"A", cmd.font, cmd.fontStyle, px);
    int baseAscent = baseRuns.empty() ? 0 : TTF_FontAscent(baseRuns.front().font);

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!canvas) return nullptr;
    // Transparent white under white glyphs: blending keeps the edges white, only alpha varies.
    SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, 255, 255, 255, 0));
    int total = static_cast<int>(lines.size()) * lineSkip;
    int y = IsMiddle(cmd.alignment) ? (height - total) / 2 : IsLower(cmd.alignment) ? height - total : 0;
    for (const auto& line : lines) {
        int lineWidth = measure(line);
        int x = IsRight(cmd.alignment) ? width - lineWidth : IsCentre(cmd.alignment) ? (width - lineWidth) / 2 : 0;
        for (const auto& run : fonts.Runs(line, cmd.font, cmd.fontStyle, px)) {
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), SDL_Color{255, 255, 255, 255});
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
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, canvas);
    SDL_FreeSurface(canvas);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

void Painter::DrawText(const DrawCommand& cmd) {
    if (!fonts.Ready()) return;
    int width = static_cast<int>(std::ceil(cmd.box.width)), height = static_cast<int>(std::ceil(cmd.box.height));
    if (width <= 0 || height <= 0) return;
    std::string key = cmd.text + '\x1f' + cmd.font + '\x1f' + std::to_string(static_cast<int>(cmd.fontStyle)) + ' ' +
                      std::to_string(static_cast<int>(cmd.alignment)) + ' ' + std::to_string(std::lround(cmd.fontSize)) +
                      ' ' + std::to_string(width) + 'x' + std::to_string(height) + (cmd.rightToLeft ? "r" : "l");
    auto it = texts.find(key);
    if (it == texts.end()) {
        TextTexture t;
        t.texture = RenderText(cmd, width, height);
        t.width = width;
        t.height = height;
        it = texts.emplace(std::move(key), t).first;
    }
    it->second.lastUsed = frame;
    SDL_Texture* texture = it->second.texture;
    if (!texture) return;
    SDL_SetTextureColorMod(texture, Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b));
    SDL_SetTextureAlphaMod(texture, Byte(cmd.color.a));
    SDL_FRect dst{cmd.box.x, cmd.box.y, static_cast<float>(width), static_cast<float>(height)};
    if (cmd.rotation == 0) SDL_RenderCopyF(renderer, texture, nullptr, &dst);
    else SDL_RenderCopyExF(renderer, texture, nullptr, &dst, cmd.rotation, nullptr, SDL_FLIP_NONE);
}

void Painter::Draw(const DrawList& list) {
    ++frame;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, Byte(list.background.r), Byte(list.background.g), Byte(list.background.b), 255);
    SDL_RenderClear(renderer);
    for (const auto& cmd : list.commands) {
        switch (cmd.kind) {
            case DrawCommand::Kind::Fill: DrawFill(cmd, cmd.color); break;
            case DrawCommand::Kind::Sprite: DrawSprite(cmd); break;
            case DrawCommand::Kind::Text: DrawText(cmd); break;
        }
    }
    // Texts not drawn for a while (the typed steps of a line) are let go.
    for (auto it = texts.begin(); it != texts.end();) {
        if (frame - it->second.lastUsed > 30) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- offscreen ----

OffscreenRenderer::OffscreenRenderer() = default;

OffscreenRenderer::~OffscreenRenderer() {
    painter.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
}

void OffscreenRenderer::Resize(int width, int height) {
    if (surface && surface->w == width && surface->h == height) return;
    painter.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    renderer = nullptr;
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Log::Error(std::string("can't draw offscreen: ") + SDL_GetError());
        return;
    }
    painter = std::make_unique<Painter>(renderer);
}

dovra::Picture OffscreenRenderer::Render(const DrawList& list) {
    dovra::Picture picture(list.width, list.height);
    if (list.width <= 0 || list.height <= 0) return picture;
    Resize(list.width, list.height);
    if (!painter) return picture;
    painter->Draw(list);
    SDL_RenderFlush(renderer);
    for (int y = 0; y < list.height; ++y)
        std::memcpy(picture.Row(y), static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                    static_cast<size_t>(list.width) * 4);
    // The screen is opaque, whatever the drawing left in the alpha channel.
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
    return picture;
}

std::optional<dovra::Picture> RenderScreen(int width, int height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        Log::Error("screen capture: a size of " + std::to_string(width) + "x" + std::to_string(height) + " can't be drawn");
        return std::nullopt;
    }
    static OffscreenRenderer offscreen;
    return offscreen.Render(BuildDrawList(width, height));
}

namespace {
[[maybe_unused]] const bool registered = [] {
    ScreenCapture::SetProvider(RenderScreen);
    return true;
}();
}  // namespace

}  // namespace dovra
