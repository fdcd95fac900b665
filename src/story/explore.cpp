/*
 * Plays the story through its own runner with no screen and counts exactly how many paths a player
 * can take through it. ExploreStory prepares the log capture, the preference store and the story
 * book, then Explorer::Run reads the scenes, walks the states depth first and counts over the
 * finished graph. A state is a position plus the branching values stored at that point, and paths
 * that meet in an equal state share one node. The walk shares one book cursor and one store, so
 * expanding a node first puts both back to what that node recorded. Two formatters turn the report
 * into text or JSON.
 */
#include "story/explore.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/xmljson.h"
#include "story/parser.h"
#include "story/session.h"
#include "story/story_flow.h"

namespace dovra {
namespace {

using ItemType = GlobalEnum::StoryItemType;
using Status = GlobalEnum::ChapterStatus;

// ---------------------------------------------------------------- exact counts

// A non-negative whole number of any size: base 10^9 limbs, least significant first.
class BigCount {
public:
    // Zero is the empty list of limbs. A 32-bit value can need two limbs: 4000000000 becomes {0,
    // 4}.
    BigCount(uint32_t value = 0) {
        for (; value; value /= kBase) limbs.push_back(value % kBase);
    }
    bool IsZero() const { return limbs.empty(); }
    // The resize makes room for the longer operand; a carry out of the top limb is appended by
    // AddAt.
    BigCount& operator+=(const BigCount& o) {
        if (limbs.size() < o.limbs.size()) limbs.resize(o.limbs.size(), 0);
        AddAt(limbs, o.limbs, 0);
        return *this;
    }
    // Multiply returns na + nb limbs, whose top one may be zero. Trim removes it, because IsZero
    // and ToString rely on a nonzero last limb.
    friend BigCount operator*(const BigCount& a, const BigCount& b) {
        BigCount out;
        if (a.IsZero() || b.IsZero()) return out;
        out.limbs = Multiply(a.limbs.data(), a.limbs.size(), b.limbs.data(), b.limbs.size());
        Trim(out.limbs);
        return out;
    }
    // Swapping with an empty vector gives the memory back, where clear() may keep the capacity. A
    // freed count reads as zero afterwards, so whatever depends on its value has to be recorded
    // first.
    void Free() { std::vector<uint32_t>().swap(limbs); }
    std::string ToString() const {
        if (limbs.empty()) return "0";
        std::string out = std::to_string(limbs.back());
        // Limbs below the top one are padded to nine digits, or their leading zeros would vanish:
        // {5, 1} prints as "1000000005", not "15".
        for (size_t i = limbs.size() - 1; i-- > 0;) {
            std::string part = std::to_string(limbs[i]);
            out += std::string(9 - part.size(), '0') + part;
        }
        return out;
    }

private:
    // Two limbs and a carry add up to at most 1999999999, which fits in 32 bits, and the product
    // of two limbs stays below 10^18, which fits in 64.
    static constexpr uint32_t kBase = 1000000000;
    using Limbs = std::vector<uint32_t>;
    Limbs limbs;

