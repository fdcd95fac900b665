#pragma once
// Shared by the fuzz targets: each writes its input to one content file under a private
// content root (a fresh temporary folder per process, in memory where it can be) and calls the reader the program
// calls for that file. Logging goes nowhere; the preference store lives in memory.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"

namespace dovra::fuzz {

inline const std::filesystem::path& Root() {
    static const std::filesystem::path root = [] {
        // In memory when the machine has such a folder: a file system on disk makes every
        // execution several times slower.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string dir = (base / "dovra-fuzz-XXXXXX").string();
        if (!mkdtemp(dir.data())) abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Root(), ec);
        });
        return std::filesystem::path(dir);
    }();
    return root;
}

// Content root, log and store as a run of the program would have them, minus the output.
inline void Start() {
    Log::SetStderr(Log::StderrMode::Off);
    Log::SetCapture(false);
    Resources::SetContentRoot(Root());
    Prefs::OpenInMemory();
}

// Writes bytes to a file of the content root ("Dovra/XML/StoryBook.xml").
inline void WriteContent(std::string_view file, std::string_view bytes) {
    auto path = Root() / std::string(file);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view AsText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace dovra::fuzz
