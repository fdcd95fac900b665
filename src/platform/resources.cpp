#include "platform/resources.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#if __has_include(<linux/openat2.h>)  // Linux; the web build's libc has no openat2
#include <linux/openat2.h>
#define DOVRA_HAVE_OPENAT2 1
#endif
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <map>
#include <memory>

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/text.h"
#include "platform/xmljson.h"

namespace dovra {
namespace fs = std::filesystem;

namespace {
fs::path contentRoot = DOVRA_DEFAULT_CONTENT;
fs::path resolvedRoot;  // contentRoot with its links resolved; computed on first use
// Parsed sprite sheets and sound descriptors, kept for the run (small; pictures and sounds
// are held elsewhere): screens loaded again find them here.
std::map<std::string, std::unique_ptr<SpriteSheet>, std::less<>> sheetCache;
std::map<std::string, std::optional<AudioClip>, std::less<>> clipCache;
std::string lastLoadFault;
int rootFd = -1;  // contentRoot opened for lookups beneath it; -1 until first use or when it can't be opened

const fs::path& ResolvedRoot() {
    if (resolvedRoot.empty()) {
        std::error_code ec;
        resolvedRoot = fs::weakly_canonical(contentRoot, ec);
        if (ec) resolvedRoot = contentRoot.lexically_normal();
    }
    return resolvedRoot;
}

void CloseRoot() {
    if (rootFd >= 0) ::close(rootFd);
    rootFd = -1;
}

void RefusePath(std::string_view resourcePath) {
    std::string shown = ReplaceAll(std::string(resourcePath), std::string_view("\0", 1), "\\0");
    Log::Error("Refused resource path outside the content root: \"" + shown + "\"");
}

// Opens a file beneath the content root in one call where the kernel confines the lookup
// itself (openat2, RESOLVE_BENEATH): a link that stays inside is followed, nothing leads out.
// -1 with errno EXDEV when the lookup would leave the root or met an absolute link (which
// may still lead inside), ENOSYS when this way is not available; else as open(2).
int OpenBeneathRoot(const std::string& relative, int flags = O_RDONLY) {
#if defined(DOVRA_HAVE_OPENAT2) && defined(SYS_openat2)
    static struct stat rootId {};  // the folder rootFd holds
    auto openRoot = [] {
        rootFd = ::open(contentRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (rootFd >= 0 && ::fstat(rootFd, &rootId) != 0) CloseRoot();
    };
    if (rootFd < 0) openRoot();
    for (int attempt = 0; rootFd >= 0 && attempt < 2; ++attempt) {
        open_how how{};
        how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH;
        int fd = static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
        if (fd >= 0) return fd;
        if (errno == EPERM || errno == EINVAL || errno == E2BIG || errno == EAGAIN) break;
        if (errno != ENOENT || attempt > 0) return -1;
        // Not found: unless the content folder was replaced since it was opened, that stands.
        int lookup = errno;
        struct stat now {};
        if (::stat(contentRoot.c_str(), &now) == 0 && now.st_dev == rootId.st_dev && now.st_ino == rootId.st_ino) {
            errno = lookup;
            return -1;
        }
        CloseRoot();
        openRoot();
        if (rootFd < 0) {
            errno = lookup;
            return -1;
        }
    }
#else
    (void)relative, (void)flags;
#endif
    errno = ENOSYS;
    return -1;
}

}  // namespace

const Sprite* SpriteSheet::Find(std::string_view spriteName) const {
    for (const auto& s : sprites)
        if (s.name == spriteName) return &s;
    return nullptr;
}

void Resources::SetContentRoot(const fs::path& root) {
    contentRoot = root;
    resolvedRoot.clear();
    CloseRoot();
    sheetCache.clear();
    clipCache.clear();
}
const fs::path& Resources::ContentRoot() { return contentRoot; }

std::string Resources::CacheKey(std::string_view resourcePath) {
    return contentRoot.string() + '\n' + std::string(resourcePath);
}

bool Resources::IsSafePath(std::string_view p) {
    if (p.empty() || p.front() == '/') return false;
    if (p.find('\\') != std::string_view::npos || p.find('\0') != std::string_view::npos) return false;
    if (p.size() >= 2 && p[1] == ':') return false;  // drive letters
    for (size_t start = 0; start <= p.size();) {
        size_t end = std::min(p.find('/', start), p.size());
        if (p.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<fs::path> Resources::CheckedPath(std::string_view resourcePath) {
    if (!IsSafePath(resourcePath)) {
        RefusePath(resourcePath);
        return std::nullopt;
    }
    return contentRoot / fs::path(std::string(resourcePath));
}

bool Resources::ResolvesInsideRoot(const fs::path& file) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(file, ec);
    if (ec) return false;
    const fs::path& root = ResolvedRoot();
    auto [rootEnd, at] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return rootEnd == root.end();
}

// Where an open file really is, from the kernel (one call, where /proc is mounted), else
// from resolving its path.
bool Resources::OpenFileInsideRoot(int fd, const fs::path& file) {
    char target[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return ResolvesInsideRoot(file);
    fs::path resolved(std::string(target, static_cast<size_t>(n)));
    const fs::path& root = ResolvedRoot();
    auto [rootEnd, at] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return rootEnd == root.end();
}

const std::string& Resources::LastLoadFault() { return lastLoadFault; }

// The text of the file `relative` (a safe resource path with its extension) beneath the
// content root. None when there is no such file (lastLoadFault empty) or when it may not or
// can't be read (lastLoadFault says why; logged). The file's full path is built only when
// a message or the fallback open needs it.
std::optional<std::string> Resources::ReadBeneathRoot(const std::string& relative) {
    lastLoadFault.clear();
    // One open serves the existence test, the confinement test and the read; the kernel
    // confines it where it can, else the open file is asked where it is.
    int fd = OpenBeneathRoot(relative);
    bool confined = fd >= 0;
    if (fd < 0 && (errno == EXDEV || errno == ENOSYS))
        fd = ::open((contentRoot / relative).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR || errno == EISDIR)) return std::nullopt;
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return std::nullopt;
    }
    if (fd >= 0 && !confined && !OpenFileInsideRoot(fd, contentRoot / relative)) {
        ::close(fd);
        lastLoadFault = "it is a link that leads outside the content folder";
        Log::Error("Refused resource file " + (contentRoot / relative).string() + ": " + lastLoadFault);
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (fd < 0) lastLoadFault = "can't open it";
    else text = ReadWholeFile(fd, st, &lastLoadFault);
    if (fd >= 0) ::close(fd);
    if (!text) Log::Error("Can't read resource file " + (contentRoot / relative).string() + ": " + lastLoadFault);
    return text;
}

std::optional<TextResource> Resources::LoadTextWithExtension(std::string_view resourcePath, std::string_view ext) {
    lastLoadFault.clear();
    if (!IsSafePath(resourcePath)) {
        RefusePath(resourcePath);
        return std::nullopt;
    }
    std::string relative = std::string(resourcePath).append(ext);
    auto text = ReadBeneathRoot(relative);
    if (!text) return std::nullopt;
    return TextResource{std::string(resourcePath), contentRoot / relative, std::move(*text)};
}

// The first of P.xml, P.json, P.txt beneath the content root; `relative` is left naming it.
std::optional<std::string> Resources::FindText(std::string_view resourcePath, std::string& relative) {
    lastLoadFault.clear();
    if (!IsSafePath(resourcePath)) {
        RefusePath(resourcePath);
        return std::nullopt;
    }
    relative.assign(resourcePath);
    for (const char* ext : {".xml", ".json", ".txt"}) {
        relative.resize(resourcePath.size());
        relative += ext;
        if (auto text = ReadBeneathRoot(relative)) return text;
        if (!lastLoadFault.empty()) return std::nullopt;  // found, but not to be read
    }
    return std::nullopt;
}

std::optional<TextResource> Resources::LoadText(std::string_view resourcePath) {
    std::string relative;
    auto text = FindText(resourcePath, relative);
    if (!text) return std::nullopt;
    return TextResource{std::string(resourcePath), contentRoot / relative, std::move(*text)};
}

std::optional<std::string> Resources::LoadTextOnly(std::string_view resourcePath) {
    std::string relative;
    return FindText(resourcePath, relative);
}

bool Resources::Exists(std::string_view resourcePath, std::string_view ext) {
    if (!IsSafePath(resourcePath)) return false;
    std::string relative = std::string(resourcePath) + std::string(ext);
    // The kernel confines the lookup where it can; else every link in the path is resolved.
    if (int fd = OpenBeneathRoot(relative, O_PATH); fd >= 0) {
        struct stat st {};
        bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        ::close(fd);
        return regular;
    } else if (errno != EXDEV && errno != ENOSYS) {
        return false;
    }
    fs::path file = contentRoot / relative;
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ResolvesInsideRoot(file);
}

const SpriteSheet* Resources::LoadSpriteSheet(std::string_view resourcePath) {
    if (auto it = sheetCache.find(resourcePath); it != sheetCache.end()) return it->second.get();
    auto res = LoadTextWithExtension(resourcePath, ".json");
    if (!res) return nullptr;
    auto json = ParseJson(res->text, res->file.string());
    if (!json || !json->is_object()) return nullptr;
    auto sheet = std::make_unique<SpriteSheet>();
    sheet->name = std::string(resourcePath);
    if (auto picture = json->find("picture"); picture != json->end() && picture->is_string())
        sheet->picture = picture->get<std::string>();
    // The picture's declared size bounds the rectangles; a sheet without a readable picture
    // draws nothing, and its rectangles are held to the largest picture there may be.
    int sheetWidth = kMaxPictureSide, sheetHeight = kMaxPictureSide;
    if (!sheet->picture.empty())
        if (auto file = CheckedPath(std::string(resourcePath.substr(0, resourcePath.rfind('/') + 1)) + sheet->picture))
            if (int pw = 0, ph = 0; ReadPngSize(*file, pw, ph)) {
                sheetWidth = std::min(pw, kMaxPictureSide);
                sheetHeight = std::min(ph, kMaxPictureSide);
            }
    if (auto sprites = json->find("sprites"); sprites != json->end() && sprites->is_array()) {
        for (const auto& s : *sprites) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) continue;
            Sprite sprite;
            sprite.name = s["name"].get<std::string>();
            sprite.sheet = sheet->name;
            auto num = [&](const char* key) {
                return s.contains(key) && s[key].is_number() ? s[key].get<double>() : 0.0;
            };
            double x = num("x"), y = num("y"), w = num("w"), h = num("h");
            // A rectangle outside its picture is an error. The sprite is kept, to be drawn as
            // a missing picture, with its numbers held to a range no user overflows with.
            if (!(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= sheetWidth && y + h <= sheetHeight)) {
                auto shown = [&](const char* key) { return s.contains(key) ? s[key].dump() : std::string("0"); };
                Diagnostics::ContentError(sheet->name, sprite.name,
                                          "the sprite's rectangle (x " + shown("x") + ", y " + shown("y") + ", w " +
                                              shown("w") + ", h " + shown("h") + ") lies outside the picture's " +
                                              std::to_string(sheetWidth) + "x" + std::to_string(sheetHeight) +
                                              " pixels");
                auto held = [](double v) { return v >= -1 && v <= 2.0 * kMaxPictureSide ? v : -1.0; };
                x = held(x), y = held(y), w = held(w), h = held(h);
            }
            sprite.rect = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
            sheet->sprites.push_back(std::move(sprite));
        }
    }
    auto* raw = sheet.get();
    sheetCache.emplace(std::string(resourcePath), std::move(sheet));
    return raw;
}

std::optional<AudioClip> Resources::LoadAudioClip(std::string_view resourcePath) {
    if (auto it = clipCache.find(resourcePath); it != clipCache.end()) return it->second;
    return clipCache.emplace(std::string(resourcePath), ReadAudioClip(resourcePath)).first->second;
}

std::optional<AudioClip> Resources::ReadAudioClip(std::string_view resourcePath) {
    if (auto res = LoadTextWithExtension(resourcePath, ".json")) {
        auto json = ParseJson(res->text, res->file.string());
        if (!json || !json->is_object()) return std::nullopt;
        AudioClip clip{std::string(resourcePath), "", 0.f};
        if (auto file = json->find("file"); file != json->end() && file->is_string())
            clip.file = file->get<std::string>();
        if (json->contains("length") && (*json)["length"].is_number()) clip.length = (*json)["length"].get<float>();
        return clip;
    }
    for (const char* ext : {".ogg", ".wav", ".mp3"})
        if (Exists(resourcePath, ext))
            return AudioClip{std::string(resourcePath), std::string(resourcePath) + ext, 0.f};
    return std::nullopt;
}

std::vector<std::string> Resources::ListFolder(std::string_view resourcePath) {
    std::vector<std::string> names;
    auto dir = CheckedPath(resourcePath);
    std::error_code ec;
    if (!dir || !fs::is_directory(*dir, ec)) return names;
    if (!ResolvesInsideRoot(*dir)) {
        Log::Error("Refused resource folder " + dir->string() + ": it is a link that leads outside the content folder");
        return names;
    }
    for (const auto& entry : fs::directory_iterator(*dir, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Resources::ReleaseUnused() {
    // Nothing held here is large: parsed sheets and sound descriptors stay for the run, as
    // parsed screens and prefabs do, and the pointers handed out stay valid.
}

void Resources::Reset() {
    contentRoot = DOVRA_DEFAULT_CONTENT;
    resolvedRoot.clear();
    CloseRoot();
    lastLoadFault.clear();
    sheetCache.clear();
    clipCache.clear();
}

}  // namespace dovra
