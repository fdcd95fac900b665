// The web player's entry point: the whole app in the page's canvas, one engine frame per
// 1/60 s of the page's clock. The page (web/page.js) feeds in taps (on the button under the
// finger, through the same draw list and press path as the window player), the back key
// (Escape, the browser's back gesture) and the page being hidden (the app going to the
// background: the story saves its place). The story's place is saved as soon as it moves, and
// every write to the data folder is flushed to the browser's storage by the page.
#include <emscripten.h>
#include <sys/stat.h>

#include <array>
#include <iostream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>

#include "app/page_access.h"
#include "app/story_session.h"
#include "i18n/language_manager.h"
#include "platform/audio_device.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "playback/story_runner.h"
#include "render/canvas_painter.h"
#include "render/draw_list.h"
#include "shell/start_loading.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {
namespace {

// The bodies are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, PageCanvasWidth, (), { return dovraPage.canvasWidth(); });
EM_JS(int, PageCanvasHeight, (), { return dovraPage.canvasHeight(); });
EM_JS(void, PagePersist, (), { dovraPage.persist(); });
EM_JS(void, PageLanguage, (const char* tag, int rtl, const char* turnPhone), {
    dovraPage.language(UTF8ToString(tag), rtl !== 0, UTF8ToString(turnPhone));
});
EM_JS(void, PageStopped, (const char* title, const char* reason), {
    dovraPage.stopped(UTF8ToString(title), UTF8ToString(reason));
});
// clang-format on

// The page's `lang` for a story language (BCP 47; the bundled tables' suffixes).
std::string LanguageTag(const std::string& suffix) {
    static const std::map<std::string, std::string> tags = {
        {"_usa", "en-US"}, {"_eng", "en-GB"}, {"_srb", "sr"}, {"_ru", "ru"},     {"_fr", "fr"}, {"_de", "de"},
        {"_es", "es"},     {"_pt", "pt-PT"},  {"_ita", "it"}, {"_tr", "tr"},     {"_pl", "pl"}, {"_el", "el"},
        {"_hols", "nl"},   {"_br", "pt-BR"},  {"_ar", "ar"},  {"_ir", "fa"},     {"_ja", "ja"}, {"_id", "id"},
        {"_ko", "ko"},     {"_ch", "zh-CN"}};
    auto it = tags.find(suffix);
    return it == tags.end() ? "en" : it->second;
}

// Tells the page the story's language whenever it changes: its `lang` and `dir`, and the
// text it shows on a phone held sideways.
void FollowLanguage() {
    static std::string told = "?";
    const std::string& language = Session::Current().general.strMyLanguage;
    std::string turn = LanguageManager::HasNamedText("turnPhone") ? LanguageManager::NamedText("turnPhone") : "";
    if (language + "|" + turn == told) return;
    told = language + "|" + turn;
    PageLanguage(LanguageTag(language).c_str(), GeneralGlobalVariables::IsRightToLeftLanguage(language) ? 1 : 0,
                 turn.c_str());
}

struct WebPlayer {
    DrawList shown;  // what the player sees: taps land on it
    std::string failed;
    bool writePending = false;
    bool stopped = false;
    double lastTime = 0;
    double behind = 0;  // page time not yet stepped, in seconds
    double busyMs = 0;  // time spent in frames (engine, draw list, canvas), for the benchmark
    int busyFrames = 0;
    PointerGesture gesture;  // the finger on the canvas
    Vec2 pressed{};          // where it went down
    std::string editing;     // the text field the page's input types into
    Rect editingBox;
    std::array<int32_t, 5> savedPlace{-1, -1, -1, -1, -1};  // chapter, scene, item, line, answer
};

WebPlayer player;

// A page can be closed, reloaded or crash between any two frames, with no event that waits
// for a write: the story's place is saved the frame it moves to another line, not only when
// the scene changes or the page is hidden. The write is one small store (the preferences),
// flushed by the page in one storage transaction.
void SavePlaceWhenMoved() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book || ScreenManager::CurrentScreenName() != "scene_Template" || !StoryRunner::Current().present) return;
    std::array<int32_t, 5> place{book->PeekCurrentChapter(), book->GetCurrentNumOfScene(),
                                 book->GetCurrentNumOfStoryItem(), book->GetCurrentNumOfLine(),
                                 book->GetCurrentAnswerIndex()};
    if (place == player.savedPlace) return;
    player.savedPlace = place;
    Session::Current().globals.SaveCurrentProgress();
}