    static void Trim(Limbs& x) {
        while (!x.empty() && x.back() == 0) x.pop_back();
    }
    // x += y * base^shift (x long enough to hold the sum).
    static void AddAt(Limbs& x, const Limbs& y, size_t shift) {
        uint32_t carry = 0;
        size_t i = 0;
        // Runs on past the end of y while a carry is left: adding {1} to {999999999, 7} gives {0,
        // 8}.
        for (; i < y.size() || carry; ++i) {
            // Grows x by one limb at a time, for a last carry or for a y that is longer than x.
            // This works only while shift is not past the end of x.
            if (shift + i == x.size()) x.push_back(0);
            uint32_t sum = x[shift + i] + carry + (i < y.size() ? y[i] : 0);
            carry = sum >= kBase;
            x[shift + i] = carry ? sum - kBase : sum;
        }
    }
    // x -= y, where x >= y.
    static void Subtract(Limbs& x, const Limbs& y) {
        uint32_t borrow = 0;
        for (size_t i = 0; i < y.size() || borrow; ++i) {
            // At most 10^9, when a borrow meets a limb of 999999999, so adding the base to x[i]
            // before taking it away can't go below zero.
            uint32_t take = borrow + (i < y.size() ? y[i] : 0);
            // With x = {0, 1} and y = {1} the first limb borrows and becomes 999999999, and the
            // second drops to 0. That leaves a zero on top for the caller to trim. If x were
            // smaller than y the borrow would run past the end of x.
            borrow = x[i] < take;
            x[i] = borrow ? x[i] + kBase - take : x[i] - take;
        }
    }
    // The counts of a long story have thousands of digits, and a scene's paths are the
    // product of two: long products split in halves (three half products instead of four),
    // short ones column by column, each column's products summed in 128 bits and carried once.
    static Limbs Multiply(const uint32_t* a, size_t na, const uint32_t* b, size_t nb) {
        // Puts the longer operand first, so the tests below need to look at nb alone.
        if (na < nb) return Multiply(b, nb, a, na);
        Limbs out(na + nb, 0);
        if (nb == 0) return out;
        if (nb < 40) {
            // Up to 39 products of nearly 10^18 each can meet in one column, about 3.9 * 10^19,
            // which is more than 64 bits hold.
            unsigned __int128 column = 0;
            for (size_t k = 0; k + 1 < na + nb; ++k) {
                // Keeps both indexes in range: i below na and k - i below nb. With na = 3, nb = 2
                // and k = 2, i runs from 1 to 2 and the column is a[1]*b[1] + a[2]*b[0].
                size_t from = k < nb ? 0 : k - nb + 1, to = std::min(k, na - 1);
                for (size_t i = from; i <= to; ++i) column += uint64_t(a[i]) * b[k - i];
                out[k] = uint32_t(column % kBase);
                column /= kBase;
            }
            // There are na + nb - 1 columns, so the last limb is just what the final column
            // carried over.
            out[na + nb - 1] = uint32_t(column);
            return out;
        }
        // Both operands are cut at this same limb, so that the partial products line up at half
        // and 2 * half. With an odd na the upper part of a is one limb longer.
        const size_t half = na / 2;
        // Here b has no limbs above the cut. With na = 100 and nb = 50, b is multiplied by the
        // lower and by the upper 50 limbs of a, and the second product is added 50 limbs higher.
        if (nb <= half) {  // a's halves times all of b
            AddAt(out, Multiply(a, half, b, nb), 0);
            AddAt(out, Multiply(a + half, na - half, b, nb), half);
            return out;
        }
        Limbs a0(a, a + half), a1(a + half, a + na), b0(b, b + half), b1(b + half, b + nb);
        Limbs low = Multiply(a0.data(), a0.size(), b0.data(), b0.size());
        Limbs high = Multiply(a1.data(), a1.size(), b1.data(), b1.size());
        // From here a0 and b0 hold the sums of the halves, so low has to be computed before this
        // line. (a0 + a1) * (b0 + b1) less low and high leaves a0*b1 + a1*b0, the middle part, for
        // one multiplication instead of two.
        AddAt(a0, a1, 0);
        AddAt(b0, b1, 0);
        Limbs middle = Multiply(a0.data(), a0.size(), b0.data(), b0.size());
        // Low and high are subtracted before they are trimmed; even so they are no longer than
        // middle, whose factors are at least as long as either half.
        Subtract(middle, low);
        Subtract(middle, high);
        // Zero limbs on top of a partial product could make AddAt lengthen out beyond na + nb.
        // Once trimmed, each part is no larger than the full product and fits.
        Trim(low), Trim(middle), Trim(high);
        AddAt(out, low, 0);
        AddAt(out, middle, half);
        AddAt(out, high, 2 * half);
        return out;
    }

};

// ---------------------------------------------------------------- the state graph

using Values = std::map<std::string, std::string>;  // scene name → stored branching value

// The places where the walk stops and makes a node. The lines between two of them are played
// inside one expansion and leave no node of their own.
enum class Kind { SceneEntry, Choice, ChapterEnd, FinalLine, Stall };

// One state of the story. The item is -1 where no item is meant, and a chapter's end also has
// scene -1, so that the ways of ending a chapter differ only in the values they carry on.
struct Node {
    Kind kind = Kind::SceneEntry;
    int chapter = 0, scene = 0, item = -1;
    Values values;
    std::string reason;      // of a stall
    std::vector<int> next;   // successors; a choice has one per answer shown, in order
    std::vector<bool> back;  // the edge closes a cycle (not followed by the counts)
};

// Terminal nodes get no successors and store no values, so paths that finish at the same place
// meet in one node whatever was answered before.
bool IsTerminal(Kind kind) { return kind == Kind::FinalLine || kind == Kind::Stall; }

bool IsChoice(const StoryItem& item) { return item.type == ItemType::Choices || item.type == ItemType::ChoicesQuest; }

// Every NextScene value an action list may store.
void CollectJumps(const std::vector<ActionStory>& actions, std::vector<std::string>& out) {
    for (const auto& a : actions)
        if (a.function == "NextScene" && !a.listParameter.empty()) out.push_back(a.listParameter[0]);
}

// Reads the scene's content without playing it, so the list may hold values from answers nobody
// can take or values a later line replaces. It tells what the scene may store, not what it does
// store.
std::vector<std::string> JumpsOfScene(const StoryScene& scene) {
    std::vector<std::string> out;
    for (const auto& item : scene.listStoryItems) {
        if (auto* block = dynamic_cast<const StoryLine*>(item.get())) {
            for (const auto& line : block->listLines) CollectJumps(line.actions, out);
        } else if (auto* choice = dynamic_cast<const Choices*>(item.get())) {
            if (choice->question) CollectJumps(choice->question->actions, out);
            for (const auto& answer : choice->listAnswers) CollectJumps(answer.actions, out);
            for (const auto& response : choice->listResponses)
                for (const auto& line : response.listLines) CollectJumps(line.actions, out);
        }
    }
    return out;
}

// These values record which answer was picked. Other values, apart from "Check" and those a start
// rule reads, are taken as the rest of a scene's name: "3" means "scene_3".
bool IsAnswerValue(const std::string& v) { return v == "AnswerA" || v == "AnswerB" || v == "AnswerC"; }

// Builds the state graph by playing and then counts on it. Expanding a node restores its values
// and cursor, PlayOn runs to the next stop, and Intern turns that stop into a new or a known node.
class Explorer {
public:
    explicit Explorer(StoryBook& book) : book(book) {}

    ExploreReport Run(int chapterIndex /* -1: all */);

private:
    StoryBook& book;
    // Null when the book has no branching rules; the GlobalVariables helpers are handed the
    // pointer as it is.
    const BranchingRules* Rules() const { return book.branching ? &*book.branching : nullptr; }
    StoryFlow flow;  // the story's runner, with no screen
    std::vector<Node> nodes;
    // The text key built by Intern → the node's index in nodes.
    std::unordered_map<std::string, int> byKey;
    Values inStore;                                              // the branching values the preference store holds now
    std::unordered_map<std::string, int> lastChapterOf;          // scene name → last chapter that has it
    std::vector<std::set<std::string>> keptInChapter;            // names whose value outlives the scene's end
    std::vector<std::vector<std::vector<std::string>>> jumpsOf;  // chapter → scene → the values it may store
    std::vector<std::string> errors;
    std::set<std::string> errorSeen;

    // ---- content errors, each once ----
    void TakeErrors() {
        for (const auto& line : Log::Captured()) {
            // The cursor's lookups past the last scene or chapter are how a chapter and the
            // story end, not faults of the content.
            if (line.level != LogLevel::Error || line.message == "currentScene >= listStoryScene.Count" ||
                line.message == "currentChapter < listChapter.Count")
                continue;
            if (errorSeen.insert(line.message).second) errors.push_back(line.message);
        }
        // Cleared after reading, so the next call sees only lines logged since this one.
        Log::ClearCapture();
    }

    // ---- positions without the cursor's side effects ----
    StoryScene* SceneAt(int c, int s) {
        if (c < 0 || c >= int(book.listChapter.size())) return nullptr;
        auto& scenes = book.listChapter[c].listStoryScene;
        return s >= 0 && s < int(scenes.size()) ? &scenes[s] : nullptr;
    }
    // Gives "" for a position outside the book, such as scene -1 of a chapter's end.
    std::string SceneName(int c, int s) {
        StoryScene* scene = SceneAt(c, s);
        return scene ? scene->nameScene : std::string();
    }
    StoryItem* ItemAt(int c, int s, int i) {
        StoryScene* scene = SceneAt(c, s);
        if (!scene || i < 0 || i >= int(scene->listStoryItems.size())) return nullptr;
        return scene->listStoryItems[i].get();
    }
    // The answers an earlier visit stored in the choices the walk is about to enter.
    void ForgetAnswersFrom(int c, int s, int i) {
        StoryScene* scene = SceneAt(c, s);
        if (!scene) return;
        // Starts at the given item and runs to the scene's end. Answers before it belong to the
        // path being continued and stay.
        for (size_t k = std::max(i, 0); k < scene->listStoryItems.size(); ++k)
            if (auto* choice = dynamic_cast<Choices*>(scene->listStoryItems[k].get())) choice->ClearAnswer();
    }
    // The paths are played one after another on the same book, so a step sets the whole position
    // and never relies on where the last path left it.
    void SetCursor(int c, int s, int i, int line) {
        book.SetCurrentChapter(c);
        book.SetCurrentScene(s);
        book.SetCurrentStoryItem(i);
        book.SetCurrentLine(line);
        book.SetCurrentAnswerIndex(-1);
    }

