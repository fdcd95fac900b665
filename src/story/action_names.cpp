/*
 * Keeps the table of story actions and answers exact-name lookups by scanning it in order.
 */
#include "story/action_names.h"

#include <algorithm>

namespace dovra {

namespace {
std::vector<ActionSpec>& Rows() {
    static std::vector<ActionSpec> rows;
    return rows;
}
}  // namespace

std::span<const ActionSpec> ActionVocabulary() { return Rows(); }

const ActionSpec* FindAction(std::string_view name) {
    const auto& rows = Rows();
    auto it = std::find_if(rows.begin(), rows.end(), [&](const ActionSpec& row) { return row.name == name; });
    return it == rows.end() ? nullptr : &*it;
}

bool IsActionFunctionName(std::string_view name) { return FindAction(name) != nullptr; }

// Replaces the whole table, so spans and row pointers handed out earlier must not be used
// afterwards.
void RegisterActionVocabulary(std::vector<ActionSpec> rows) { Rows() = std::move(rows); }

}  // namespace dovra
