#pragma once
// Sharing a picture shown on screen: the image's sprite is copied out of its sheet's picture
// (turned a quarter turn counter-clockwise unless the image's object is named "Pic"), written
// whole to "/ShareScreenShoot.png" in the data folder and handed to the activity layer's
// "ShareToAll" with the app's store link. The share runs over four frames; a second tap
// while one runs starts it again.
#include <optional>

#include "platform/component.h"
#include "platform/picture.h"
#include "platform/routine.h"

namespace dovra {

class Image;
struct Sprite;

class ShareManager : public Component {
public:
    Image* uiImgShare = nullptr;
    std::optional<Picture> textureShare;  // replaced on every share

    // Bound to share buttons: shares the picture the image shows.
    void SetShareDesign(Node* imageNode);
    void SetShareDesign(Image* image);
    // Hands the last written share file to the activity layer.
    void ShareTo();

    // The picture to share from a sprite: unchanged when `keepUpright`, else turned a quarter
    // turn counter-clockwise (w × h becomes h × w; the top-left pixel ends bottom-left). Opaque
    // RGB: the sprite's transparency is dropped. None when the sheet's picture can't be read.
    static std::optional<Picture> SharePicture(const Sprite& sprite, bool keepUpright);

private:
    Routine ShareRoutine();
};

}  // namespace dovra
