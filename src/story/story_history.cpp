/*
 * Keeps the player's reading history, the marks of lines already seen and snapshots of the story's
 * progress, all as entries of the preference store. History lines are JSON texts under numbered
 * keys: `Add` writes at the number `Next` gives and raises it, `SetLastAnswer` and `CutTo` work
 * back from that same number, and `Lines` reads the whole range, looking lines read in another
 * language up again through the scene parser. Progress is handled apart from this: `TakeProgress`
 * copies the listed keys and `PutBackProgress` replaces them with such a copy, so history and seen
 * marks stay as they are.
 */
#include "story/story_history.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/log.h"
#include "platform/text.h"
#include "platform/xmljson.h"
#include "story/parser.h"
#include "story/saved_line.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

// Ten digits hold the largest int, so text order and number order agree: 9 gives
// "history_0000000009", which sorts before "history_0000000010". Without the zeros 10 would sort
// before 9.
std::string KeyOf(int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010d", number);
    return std::string(StoryHistory::kLinePrefix) + digits;
}

std::string ToText(const HistoryLine& line) {
    OrderedJson j = {{"speaker", line.speaker},         {"text", line.text},         {"answer", line.answer},
                     {"id", line.identity},             {"actor", line.actor},       {"item", line.item},
                     {"line", line.line},               {"answerIndex", line.answerIndex},
                     {"question", line.question},       {"chosen", line.chosen}};
    // Bytes that are not valid UTF-8 are written as the replacement character; the strict handler
    // would throw instead of giving a text to store.
    return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Fields missing from the stored object take the defaults of a new HistoryLine, while a field of
// the wrong type throws inside `value` and makes the whole line count as damaged.
std::optional<HistoryLine> FromText(const std::string& key, const std::string& text) {
    std::optional<Json> j = ParseJson(text, key, true);
    if (!j || !j->is_object()) return std::nullopt;
    HistoryLine line;
    try {
        line.speaker = j->value("speaker", "");
        line.text = j->value("text", "");
        line.answer = j->value("answer", "");
        line.identity = j->value("id", "");
        line.actor = j->value("actor", "");
        line.chosen = j->value("chosen", -1);
        line.item = j->value("item", 0);
        line.line = j->value("line", 0);
        line.answerIndex = j->value("answerIndex", -1);
        line.question = j->value("question", false);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    return line;
}

// The line numbers may differ when just one of the two is a question, because a question said as a
// line of its own and the same question at its choice can carry different numbers.
bool SameLine(const HistoryLine& a, const HistoryLine& b) {
    return a.identity == b.identity && a.item == b.item && a.answerIndex == b.answerIndex &&
           (a.line == b.line || a.question != b.question);
}

// The scenes of one reading of the history, read once each, by "chapter/language/scene".
class SceneFiles {
public:
    const StoryScene& Get(const std::string& chapter, const std::string& language, const std::string& scene) {
        const std::string key = chapter + "/" + language + "/" + scene;
        auto it = read.find(key);
        if (it != read.end()) return it->second;
        // The entry is made before the read, so a scene that yields no items is not read again
        // either. A std::map does not move its entries, so references returned earlier stay good
        // when more scenes come in.
        StoryScene& s = read[key];
        s.nameChapter = chapter;
        s.nameScene = scene;
        // The reader reads in the story language and keeps its place in the story's scene.
        std::string& storyLanguage = Session::Current().general.strMyLanguage;
        const std::string kept = storyLanguage, keptScene = Parser::sceneName;
        const int32_t keptItem = Parser::storyItemNum, keptWords = Parser::test_sceneNumWord;
        // `language` can be this very setting, as in the second call from InStoryLanguage; the
        // assignment then changes nothing, and the key above was built before it.
        storyLanguage = language;
        Parser::ReadXMLScene(s);
        storyLanguage = kept;
        Parser::sceneName = keptScene;
        Parser::storyItemNum = keptItem;
        Parser::test_sceneNumWord = keptWords;
        return s;
    }

private:
    std::map<std::string, StoryScene> read;
};

// The line at a history line's place in a read scene (a choice's question, a response's line
// under the answer that leads to it, a block's line), and the choice it belongs to.
const Line* LineAt(const StoryScene& scene, const HistoryLine& at, const Choices** choiceOut) {
    // The stored place may not fit the scene as it is now, so each index is checked and a miss
    // gives null. `choiceOut` is written only for a choice; the caller sets it to null first.
    if (at.item < 0 || at.item >= static_cast<int>(scene.listStoryItems.size())) return nullptr;
    const StoryItem* item = scene.listStoryItems[at.item].get();
    if (auto* block = dynamic_cast<const StoryLine*>(item))
        return at.line >= 0 && at.line < static_cast<int>(block->listLines.size()) ? &block->listLines[at.line] : nullptr;
    auto* choice = dynamic_cast<const Choices*>(item);
    if (!choice) return nullptr;
    *choiceOut = choice;
    if (at.question || at.answerIndex < 0) return choice->question ? &*choice->question : nullptr;
    if (at.answerIndex >= static_cast<int>(choice->listAnswers.size())) return nullptr;
    const int r = choice->listAnswers[at.answerIndex].idResponse;
    if (r < 0 || r >= static_cast<int>(choice->listResponses.size())) return nullptr;
    const auto& lines = choice->listResponses[r].listLines;
    return at.line >= 0 && at.line < static_cast<int>(lines.size()) ? &lines[at.line] : nullptr;
}

// The marks come off before the names go in: "#Hi, ****#" becomes "Hi, ****" and then takes the
// player's name, so a name that itself begins with '#' keeps it.
std::string Plain(std::string text) {
    if (!text.empty() && text[0] == '#') text = RemoveLastCodePoint(RemoveFirstCodePoint(text));  // a thought
    text = ReplaceAll(std::move(text), "****", Session::Current().globals.strMyName);
    return ReplaceAll(std::move(text), "++++", Session::Current().globals.strMyAvatarName);
}

// A line read in another language, as the content says it in the story language now; as
// read when its identity is no longer at its place.
void InStoryLanguage(HistoryLine& read, SceneFiles& files) {
    const std::string& language = Session::Current().general.strMyLanguage;
    // With "ch1/_usa/intro#5f" the marks are at 3, 8 and 14, which gives chapter "ch1", language
    // "_usa" and scene "intro". The '#' is searched from the end.
    const size_t first = read.identity.find('/'), second = read.identity.find('/', first + 1),
                 hash = read.identity.rfind('#');
    if (first == std::string::npos || second == std::string::npos || hash == std::string::npos || hash < second)
        return;
    const std::string chapter = read.identity.substr(0, first);
    const std::string readIn = read.identity.substr(first + 1, second - first - 1);
    const std::string scene = read.identity.substr(second + 1, hash - second - 1);
    if (readIn == language) return;
    const Choices* choiceRead = nullptr;
    const Line* was = LineAt(files.Get(chapter, readIn, scene), read, &choiceRead);
    // The hash is worked out again from the content in the language it was read in. If another
    // line now stands at that place, the check fails and the stored text is kept rather than
    // replaced by an unrelated line.
    if (!was || SavedLine::IdentityOf(chapter, readIn, scene, was->textLine.str()) != read.identity) return;
    const Choices* choice = nullptr;
    // The same item, answer and line numbers are used in the other language, so the scene files of
    // the languages must keep the same structure for the right line to be found.
    const Line* now = LineAt(files.Get(chapter, language, scene), read, &choice);
    if (!now) return;
    read.text = Plain(now->textLine.str());
    if (!read.actor.empty()) read.speaker = StoryFlow::DisplayName(read.actor);
    if (choice && read.chosen >= 0 && read.chosen < static_cast<int>(choice->listAnswers.size()))
        read.answer = Plain(choice->listAnswers[read.chosen].textAnswer.str());
}

}  // namespace

std::vector<HistoryLine> StoryHistory::Lines() {
    std::vector<HistoryLine> lines;
    SceneFiles files;
    // "historyNext" has no underscore after "history", so the counter does not fall under this
    // prefix. The lines are changed only in the returned list; the store keeps them as they were
    // read.
    for (const auto& [key, value] : Prefs::WithPrefix(kLinePrefix)) {
        auto line = FromText(key, value.textValue);
        if (!line) {
            Log::Error("The history line " + key + " is damaged; it is left out");
            continue;
        }
        InStoryLanguage(*line, files);
        lines.push_back(std::move(*line));
    }
    return lines;
}

int StoryHistory::Next() { return std::max(0, Prefs::GetInt(kNextKey, 0)); }

// When the last stored line is the same one, no new number is used. The entry is overwritten only
// by a question that replaces a plain line or an already answered question; otherwise it stays
// untouched.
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
    // Writing number 2000 deletes number 0, which leaves 1 to 2000, exactly kKept lines. One
    // deletion per added line is enough because numbers grow by one.
    if (next - kKept >= 0) Prefs::DeleteKey(KeyOf(next - kKept));
}

