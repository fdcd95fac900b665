#pragma once
// The moments gallery of the main menu: which moment pictures the player has reached.
// Rows are the children of the gallery's scroll content; a row named N belongs to chapter N,
// one named "N#S#V" to chapter N and only to the branch that went from "scene_" + S to V.
#include <optional>
#include <string>

#include "platform/picture.h"

namespace dovra {

class Node;
class Image;
struct Sprite;

// The pixels of a sprite's area of its sheet's picture; none (one error line) when the
// sheet's picture can't be read.
std::optional<Picture> SpritePicture(const Sprite& sprite);

// True when the moments of chapter `chapterNumber` (counted from 1) are reached: the cursor
// is in a later chapter, or in the chapter named "drama", or past the last chapter.
bool IsMomentReached(int chapterNumber);

// Updates every row under `scroll`: a variant row is shown only on its branch; "DownloadBtn"
// shows on reached rows and "Locked" on the others.
void RefreshMomentRows(Node* scroll);

// Saves the picture `image` shows (its sprite's area of the sheet's picture) as
// "/" + sprite name + ".png" in the data folder and hands it to the device's picture gallery
// (album "VistrelMoments"). False, with a line saying why, when it can't.
bool SaveMomentPicture(const Image* image);

inline constexpr const char* kMomentsScrollPath = "Canvas/Moments/Holder_Chapters/ChapterScroll/Scroll";

}  // namespace dovra