void Frame() {
    if (player.stopped) return;
    double started = emscripten_get_now();
    double now = started / 1000.0;
    if (player.lastTime == 0) player.lastTime = now - Time::frameTime;
    player.behind += now - player.lastTime;
    player.lastTime = now;
    // The fixed frame time, in real time; a page that fell behind (a hidden tab) doesn't race.
    if (player.behind > 0.25) player.behind = Time::frameTime;
    int steps = 0;
    while (player.behind >= Time::frameTime * 0.5 && steps < 4) {
        Engine::Step();
        player.behind -= Time::frameTime;
        ++steps;
    }
    AudioDevice::Sync();
    if (steps > 0) SavePlaceWhenMoved();
    if (player.writePending) {
        player.writePending = false;
        PagePersist();
    }
    if (!player.failed.empty()) {
        player.stopped = true;
        std::string reason = StorySession::EndLine(player.failed);
        if (Resources::Exists("Dovra/Screens/" + player.failed, ".json"))
            reason = "The screen " + player.failed + " couldn't be built: " + ScreenManager::LastLoadError();
        PageStopped("The story stopped", reason.c_str());
        return;
    }
    FollowLanguage();
    int w = PageCanvasWidth(), h = PageCanvasHeight();
    if (w <= 0 || h <= 0) return;
    Screen::width = w;
    Screen::height = h;
    player.shown = BuildDrawList(w, h);
    DrawOnCanvas(player.shown);
    player.busyMs += emscripten_get_now() - started;
    ++player.busyFrames;
}

}  // namespace
}  // namespace dovra

using namespace dovra;

