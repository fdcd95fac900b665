#pragma once
// What identifies the line the stored cursor points at, kept beside the cursor under one key
// of its own ("currentLineId": the scene file, as chapter/language/scene, and a hash of the
// line's text), so that a save made before an edit of the chapter resumes at the same line
// after it. The cursor's own keys keep their meaning; the identity only corrects them.
#include <string>
#include <string_view>

namespace dovra {

class StoryBook;

class SavedLine {
public:
    static constexpr std::string_view kKey = "currentLineId";

    // "chapter/language/scene#hash": the identity of a line of that scene file with that
    // text. The translation tools name the lines of the content by it too.
    static std::string IdentityOf(std::string_view chapter, std::string_view language, std::string_view scene,
                                  std::string_view text);

    // "chapter/language/scene#hash" of the line the cursor points at now, or "" when it
    // points at no line of a scene that has been read. No side effects on the cursor.
    static std::string IdentityOfCursor(StoryBook& book);
    // Stores the identity of the cursor's line, or deletes the key when there is none.
    static void Store(StoryBook& book);
    // After the stored cursor has been applied: when the cursor no longer points at the
    // stored line, lands on the nearest line with the same text in the same scene, else the
    // start of that scene, else the start of the chapter, with one log line. Never another
    // chapter, never past the end. A damaged key is ignored with one log line.
    static void Restore(StoryBook& book);
};

}  // namespace dovra
