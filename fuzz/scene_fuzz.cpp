// A scene file: read as the story screen reads it, then played through by the cursor (every
// line, every answer of every choice), then the checker over it.
#include "fuzz_support.h"
#include "story/content_check.h"
#include "story/general_global_variables.h"
#include "story/parser.h"
#include "story/session.h"

using namespace dovra;

namespace {
// Chapter "1", language "_usa" and scene "scene_1" are the pieces of the path the input is written
// to, Dovra/XML/1/_usa/scene_1.xml; rename one here and the path below has to follow.
constexpr std::string_view kBook = R"(<book>
  <chapter name="1" state="Unlock"><nameLanguages><lang langauge="_usa">One</lang></nameLanguages>
    <scene name="scene_1" isAvatar="0" background="B" side="L" sound="S" isEditAvatar="0"><actor name="Mira"/></scene>
  </chapter>
  <actor name="Narator" texture="Narator" isAnima2D="0" isTextOnMe="0"/>
  <actor name="Me" texture="Me" isAnima2D="1" isTextOnMe="0"><emotion name="Joy"><layer name="J"/></emotion></actor>
  <actor name="Mira" texture="Mira" isAnima2D="0" isTextOnMe="0"/>
</book>)";

// Walks every line the cursor can reach, taking each answer of each choice in turn.
void PlayThrough(StoryBook& book) {
    using Type = GlobalEnum::StoryItemType;
    // One budget for the whole walk: lines of every item and answer count towards the same 10000,
    // and reaching it ends the outer loop too.
    int steps = 0;
    for (book.SetCurrentStoryItem(0); book.GetCurrentStoryItem() && steps < 10000; book.GetNextStoryItem()) {
        Type type = book.GetCurrentType();
        if (type == Type::Choices || type == Type::ChoicesQuest) {
            book.GetCurrentQuestion();
            auto* answers = book.GetListAnswer();
            size_t count = answers ? answers->size() : 0;
            // A choice without an answer list gives a count of 0 and is passed over; a long list
            // is cut to its first 8 answers.
            for (size_t a = 0; a < count && a < 8; ++a) {
                book.SetAnswer(static_cast<int32_t>(a));
                for (Line* line = book.GetCurrentLine(); line && ++steps < 10000; line = book.GetNextLine()) {}
                // Puts the cursor and the choice back as they were before an answer was taken, so
                // the next answer does not start from the end of the previous one's lines.
                book.SetCurrentAnswerIndex(-1);
                book.SetCurrentLine(0);
                if (auto* choice = dynamic_cast<Choices*>(book.GetCurrentStoryItem())) choice->SetAnswer(-1);
            }
        } else {
            for (Line* line = book.GetCurrentLine(); line && ++steps < 10000; line = book.GetNextLine()) {}
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    static bool once = [] {
        fuzz::WriteContent("Dovra/XML/StoryBook.xml", kBook);
        return true;
    }();
    (void)once;
    fuzz::WriteContent("Dovra/XML/1/_usa/scene_1.xml", fuzz::AsText(data, size));
    Session::StartNew();
    // The parser takes no argument and fills the session's book, so an empty one must be in place
    // before it runs.
    Session::Current().globals.storyBook = std::make_unique<StoryBook>();
    Parser::ReadXMLBook();
    StoryBook& book = *Session::Current().globals.storyBook;
    book.ReadCurrentScene();
    PlayThrough(book);
    CheckContent();
    // `book` refers into the session, so nothing may use it after this.
    Session::StartNew();
    return 0;
}
