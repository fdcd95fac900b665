#pragma once
// The content checker behind `dovra check`: reads every content file of the story under the
// current content root (Resources::ContentRoot) and reports what the readers would stop at
// and what would go wrong while the story plays. It never reads outside the content root and
// changes no process-wide state but the resource cache.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

enum class CheckSeverity { Error, Warning };

struct CheckMessage {
    std::string file;  // relative to the content folder, e.g. "Dovra/XML/1/_usa/scene_1.xml"
    int line = 0;      // 1-based; 0 when the message is about the file as a whole
    CheckSeverity severity = CheckSeverity::Error;
    std::string message;
    std::string kind{};  // "" for the content checks; "layout" for what the layout check finds
    bool operator==(const CheckMessage&) const = default;
};

struct CheckReport {
    std::vector<CheckMessage> messages;  // in the order the files were checked

    size_t ErrorCount() const;
    size_t WarningCount() const;
    // True when some message of that file contains `text` (for tests and tools).
    bool Has(std::string_view file, std::string_view text) const;
};

// What the screens give the story, read from them by `dovra check`: the checks of the story
// that need it (a speaker's stage object, a phone, the languages offered) run only with it.
struct ScreenFacts {
    std::set<std::string> actorPanels;       // X of every object "Canvas/Panel/Talk/Actor_X" of the story screen
    std::set<std::string> actorHolders;      // the children of "Actors" on the story screen
    std::set<std::string> phonePanels;       // X of the panels Actor_X that hold a phone conversation
    std::set<std::string> offeredLanguages;  // the language buttons of the screens (what a player can pick)
};

CheckReport CheckContent(const ScreenFacts* screens = nullptr);

// "FILE:LINE: error: message" (or "warning:").
std::string FormatCheckLine(const CheckMessage& message);
// "2 errors, 1 warning".
std::string FormatCheckSummary(const CheckReport& report);
// A JSON array of {"file", "line", "severity", "message"} objects.
std::string FormatCheckJson(const CheckReport& report);

}  // namespace dovra
