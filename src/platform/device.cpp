/*
 * Carries out device requests on the desktop and in the browser: opening links, a clipboard held
 * in memory, and activity calls by method name. Each CallActivity overload packs its arguments
 * into an ActivityCall for RecordCall, which logs it, lets DoActivity do the work and stores it
 * with the outcome. Links, and on the desktop shared pictures, end in Spawn, whose child processes
 * stay in openers until they are reaped. The opening switch and the current device are state for
 * the whole program, not for one object.
 */
#include "platform/device.h"

#include <fcntl.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/text.h"

extern char** environ;

namespace dovra {
namespace {

// SetDevice leaves this as it was; ResetDevice turns it off.
bool openUrlsEnabled = false;
std::unique_ptr<DeviceServices> current;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// For log lines: control characters shown as \xNN so a line stays one line.
std::string Printable(std::string_view text) {
    std::string out;
    // The bytes are read unsigned: as signed chars, UTF-8 bytes would be negative and pass for
    // control characters.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            // High half first, then low: a newline, 0x0A, gives hex[0] and hex[10], shown as \x0A.
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // Changes ASCII letters only, so the result doesn't depend on the locale.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

void DeviceServices::SetOpenUrlsEnabled(bool enabled) { openUrlsEnabled = enabled; }
bool DeviceServices::OpenUrlsEnabled() { return openUrlsEnabled; }

DesktopDevice::DesktopDevice(std::string openerProgram) : opener(std::move(openerProgram)) {}

// Collects only children that have already ended, so destruction never waits for a running opener.
DesktopDevice::~DesktopDevice() { ReapFinishedOpeners(); }

bool DesktopDevice::IsOpenableUrl(std::string_view url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    std::string lower = Lower(url.substr(0, 8));
    // A bare scheme is refused: "mailto:" has 7 characters, so at least one more must follow.
    if (StartsWith(lower, "mailto:")) return url.size() > 7;
    for (std::string_view scheme : {"http://", "https://"})
        if (StartsWith(lower, scheme)) return url.size() > scheme.size();
    return false;
}

bool DesktopDevice::OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Error("Refused to open URL " + Quoted(Printable(url)) +
                   ": only http, https and mailto links without "
                   "blanks or control characters are opened");
        return false;
    }
    // Recorded before the switch is looked at, so OpenedUrls also holds links that were only
    // logged or that failed to open.
    openedUrls.emplace_back(url);
    if (!openUrlsEnabled) {
        Log::Info("Open URL " + Quoted(url) + " (opening links is off)");
        return true;
    }
    Log::Info("Open URL " + Quoted(url));
    return Spawn(std::string(url));
}

#ifdef __EMSCRIPTEN__
namespace {
// In the browser a link opens in a new tab and a file (a picture saved or shared) is offered
// as a download, the browser's own gallery; there are no programs to start. Without a page
// (the core's tests under node) nothing is opened.
// The bodies are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, OpenInBrowser, (const char* url), {
    const link = UTF8ToString(url);
    if (!/^(https?:|mailto:)/i.test(link) || typeof window === "undefined") return 0;
    window.open(link, "_blank", "noopener");
    return 1;
});
// Returns 0 when there is no page, which Spawn turns into its error line.
EM_JS(int, OfferDownload, (const char* file), {
    if (typeof dovraPage === "undefined") return 0;
    return dovraPage.download(UTF8ToString(file)) ? 1 : 0;
});
// The browser's share sheet where it shares files, else a download.
EM_JS(int, OfferShare, (const char* file, const char* link), {
    if (typeof dovraPage === "undefined") return 0;
    return dovraPage.share(UTF8ToString(file), UTF8ToString(link)) ? 1 : 0;
});
// clang-format on
}  // namespace

bool DesktopDevice::Spawn(const std::string& argument) {
    // A leading slash tells a file path from a link, since an openable URL begins with its scheme.
    if (StartsWith(argument, "/") ? OfferDownload(argument.c_str()) : OpenInBrowser(argument.c_str())) return true;
    Log::Error("Can't open " + Quoted(argument) + ": there is no page to hand it to, or it is not a link");
    return false;
}

