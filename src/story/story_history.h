#pragma once
// What the player has read, kept in the preference store beside the progress so that it
// survives a restart: the history of the lines shown (speaker, text, the answer chosen at a
// choice), which lines have been seen (by line identity, `SavedLine::IdentityOf`), and the
// story's progress as a set of stored values that a step back puts back exactly.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/prefs.h"

namespace dovra {

// One line of the history as the player read it, with what finds it again in the content.
struct HistoryLine {
    std::string speaker;  // the display name as shown ("" for none)
    std::string text;     // the plain text as shown: names put in, thought marks off
    std::string answer;   // a choice's question: the answer chosen ("" until one is)
    std::string identity; // the line's identity ("chapter/language/scene#hash"), "" for none
    std::string actor;    // the speaker's actor key
    int item = 0, line = 0, answerIndex = -1;  // the cursor's place in the scene
    bool question = false;
    int chosen = -1;  // a choice's question: the index of the answer chosen
};

class StoryHistory {
public:
    // Each line is one stored value under "history_" and a zero-padded number that grows, so
    // the store's key order is the reading order; "historyNext" is the next number.
    static constexpr std::string_view kLinePrefix = "history_";
    static constexpr std::string_view kNextKey = "historyNext";
    static constexpr std::string_view kSeenPrefix = "seen_";
    // The oldest lines go beyond this many.
    static constexpr int kKept = 2000;

    // Every kept line, oldest first, in the story language: a line read in another language
    // is read again from the content in this one (speaker, text, answer) when its identity
    // is still in the content; else, and for a line whose identity is gone after a content
    // update, it is as it was read. A damaged value is skipped with one log line.
    static std::vector<HistoryLine> Lines();
    // The number the next line takes: a mark to cut the history back to (`CutTo`).
    static int Next();
    // Adds a line, unless it is the last one again (the same identity at the same place:
    // the story screen shows its line again after a detour or a restart).
    static void Add(const HistoryLine& line);
    // The answer chosen at the last line, a choice's question: its text and index.
    static void SetLastAnswer(const std::string& answer, int index);
    // Drops the lines from number `next` on.
    static void CutTo(int next);

    static bool Seen(std::string_view identity);
    static void MarkSeen(std::string_view identity);
};

// The stored values that make up the story's progress: the cursor and its line identity,
// branching values, chapter states and finished marks, the player's names and outfit, the
// background music chosen per scene and the detour markers. Preferences (sound, language,
// reading settings) and the history are not progress: a step back leaves them alone. A new
// progress key goes into `IsProgressKey`.
using ProgressValues = std::vector<std::pair<std::string, PrefValue>>;

bool IsProgressKey(std::string_view key);
ProgressValues TakeProgress();
// Makes the progress in the store exactly `values` (progress keys not in it are deleted)
// and saves.
void PutBackProgress(const ProgressValues& values);

}  // namespace dovra