    // ---- the store ----
    void Restore(const Values& values) {
        // Only the differences are written: going from {a=1, b=2} to {b=3} deletes a and sets b.
        // This is right only while inStore mirrors the stored branching values exactly, so code
        // that changes one has to change the other.
        for (const auto& [key, value] : inStore)
            if (!values.count(key)) Prefs::DeleteKey("NextScene_" + key);
        for (const auto& [key, value] : values) {
            auto it = inStore.find(key);
            if (it == inStore.end() || it->second != value) Prefs::SetString("NextScene_" + key, value);
        }
        Prefs::Save();
        inStore = values;
    }
    void Drop(const std::string& name) {
        if (inStore.erase(name)) {
            Prefs::DeleteKey("NextScene_" + name);
            Prefs::Save();
        }
    }
    // What the runner's step stored: the branching value of the scene the cursor is on (the
    // store held what `inStore` says before the step).
    int storedSeen = 0;
    void TakeStored() {
        // The runner's count shows whether anything was stored since the last look. storedSeen is
        // kept across nodes because the same runner serves the whole walk.
        if (flow.BranchingValuesStored() == storedSeen) return;
        storedSeen = flow.BranchingValuesStored();
        std::string name = SceneName(book.PeekCurrentChapter(), book.GetCurrentNumOfScene());
        auto v = Prefs::TryGetString("NextScene_" + name);
        if (!v) return;
        inStore[name] = *v;
        // An answer no rule tells apart from no value is no value: states that differ only
        // in it go on alike, and merge.
        if (IsAnswerValue(*v) && !GlobalVariables::TellsApart(Rules(), name, *v)) Drop(name);
    }
    // Whether a value stored for `name` can still be read after that scene has ended in
    // chapter c: by a rule, by a later chapter's scene of that name, or by the same scene
    // played again in this chapter.
    bool KeepsValue(int c, const std::string& name) {
        // lastChapterOf and keptInChapter come from AnalyseChapters, which therefore has to run
        // before the walk. Saying no too readily would merge states that still go on differently;
        // saying yes too readily only makes more states.
        if (GlobalVariables::IsReadByRules(Rules(), name)) return true;
        auto last = lastChapterOf.find(name);
        if (last != lastChapterOf.end() && last->second > c) return true;
        return keptInChapter[c].count(name) > 0;
    }
    // Unlike KeepsValue this ignores keptInChapter, since the chapter's own scenes won't be played
    // again once it has ended.
    void PruneForNextChapter(int c) {
        // The names are gathered first because Drop erases from inStore, which would break the
        // loop over it.
        std::vector<std::string> gone;
        for (const auto& [key, value] : inStore)
            if (!GlobalVariables::IsReadByRules(Rules(), key) && !(lastChapterOf.count(key) && lastChapterOf[key] > c))
                gone.push_back(key);
        for (const auto& key : gone) Drop(key);
    }

    // ---- nodes ----
    int Intern(Node node) {
        // The kind, the position, the reason and the values make up a node's identity. A choice at
        // chapter 0, scene 2, item 5 with one stored answer gets "1|0|2|5||scene_3=AnswerA".
        std::string key = std::to_string(int(node.kind)) + "|" + std::to_string(node.chapter) + "|" +
                          std::to_string(node.scene) + "|" + std::to_string(node.item) + "|" + node.reason;
        // The map is sorted by name, so equal sets of values give the same text in whichever order
        // they were stored.
        for (const auto& [k, v] : node.values) key += "|" + k + "=" + v;
        // The size of nodes before the push is the index the new node will get. If the key is
        // known, emplace changes nothing and the older index is returned.
        auto [it, added] = byKey.emplace(std::move(key), int(nodes.size()));
        if (added) nodes.push_back(std::move(node));
        return it->second;
    }
    int MakeNode(Kind kind, int c, int s, int i, std::string reason = {}) {
        Node n;
        n.kind = kind;
        n.chapter = c;
        n.scene = s;
        n.item = i;
        n.reason = std::move(reason);
        // Takes the values from inStore, so whatever the runner has just stored must have gone
        // through TakeStored, and values no longer needed must be dropped, before a node is made.
        if (!IsTerminal(kind)) n.values = inStore;
        return Intern(std::move(n));
    }

    // Plays on with the story's own runner from the cursor (line 0 of an item, or the
    // response of `answer`) to the next choice or the scene's end: the runner runs each
    // line's actions, and an answer's own once the first line after it has been shown.
    int PlayOn(int c, int answer) {
        // The scene and its name are noted before the runner starts, because the cursor may stand
        // on another scene when it stops.
        int s = book.GetCurrentNumOfScene();
        std::string left = SceneName(c, s);
        auto value = inStore.count(left) ? std::optional<std::string>(inStore[left]) : std::nullopt;
        if (answer >= 0) flow.ChooseFromScreen(answer);
        else flow.Resume();
        while (flow.End() == StoryEnd::None) {
            // Has to come before the stops below, so that the node made there carries what was
            // stored on the way to it.
            TakeStored();
            const ShownLine& shown = flow.Current();
            if (shown.question) return MakeNode(Kind::Choice, c, s, book.GetCurrentNumOfStoryItem());
            if (shown.storedText == "THE END !!!") return MakeNode(Kind::FinalLine, c, s, book.GetCurrentNumOfStoryItem());
            // Refreshed before each step, so that EndOfScene gets the value that held just before
            // the scene ended, even if it is dropped from the store there.
            value = inStore.count(left) ? std::optional<std::string>(inStore[left]) : std::nullopt;
            flow.Advance();
        }
        return EndOfScene(c, s, left, value);
    }

