// An avatar file of the data folder, read as the story book's constructor reads it, and
// written back.
#include "fuzz_support.h"
#include "platform/files.h"
#include "story/my_avatar_parameter.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    if (auto parsed = MyAvatarParameter::CreateFromJSON(fuzz::AsText(data, size), "fuzz")) {
        std::string again = parsed->ToJSON();
        MyAvatarParameter::CreateFromJSON(again, "fuzz again");
    }
    return 0;
}
