#pragma once
// Device services: opening URLs, the clipboard, and calls into the app's activity layer by
// method name. Device() is the implementation in use; the desktop one logs what it is asked,
// keeps the clipboard in memory, records activity calls for front ends and tests, and does
// the activity layer's work on the desktop: "SaveToSD" copies a picture into the pictures
// folder, "ShareToAll" hands a picture to the desktop, "ShareFBlink" opens the maker's page,
// "flurryAnalytics" appends an event line to analytics.jsonl in the data folder.
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace dovra {

class DeviceServices {
public:
    virtual ~DeviceServices() = default;

    // True when the URL was accepted (and, where the device opens URLs, handed on).
    virtual bool OpenUrl(std::string_view url) = 0;
    virtual void SetClipboard(std::string_view text) = 0;
    virtual std::string GetClipboard() = 0;

    // Calls the activity layer's method by name; true when the call went through.
    virtual bool CallActivity(std::string_view method) = 0;
    virtual bool CallActivity(std::string_view method, const std::string& value) = 0;
    virtual bool CallActivity(std::string_view method, int value) = 0;
    virtual bool CallActivity(std::string_view method, const std::string& value1, const std::string& value2) = 0;

    // Whether URLs are really opened in the user's browser or mail program. Off by default:
    // the user turns it on (a front-end setting); until then URLs are only logged.
    static void SetOpenUrlsEnabled(bool enabled);
    static bool OpenUrlsEnabled();
};

// One recorded activity call: its method and arguments (text arguments in order, or the integer).
struct ActivityCall {
    std::string method;
    std::vector<std::string> textArgs;
    std::optional<int> intArg;
    bool succeeded = false;
    bool operator==(const ActivityCall&) const = default;
};

class DesktopDevice : public DeviceServices {
public:
    // `opener` is the program URLs are handed to as its one argument, never through a shell.
    explicit DesktopDevice(std::string opener = "xdg-open");
    ~DesktopDevice() override;

    bool OpenUrl(std::string_view url) override;
    void SetClipboard(std::string_view text) override;
    std::string GetClipboard() override;

    bool CallActivity(std::string_view method) override;
    bool CallActivity(std::string_view method, const std::string& value) override;
    bool CallActivity(std::string_view method, int value) override;
    bool CallActivity(std::string_view method, const std::string& value1, const std::string& value2) override;

    // The desktop stands in for the activity layer. Until SetActivityMethods is called every
    // method answers; after it only the listed ones do, and others fail.
    void SetActivityMethods(std::vector<std::string> methods);
    const std::vector<ActivityCall>& ActivityCalls() const { return activityCalls; }
    void ClearActivityCalls() { activityCalls.clear(); }
    // Every URL accepted by OpenUrl, opened or not.
    const std::vector<std::string>& OpenedUrls() const { return openedUrls; }

    // Waits for the opener processes started so far (tests, shutdown).
    void WaitForOpeners();

    // http, https and mailto URLs without control characters or blanks.
    static bool IsOpenableUrl(std::string_view url);

    // The page "ShareFBlink" opens.
    std::string facebookPageUrl = "https://www.facebook.com/dovrastories";

    // Where "SaveToSD" puts pictures: `xdg-user-dir PICTURES` (run without a shell), else
    // ~/Pictures. Tests set their own.
    void SetPicturesFolder(std::filesystem::path folder) { picturesFolder = std::move(folder); }
    const std::filesystem::path& PicturesFolder();
    static std::filesystem::path DefaultPicturesFolder();

    // "SaveToSD": copies `file` into the pictures folder's `album` folder under its own name,
    // or NAME-2, NAME-3, ... when that is taken: an earlier picture is never replaced. The
    // new file, or none (one error line).
    std::optional<std::filesystem::path> SaveToPictures(const std::filesystem::path& file, const std::string& album);
    // "flurryAnalytics": one JSON line {"time":...,"event":...} appended to analytics.jsonl
    // in the data folder. Nothing is sent anywhere.
    bool AppendAnalytics(const std::string& event);
    // "ShareToAll": hands the picture file to the desktop's opener (when opening is on);
    // the link is the text that goes with it.
    bool SharePicture(const std::filesystem::path& file, const std::string& link);

private:
    bool RecordCall(ActivityCall call);
    bool DoActivity(const ActivityCall& call);
    bool Spawn(const std::string& argument);
    void ReapFinishedOpeners();

    std::string opener;
    std::string clipboard;
    std::optional<std::set<std::string, std::less<>>> activityMethods;
    std::vector<ActivityCall> activityCalls;
    std::vector<std::string> openedUrls;
    std::vector<pid_t> openers;
    std::filesystem::path picturesFolder;
};

// The share file's name in the data folder.
constexpr const char* kShareFileName = "/ShareScreenShoot.png";
struct Picture;
// Writes the picture to the share file, whole or not at all (an earlier share file stays
// when encoding or writing fails). Its full path, or none (one error line).
std::optional<std::filesystem::path> WriteSharePicture(const Picture& picture);

// The implementation in use: a DesktopDevice unless replaced.
DeviceServices& Device();
// The current implementation when it is the desktop one, else null.
DesktopDevice* CurrentDesktopDevice();
void SetDevice(std::unique_ptr<DeviceServices> device);
// A fresh DesktopDevice and URL opening off again.
void ResetDevice();

}  // namespace dovra
