/*
 * Works out from the session's chapter cursor which chapters' moments are reached, and shows or
 * hides the gallery rows' buttons and lock marks to match. Rows for a story branch also depend on
 * the scene choices stored in Prefs. Saving a picture is a separate path: the sprite's rectangle
 * is cut out of its sheet's PNG, written as a file of its own, and the path of that file is passed
 * to the device.
 */
#include "shell/moments_gallery.h"

#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/picture.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "story/session.h"

namespace dovra {

bool IsMomentReached(int chapterNumber) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book) return false;
    int current = book->PeekCurrentChapter();
    // After the last chapter every moment has been reached.
    if (current < 0 || static_cast<size_t>(current) >= book->listChapter.size()) return current >= 0;
    const std::string& name = book->listChapter[static_cast<size_t>(current)].name;
    if (name == "drama") return true;
    int currentNumber = 0;
    // The cursor's own chapter doesn't count yet: in the chapter named "4", moments 1 to 3 are
    // reached and 4 is not. A name that is no number, other than "drama", gives false.
    return ParseInt(name, currentNumber) && chapterNumber < currentNumber;
}

void RefreshMomentRows(Node* scroll) {
    if (!scroll) {
        Log::Error(std::string("Nema objekta : ") + kMomentsScrollPath);
        return;
    }
    for (const auto& row : scroll->Children()) {
        const std::string& rowName = row->Name();
        int chapter = 0;
        std::string number = rowName;
        // For "3#12#14" the parts are "3", "12" and "14": the row belongs to chapter 3 and is
        // active only while the stored "NextScene_scene_12" equals "14". With fewer than three
        // parts the row is hidden. A name without '#' leaves the row's own active state alone.
        if (rowName.find('#') != std::string::npos) {
            std::vector<std::string> parts;
            size_t start = 0;
            for (size_t hash; (hash = rowName.find('#', start)) != std::string::npos; start = hash + 1)
                parts.push_back(rowName.substr(start, hash - start));
            parts.push_back(rowName.substr(start));
            number = parts[0];
            auto chosen = Prefs::TryGetString("NextScene_scene_" + (parts.size() > 1 ? parts[1] : std::string()));
            row->SetActive(parts.size() > 2 && chosen && *chosen == parts[2]);
        }
        if (!ParseInt(number, chapter)) {
            Log::Error("Moment row \"" + rowName + "\" doesn't begin with a chapter number");
            continue;
        }
        bool reached = IsMomentReached(chapter);
        if (Node* download = row->FindChild("DownloadBtn")) download->SetActive(reached);
        if (Node* share = row->FindChild("ShareBtn")) share->SetActive(reached);
        if (Node* locked = row->FindChild("Locked")) locked->SetActive(!reached);
    }
}

std::optional<Picture> SpritePicture(const Sprite& sprite) {
    const SpriteSheet* sheet = Resources::LoadSpriteSheet(sprite.sheet);
    std::optional<Picture> source;
    if (sheet && !sheet->picture.empty())
        source = LoadPng(Resources::ContentRoot() / std::filesystem::path(sprite.sheet).parent_path() / sheet->picture);
    if (!source) {
        Log::Error("The picture of " + sprite.sheet + " can't be read");
        return std::nullopt;
    }
    int w = static_cast<int>(sprite.rect.width), h = static_cast<int>(sprite.rect.height);
    int x0 = static_cast<int>(sprite.rect.x), y0 = static_cast<int>(sprite.rect.y);
    // The sheet reader held the numbers to a small range and named a rectangle outside the
    // picture; such a one has nothing to copy.
    if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > source->width || y0 + h > source->height) {
        Log::Error("The sprite " + sprite.name + " of " + sprite.sheet + " lies outside its picture");
        return std::nullopt;
    }
    Picture block(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) block.SetPixel(x, y, source->GetPixel(x0 + x, y0 + y));
    return block;
}

bool SaveMomentPicture(const Image* image) {
    if (!image || !image->sprite) {
        Log::Error("DownloadMoment: no picture to save");
        return false;
    }
    const Sprite& sprite = *image->sprite;
    auto moment = SpritePicture(sprite);
    if (!moment) return false;
    // The PNG has to be written before the device is called, because the call passes its path.
    // When that call fails the result is false, although the file is already in the data folder.
    auto path = DataFilePath("/" + sprite.name + ".png");
    if (!path || !SavePng(*moment, *path)) return false;
    if (!Device().CallActivity("SaveToSD", path->string(), "VistrelMoments")) {
        Log::Info("Error Contacting Android!");
        return false;
    }
    return true;
}

}  // namespace dovra
