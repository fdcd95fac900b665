#include "platform/files.h"

#include <climits>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/log.h"
#include "platform/text.h"

namespace dovra {
namespace fs = std::filesystem;

namespace {
fs::path dataFolder;
std::function<void()> writtenListener;
std::map<fs::path, std::string> unsaved;  // see DataFolder::Unsaved
}  // namespace

void DataFolder::RemoveStaleTemporaries(std::chrono::seconds age) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(Get(), ec), end; !ec && it != end; it.increment(ec)) {
        // The names WriteFileAtomic gives: "<file>.tmp-" and mkstemp's six characters.
        std::string name = it->path().filename().string();
        size_t at = name.rfind(".tmp-");
        if (at == std::string::npos || at == 0 || name.size() != at + 11) continue;
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        auto written = it->last_write_time(entryError);
        if (entryError || now - written < age) continue;
        if (fs::remove(it->path(), entryError)) Log::Info("Removed the unfinished write " + it->path().string());
    }
}

std::vector<std::string> DataFolder::Unsaved() {
    std::vector<std::string> files;
    for (const auto& [file, why] : unsaved) files.push_back(file.string() + ": " + why);
    return files;
}

fs::path DataFolder::DefaultPath() {
    // A variable set to nothing counts as unset, here and for HOME. With neither, the path is
    // relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "dovra";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "dovra";
}

void DataFolder::Set(const fs::path& dir) { dataFolder = dir; }

void DataFolder::OnWritten(std::function<void()> listener) { writtenListener = std::move(listener); }

void DataFolder::NotifyWritten() {
    if (writtenListener) writtenListener();
}

const fs::path& DataFolder::Get() {
    // An empty path means "not chosen yet". The default is worked out once and kept, so later
    // changes to the environment have no effect unless Set is given an empty path.
    if (dataFolder.empty()) dataFolder = DefaultPath();
    return dataFolder;
}

namespace {
// mkstemp makes a 0600 file. The file put in place gets what an ordinary create would give
// (0666 less the umask), or keeps the permissions of the file it replaces.
mode_t ModeForReplacement(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    // umask can't be read without setting it, so it is set to 0 and put back by the next call. A
    // mask of 022 gives a new file 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes a finished rename durable: the folder entry itself is synced.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes every byte to fd; false (errno set) when one write fails or writes nothing.
bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string TemporaryNameFor(const fs::path& file) {
    // NAME.tmp-XXXXXX, with NAME shortened (at a character boundary) when the whole would be
    // longer than a file name may be: a legal name must stay writable.
    constexpr std::string_view suffix = ".tmp-XXXXXX";
    std::string name = file.filename().string();
    size_t keep = std::min(name.size(), NAME_MAX - suffix.size());
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return (file.parent_path() / (name.substr(0, keep) + std::string(suffix))).string();
}
}  // namespace

bool WriteFileAtomic(const fs::path& file, std::string_view bytes, std::string* why) {
    auto fail = [&](const std::string& reason) {
        Log::Error("Can't write " + file.string() + ": " + reason);
        unsaved[file] = reason;
        if (why) *why = reason;
        return false;
    };
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    std::string tmp = TemporaryNameFor(file);
    int fd = mkstemp(tmp.data());
    if (fd < 0) return fail(std::string("can't create a temporary file: ") + std::strerror(errno));
    ::fchmod(fd, ModeForReplacement(file));
    int error = WriteAll(fd, bytes) ? 0 : errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error) {
        fs::rename(tmp, file, ec);
        if (ec) error = ec.value();
    }
    if (error) {
        fs::remove(tmp, ec);
        return fail(std::strerror(error));
    }
    SyncFolder(file.parent_path());
    unsaved.erase(file);
    DataFolder::NotifyWritten();
    return true;
}

bool WriteOutputFile(const fs::path& named, std::string_view bytes) {
    struct stat st {};
    if (::stat(named.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Log::Error("Can't write " + named.string() + ": it is a folder");
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            // Through any links to the file itself, which is replaced beside itself: a link
            // stays a link.
            std::error_code ec;
            fs::path real = fs::canonical(named, ec);
            return WriteFileAtomic(ec ? named : real, bytes);
        }
        // A device, a pipe, a socket (/dev/stdout too): written into as it is, never replaced.
        int fd = ::open(named.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        bool ok = fd >= 0 && WriteAll(fd, bytes);
        int error = errno;
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok) Log::Error("Can't write " + named.string() + ": " + std::strerror(error));
        return ok;
    }
    // Nothing there yet, or a link to nothing: the file is made where the links lead. A
    // chain of links ends after 40, as the system's own lookup does.
    fs::path file = named;
    for (int hops = 0; ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        std::error_code ec;
        fs::path to = fs::read_symlink(file, ec);
        if (ec || hops == 40) {
            Log::Error("Can't write " + named.string() + ": the link can't be followed");
            return false;
        }
        file = to.is_absolute() ? to : file.parent_path() / to;
    }
    return WriteFileAtomic(file, bytes);
}

