#pragma once
// Pictures in memory: RGBA pixels with access by coordinate, PNG decoding and encoding
// (libpng; the web player has no codec yet), and screen capture. Capture asks whichever
// drawing layer registered itself, so the logic can take a screenshot without knowing how
// the screen is drawn.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace dovra {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel, not premultiplied

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    bool Empty() const { return width <= 0 || height <= 0; }
    // Pixel access; coordinates outside the picture read transparent black and write nothing.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    uint8_t* Row(int y) { return rgba.data() + static_cast<size_t>(y) * width * 4; }
    const uint8_t* Row(int y) const { return rgba.data() + static_cast<size_t>(y) * width * 4; }
};

// The largest picture read: a side of at most 8192 pixels and at most 4096x4096 pixels in
// all (64 MiB decoded). A file that declares more is refused before any pixel is decoded.
constexpr int kMaxPictureSide = 8192;
constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;
// The size is within those limits.
bool PictureSizeAllowed(int64_t width, int64_t height);

// None when the bytes are not a PNG libpng can read, or declare a size past the limits
// (`why`, when given, then says so).
std::optional<Picture> DecodePng(std::string_view bytes, std::string* why = nullptr);
// None when it can't be read; one error line naming the file when it declares a size past
// the limits.
std::optional<Picture> LoadPng(const std::filesystem::path& file);
// The size a PNG file declares, read from its header alone; false when it isn't a PNG.
bool ReadPngSize(const std::filesystem::path& file, int& width, int& height);
// Empty when encoding fails (an empty picture).
std::string EncodePng(const Picture& picture);
// Written whole to a temporary file and renamed into place. False (and one error line) on failure.
bool SavePng(const Picture& picture, const std::filesystem::path& file);
// The same for a file the user names (a screenshot), written as WriteOutputFile says: a
// device or a pipe is written into, never replaced.
bool SavePngOutput(const Picture& picture, const std::filesystem::path& file);

// Screen capture: what a player would see now, at the current Screen size.
class ScreenCapture {
public:
    using Provider = std::function<std::optional<Picture>(int width, int height)>;
    static void SetProvider(Provider provider);
    // None (and one error line) when nothing can draw the screen.
    static std::optional<Picture> Capture();
    static std::optional<Picture> Capture(int width, int height);
};

}  // namespace dovra
