// A language table, as the content checker reads it (every table of the content folder).
#include "fuzz_support.h"
#include "story/content_check.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    fuzz::WriteContent("Dovra/XML/Language/Language_usa.xml", fuzz::AsText(data, size));
    CheckContent();
    return 0;
}
