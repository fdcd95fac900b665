// The web player has no PNG codec yet: pictures the story saves (a moment to the gallery, a
// shared screenshot) are refused with an error line, and play goes on.
#include "platform/log.h"
#include "platform/picture.h"

namespace dovra {

std::optional<Picture> DecodePng(std::string_view) {
    Log::Error("pictures can't be decoded in the web player");
    return std::nullopt;
}

std::string EncodePng(const Picture&) { return {}; }

}  // namespace dovra
