/*
 * Turns pixels and PNG files into each other and passes screenshot requests on to a registered
 * drawing function. Loading checks the size in the file's header, then reads the whole file and
 * hands its bytes to DecodePng. Both ways of saving encode in memory first and differ only in the
 * function that writes the bytes. Capturing depends on one process-wide provider, so SetProvider
 * has to come before Capture.
 */
#include "platform/picture.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"

namespace dovra {

namespace {
// Rounds to the nearest step: 0.5 * 255 = 127.5 gives 128. Truncating instead could lower a byte
// that GetPixel had divided by 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f)); }

ScreenCapture::Provider& CaptureProvider() {
    // Built on the first call, so a provider can be registered even during another file's static
    // initialization.
    static ScreenCapture::Provider provider;
    return provider;
}
}  // namespace

Color Picture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // In a picture 10 pixels wide, (3, 2) starts at byte 2 * 10 * 4 + 3 * 4 = 92.
    const uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Picture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

bool PictureSizeAllowed(int64_t width, int64_t height) {
    // The side checks run first and keep the product small. 8192x2048 is exactly the pixel limit
    // and passes; 8192x8192 passes both side checks but fails on the product.
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

std::optional<Picture> LoadPng(const std::filesystem::path& file) {
    // A picture too large is named with its size: it is a valid file an author would
    // otherwise look for in vain. Other failures are the callers' to name.
    if (int width = 0, height = 0; ReadPngSize(file, width, height) && !PictureSizeAllowed(width, height)) {
        Log::Error("The picture " + file.string() + " can't be read: it declares " + std::to_string(width) + "x" +
                   std::to_string(height) + " pixels, more than the " + std::to_string(kMaxPictureSide) +
                   " a side and " + std::to_string(kMaxPicturePixels) + " in all a picture may have");
        return std::nullopt;
    }
    // A file whose header ReadPngSize rejects also gets here; DecodePng then decides, with its own
    // size check.
    auto bytes = ReadWholeFile(file);
    if (!bytes) return std::nullopt;
    return DecodePng(*bytes);
}

bool ReadPngSize(const std::filesystem::path& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    // 8 bytes of signature, 4 of chunk length, 4 of chunk type, then width and height of 4 bytes
    // each, which PNG puts first in IHDR.
    unsigned char head[24];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    // Big-endian, as PNG stores integers: 00 00 02 80 gives 640.
    auto be = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    width = be(16);
    height = be(20);
    return width > 0 && height > 0;
}

namespace {
bool SavePngWith(const Picture& picture, const std::filesystem::path& file,
                 bool (*write)(const std::filesystem::path&, std::string_view)) {
    // Encoding comes before the file is touched, so a picture that can't be encoded leaves an
    // existing file as it was.
    std::string bytes = EncodePng(picture);
    if (bytes.empty()) {
        Log::Error("can't encode a PNG for " + file.string());
        return false;
    }
    return write(file, bytes);  // its error line says why
}
}  // namespace

bool SavePng(const Picture& picture, const std::filesystem::path& file) {
    // Capturing nothing, the lambda converts to the plain function pointer SavePngWith takes.
    return SavePngWith(picture, file, [](const std::filesystem::path& f, std::string_view bytes) {
        return WriteFileAtomic(f, bytes);
    });
}

bool SavePngOutput(const Picture& picture, const std::filesystem::path& file) {
    return SavePngWith(picture, file, WriteOutputFile);
}

void ScreenCapture::SetProvider(Provider provider) { CaptureProvider() = std::move(provider); }

std::optional<Picture> ScreenCapture::Capture() { return Capture(Screen::width, Screen::height); }

std::optional<Picture> ScreenCapture::Capture(int width, int height) {
    if (!CaptureProvider()) {
        Log::Error("screen capture: nothing draws the screen in this program");
        return std::nullopt;
    }
    return CaptureProvider()(width, height);
}

}  // namespace dovra
