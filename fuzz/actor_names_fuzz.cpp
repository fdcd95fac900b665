// The actor names file, read as the main menu reads it (right-to-left names shaped).
#include "fuzz_support.h"
#include "story/parser.h"
#include "story/session.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    fuzz::WriteContent("Dovra/XML/ActorNames.xml", fuzz::AsText(data, size));
    Parser::ReadActorNames();
    Session::StartNew();
    return 0;
}