// Whether the last line is a question is not checked, so the question must have been added before
// its answer is set. With an empty history or a damaged last line nothing is written.
void StoryHistory::SetLastAnswer(const std::string& answer, int index) {
    const int next = Next();
    if (next == 0) return;
    auto text = Prefs::TryGetString(KeyOf(next - 1));
    auto line = text ? FromText(KeyOf(next - 1), *text) : std::nullopt;
    if (!line) return;
    line->answer = answer;
    line->chosen = index;
    Prefs::SetString(KeyOf(next - 1), ToText(*line));
}

// If the next number is 12, cutting to 10 deletes 10 and 11, and the next line added takes 10. A
// mark that is negative or not below the current number changes nothing.
void StoryHistory::CutTo(int next) {
    const int now = Next();
    if (next < 0 || next >= now) return;
    for (int n = next; n < now; ++n) Prefs::DeleteKey(KeyOf(n));
    Prefs::SetInt(kNextKey, next);
}

// Only the key's presence counts, not its value. A line without an identity is never seen, since
// all such lines would share one key.
bool StoryHistory::Seen(std::string_view identity) {
    return !identity.empty() && Prefs::HasKey(std::string(kSeenPrefix) + std::string(identity));
}

void StoryHistory::MarkSeen(std::string_view identity) {
    if (!identity.empty() && !Seen(identity)) Prefs::SetInt(std::string(kSeenPrefix) + std::string(identity), 1);
}

