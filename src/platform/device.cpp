#include "platform/device.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/log.h"
#include "platform/text.h"

extern char** environ;

namespace dovra {
namespace {

bool openUrlsEnabled = false;
std::unique_ptr<DeviceServices> current;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// For log lines: control characters shown as \xNN so a line stays one line.
std::string Printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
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
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

void DeviceServices::SetOpenUrlsEnabled(bool enabled) { openUrlsEnabled = enabled; }
bool DeviceServices::OpenUrlsEnabled() { return openUrlsEnabled; }

DesktopDevice::DesktopDevice(std::string openerProgram) : opener(std::move(openerProgram)) {}

DesktopDevice::~DesktopDevice() { ReapFinishedOpeners(); }

bool DesktopDevice::IsOpenableUrl(std::string_view url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    std::string lower = Lower(url.substr(0, 8));
    if (StartsWith(lower, "mailto:")) return url.size() > 7;
    for (std::string_view scheme : {"http://", "https://"})
        if (StartsWith(lower, scheme)) return url.size() > scheme.size();
    return false;
}

bool DesktopDevice::OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Error("Refused to open URL " + Quoted(Printable(url)) + ": only http, https and mailto links without "
                   "blanks or control characters are opened");
        return false;
    }
    openedUrls.emplace_back(url);
    if (!openUrlsEnabled) {
        Log::Info("Open URL " + Quoted(url) + " (opening links is off)");
        return true;
    }
    Log::Info("Open URL " + Quoted(url));
    ReapFinishedOpeners();

    // The URL is one argument of a fixed program; no shell sees it.
    std::string urlArg(url);
    char* argv[] = {opener.data(), urlArg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, opener.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Log::Error("Can't open URL " + Quoted(url) + ": can't start " + opener + " (" + std::strerror(rc) + ")");
        return false;
    }
    openers.push_back(pid);
    return true;
}

void DesktopDevice::ReapFinishedOpeners() {
    std::erase_if(openers, [](pid_t pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

void DesktopDevice::WaitForOpeners() {
    for (pid_t pid : openers) {
        int status = 0;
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
    activityMethods.emplace(methods.begin(), methods.end());
}

bool DesktopDevice::RecordCall(ActivityCall call) {
    call.succeeded = !activityMethods || activityMethods->contains(call.method);
    std::vector<std::string> shown;
    for (const auto& arg : call.textArgs) shown.push_back(Quoted(arg));
    if (call.intArg) shown.push_back(std::to_string(*call.intArg));
    Log::Info("Activity call " + call.method + "(" + Join(shown, ", ") + ")" +
              (call.succeeded ? "" : ": no such method"));
    activityCalls.push_back(std::move(call));
    return activityCalls.back().succeeded;
}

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
    if (!current) current = std::make_unique<DesktopDevice>();
    return *current;
}

DesktopDevice* CurrentDesktopDevice() { return dynamic_cast<DesktopDevice*>(&Device()); }

void SetDevice(std::unique_ptr<DeviceServices> device) { current = std::move(device); }

void ResetDevice() {
    current = std::make_unique<DesktopDevice>();
    openUrlsEnabled = false;
}

}  // namespace dovra
