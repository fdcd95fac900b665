/*
 * Remembers the line under the story cursor by its text as well as its position, so that a resumed
 * game finds it again after a scene was edited. Store writes an identity of the form
 * chapter/language/scene#hash to the preferences. Restore takes it apart, reads the scene anew and
 * compares the hash with the text at the book's cursor. If they differ it searches the scene's
 * places for that text and moves the cursor. The book must already hold the saved cursor when
 * Restore runs, because the chapter and the reference position come from it.
 */
#include "story/saved_line.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"
#include "story/general_global_variables.h"
#include "story/parser.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {
namespace {

// The result is stored in the preferences, so a change to the algorithm or format would leave
// saved lines unmatched. Zero padding keeps it at 16 lower-case hex digits, the form IsHash
// accepts.
std::string Hash(std::string_view text) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    // Unsigned bytes keep UTF-8 text from being sign-extended, which would make the hash depend on
    // the platform's char.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// Gives null for an index outside the book. The pointer leads into the chapter's own scene list,
// so it holds only while that list is not resized.
StoryScene* SceneAt(StoryBook& book, int c, int s) {
    if (c < 0 || c >= int(book.listChapter.size())) return nullptr;
    auto& scenes = book.listChapter[c].listStoryScene;
    return s >= 0 && s < int(scenes.size()) ? &scenes[s] : nullptr;
}

// One place a cursor can point at within a scene, with the text shown there.
struct Place {
    // An answer of -1 marks a block line or a choice's question; otherwise it is the index of the
    // answer whose response holds the line. The text pointer borrows from the scene and must not
    // outlive its items.
    int item = 0, line = 0, answer = -1;
    const std::string* text = nullptr;
};

// Every line of the scene in playing order: block lines, a choice's question, then each
// response's lines under the first answer that leads to it.
std::vector<Place> PlacesOf(const StoryScene& scene) {
    std::vector<Place> out;
    for (size_t i = 0; i < scene.listStoryItems.size(); ++i) {
        const StoryItem* item = scene.listStoryItems[i].get();
        if (auto* block = dynamic_cast<const StoryLine*>(item)) {
            for (size_t l = 0; l < block->listLines.size(); ++l)
                out.push_back({int(i), int(l), -1, &block->listLines[l].textLine.str()});
        } else if (auto* choice = dynamic_cast<const Choices*>(item)) {
            if (choice->question) out.push_back({int(i), 0, -1, &choice->question->textLine.str()});
            for (size_t r = 0; r < choice->listResponses.size(); ++r) {
                int answer = -1;
                for (size_t a = 0; a < choice->listAnswers.size() && answer < 0; ++a)
                    if (choice->listAnswers[a].idResponse == int(r)) answer = int(a);
                // A response that no answer leads to cannot be expressed as a cursor, so its lines
                // are left out.
                if (answer < 0) continue;
                const auto& lines = choice->listResponses[r].listLines;
                for (size_t l = 0; l < lines.size(); ++l) out.push_back({int(i), int(l), answer, &lines[l].textLine.str()});
            }
        }
    }
    return out;
}

// The text at a cursor position of a read scene, without the cursor's side effects.
const std::string* TextAt(const StoryScene& scene, int item, int line, int answer) {
    if (item < 0 || item >= int(scene.listStoryItems.size()) || line < 0) return nullptr;
    const StoryItem* it = scene.listStoryItems[item].get();
    if (auto* block = dynamic_cast<const StoryLine*>(it))
        return line < int(block->listLines.size()) ? &block->listLines[line].textLine.str() : nullptr;
    auto* choice = dynamic_cast<const Choices*>(it);
    if (!choice) return nullptr;
    if (answer < 0) return line == 0 && choice->question ? &choice->question->textLine.str() : nullptr;
    if (answer >= int(choice->listAnswers.size())) return nullptr;
    // The answer index is not the response index: several answers may share one response, so the
    // lines are found through idResponse.
    int r = choice->listAnswers[answer].idResponse;
    if (r < 0 || r >= int(choice->listResponses.size())) return nullptr;
    const auto& lines = choice->listResponses[r].listLines;
    return line < int(lines.size()) ? &lines[line].textLine.str() : nullptr;
}

bool IsHash(std::string_view s) {
    if (s.size() != 16) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string Where(int item, int line) { return "item " + std::to_string(item) + ", line " + std::to_string(line); }

}  // namespace

// Empty when the cursor is on no scene or no text, which Store takes as nothing to save. The
// scene's items must have been read for a text to be found.
std::string SavedLine::IdentityOfCursor(StoryBook& book) {
    StoryScene* scene = SceneAt(book, book.PeekCurrentChapter(), book.GetCurrentNumOfScene());
    if (!scene) return {};
    const std::string* text =
        TextAt(*scene, book.GetCurrentNumOfStoryItem(), book.GetCurrentNumOfLine(), book.GetCurrentAnswerIndex());
    if (!text) return {};
    return IdentityOf(scene->nameChapter, Session::Current().general.strMyLanguage, scene->nameScene, *text);
}

std::string SavedLine::IdentityOf(std::string_view chapter, std::string_view language, std::string_view scene,
                                  std::string_view text) {
    return std::string(chapter) + "/" + std::string(language) + "/" + std::string(scene) + "#" + Hash(text);
}

void SavedLine::Store(StoryBook& book) {
    std::string id = IdentityOfCursor(book);
    // Deleting the key keeps an older line's identity from being restored against this cursor.
    if (id.empty()) Prefs::DeleteKey(kKey);
    else Prefs::SetString(kKey, id);
}

void SavedLine::Restore(StoryBook& book) {
    auto stored = Prefs::TryGetString(kKey);
    if (!stored) return;
    const std::string& id = *stored;
    // Searching from the end finds the separator even if the scene name contains '#', because the
    // hash has none.
    size_t hashAt = id.rfind('#');
    // The first two slashes delimit chapter and language, so neither may contain one; later
    // slashes belong to the scene name.
    size_t first = id.find('/'), second = first == std::string::npos ? first : id.find('/', first + 1);
    int c = book.PeekCurrentChapter();
    // The order of the tests matters: the separators are known to exist before the hash is cut
    // out, and c is in range before it indexes the chapter list.
    if (hashAt == std::string::npos || second == std::string::npos || second > hashAt ||
        !IsHash(std::string_view(id).substr(hashAt + 1)) || c < 0 || c >= int(book.listChapter.size()) ||
        id.substr(0, first) != book.listChapter[c].name) {
        Log::Error("The saved line \"" + id +
                   "\" is damaged or not of the saved chapter; the cursor is used as stored");
        return;
    }
    std::string language = id.substr(first + 1, second - first - 1);
    std::string sceneName = id.substr(second + 1, hashAt - second - 1);
    std::string hash = id.substr(hashAt + 1);
    if (language != Session::Current().general.strMyLanguage) return;  // another language's text: nothing to compare

    StoryChapter& chapter = book.listChapter[c];
    const std::string file = chapter.name + "/" + language + "/" + sceneName;
    int s = -1;
    // The scene is looked up by name, so it is still found after scenes were inserted or
    // reordered; with duplicate names the first wins.
    for (size_t i = 0; i < chapter.listStoryScene.size() && s < 0; ++i)
        if (chapter.listStoryScene[i].nameScene == sceneName) s = int(i);
    if (s < 0) {
        book.SetCurrentScene(0);
        book.SetCurrentStoryItem(0);
        book.SetCurrentLine(0);
        book.SetCurrentAnswerIndex(-1);
        Log::Info("Saved line: " + sceneName + " is no longer in chapter " + chapter.name +
                  "; resuming at the start of the chapter");
        return;
    }
    StoryScene& scene = chapter.listStoryScene[s];
    // Fills the scene from its file, so this must come before TextAt and PlacesOf take pointers to
    // its texts.
    Parser::ReadXMLScene(scene);
    const int item = book.GetCurrentNumOfStoryItem(), line = book.GetCurrentNumOfLine();
    // Same scene index and same text at the cursor: the stored position still holds and nothing is
    // changed.
    if (s == book.GetCurrentNumOfScene())
        if (const std::string* text = TextAt(scene, item, line, book.GetCurrentAnswerIndex());
            text && Hash(*text) == hash)
            return;

    std::vector<Place> places = PlacesOf(scene);
    // Where the stored position falls among the scene's lines now.
    size_t reference = 0;
    // Counts the places before the stored item and line, ignoring the answer. With places (0,0),
    // (0,1), (1,0) and a stored (0,1) it stops at 1; a position past the end gives places.size().
    while (reference < places.size() &&
           (places[reference].item < item || (places[reference].item == item && places[reference].line < line)))
        ++reference;
    const Place* best = nullptr;
    size_t bestDistance = 0;
    for (size_t k = 0; k < places.size(); ++k) {
        if (Hash(*places[k].text) != hash) continue;
        // Subtracting the smaller index from the larger keeps the unsigned difference from
        // wrapping.
        size_t distance = k > reference ? k - reference : reference - k;
        // A text that occurs more than once resolves to the occurrence nearest the old position.
        // The strict comparison keeps the earlier one on a tie: with reference 5 and matches at 3
        // and 7, place 3 is chosen.
        if (!best || distance < bestDistance) best = &places[k], bestDistance = distance;
    }
    // Set for both outcomes, since the scene may have a new index even when the line's text is
    // gone.
    book.SetCurrentScene(s);
    if (best) {
        book.SetCurrentStoryItem(best->item);
        book.SetCurrentLine(best->line);
        book.SetCurrentAnswerIndex(best->answer);
        Log::Info("Saved line: found again in " + file + " at " + Where(best->item, best->line) + " (saved at " +
                  Where(item, line) + "); the scene was edited");
    } else {
        book.SetCurrentStoryItem(0);
        book.SetCurrentLine(0);
        book.SetCurrentAnswerIndex(-1);
        Log::Info("Saved line: its text is no longer in " + file + "; resuming at the start of the scene");
    }
}

}  // namespace dovra
