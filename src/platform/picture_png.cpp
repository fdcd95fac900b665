// PNG decoding and encoding with libpng (in the web build too, built by tools/web-deps.sh).
#include <png.h>

#include "platform/picture.h"

namespace dovra {

std::optional<Picture> DecodePng(std::string_view bytes, std::string* why) {
    png_image image{};
    // libpng checks the version before anything else and refuses the image if it isn't set.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        if (why) *why = "it is not a PNG picture that can be read";
        return std::nullopt;
    }
    // The header alone has been read: nothing is allocated for the pixels yet.
    if (!PictureSizeAllowed(image.width, image.height)) {
        if (why)
            *why = "it declares " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " pixels, more than the " + std::to_string(kMaxPictureSide) + " a side and " +
                   std::to_string(kMaxPicturePixels) + " in all a picture may have";
        // Giving up between begin and finish leaves libpng's read state allocated; this releases
        // it.
        png_image_free(&image);
        return std::nullopt;
    }
    // Set after the begin call, which fills in the file's own format. libpng then converts grey,
    // palette or 16-bit pixels to the 4 bytes Picture holds.
    image.format = PNG_FORMAT_RGBA;
    Picture picture(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 means rows without padding, the layout Row() counts on.
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        if (why) *why = "its pixels can't be read";
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

std::string EncodePng(const Picture& picture) {
    // The fields are public and can disagree; libpng would read past a buffer shorter than width *
    // height * 4, such as 12 bytes for 2x2, which needs 16.
    if (picture.Empty() || picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4) return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Encodes once without storing the result, to learn how many bytes the second pass needs.
    if (!png_image_write_get_memory_size(image, size, 0, picture.rgba.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.rgba.data(), 0, nullptr)) return {};
    // The write call sets size to the bytes it really wrote.
    out.resize(size);
    return out;
}

}  // namespace dovra