// Spawn starts no processes in the browser, so there is nothing to collect.
void DesktopDevice::ReapFinishedOpeners() {}
#else
// The argument is one argument of a fixed program; no shell sees it.
bool DesktopDevice::Spawn(const std::string& argument) {
    // Clears away children that ended since the last launch, so they don't pile up as zombies.
    ReapFinishedOpeners();
    // argv takes pointers to writable characters, hence the copy of the const argument.
    std::string arg = argument;
    char* argv[] = {opener.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // Looks the program up in PATH and returns the error number itself, so rc, not errno, goes to
    // strerror below.
    int rc = posix_spawnp(&pid, opener.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Log::Error("Can't open " + Quoted(argument) + ": can't start " + opener + " (" + std::strerror(rc) + ")");
        return false;
    }
    // Success means the program was started; how it exits is not looked at.
    openers.push_back(pid);
    return true;
}

void DesktopDevice::ReapFinishedOpeners() {
    std::erase_if(openers, [](pid_t pid) {
        int status = 0;
        // WNOHANG gives 0 for a child still running, which stays listed. ECHILD means there is no
        // such child left to wait for, so its entry goes too.
        pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}
#endif

void DesktopDevice::WaitForOpeners() {
    for (pid_t pid : openers) {
        int status = 0;
        // Retries only when a signal interrupted the wait; another error ends the wait for this
        // child.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    openers.clear();
}

void DesktopDevice::SetClipboard(std::string_view text) {
    Log::Info("Clipboard set: " + Quoted(text));
    clipboard = std::string(text);
}

std::string DesktopDevice::GetClipboard() { return clipboard; }

void DesktopDevice::SetActivityMethods(std::vector<std::string> methods) {
    // Replaces an earlier list. An empty list still sets the optional, and then no method is
    // known.
    activityMethods.emplace(methods.begin(), methods.end());
}

bool DesktopDevice::RecordCall(ActivityCall call) {
    // An unset optional means every method is known.
    bool known = !activityMethods || activityMethods->contains(call.method);
    std::vector<std::string> shown;
    for (const auto& arg : call.textArgs) shown.push_back(Quoted(arg));
    if (call.intArg) shown.push_back(std::to_string(*call.intArg));
    Log::Info("Activity call " + call.method + "(" + Join(shown, ", ") + ")" + (known ? "" : ": no such method"));
    // An unknown method does no work but is still recorded, with succeeded false.
    call.succeeded = known && DoActivity(call);
    activityCalls.push_back(std::move(call));
    // call has been moved from, so the result is read from the stored copy.
    return activityCalls.back().succeeded;
}

// The desktop's work for the methods it knows; other methods are only recorded.
bool DesktopDevice::DoActivity(const ActivityCall& call) {
    const auto& args = call.textArgs;
    if (call.intArg) return true;
    // Name and argument count must both match for the desktop to do work; another combination
    // reaches the final return and is only recorded.
    if (call.method == "SaveToSD" && args.size() == 2) return SaveToPictures(args[0], args[1]).has_value();
    if (call.method == "ShareToAll" && args.size() == 2) return SharePicture(args[0], args[1]);
    if (call.method == "ShareFBlink" && args.empty()) return OpenUrl(facebookPageUrl);
    if (call.method == "flurryAnalytics" && args.size() == 1) return AppendAnalytics(args[0]);
    return true;
}

namespace {
// The first line a program writes, run without a shell; none when it can't run or fails.
std::optional<std::string> FirstOutputLine(const char* program, const char* argument) {
#ifdef __EMSCRIPTEN__
    (void)program, (void)argument;
    return std::nullopt;
#else
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child's output goes into the pipe, while its input and error output are tied to
    // /dev/null.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string prog = program, arg = argument;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading: while it is open, read() never reports
    // end of file and the loop below would hang.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        // Reads to the end even when out is full, dropping the excess, so the child never blocks
        // on a full pipe. The size is tested before appending, so out can reach 65535 + 4096
        // bytes.
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0 && out.size() < 65536) out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (rc != 0) return std::nullopt;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Output counts only after a normal exit with status 0; a child ended by a signal gives none.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    // Without a newline find() gives npos, and substr keeps the whole text.
    out = out.substr(0, out.find('\n'));
    if (out.empty()) return std::nullopt;
    return out;
#endif
}

// A plain file or folder name: no separators, not "." or "..", no control characters.
bool IsPlainName(std::string_view name) {
    // The name becomes one step of a path, so a separator or ".." could lead out of the pictures
    // folder.
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(),
                        [](unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; });
}

// Puts the written file `temp` at `target` unless a file of that name is there (false with
// errno EEXIST). link() never replaces a file; where the file system has no hard links (the
// browser's and node's file systems, FAT), the name is claimed by an exclusive create and
// the file renamed over its own placeholder.
bool PlaceWithoutReplacing(const std::string& temp, const std::string& target) {
    // On success the temporary name still exists as a second link; the caller removes it.
    if (link(temp.c_str(), target.c_str()) == 0) return true;
    // Only these errors lead to the fallback; others, EEXIST among them, go back to the caller in
    // errno.
    if (errno != EMLINK && errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return false;
    int claim = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (claim < 0) return false;
    close(claim);
    if (rename(temp.c_str(), target.c_str()) == 0) return true;
    // unlink() may change errno, and the caller needs the reason the rename failed.
    int err = errno;
    unlink(target.c_str());
    errno = err;
    return false;
}
}  // namespace

std::filesystem::path DesktopDevice::DefaultPicturesFolder() {
    const char* homeEnv = std::getenv("HOME");
    // An unset or empty HOME falls back to the current folder, giving "./Pictures".
    std::filesystem::path home = homeEnv && *homeEnv ? homeEnv : ".";
    // xdg-user-dir answers the home folder itself for a folder the user has not set up.
    if (auto dir = FirstOutputLine("xdg-user-dir", "PICTURES");
        dir && StartsWith(*dir, "/") && std::filesystem::path(*dir) != home)
        return *dir;
    return home / "Pictures";
}

const std::filesystem::path& DesktopDevice::PicturesFolder() {
    // Worked out on first use and kept, so the helper program isn't run for each picture. Setting
    // an empty folder brings the default back.
    if (picturesFolder.empty()) picturesFolder = DefaultPicturesFolder();
    return picturesFolder;
}

std::optional<std::filesystem::path> DesktopDevice::SaveToPictures(const std::filesystem::path& file,
                                                                   const std::string& album) {
    namespace fs = std::filesystem;
    std::string why;
    auto bytes = ReadWholeFile(file, &why);
    if (!bytes) {
        Log::Error("SaveToSD: can't read " + Quoted(file.string()) + ": " + why);
        return std::nullopt;
    }
    std::string name = file.filename().string();
    // Checked before a path is built from either name: an album "../x" is refused for its slash.
    if (!IsPlainName(album) || !IsPlainName(name)) {
        Log::Error("SaveToSD: " + Quoted(Printable(album)) + " / " + Quoted(Printable(name)) +
                   " is not a plain album and file name");
        return std::nullopt;
    }
    fs::path folder = PicturesFolder() / album;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The picture is written whole to a hidden file first, then put under the first free
    // name, never over a file: an earlier picture of that name stays.
    std::string temp = (folder / ("." + name + ".XXXXXX")).string();
    // mkstemp writes the real name over the X's in temp. The file lies in the target's folder
    // because neither link() nor rename() works across file systems.
    int fd = ec ? -1 : mkstemp(temp.data());
    if (fd < 0) {
        Log::Error("SaveToSD: can't write to the pictures folder " + Quoted(folder.string()) + ": " +
                   (ec ? ec.message() : std::strerror(errno)));
        return std::nullopt;
    }
    const char* data = bytes->data();
    size_t left = bytes->size();
    // mkstemp creates the file for its owner alone; this lets other users read the picture.
    bool written = fchmod(fd, 0644) == 0;
    while (written && left > 0) {
        // write() may take only part of the data, so the loop moves on by what was taken.
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) written = false;
        else data += n, left -= static_cast<size_t>(n);
    }
    // The data is flushed before the file gets its final name, so that name never stands for a
    // half-written picture.
    written = written && fsync(fd) == 0;
    int writeErrno = errno;
    // close() comes first in the condition so that it runs even after a failed write.
    written = close(fd) == 0 && written;
    std::optional<fs::path> saved;
    std::string stem = fs::path(name).stem().string(), ext = fs::path(name).extension().string();
    // For "cat.png" the tries are "cat.png", "cat-2.png", up to "cat-10000.png". Only a taken name
    // moves on to the next; another error ends the loop.
    for (int n = 1; written && !saved && n <= 10000; ++n) {
        fs::path target = folder / (n == 1 ? name : stem + "-" + std::to_string(n) + ext);
        if (PlaceWithoutReplacing(temp, target.string())) saved = target;
        else if (errno != EEXIST) written = false, writeErrno = errno;
    }
    // Needed on success and failure alike; after a rename the name is already gone and this does
    // nothing.
    unlink(temp.c_str());
    if (!saved) {
        Log::Error("SaveToSD: can't write to the pictures folder " + Quoted(folder.string()) + ": " +
                   std::strerror(writeErrno ? writeErrno : EEXIST));
        return std::nullopt;
    }
    Log::Info("SaveToSD: saved " + Quoted(saved->string()));
#ifdef __EMSCRIPTEN__
    // The picture is already in the browser's file system, so a refused download doesn't change
    // the result.
    OfferDownload(saved->c_str());
#endif
    return saved;
}

bool DesktopDevice::AppendAnalytics(const std::string& event) {
    auto path = DataFilePath("/analytics.jsonl");
    if (!path) return false;
    std::error_code ec;
    std::filesystem::create_directories(path->parent_path(), ec);
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "";
    // If the time can't be converted the stamp stays empty and the event is still written.
    if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    nlohmann::ordered_json record = {{"time", stamp}, {"event", event}};
    // Invalid UTF-8 is replaced instead of making dump() throw, and line breaks in the event are
    // escaped, so a record stays one line.
    std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // One write() per line with O_APPEND: lines of two programs never interleave.
    // Without blocking, and only into a regular file: a FIFO in its place would wait for a
    // reader forever.
    int fd = open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    struct stat st {};
    // Asks the open descriptor, not the path, so the check and the write concern the same file.
    bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A short write counts as failure; writing the rest separately could mix with another
    // program's line.
    bool ok = regular && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Taken before close() can change errno; EINVAL stands for a file that isn't regular.
    int err = fd >= 0 && !regular ? EINVAL : errno;
    if (fd >= 0) ok = close(fd) == 0 && ok;
    if (!ok) Log::Error("flurryAnalytics: can't append to " + Quoted(path->string()) + ": " + std::strerror(err));
    return ok;
}

bool DesktopDevice::SharePicture(const std::filesystem::path& file, const std::string& link) {
    std::error_code ec;
    // The opener gets a full path, which doesn't depend on a working folder.
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec || !std::filesystem::is_regular_file(absolute, ec)) {
        Log::Error("ShareToAll: there is no picture at " + Quoted(file.string()));
        return false;
    }
    Log::Info("Share " + Quoted(absolute.string()) + " with " + Quoted(link) +
              (openUrlsEnabled ? "" : " (opening files is off)"));
#ifdef __EMSCRIPTEN__
    if (openUrlsEnabled && !OfferShare(absolute.c_str(), link.c_str())) {
        Log::Error("ShareToAll: the page can't offer " + Quoted(absolute.string()));
        return false;
    }
    return true;
#else
    // With opening off the share counts as done once logged.
    return !openUrlsEnabled || Spawn(absolute.string());
#endif
}

std::optional<std::filesystem::path> WriteSharePicture(const Picture& picture) {
    auto path = DataFilePath(kShareFileName);
    if (!path || !SavePng(picture, *path)) return std::nullopt;
    return path;
}

// The three fields are method, text arguments and integer; succeeded stays false until RecordCall
// sets it.
bool DesktopDevice::CallActivity(std::string_view method) { return RecordCall({std::string(method), {}, {}}); }

bool DesktopDevice::CallActivity(std::string_view method, const std::string& value) {
    return RecordCall({std::string(method), {value}, {}});
}

bool DesktopDevice::CallActivity(std::string_view method, int value) {
    return RecordCall({std::string(method), {}, value});
}

bool DesktopDevice::CallActivity(std::string_view method, const std::string& value1, const std::string& value2) {
    return RecordCall({std::string(method), {value1, value2}, {}});
}

DeviceServices& Device() {
    // The reference returned holds only until SetDevice or ResetDevice replaces the device.
    if (!current) current = std::make_unique<DesktopDevice>();
    return *current;
}

// Goes through Device(), so it creates the default device when there is none yet.
DesktopDevice* CurrentDesktopDevice() { return dynamic_cast<DesktopDevice*>(&Device()); }

// Destroys the previous device; after a null one, the next Device() call makes a DesktopDevice.
void SetDevice(std::unique_ptr<DeviceServices> device) { current = std::move(device); }

void ResetDevice() {
    // The old device's clipboard, recorded calls and activity method list go with it.
    current = std::make_unique<DesktopDevice>();
    openUrlsEnabled = false;
}

}  // namespace dovra