// ---------------------------------------------------------------- progress

namespace {
// These names must match whole, the prefixes below only at the start. A key that fitted both lists
// would be taken twice by TakeProgress, so keep them apart.
constexpr std::string_view kProgressKeys[] = {
    "currentChapter", "currentScene", "currentStoryItem", "currentAnswer", "currentLine", "currentLineId",
    "myname",         "myAvatarName", "myclothes",        "WeponBowOnMe",
};
constexpr std::string_view kProgressPrefixes[] = {"NextScene_", "Finished_", "ChapterStatus_", "backAudio_", "DovraShow"};
}  // namespace

bool IsProgressKey(std::string_view key) {
    for (std::string_view k : kProgressKeys)
        if (key == k) return true;
    for (std::string_view p : kProgressPrefixes)
        if (StartsWith(key, p)) return true;
    return false;
}

// Taken before every line: the progress keys' own ranges of the store, not a walk of all of
// it (the history and the seen marks grow with every line read).
ProgressValues TakeProgress() {
    ProgressValues values;
    for (std::string_view k : kProgressKeys)
        if (auto value = Prefs::Get(k)) values.emplace_back(std::string(k), *value);
    for (std::string_view p : kProgressPrefixes)
        for (auto& entry : Prefs::WithPrefix(p)) values.push_back(std::move(entry));
    // Sorting by key makes the order independent of how the two lists above are arranged.
    std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return values;
}

void PutBackProgress(const ProgressValues& values) {
    // TakeProgress returns a copy, so deleting from the store does not disturb the loop. Deleting
    // first is what removes keys set after the snapshot: a "Finished_" mark made since then would
    // otherwise survive the step back.
    for (const auto& [key, value] : TakeProgress()) Prefs::DeleteKey(key);
    for (const auto& [key, value] : values) {
        if (value.kind == PrefKind::Int) Prefs::SetInt(key, value.intValue);
        else if (value.kind == PrefKind::Float) Prefs::SetFloat(key, value.floatValue);
        else Prefs::SetString(key, value.textValue);
    }
    Prefs::Save();
}

}  // namespace dovra
