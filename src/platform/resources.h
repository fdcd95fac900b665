#pragma once
// Resources are looked up under the content root by a path without extension, such as
// "Dovra/XML/StoryBook". Every path built from content or stored values goes through
// CheckedPath, which refuses anything that could leave the content root.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

struct TextResource {
    std::string name;            // the resource path as asked for
    std::filesystem::path file;  // the file that was read
    std::string text;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Sprite {
    std::string name;
    std::string sheet;  // resource path of the sheet that holds it
    Rect rect;
    bool operator==(const Sprite&) const = default;
};

struct SpriteSheet {
    std::string name;
    std::string picture;  // picture file beside the sheet; may be empty
    std::vector<Sprite> sprites;
    const Sprite* Find(std::string_view spriteName) const;
};

struct AudioClip {
    std::string name;  // resource path
    std::string file;  // sound file beside the descriptor; may be empty
    float length = 0;  // seconds
    bool operator==(const AudioClip&) const = default;
};

class Resources {
public:
    // The folder that holds "Dovra/...".
    static void SetContentRoot(const std::filesystem::path& root);
    static const std::filesystem::path& ContentRoot();
    // A key for caches of parsed content: the resource path under the current content root,
    // so that a cache never serves one root's file for another's.
    static std::string CacheKey(std::string_view resourcePath);

    // True when the relative resource path stays inside the content root: no "..", no
    // absolute path, no backslash, no NUL byte, not empty.
    static bool IsSafePath(std::string_view resourcePath);
    // The file-system path for a resource path, or none with one error line naming it.
    static std::optional<std::filesystem::path> CheckedPath(std::string_view resourcePath);
    // True when a file (or folder) under the content root, with every link in its path
    // resolved, is still inside the content root.
    static bool ResolvesInsideRoot(const std::filesystem::path& file);
    // The same for a file open as `fd` (opened from `file`).
    static bool OpenFileInsideRoot(int fd, const std::filesystem::path& file);
    // Why the last text load found a file but did not read it (a link leading outside the
    // content root, a file too large, a file that can't be opened); empty when it read it or
    // found nothing.
    static const std::string& LastLoadFault();

    // Text resource P: the first of P.xml, P.json, P.txt that exists.
    static std::optional<TextResource> LoadText(std::string_view resourcePath);
    // A resource with a fixed extension (".xml", ".json", ...).
    static std::optional<TextResource> LoadTextWithExtension(std::string_view resourcePath, std::string_view ext);
    // LoadText's text alone (the same lookup, faults and messages), for readers that need no
    // file path: building one costs more than the read of a small file.
    static std::optional<std::string> LoadTextOnly(std::string_view resourcePath);
    static bool Exists(std::string_view resourcePath, std::string_view ext);

    // Sprite sheet P is P.json: {"picture": "file.png", "sprites": [{"name", "x", "y", "w", "h"}]}.
    // Sheets are kept for the run (until the content root changes).
    static const SpriteSheet* LoadSpriteSheet(std::string_view resourcePath);
    // Audio clip descriptor P.json: {"file": "...", "length": seconds}; a bare sound file
    // P.ogg / P.wav also serves (length 0). Kept for the run once looked up.
    static std::optional<AudioClip> LoadAudioClip(std::string_view resourcePath);

    // Names of the direct sub-folders and files of a resource folder (sorted), for tools.
    static std::vector<std::string> ListFolder(std::string_view resourcePath);

    static void ReleaseUnused();
    static void Reset();

private:
    static std::optional<AudioClip> ReadAudioClip(std::string_view resourcePath);
    static std::optional<std::string> ReadBeneathRoot(const std::string& relative);
    static std::optional<std::string> FindText(std::string_view resourcePath, std::string& relative);
};

}  // namespace dovra