std::optional<std::string> ReadWholeFile(const fs::path& file, std::string* why) {
    // Without blocking: a FIFO put in a file's place would wait for a writer forever.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (why) *why = "can't open it";
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = "it is not a regular file";
        return std::nullopt;
    }
    auto text = ReadWholeFile(fd, st, why);
    ::close(fd);
    return text;
}

std::optional<std::string> ReadWholeFile(int fd, std::string* why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) st.st_mode = 0;  // not known to be a regular file
    return ReadWholeFile(fd, st, why);
}

std::optional<std::string> ReadWholeFile(int fd, const struct stat& st, std::string* why) {
    // The size is given when the file's status told it, and none when the limit was passed while
    // reading.
    auto tooLarge = [why](std::optional<uintmax_t> size) -> std::optional<std::string> {
        if (why)
            *why = size ? "it has " + std::to_string(*size) + " bytes, more than the " +
                              std::to_string(kMaxReadFileBytes) + " a file may have"
                        : "it has more than the " + std::to_string(kMaxReadFileBytes) + " bytes a file may have";
        return std::nullopt;
    };
    std::string text;
    size_t expected = 0;
    const bool regular = S_ISREG(st.st_mode);
    if (regular) {
        if (static_cast<uintmax_t>(st.st_size) > kMaxReadFileBytes) return tooLarge(static_cast<uintmax_t>(st.st_size));
        expected = static_cast<size_t>(st.st_size);
    }
    // Read straight into the text, at most one byte past the limit, whatever the size said
    // (a file may grow, or be a device that reports no size).
    size_t length = 0;
    for (;;) {
        // Grows only when the buffer is full. A regular file of 10 bytes gets 11, so one read
        // returns 10 of 11 and ends the loop; with no known size the buffer goes 4096, 8192 and so
        // on, capped at the limit plus one.
        if (text.size() == length)
            text.resize(std::min<size_t>(length > 0     ? 2 * length
                                         : expected > 0 ? expected + 1
                                                        : 4096,
                                         kMaxReadFileBytes + 1));
        // Must come before the read: with the buffer at its cap there is no room left, and a read
        // of zero bytes would look like the end of the file.
        if (length > kMaxReadFileBytes) return tooLarge(std::nullopt);
        const size_t asked = text.size() - length;
        ssize_t n = ::read(fd, text.data() + length, asked);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (why) *why = "can't read it";
            return std::nullopt;
        }
        if (n == 0) break;
        length += static_cast<size_t>(n);
        // A regular file that gave less than asked, and just the size it said it has, is at
        // its end: no call to be told so. Anything else reads on until a read gives nothing.
        if (regular && static_cast<size_t>(n) < asked && length == expected) break;
    }
    // Cuts off the part of the buffer that no read filled.
    text.resize(length);
    return text;
}

std::optional<std::string> CheckFolderWritable(const fs::path& folder) {
    // Creating a real file also finds what permission bits don't show, such as a file system
    // mounted read-only.
    std::string probe = (folder / ".write-probe-XXXXXX").string();
    int fd = mkstemp(probe.data());
    if (fd < 0) return "can't create files in " + folder.string() + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

std::optional<fs::path> DataFilePath(std::string_view name) {
    // Leading slashes have to go, because joining a folder with an absolute path would drop the
    // folder.
    std::string_view rel = name;
    while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    bool bad = rel.empty() || rel.find('\\') != std::string_view::npos || rel.find('\0') != std::string_view::npos;
    // Whole parts are compared: "a..b" passes, while "a/../b" is refused even though it would stay
    // inside.
    for (const auto& part : Split(rel, '/')) bad = bad || part == "..";
    if (bad) {
        // The length is given because a view made from the plain literal would end at the NUL and
        // be empty.
        std::string shown = ReplaceAll(std::string(name), std::string_view("\0", 1), "\\0");
        Log::Error("Refused data file name outside the data folder: \"" + shown + "\"");
        return std::nullopt;
    }
    return DataFolder::Get() / fs::path(std::string(rel));
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::error_code ec;
    std::filesystem::path aside = file;
    aside += std::string(".unreadable-") + stamp;
    // The stamp is in whole seconds, so a second file moved within the same second gets "-2", the
    // next "-3". The test matters because a rename would replace an existing file without a word.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        // Starts again from the original name so that suffixes don't pile up.
        aside = file;
        aside += std::string(".unreadable-") + stamp + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, aside, ec);
    if (ec) return std::nullopt;
    return aside;
}

}  // namespace dovra
