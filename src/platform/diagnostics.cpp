/*
 * Passes each content fault to the collectors alive at that moment: ContentError logs it and calls
 * Record, which copies the record into every registered collector.
 */
#include "platform/diagnostics.h"

#include <algorithm>

#include "platform/log.h"

namespace dovra::Diagnostics {
namespace {
// Main thread only, as the readers are.
std::vector<Collector*>& Active() {
    static std::vector<Collector*> active;
    return active;
}
}  // namespace

Collector::Collector() { Active().push_back(this); }

Collector::~Collector() {
    auto& active = Active();
    // Removes by address, not from the end, so collectors may be destroyed in any order.
    active.erase(std::remove(active.begin(), active.end(), this), active.end());
}

void ContentError(const std::string& file, const std::string& where, const std::string& message, int line) {
    Log::Error(file + ": " + (where.empty() ? "" : where + ": ") + message);
    Record({DiagnosticSeverity::Error, file, where, message, line});
}

void Record(const Diagnostic& record) {
    for (Collector* c : Active()) c->items.push_back(record);
}

}  // namespace dovra::Diagnostics