    // After the runner left scene s of chapter c (`value`: what the store held for it then).
    int EndOfScene(int c, int s, const std::string& left, const std::optional<std::string>& value) {
        // With StoryEnd::Scene the chapter goes on and the cursor already stands on the scene to
        // enter. Any other end closes the chapter or is a stall.
        const bool next = flow.End() == StoryEnd::Scene;
        TakeStored();
        // Dropped before the next node is made; a value nobody can read any more would otherwise
        // split equal states in two.
        if (!KeepsValue(c, left)) Drop(left);
        if (next) return MakeNode(Kind::SceneEntry, c, book.GetCurrentNumOfScene(), -1);
        // What is left after these tests should name a scene. With the value "7" and no "scene_7"
        // in the chapter, the path is reported as a stall instead of a normal chapter end.
        if (value && *value != "Check" && !IsAnswerValue(*value) &&
            !GlobalVariables::IsStartRuleValue(Rules(), left, *value)) {
            bool named = false;
            for (const auto& scene : book.listChapter[c].listStoryScene) named |= scene.nameScene == "scene_" + *value;
            if (!named)
                return MakeNode(Kind::Stall, c, s, -1,
                                "\"NextScene_" + *value + "\" names no scene of the chapter; the chapter ends here");
        }
        // Paths that differ only in values no rule and no later chapter reads now share one
        // chapter end, and with it everything that follows.
        PruneForNextChapter(c);
        return MakeNode(Kind::ChapterEnd, c, -1, -1);
    }

    // Finds a node's successors by playing from its recorded state. Walk calls it once for each
    // node, when the node is first visited.
    void Expand(int id) {
        Node node = nodes[id];  // a copy: Intern may grow the list
        std::vector<int> next;
        Restore(node.values);
        switch (node.kind) {
            case Kind::SceneEntry:
                SetCursor(node.chapter, node.scene, 0, 0);
                ForgetAnswersFrom(node.chapter, node.scene, 0);
                next.push_back(PlayOn(node.chapter, -1));
                break;
            case Kind::Choice: {
                auto* choice = dynamic_cast<Choices*>(ItemAt(node.chapter, node.scene, node.item));
                // At most four answers are offered. A missing choice counts as none, so the loop
                // below never runs with a null pointer.
                size_t shown = choice ? std::min<size_t>(4, choice->listAnswers.size()) : 0;
                if (shown == 0)
                    next.push_back(MakeNode(Kind::Stall, node.chapter, node.scene, node.item,
                                            "the choice has no answer: the story can't go on"));
                // One successor per answer shown, in answer order, even when several lead to the
                // same node: the counts treat them as separate paths.
                for (size_t a = 0; a < shown; ++a) {
                    // The previous answer's play has changed the store, the cursor and the answers
                    // of the choices it met, so each answer starts again from the node's state.
                    Restore(node.values);
                    SetCursor(node.chapter, node.scene, node.item, 1);
                    // Clears this choice itself; the call after it starts with the following item.
                    choice->ClearAnswer();
                    ForgetAnswersFrom(node.chapter, node.scene, node.item + 1);
                    next.push_back(PlayOn(node.chapter, int(a)));
                }
                break;
            }
            case Kind::ChapterEnd: {
                // One past the last scene, the position of a chapter that has been played to its
                // end.
                int count = int(book.listChapter[node.chapter].listStoryScene.size());
                SetCursor(node.chapter, count, 0, 0);
                // The end menu opens the chapter that follows, and the player enters it.
                if (!book.GetNextChapter()) break;
                // Without a next chapter the node has been left with no successor, and Run counts
                // it as the end of a complete path.
                int c = node.chapter + 1;
                book.SetChapterAvailable(c);
                const StoryChapter& chapter = book.listChapter[c];
                // A chapter that stays locked or has no scenes also ends the path here, with no
                // stall reported.
                if (chapter.state != Status::Unlock || chapter.listStoryScene.empty()) break;
                // Asking for the scene also lets the start rule move the cursor, so this has to
                // come before the scene number is read below.
                if (!book.GetCurrentScene()) {
                    next.push_back(MakeNode(Kind::Stall, c, -1, -1, "the chapter's start scene is past its end"));
                    break;
                }
                next.push_back(MakeNode(Kind::SceneEntry, c, book.GetCurrentNumOfScene(), -1));
                break;
            }
            case Kind::FinalLine:
            case Kind::Stall: break;
        }
        // Written through the index, because playing may have added nodes and moved the list.
        nodes[id].next = std::move(next);
        nodes[id].back.assign(nodes[id].next.size(), false);
        TakeErrors();
    }

    // Depth-first walk from `start`; appends finished nodes to `postorder`.
    void Walk(int start, std::vector<char>& color, std::vector<int>& postorder) {
        // Each entry is a node and the number of its next edge to follow. The stack is kept by
        // hand because a long story makes chains too deep for recursion to be a good fit.
        std::vector<std::pair<int, size_t>> stack;
        auto visit = [&](int id) {
            // Expanding adds nodes, so the colors grow with them. An id is always below
            // nodes.size(), so the new size covers it: 10 nodes give room for 36.
            if (id >= int(color.size())) color.resize(nodes.size() * 2 + 16, 0);
            // 0 is not visited, 1 is on the stack, 2 is finished.
            color[id] = 1;
            Expand(id);
            stack.push_back({id, 0});
        };
        if (id_color(color, start) != 0) return;
        visit(start);
        while (!stack.empty()) {
            auto& [id, at] = stack.back();
            if (at == nodes[id].next.size()) {
                color[id] = 2;
                // A node is appended after its successors, except those it reaches by a
                // cycle-closing edge. The counts in Run depend on this order.
                postorder.push_back(id);
                stack.pop_back();
                continue;
            }
            // Taken and advanced before visit is called: its push can move the stack's storage and
            // leave id and at pointing nowhere.
            size_t edge = at++;
            int child = nodes[id].next[edge];
            int state = id_color(color, child);
            // A child still on the stack is an ancestor of this node, so the edge closes a cycle.
            // A finished child is just a place where paths meet and needs nothing more.
            if (state == 1) nodes[id].back[edge] = true;
            else if (state == 0) visit(child);
        }
    }
    // Nodes made after the last resize have no color yet and count as not visited.
    static int id_color(const std::vector<char>& color, int id) { return id < int(color.size()) ? color[id] : 0; }

