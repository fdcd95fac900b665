#include "app/commands.h"

#include <filesystem>
#include <iostream>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"

namespace dovra {
namespace fs = std::filesystem;

int UsageError(const std::string& message) {
    std::cerr << "dovra: " << message << '\n';
    return 2;
}

bool CommandContext::Prepare(bool openPrefs) {
    Log::SetStderr(verbose ? Log::StderrMode::All : Log::StderrMode::Errors);
    if (!logFile.empty() && !Log::OpenFile(logFile)) {
        std::cerr << "dovra: can't open log file " << logFile << '\n';
        exitCode = 2;
        return false;
    }
    Resources::SetContentRoot(contentDir);
    fs::path data = dataDir.empty() ? DataFolder::DefaultPath() : fs::path(dataDir);
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) {
        std::cerr << "dovra: can't create data folder " << data.string() << ": " << ec.message() << '\n';
        exitCode = 2;
        return false;
    }
    DataFolder::Set(data);
    if (openPrefs) Prefs::Open(data);
    return true;
}

}  // namespace dovra
