#include "story/session.h"

#include "story/parser.h"

namespace dovra {

Session& Session::Current() {
    static Session session;  // made on first use, so no other file's start-up code can miss it
    return session;
}

void Session::StartNew() {
    Current() = Session();
    Current().flow.Reset();  // listeners are never copied, so the old ones go explicitly
    // The reader's place in the story it read last goes with the story.
    Parser::sceneName.clear();
    Parser::storyItemNum = 0;
    Parser::test_sceneNumWord = 0;
}

}  // namespace dovra