    void AnalyseChapters();
    std::optional<std::string> RuleReason(int c, const std::string& name,
                                          const std::vector<std::vector<bool>>& reached);
    std::string Reason(int c, int s, const std::vector<std::vector<bool>>& reached, const std::vector<bool>& entered,
                       const std::vector<bool>& endReached);
};

// Which scene values outlive their scene within a chapter: a scene that the chapter can
// lead back to (by order, a jump, a check rule or a jump to the first scene, which lands on
// the start scene) may read its old value again; so may a name the chapter holds twice.
void Explorer::AnalyseChapters() {
    // Collected over the whole story, because values are stored by scene name: a scene may act on
    // a value that a scene of the same name stored in an earlier chapter.
    std::unordered_map<std::string, std::vector<std::string>> jumpsByName;
    jumpsOf.assign(book.listChapter.size(), {});
    for (size_t c = 0; c < book.listChapter.size(); ++c)
        for (auto& scene : book.listChapter[c].listStoryScene) {
            // Chapters are taken in ascending order, so the last write leaves the last chapter
            // that has the name.
            lastChapterOf[scene.nameScene] = int(c);
            jumpsOf[c].push_back(JumpsOfScene(scene));
            auto& all = jumpsByName[scene.nameScene];
            all.insert(all.end(), jumpsOf[c].back().begin(), jumpsOf[c].back().end());
        }
    keptInChapter.assign(book.listChapter.size(), {});
    for (size_t c = 0; c < book.listChapter.size(); ++c) {
        const auto& scenes = book.listChapter[c].listStoryScene;
        int n = int(scenes.size());
        std::unordered_map<std::string, int> position;
        // Going backwards leaves the first scene of each name in position, and a name met a second
        // time is kept.
        for (int j = n - 1; j >= 0; --j) {
            if (position.count(scenes[j].nameScene)) keptInChapter[c].insert(scenes[j].nameScene);
            position[scenes[j].nameScene] = j;
        }
        // Where each scene may lead, meant to be too generous rather than too narrow: an edge too
        // many keeps a value longer than needed, while a missing one would drop a value that is
        // still read.
        std::vector<std::vector<int>> edges(n);
        for (int j = 0; j < n; ++j) {
            bool anywhere = false;
            if (j + 1 < n) edges[j].push_back(j + 1);
            for (const auto& v : jumpsByName[scenes[j].nameScene]) {
                // A check rule may send the scene to any place, so it is taken to lead to every
                // scene of the chapter.
                if (v == "Check") anywhere |= GlobalVariables::HasCheckRule(Rules(), scenes[j].nameScene);
                else if (!IsAnswerValue(v))
                    if (auto it = position.find("scene_" + v); it != position.end()) {
                        // A jump to the first scene lands on the start scene, which a rule may
                        // choose, so it too is taken to lead anywhere.
                        anywhere |= it->second == 0;
                        edges[j].push_back(it->second);
                    }
            }
            if (anywhere)
                for (int k = 0; k < n; ++k) edges[j].push_back(k);
        }
        for (int j = 0; j < n; ++j) {
            std::vector<bool> seen(n, false);
            // The search begins with the scene's successors and not with the scene itself, so
            // seen[j] ends up true only if some way leads back to j.
            std::vector<int> todo(edges[j].begin(), edges[j].end());
            while (!todo.empty()) {
                int k = todo.back();
                todo.pop_back();
                if (seen[k]) continue;
                seen[k] = true;
                for (int m : edges[k]) todo.push_back(m);
            }
            if (seen[j]) keptInChapter[c].insert(scenes[j].nameScene);
        }
    }
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Tries the explanations from the widest to the narrowest and returns the first that fits: the
// chapter is never entered, a rule names the scene, a jump names it, and last its place after the
// scene before it.
std::string Explorer::Reason(int c, int s, const std::vector<std::vector<bool>>& reached,
                             const std::vector<bool>& entered, const std::vector<bool>& endReached) {
    const StoryChapter& chapter = book.listChapter[c];
    const std::string& name = chapter.listStoryScene[s].nameScene;
    if (!entered[c]) {
        // Chapters without scenes have no end to reach, so the nearest earlier chapter with scenes
        // is the one to blame.
        int p = c - 1;
        while (p >= 0 && book.listChapter[p].listStoryScene.empty()) --p;
        if (chapter.state != Status::Unlock && chapter.state != Status::Lock)
            return "chapter " + Quote(chapter.name) + " is never entered: its state " +
                   Quote(std::string(EnumName(chapter.state).value_or("?"))) + " is one the end menu doesn't open";
        if (p >= 0 && !endReached[p])
            return "chapter " + Quote(chapter.name) + " is never entered: no path reaches the end of chapter " +
                   Quote(book.listChapter[p].name);
        return "chapter " + Quote(chapter.name) + " is never entered";
    }
    // RuleReason reads the rules without testing for them, so it is called only when the book has
    // some.
    if (book.branching)
        if (auto why = RuleReason(c, name, reached)) return *why;
    // Takes off the six characters of "scene_" to get the form in which jumps are stored:
    // "scene_12" becomes "12".
    std::string shortName = name.size() > 6 ? name.substr(6) : name;
    // The nearest way in: a jump that names the scene, in this chapter or, read by a start
    // rule, in an earlier one.
    for (size_t oc = 0; oc < book.listChapter.size(); ++oc)
        for (size_t os = 0; os < book.listChapter[oc].listStoryScene.size(); ++os) {
            const StoryScene& other = book.listChapter[oc].listStoryScene[os];
            const auto& jumps = jumpsOf[oc][os];
            if (std::find(jumps.begin(), jumps.end(), shortName) == jumps.end()) continue;
            std::string jump = Quote("NextScene_" + shortName) + " in " + other.nameScene;
            if (int(oc) != c) {
                // A jump in another chapter matters here only if a start rule reads it; otherwise
                // the search goes on.
                if (!GlobalVariables::IsStartRuleValue(Rules(), other.nameScene, shortName)) continue;
                std::string rule = "the start rule of chapter " + Quote(chapter.name) + " reading " + jump;
                if (!reached[oc][os]) return rule + " never fires: " + other.nameScene + " is never reached";
                return rule + " never leads here";
            }
            // The first jump found in this chapter settles the reason, even if further scenes hold
            // the same jump.
            if (!reached[oc][os]) return "its jump " + jump + " is in a scene no path reaches";
            return "its jump " + jump + " never decides where " + other.nameScene +
                   " goes (a later value replaces it before the scene ends)";
        }
    if (s == 0) return "the chapter always starts at a later scene and no jump leads here";
    const std::string& before = chapter.listStoryScene[s - 1].nameScene;
    if (!reached[c][s - 1]) return "it follows " + before + ", which no path reaches, and no jump names it";
    return before + " never goes on to it (it always jumps elsewhere) and no jump names it";
}

// The story's own rule that names scene `name` of chapter c, as the reason it is never
// reached: the rule with its chapter, and whether the scene it reads is ever reached.
std::optional<std::string> Explorer::RuleReason(int c, const std::string& name,
                                                const std::vector<std::vector<bool>>& reached) {
    const StoryChapter& chapter = book.listChapter[c];
    // Builds the text for a rule that names the scene. It says "never leads here" if a scene
    // called lookAt is reached in some chapter, and "never fires" if none is.
    auto lookedAt = [&](const std::string& rule, const std::string& lookAt, const std::string& value) {
        std::string read = rule + " reading " + lookAt + " = " + Quote(value);
        for (size_t oc = 0; oc < book.listChapter.size(); ++oc)
            for (size_t os = 0; os < book.listChapter[oc].listStoryScene.size(); ++os)
                if (book.listChapter[oc].listStoryScene[os].nameScene == lookAt && reached[oc][os])
                    return read + " never leads here";
        return read + " never fires: " + lookAt + " is never reached";
    };
    for (const auto& rule : book.branching->starts)
        if (rule.chapter == chapter.name)
            for (const auto& when : rule.when)
                if (when.scene == name)
                    return lookedAt("the start rule of chapter " + Quote(chapter.name), rule.lookAt, when.value);
    for (const auto& rule : book.branching->checks) {
        // A check rule is tied to a scene name and not to a chapter, so it counts here only if
        // this chapter has a scene of that name.
        bool inChapter = false;
        for (const auto& scene : chapter.listStoryScene) inChapter |= scene.nameScene == rule.scene;
        if (!inChapter) continue;
        std::string what = "the check rule of chapter " + Quote(chapter.name) + " at the end of " + rule.scene;
        for (const auto& when : rule.when)
            if (when.scene == name) return lookedAt(what, rule.lookAt, when.value);
        if (rule.otherwise == name) return what + " never goes the otherwise way";
    }
    return std::nullopt;
}

// `only` is the zero-based chapter to count, or -1 for the whole story. The walk from the story's
// start is made in both cases, since it shows with which values a chapter can be entered.
ExploreReport Explorer::Run(int only) {
    ExploreReport report;
    // Every scene is read first: the content errors come out once, and the analysis above
    // needs every scene's jumps.
    for (size_t c = 0; c < book.listChapter.size(); ++c)
        for (auto& scene : book.listChapter[c].listStoryScene) Parser::ReadXMLScene(scene);
    TakeErrors();
    AnalyseChapters();

    int count = int(book.listChapter.size());
    auto playable = [&](int c) {
        const auto& ch = book.listChapter[c];
        return !ch.listStoryScene.empty() && ch.state != Status::End && ch.state != Status::Promotion;
    };
    // Shared by both walks below, so a second walk expands only states the first did not meet. Its
    // nodes are appended after those they can lead to, which keeps postorder valid for the counts.
    std::vector<char> color;
    std::vector<int> postorder;
    int first = 0, start = -1;
    while (first < count && !playable(first)) ++first;
    if (first < count) {
        // The cursor and an empty store have to be in place before the start rule is asked for the
        // first scene.
        SetCursor(first, 0, 0, 0);
        Restore({});
        book.GetCurrentScene();  // the start rule picks the first scene
        start = MakeNode(Kind::SceneEntry, first, book.GetCurrentNumOfScene(), -1);
        TakeErrors();
        Walk(start, color, postorder);
    }

    // Where the counts start: the story's start, or every state the chapter is entered in.
    std::vector<int> sources;
    if (only < 0) {
        if (start >= 0) sources.push_back(start);
    } else {
        // Looks for the chapter's entries among the successors of earlier chapters' ends, so a
        // scene entered again from within the chapter is not taken as a start.
        for (const auto& n : nodes)
            if (n.kind == Kind::ChapterEnd && n.chapter < only)
                for (int next : n.next)
                    if (nodes[next].chapter == only && nodes[next].kind == Kind::SceneEntry) sources.push_back(next);
        if (only == first && start >= 0) sources.push_back(start);
        // Several chapter ends can lead to the same entry state. Sorted and made unique, {12, 9,
        // 12} becomes {9, 12}, and the state is counted as one start.
        std::sort(sources.begin(), sources.end());
        sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
        if (sources.empty()) {
            report.note = "chapter " + Quote(book.listChapter[only].name) +
                          " is never reached from the story's start; it was entered with no earlier answers";
            SetCursor(only, 0, 0, 0);
            Restore({});
            book.GetCurrentScene();
            int entry = MakeNode(Kind::SceneEntry, only, book.GetCurrentNumOfScene(), -1);
            TakeErrors();
            Walk(entry, color, postorder);
            sources.push_back(entry);
        } else if (sources.size() > 1) {
            report.note = "chapter " + Quote(book.listChapter[only].name) + " is entered in " +
                          std::to_string(sources.size()) + " ways by the answers of the chapters before it";
        }
    }

    // Counts on the graph without its cycle-closing edges; a single chapter stops at its end.
    auto followed = [&](const Node& n, size_t e) { return !n.back[e] && !(only >= 0 && n.kind == Kind::ChapterEnd); };
    // Which chapters the report covers: the playable ones in a full run, otherwise just the chosen
    // one.
    auto inScope = [&](int c) { return only < 0 ? playable(c) : c == only; };
    std::vector<std::vector<BigCount>> scenePaths(count);
    std::vector<std::vector<bool>> reached(count);
    std::vector<bool> entered(count, false), endReached(count, false);
    std::vector<BigCount> endingPaths(count);
    for (int c = 0; c < count; ++c) {
        scenePaths[c].resize(book.listChapter[c].listStoryScene.size());
        reached[c].assign(book.listChapter[c].listStoryScene.size(), false);
    }
    // A long story's counts have thousands of digits: the paths into a node are kept only
    // where they are reported (the paths through scene entries and chapter endings, the
    // paths into stalls and cycles' targets), the paths out of it only until every node
    // before it has added them, and the product of the two is formed where it is reported.
    auto throughReported = [](Kind kind) {
        return kind == Kind::SceneEntry || kind == Kind::ChapterEnd || kind == Kind::FinalLine;
    };
    // outZero remembers whether a way out was zero, because a freed count reads as zero too and
    // could no longer tell.
    std::vector<char> inReported(nodes.size(), 0), keepOut(nodes.size(), 0), isReached(nodes.size(), 0),
        outZero(nodes.size(), 0);
    std::vector<int> addersLeft(nodes.size(), 0);  // followed edges into a node whose source has not added its out
    for (const Node& n : nodes)
        for (size_t e = 0; e < n.next.size(); ++e) {
            // The target of a cycle-closing edge keeps its count of paths in, which is the number
            // given if the cycle turns out to have no way out.
            if (n.back[e]) inReported[n.next[e]] = 1;
            if (followed(n, e)) ++addersLeft[n.next[e]];
        }
    for (size_t id = 0; id < nodes.size(); ++id) inReported[id] |= nodes[id].kind == Kind::Stall;
    // The total at the end is summed from the starting nodes, so their counts must outlive the
    // pass that frees the others.
    for (int s : sources) keepOut[s] = 1;

    std::vector<BigCount> in(nodes.size()), out(nodes.size());
    for (int s : sources) in[s] += BigCount(1);
    // In reverse postorder a node comes after those that lead to it by followed edges, so its
    // count is complete when it is passed on.
    for (auto it = postorder.rbegin(); it != postorder.rend(); ++it) {
        if (in[*it].IsZero()) continue;
        isReached[*it] = 1;
        const Node& n = nodes[*it];
        // Added once per edge: a choice reached in 3 ways, with two answers that lead to the same
        // node, adds 6 to it.
        for (size_t e = 0; e < n.next.size(); ++e)
            if (followed(n, e)) in[n.next[e]] += in[*it];
        if (!inReported[*it] && !throughReported(n.kind)) in[*it].Free();
    }
    // Now successors come first, so the number of ways from a node to an end is the sum of its
    // successors' finished counts.
    for (int id : postorder) {
        const Node& n = nodes[id];
        bool any = false;
        for (size_t e = 0; e < n.next.size(); ++e)
            if (followed(n, e)) {
                // Tells a node with no edge to follow from one whose successors never reach an
                // end. Both sum to zero, but only the first can be an end itself.
                any = true;
                int m = n.next[e];
                out[id] += out[m];
                if (--addersLeft[m] == 0 && !keepOut[m]) out[m].Free();
            }
        // A chapter's end closes a path if only one chapter is counted or if nothing follows it. A
        // choice whose answers all close cycles is no end and keeps zero.
        bool endsHere = IsTerminal(n.kind) || (n.kind == Kind::ChapterEnd && (only >= 0 || n.next.empty()));
        if (!any && endsHere) out[id] = BigCount(1);
        outZero[id] = out[id].IsZero();
        if (isReached[id] && throughReported(n.kind)) {
            // With 2 ways in and 3 ways on, 6 paths pass through the node. A scene can be entered
            // in several states, so the products are added up per scene.
            BigCount through = in[id] * out[id];
            if (n.kind == Kind::SceneEntry) scenePaths[n.chapter][n.scene] += through;
            else endingPaths[n.chapter] += through;
            if (!inReported[id]) in[id].Free();
        }
        // The nodes leading here come later in this order, so no adders left at this point means
        // that none will ever ask for the count.
        if (addersLeft[id] == 0 && !keepOut[id]) out[id].Free();
    }

    std::map<std::tuple<int, int, int>, bool> choiceSame;  // (chapter, scene, item) → every state leads one way
    for (size_t id = 0; id < nodes.size(); ++id) {
        const Node& n = nodes[id];
        if (!isReached[id]) continue;
        if (n.kind == Kind::SceneEntry) {
            reached[n.chapter][n.scene] = true;
            entered[n.chapter] = true;
        } else if (n.kind == Kind::ChapterEnd || n.kind == Kind::FinalLine) {
            endReached[n.chapter] = true;
        } else if (n.kind == Kind::Choice) {
            // Comparing indexes is enough because equal states share one node. Answers that leave
            // different values behind give different nodes and don't count as the same, and a
            // single answer is not reported.
            bool same =
                n.next.size() > 1 && std::all_of(n.next.begin(), n.next.end(), [&](int m) { return m == n.next[0]; });
            auto key = std::make_tuple(n.chapter, n.scene, n.item);
            auto it = choiceSame.find(key);
            // One state in which the answers part is enough to clear the choice for good.
            choiceSame[key] = (it == choiceSame.end() ? true : it->second) && same;
        } else if (n.kind == Kind::Stall && inScope(n.chapter)) {
            report.stalls.push_back(
                {book.listChapter[n.chapter].name, SceneName(n.chapter, n.scene), n.item, n.reason, in[id].ToString()});
        }
    }
    // Cycles, and cycles the story never leaves.
    std::set<std::tuple<int, std::string, std::string>> cycleSeen;
    for (size_t id = 0; id < nodes.size(); ++id) {
        const Node& n = nodes[id];
        if (!isReached[id]) continue;
        for (size_t e = 0; e < n.next.size(); ++e) {
            if (!n.back[e] || !inScope(n.chapter)) continue;
            const Node& to = nodes[n.next[e]];
            std::string from = SceneName(n.chapter, n.scene), target = SceneName(to.chapter, to.scene);
            // Many states can close the same loop, so each pair of scene names is reported once
            // per chapter.
            if (!cycleSeen.insert({n.chapter, from, target}).second) continue;
            report.cycles.push_back({book.listChapter[n.chapter].name, from, target});
            // No followed edge leads from the loop's target to an end, so besides the cycle a
            // stall is reported, with the number of paths that come into that target.
            if (outZero[n.next[e]])
                report.stalls.push_back(
                    {book.listChapter[n.chapter].name, from, n.item,
                     "the story goes round from " + from + " back to " + target + " and never leaves",
                     in[n.next[e]].ToString()});
        }
    }

    for (int c = 0; c < count; ++c) {
        if (!inScope(c)) continue;
        const StoryChapter& chapter = book.listChapter[c];
        report.chapters.push_back(chapter.name);
        for (size_t s = 0; s < chapter.listStoryScene.size(); ++s) {
            const StoryScene& scene = chapter.listStoryScene[s];
            if (!reached[c][s]) {
                report.unreachable.push_back(
                    {chapter.name, scene.nameScene, Reason(c, int(s), reached, entered, endReached)});
                continue;
            }
            report.scenes.push_back({chapter.name, scene.nameScene, scenePaths[c][s].ToString()});
            for (size_t i = 0; i < scene.listStoryItems.size(); ++i) {
                auto* choice = dynamic_cast<const Choices*>(scene.listStoryItems[i].get());
                if (!choice || !IsChoice(*choice)) continue;
                // Only choices met in a reached state have an entry, so a missing one means that
                // the choice is never offered.
                auto it = choiceSame.find({c, int(s), int(i)});
                std::string question = choice->question ? choice->question->textLine.str() : "";
                if (it != choiceSame.end() && it->second)
                    report.sameChoices.push_back({chapter.name, scene.nameScene, int(i), question});
                for (size_t a = 0; a < choice->listAnswers.size(); ++a) {
                    // Being never offered goes before the limit of four, under which the fifth
                    // answer, index 4, is the first left out.
                    std::string why = it == choiceSame.end() ? "the choice is never offered"
                                      : a >= 4               ? "only the first four answers are shown"
                                                             : "";
                    if (!why.empty())
                        report.unreachableAnswers.push_back(
                            {chapter.name, scene.nameScene, int(i), int(a), choice->listAnswers[a].textAnswer, why});
                }
            }
        }
        if (endReached[c]) report.endings.push_back({chapter.name, endingPaths[c].ToString()});
    }
    // Each start's count covers the paths from it to an end, so their sum is the number of
    // complete paths.
    BigCount total;
    for (int s : sources) total += out[s];
    report.paths = total.ToString();
    // Counts the states of the whole walk, also when only one chapter is reported.
    report.states = nodes.size();
    TakeErrors();
    report.errors = errors;
    return report;
}

}  // namespace

ExploreResult ExploreStory(const ExploreOptions& options) {
    ExploreResult result;
    // The capture setting is remembered and put back at the end, while the capture is emptied
    // before and after, so Explorer sees its own run's lines and leaves none to the caller.
    const bool capturing = Log::IsCapturing();
    Log::SetCapture(true);
    Log::ClearCapture();
    // Opened before the walk, which sets and deletes "NextScene_" keys over and over. The call
    // does not switch back to another store at its end.
    Prefs::OpenInMemory();
    Session::Current().globals.SetStoryBook();
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book || book->listChapter.empty()) {
        result.error = "the story book has no chapters";
    } else if (options.chapter < 0) {
        result.error = "chapters count from 1: " + DescribeChapterCount(*book);
    } else if (options.chapter > int(book->listChapter.size())) {
        result.error = "there is no chapter " + std::to_string(options.chapter) + ": " + DescribeChapterCount(*book);
    } else if (options.chapter > 0 && book->listChapter[options.chapter - 1].listStoryScene.empty()) {
        result.error = "chapter " + std::to_string(options.chapter) + " has no scenes to explore";
    } else {
        Explorer explorer(*book);
        // Options count chapters from 1 and use 0 for the whole story, so chapter 3 becomes index
        // 2 and 0 becomes the -1 that Run takes as all.
        result.report = explorer.Run(options.chapter - 1);
    }
    Log::ClearCapture();
    Log::SetCapture(capturing);
    return result;
}

// ---------------------------------------------------------------- output

std::string FormatExploreText(const ExploreReport& r) {
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    std::string chapters;
    for (const auto& c : r.chapters) chapters += (chapters.empty() ? "" : ", ") + c;
    // The path count is a decimal string of any length, so the singular is chosen by comparing it
    // with "1".
    line("Explored chapter" + std::string(r.chapters.size() == 1 ? " " : "s ") + chapters + ": " + r.paths +
         " complete path" + (r.paths == "1" ? "" : "s") + ", " + std::to_string(r.states) + " states.");
    if (!r.note.empty()) line("Note: " + r.note + ".");
    line("");
    line("Scenes reached (paths through each):");
    for (const auto& s : r.scenes) line("  chapter " + s.chapter + "  " + s.scene + "  " + s.paths);
    line("Chapter ends reached (paths through each):");
    if (r.endings.empty()) line("  none");
    for (const auto& e : r.endings) line("  chapter " + e.chapter + "  " + e.paths);
    // Prints the heading even for an empty list, as "Stalls: none", to show that the check was
    // made.
    auto section = [&](const std::string& title, size_t n) {
        line("");
        line(title + (n ? ":" : ": none"));
    };
    section("Scenes no path reaches", r.unreachable.size());
    for (const auto& u : r.unreachable) line("  chapter " + u.chapter + "  " + u.scene + ": " + u.reason);
    section("Answers no path takes", r.unreachableAnswers.size());
    for (const auto& a : r.unreachableAnswers)
        line("  chapter " + a.chapter + "  " + a.scene + " item " + std::to_string(a.item) + " answer " +
             std::to_string(a.answer) + " \"" + a.text + "\": " + a.reason);
    section("Choices whose answers all lead to the same place", r.sameChoices.size());
    for (const auto& c : r.sameChoices)
        line("  chapter " + c.chapter + "  " + c.scene + " item " + std::to_string(c.item) + " \"" + c.question + "\"");
    section("Stalls", r.stalls.size());
    // Stalls at a scene's end or at a chapter's start have item -1, and the item is then left out.
    for (const auto& s : r.stalls)
        line("  chapter " + s.chapter + "  " + s.scene + (s.item >= 0 ? " item " + std::to_string(s.item) : "") + ": " +
             s.reason + " (" + s.paths + " path" + (s.paths == "1" ? "" : "s") + ")");
    section("Cycles", r.cycles.size());
    for (const auto& c : r.cycles) line("  chapter " + c.chapter + "  " + c.from + " leads back to " + c.to);
    if (!r.errors.empty()) {
        section("Content errors met on the way (see dovra check)", r.errors.size());
        for (const auto& e : r.errors) line("  " + e);
    }
    return out;
}

// Path counts are written as strings because they can be far larger than the numbers JSON readers
// usually hold. The lists are present even when empty, while "note" and a stall's "item" appear
// only when they have something to say.
std::string FormatExploreJson(const ExploreReport& r) {
    OrderedJson j;
    j["chapters"] = r.chapters;
    j["paths"] = r.paths;
    j["states"] = r.states;
    if (!r.note.empty()) j["note"] = r.note;
    // Made an array explicitly, so that a report without entries gives [] and not null.
    j["scenes"] = OrderedJson::array();
    for (const auto& s : r.scenes)
        j["scenes"].push_back({{"chapter", s.chapter}, {"scene", s.scene}, {"paths", s.paths}});
    j["endings"] = OrderedJson::array();
    for (const auto& e : r.endings) j["endings"].push_back({{"chapter", e.chapter}, {"paths", e.paths}});
    j["unreachable"] = OrderedJson::array();
    for (const auto& u : r.unreachable)
        j["unreachable"].push_back({{"chapter", u.chapter}, {"scene", u.scene}, {"reason", u.reason}});
    j["unreachableAnswers"] = OrderedJson::array();
    for (const auto& a : r.unreachableAnswers)
        j["unreachableAnswers"].push_back({{"chapter", a.chapter},
                                           {"scene", a.scene},
                                           {"item", a.item},
                                           {"answer", a.answer},
                                           {"text", a.text},
                                           {"reason", a.reason}});
    j["sameChoices"] = OrderedJson::array();
    for (const auto& c : r.sameChoices)
        j["sameChoices"].push_back(
            {{"chapter", c.chapter}, {"scene", c.scene}, {"item", c.item}, {"question", c.question}});
    j["stalls"] = OrderedJson::array();
    for (const auto& s : r.stalls) {
        OrderedJson one = {{"chapter", s.chapter}, {"scene", s.scene}};
        if (s.item >= 0) one["item"] = s.item;
        one["reason"] = s.reason;
        one["paths"] = s.paths;
        j["stalls"].push_back(one);
    }
    j["cycles"] = OrderedJson::array();
    for (const auto& c : r.cycles) j["cycles"].push_back({{"chapter", c.chapter}, {"from", c.from}, {"to", c.to}});
    j["errors"] = r.errors;
    // Text that is not valid UTF-8 gets replacement characters; with the default handler dump
    // would throw. Other non-ASCII text is written as it is.
    return j.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace dovra
