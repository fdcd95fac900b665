// The appearance catalogue (colours, hair styles, outfits) and the lookups on it.
#include "fuzz_support.h"
#include "story/parser.h"
#include "story/session.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    fuzz::WriteContent("Dovra/XML/EditorCharacter.xml", fuzz::AsText(data, size));
    Session::StartNew();
    Parser::ReadEditorCharacter();
    StoryBook& book = *Session::Current().globals.storyBook;
    // Ids come from the lists themselves, so each lookup is asked for one the catalogue holds;
    // results are dropped, since only a crash or sanitizer report counts here.
    for (const auto& color : book.GetListSkinColors()) book.GetSkinColor(color->idCol);
    for (const auto& hair : book.GetListHairType()) book.GetHairType(hair->idHairType);
    for (const auto& clothes : book.GetAllClothes("")) book.GetClothesType(clothes->idClothes);
    // Inputs share one process; `book` must not be used past this point.
    Session::StartNew();
    return 0;
}