extern "C" {

// A finger (or the mouse) at canvas pixel (x, y): `phase` 0 put down, 1 moved, 2 lifted. It
// is the window's gesture: a tap on the button under it, a slider following it, a list
// scrolled by a swipe; 3 is a finger the browser took back (a system gesture): nothing is
// tapped. Lifted as a tap on a text field that takes typing, it returns 2 (the
// page then opens its own input over the field: dovra_field), else 0.
EMSCRIPTEN_KEEPALIVE int dovra_pointer(int phase, double x, double y) {
    Vec2 at{static_cast<float>(x), static_cast<float>(y)};
    if (phase == 0) {
        player.pressed = at;
        player.gesture.Down(player.shown, at);
        return 0;
    }
    if (phase == 1) {
        player.gesture.Move(player.shown, at);
        return 0;
    }
    if (phase == 3) {
        player.gesture = PointerGesture{};
        return 0;
    }
    bool tapped = !player.gesture.Dragging() && !player.gesture.Sliding();
    if (const HitRegion* hit = tapped ? HitAt(player.shown, player.pressed.x, player.pressed.y) : nullptr) {
        Node* node = Engine::Find(hit->path);
        if (auto* field = node ? node->GetComponent<InputField>() : nullptr; field && field->CanEdit()) {
            player.gesture = PointerGesture{};
            player.editing = hit->path;
            player.editingBox = hit->box;
            return 2;
        }
    }
    player.gesture.Up(player.shown);
    return 0;
}

// The field being typed into: its text, character limit and box in canvas pixels.
EMSCRIPTEN_KEEPALIVE const char* dovra_field() {
    static std::string out;
    Node* node = Engine::Find(player.editing);
    auto* field = node ? node->GetComponent<InputField>() : nullptr;
    nlohmann::json j;
    if (field) {
        const Rect& b = player.editingBox;
        j = {{"path", player.editing},
             {"text", field->text},
             {"limit", field->characterLimit},
             {"box", {b.x, b.y, b.width, b.height}}};
    }
    out = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out.c_str();
}

// The player typed `text` into the field and confirmed it, as the drive's "type" does.
EMSCRIPTEN_KEEPALIVE int dovra_type(const char* text) {
    Node* node = Engine::Find(player.editing);
    auto* field = node ? node->GetComponent<InputField>() : nullptr;
    player.editing.clear();
    return field && field->Type(text) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void dovra_back() { AppInput::PressBack(); }

// A finger swept down the page (the story screen opens its history).
EMSCRIPTEN_KEEPALIVE void dovra_swipe_down() { AppInput::SwipeDown(); }

// The mean time of a frame's work (engine steps, draw list, canvas calls) in ms since the
// last call, for the benchmark.
EMSCRIPTEN_KEEPALIVE double dovra_frame_ms() {
    double mean = player.busyFrames ? player.busyMs / player.busyFrames : 0;
    player.busyMs = 0;
    player.busyFrames = 0;
    return mean;
}

// The page hidden (1) or shown again (0): the app going to the background and back.
EMSCRIPTEN_KEEPALIVE void dovra_pause(int paused) {
    AppInput::SetPaused(paused != 0);
    if (player.writePending) {
        player.writePending = false;
        PagePersist();
    }
}

// Another tab takes the story over: the place is saved, nothing runs or writes from now on,
// and the page flushes the last write before it lets the other tab go on.
EMSCRIPTEN_KEEPALIVE void dovra_hand_over() {
    if (player.stopped) return;
    AppInput::SetPaused(true);
    player.stopped = true;
    emscripten_pause_main_loop();
    if (player.writePending) {
        player.writePending = false;
        PagePersist();
    }
}

// What is on screen, for the page's tests and tools: the screen, the story's line and
// answers, where the story is, every tap region and slider in canvas pixels.
EMSCRIPTEN_KEEPALIVE const char* dovra_state() {
    static std::string out;
    nlohmann::json j;
    j["screen"] = ScreenManager::CurrentScreenName();
    StageView stage = ReadStage();
    j["story"] = stage.onStoryScreen;
    if (stage.onStoryScreen) {
        j["where"] = DescribeStoryState();
        j["speaker"] = stage.displayName;
        j["text"] = stage.plainText;
        j["typing"] = stage.typing;
        j["lineEnded"] = stage.lineEnded;
        j["answers"] = stage.answers;
    }
    j["saveError"] = Prefs::SaveError();
    j["width"] = player.shown.width;
    j["height"] = player.shown.height;
    auto& hits = j["hits"] = nlohmann::json::array();
    for (const auto& h : player.shown.hits)
        hits.push_back({{"path", h.path},
                        {"button", h.button},
                        {"pressable", h.pressable},
                        {"box", {h.box.x, h.box.y, h.box.width, h.box.height}}});
    // The sliders a finger can reach, once each, with their values and tracks.
    auto& sliders = j["sliders"] = nlohmann::json::array();
    std::set<std::string> listed;
    for (const auto& h : player.shown.hits) {
        Node* node = h.slider.empty() || !listed.insert(h.slider).second ? nullptr : Engine::Find(h.slider);
        if (auto* slider = node ? node->GetComponent<Slider>() : nullptr)
            sliders.push_back({{"path", h.slider},
                               {"value", slider->value},
                               {"track", {h.trackFrom.x, h.trackFrom.y, h.trackTo.x, h.trackTo.y}}});
    }
    auto& texts = j["texts"] = nlohmann::json::array();
    for (const auto& c : player.shown.commands)
        if (c.kind == DrawCommand::Kind::Text) texts.push_back({{"path", c.path}, {"text", c.text}});
    out = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return out.c_str();
}

}  // extern "C"

int main() {
    // emscripten's C library starts with a umask of 0777: every file made with the usual
    // 0666 would get no permissions at all, and could not be read back (a picture saved or
    // shared from the gallery). The usual mask instead.
    umask(022);
    Log::SetStderr(Log::StderrMode::Errors);
    // page.js put the packed content at /content and the browser's storage at /data.
    Resources::SetContentRoot("/content");
    DataFolder::Set("/data");
    DataFolder::OnWritten([] { player.writePending = true; });
    Prefs::Open("/data");
    // Links open in a new tab, pictures saved or shared are offered as downloads.
    DeviceServices::SetOpenUrlsEnabled(true);
    ScreenManager::OnScreenLoaded([](const std::string& name, bool loaded) {
        if (!loaded && player.failed.empty()) player.failed = name;
        // The page has every file in memory before the engine starts: the loading screen's
        // timed bars would only hold the player back (its last bar still follows the menu's
        // loading). Set before the screen's first frame starts them.
        if (Node* canvas = loaded ? Engine::Find("Canvas") : nullptr)
            if (auto* loading = canvas->GetComponent<StartLoading>()) loading->firstBarTime = loading->secondBarTime = 0;
    });
    const auto& screens = ScreenManager::ScreenNames();
    if (screens.empty()) {
        PageStopped("The story can't start", "The content has no screens (Dovra/Screens/ScreenList).");
        return 1;
    }
    AudioDevice::Open();
    StartPageAccess();
    ScreenManager::LoadScreen(screens[0]);
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
