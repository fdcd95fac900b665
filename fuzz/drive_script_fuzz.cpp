// A `dovra drive` script: the bundled app started at its first screen and driven by the
// input's lines. Waits are cut to 2 s (a script may wait a day) and screenshots go into the
// fuzz folder, so that an input neither stalls the run nor writes elsewhere.
// Each input starts from a first run: an empty data folder and store, the story's variables
// and the screens reset. The bundled content is the same for every input, so what was read
// of it (sprite sheets, sounds) is kept for the whole run instead of being read again.
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/commands.h"
#include "fuzz_support.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "story/general_global_variables.h"
#include "story/session.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        fuzz::Start();
        Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
        DataFolder::Set(fuzz::Root() / "data");
        // Screenshots drawn on a surface a quarter of the phone's width and height, as a small
        // window would have it: the same drawing and file writing at a sixteenth of the pixels
        // (a full-size one takes a fifth of a second here).
        Screen::width = 270;
        Screen::height = 480;
        return true;
    }();
    (void)started;
    std::error_code ec;
    std::filesystem::remove_all(fuzz::Root() / "data", ec);
    std::filesystem::create_directories(fuzz::Root() / "data", ec);  // as the program makes it
    Prefs::OpenInMemory();
    Session::StartNew();
    std::ostringstream script;
    for (const auto& line : Split(fuzz::AsText(data, size), '\n')) {
        std::string_view l = line;
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        float seconds = 0;
        if (l.starts_with("wait") && ParseFloat(Trim(l.substr(4)), seconds) && !(seconds <= 2))
            script << "wait 2\n";
        else if (l.starts_with("screenshot")) script << "screenshot " << (fuzz::Root() / "shot.png").string() << '\n';
        else script << line << '\n';
    }
    std::istringstream in(script.str());
    static std::ostringstream events;  // the events are not the point
    std::streambuf* out = std::cout.rdbuf(events.rdbuf());
    RunDriveScript(in);
    std::cout.rdbuf(out);
    events.str("");
    ScreenManager::Reset();
    ScreenLoader::Reset();
    Engine::Reset();
    return 0;
}
