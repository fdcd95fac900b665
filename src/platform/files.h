#pragma once
// Whole-file reads and writes in the persistent data folder. Writes go to a temporary file
// in the same folder (NAME.tmp-XXXXXX, NAME shortened when the whole would be too long a
// file name) and are renamed into place, so a reader never sees half a file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace dovra {

class DataFolder {
public:
    static void Set(const std::filesystem::path& dir);  // created on first write
    static const std::filesystem::path& Get();
    // The default: $XDG_DATA_HOME/dovra, else ~/.local/share/dovra.
    static std::filesystem::path DefaultPath();
    // Heard after every write that reached the folder (a file written whole, the preference
    // store saved): a front end whose storage needs an explicit flush (the browser's) does
    // it then. One listener; an empty function removes it.
    static void OnWritten(std::function<void()> listener);
    static void NotifyWritten();
    // The files whose last write failed, each with the reason ("... BackgroundSound.json: No
    // space left on device"); a later write of the same file that succeeds takes it off.
    static std::vector<std::string> Unsaved();
    // Removes the temporary files of writes that never finished (the process was killed
    // between creating and renaming one) from the folder: those older than `age`, so that
    // another program's write in progress keeps its file.
    static void RemoveStaleTemporaries(std::chrono::seconds age = std::chrono::minutes(10));
};

// The largest file the program reads whole: content files, avatar files. The bundled
// content's largest file is under 40 KB.
constexpr uintmax_t kMaxReadFileBytes = 16u << 20;  // 16 MiB

// False (with an error line) when the file can't be written whole; `why` (when given) then
// says what failed ("No space left on device").
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, std::string* why = nullptr);
// An output a user names (a screenshot): a regular file or a new one is written as
// WriteFileAtomic does; a link is followed and the file it names written so (the link
// stays); a device or a pipe is written into as it is, never replaced; a folder is refused.
// False (and one error line saying why) on failure.
bool WriteOutputFile(const std::filesystem::path& file, std::string_view bytes);
// None when the file can't be opened, is not a regular file (a FIFO, a device) or is larger
// than kMaxReadFileBytes; `why` (when given) then says which.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* why = nullptr);
// The same from a file already open for reading (the caller keeps and closes `fd`).
std::optional<std::string> ReadWholeFile(int fd, std::string* why = nullptr);
// The same for an open file whose status the caller has already asked for.
std::optional<std::string> ReadWholeFile(int fd, const struct stat& status, std::string* why = nullptr);
// None when files can be created in the folder (a temporary one is made and removed), else
// the reason.
std::optional<std::string> CheckFolderWritable(const std::filesystem::path& folder);

// Renames a file that can't be read to FILE.unreadable-TIMESTAMP (a name no earlier one
// took), so nothing is lost and a fresh file can take its place. The new path, or none.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file);

// Names in the data folder ("/DovraAvatarParameter_Me.json" style, leading slash allowed)
// are confined to it: no "..", backslash or NUL. None (with an error line) otherwise.
std::optional<std::filesystem::path> DataFilePath(std::string_view name);

}  // namespace dovra
