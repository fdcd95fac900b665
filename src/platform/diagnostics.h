#pragma once
// Content faults as records. A reader or loader that finds a fault in a content file reports
// it here: the error line is logged as before ("<file>: <where>: <message>"), and every
// Collector alive at the time gets the record, so a tool that checks content (dovra check)
// reads file, place and message as fields instead of parsing log text.
#include <string>
#include <vector>

namespace dovra {

enum class DiagnosticSeverity { Error, Warning };

struct Diagnostic {
    DiagnosticSeverity severity = DiagnosticSeverity::Error;
    std::string file;   // the resource path, as the reader named it ("Dovra/Screens/MainMenu")
    std::string where;  // the place in the file: an object path, "state Opening", ""; never parsed
    std::string message;
    int line = 0;  // 1-based when the reader knows it, else 0
    bool operator==(const Diagnostic&) const = default;
};

namespace Diagnostics {

// Logs "<file>: <where>: <message>" (or "<file>: <message>" when `where` is empty) at
// error level and hands the record to the collectors.
void ContentError(const std::string& file, const std::string& where, const std::string& message, int line = 0);

// Hands a record to the collectors without logging it: for a reader whose error line keeps
// a wording of its own (one without the file, say), logged by the reader.
void Record(const Diagnostic& record);

// Gathers every fault reported while it lives (collectors may nest; each gets them all).
class Collector {
public:
    Collector();
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    const std::vector<Diagnostic>& Items() const { return items; }

private:
    friend void Record(const Diagnostic&);
    std::vector<Diagnostic> items;
};

}  // namespace Diagnostics
}  // namespace dovra
