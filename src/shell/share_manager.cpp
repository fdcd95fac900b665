/*
 * Turns the sprite an image shows into a picture file and passes it to the device's share
 * activity. SetShareDesign stores the image and restarts the routine, which copies the pixels,
 * writes the file and calls ShareTo only if the write succeeded. The picture is kept in
 * `textureShare` between those steps.
 */
#include "shell/share_manager.h"

#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/widgets.h"
#include "shell/aplikacija.h"
#include "shell/moments_gallery.h"

namespace dovra {

namespace {
constexpr const char* kRoutine = "ShareRoutine";
}  // namespace

std::optional<Picture> ShareManager::SharePicture(const Sprite& sprite, bool keepUpright) {
    auto block = SpritePicture(sprite);
    if (!block) return std::nullopt;
    const int w = block->width, h = block->height;
    // The turned picture swaps width and height. From a 3 × 2 source, pixel (2, 0) lands at (0, 0)
    // and (0, 1) at (1, 2) in a 2 × 3 result.
    Picture out = keepUpright ? Picture(w, h) : Picture(h, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color c = block->GetPixel(x, y);
            c.a = 1;  // a 24-bit picture: no transparency
            // A quarter turn counter-clockwise: the source's row y becomes column y, read from
            // the bottom up.
            if (keepUpright) out.SetPixel(x, y, c);
            else out.SetPixel(y, w - 1 - x, c);
        }
    return out;
}

void ShareManager::SetShareDesign(Node* imageNode) {
    SetShareDesign(imageNode ? imageNode->GetComponent<Image>() : nullptr);
}

void ShareManager::SetShareDesign(Image* image) {
    // A null image returns before the routine is touched, so a share already running continues.
    if (!image) {
        Log::Error("SetShareDesign get null for Image UI");
        return;
    }
    uiImgShare = image;
    StopRoutine(kRoutine);
    StartRoutine(kRoutine, ShareRoutine());
}

Routine ShareManager::ShareRoutine() {
    // Emptied first, so an unreadable sprite ends in the error below instead of sharing the
    // previous picture.
    textureShare.reset();
    co_await EndOfFrame();
    if (uiImgShare && uiImgShare->sprite)
        textureShare = SharePicture(*uiImgShare->sprite, uiImgShare->GetNode()->Name() == "Pic");
    co_await EndOfFrame();
    co_await NextFrame();
    if (!textureShare) {
        Log::Error("Textura screen shoot shared je prazna - null");
        co_return;
    }
    // Written whole or not at all: an earlier share file stays when this one can't be written.
    bool written = WriteSharePicture(*textureShare).has_value();
    co_await NextFrame();
    if (written) ShareTo();
}

void ShareManager::ShareTo() {
    auto path = DataFilePath(kShareFileName);
    if (!path) return;
    Aplikacija* app = Aplikacija::Instance();
    // Without an app instance the link is passed as an empty string.
    Device().CallActivity("ShareToAll", path->string(), app ? app->rateUrlGooglePlay : std::string());
}

DOVRA_COMPONENT(ShareManager, "ShareManager")
    .Op("SetShareDesign", static_cast<void (ShareManager::*)(Node*)>(&ShareManager::SetShareDesign))
    .Op("ShareTo", &ShareManager::ShareTo);

}  // namespace dovra
