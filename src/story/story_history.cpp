#include "story/story_history.h"

#include <cstdio>

#include "platform/log.h"
#include "platform/text.h"
#include "platform/xmljson.h"

namespace dovra {

namespace {

std::string KeyOf(int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010d", number);
    return std::string(StoryHistory::kLinePrefix) + digits;
}

std::string ToText(const HistoryLine& line) {
    OrderedJson j = {{"speaker", line.speaker}, {"text", line.text},   {"answer", line.answer},
                     {"id", line.identity},     {"item", line.item},   {"line", line.line},
                     {"answerIndex", line.answerIndex}, {"question", line.question}};
    return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::optional<HistoryLine> FromText(const std::string& key, const std::string& text) {
    std::optional<Json> j = ParseJson(text, key, true);
    if (!j || !j->is_object()) return std::nullopt;
    HistoryLine line;
    try {
        line.speaker = j->value("speaker", "");
        line.text = j->value("text", "");
        line.answer = j->value("answer", "");
        line.identity = j->value("id", "");
        line.item = j->value("item", 0);
        line.line = j->value("line", 0);
        line.answerIndex = j->value("answerIndex", -1);
        line.question = j->value("question", false);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    return line;
}

bool SameLine(const HistoryLine& a, const HistoryLine& b) {
    return a.identity == b.identity && a.item == b.item && a.answerIndex == b.answerIndex &&
           (a.line == b.line || a.question != b.question);
}

}  // namespace

std::vector<HistoryLine> StoryHistory::Lines() {
    std::vector<HistoryLine> lines;
    for (const auto& [key, value] : Prefs::All()) {
        if (!StartsWith(key, kLinePrefix)) continue;
        if (auto line = FromText(key, value.textValue)) lines.push_back(std::move(*line));
        else Log::Error("The history line " + key + " is damaged; it is left out");
    }
    return lines;
}

int StoryHistory::Next() { return std::max(0, Prefs::GetInt(kNextKey, 0)); }

void StoryHistory::Add(const HistoryLine& line) {
    const int next = Next();
    if (next > 0)
        if (auto last = Prefs::TryGetString(KeyOf(next - 1)))
            if (auto read = FromText(KeyOf(next - 1), *last); read && SameLine(*read, line)) {
                // A question said as a line, then put up with its answers: one line of the
                // history, which takes the answer.
                if (line.question && (!read->question || !read->answer.empty()))
                    Prefs::SetString(KeyOf(next - 1), ToText(line));
                return;
            }
    Prefs::SetString(KeyOf(next), ToText(line));
    Prefs::SetInt(kNextKey, next + 1);
    if (next - kKept >= 0) Prefs::DeleteKey(KeyOf(next - kKept));
}

void StoryHistory::SetLastAnswer(const std::string& answer) {
    const int next = Next();
    if (next == 0) return;
    auto text = Prefs::TryGetString(KeyOf(next - 1));
    auto line = text ? FromText(KeyOf(next - 1), *text) : std::nullopt;
    if (!line) return;
    line->answer = answer;
    Prefs::SetString(KeyOf(next - 1), ToText(*line));
}

void StoryHistory::CutTo(int next) {
    const int now = Next();
    if (next < 0 || next >= now) return;
    for (int n = next; n < now; ++n) Prefs::DeleteKey(KeyOf(n));
    Prefs::SetInt(kNextKey, next);
}

bool StoryHistory::Seen(std::string_view identity) {
    return !identity.empty() && Prefs::HasKey(std::string(kSeenPrefix) + std::string(identity));
}

void StoryHistory::MarkSeen(std::string_view identity) {
    if (!identity.empty() && !Seen(identity)) Prefs::SetInt(std::string(kSeenPrefix) + std::string(identity), 1);
}

// ---------------------------------------------------------------- progress

bool IsProgressKey(std::string_view key) {
    static constexpr std::string_view kExact[] = {
        "currentChapter", "currentScene", "currentStoryItem", "currentAnswer", "currentLine", "currentLineId",
        "myname",         "myAvatarName", "myclothes",        "WeponBowOnMe",
    };
    static constexpr std::string_view kPrefixes[] = {"NextScene_", "Finished_", "ChapterStatus_", "backAudio_",
                                                     "DovraShow"};
    for (std::string_view k : kExact)
        if (key == k) return true;
    for (std::string_view p : kPrefixes)
        if (StartsWith(key, p)) return true;
    return false;
}

ProgressValues TakeProgress() {
    ProgressValues values;
    for (auto& [key, value] : Prefs::All())
        if (IsProgressKey(key)) values.emplace_back(key, value);
    return values;
}

void PutBackProgress(const ProgressValues& values) {
    for (const auto& [key, value] : Prefs::All())
        if (IsProgressKey(key)) Prefs::DeleteKey(key);
    for (const auto& [key, value] : values) {
        if (value.kind == PrefKind::Int) Prefs::SetInt(key, value.intValue);
        else if (value.kind == PrefKind::Float) Prefs::SetFloat(key, value.floatValue);
        else Prefs::SetString(key, value.textValue);
    }
    Prefs::Save();
}

}  // namespace dovra
