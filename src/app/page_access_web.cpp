#include "app/page_access.h"

#include <emscripten.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "actors/stage_paths.h"
#include "platform/arabic_shaper.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/speech.h"
#include "playback/story_runner.h"
#include "render/draw_list.h"
#include "render/focus.h"
#include "story/self_voicing.h"
#include "story/session.h"

namespace dovra {

namespace {

// clang-format off
EM_JS(void, PageMirror, (const char* json), {
    if (globalThis.dovraVoice) dovraVoice.mirror(JSON.parse(UTF8ToString(json)));
});
// clang-format on

std::unique_ptr<SelfVoicing> voicing;

std::string Dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// What the live region shows: the line (or question) and its speaker, and the answers.
void Mirror() {
    const ShownLine& line = StoryRunner::Current();
    nlohmann::json j;
    j["language"] = speech::VoiceOf(Session::Current().general.strMyLanguage);  // a language tag
    j["rtl"] = line.rightToLeft;
    j["speaker"] = line.present ? WrittenText(line.displayName) : "";  // the name plate's is shaped
    j["narrator"] = line.speaker == "Narator" || line.speaker == "Shadow";
    j["text"] = line.present ? line.plainText : "";
    j["question"] = line.question;
    auto& answers = j["answers"] = nlohmann::json::array();
    for (const OfferedAnswer& a : StoryRunner::Answers()) answers.push_back(a.plainText.empty() ? a.text : a.plainText);
    PageMirror(Dump(j).c_str());
}

// The story screen's own buttons read as what they do there: an answer as its text as
// written, the tap on the line (whole line, then next) as the line itself.
std::string LabelOfStoryButton(const std::string& button) {
    for (const OfferedAnswer& a : StoryRunner::Answers())
        if (a.path == button) return a.plainText;
    if (button == stage_paths::kButtonEOL || button == stage_paths::kButtonNext) {
        const ShownLine& line = StoryRunner::Current();
        return SelfVoicing::LineWords(line);
    }
    return "";
}

// The draw list as the canvas shows it now.
DrawList Shown() { return BuildDrawList(Screen::width, Screen::height); }

}  // namespace

void StartPageAccess() {
    voicing = std::make_unique<SelfVoicing>([](const Utterance& u) { speech::Speak(u.text, u.language, u.follows); }, true);
    StoryRunner::Events().Add([](const StoryEvent& e) {
        if (e.kind == StoryEventKind::LineShown || e.kind == StoryEventKind::AnswersOffered ||
            e.kind == StoryEventKind::AnswerChosen)
            Mirror();
    });
}

}  // namespace dovra

using namespace dovra;

extern "C" {

// Every button a finger could press now, in reading order, with its label as written and its
// box in canvas pixels: the page's real buttons.
EMSCRIPTEN_KEEPALIVE const char* dovra_buttons() {
    static std::string out;
    nlohmann::json buttons = nlohmann::json::array();
    for (const FocusableButton& b : FocusableButtons(Shown())) {
        std::string label = LabelOfStoryButton(b.button);
        buttons.push_back({{"path", b.button},
                           {"label", label.empty() ? b.label : label},
                           {"box", {b.box.x, b.box.y, b.box.width, b.box.height}}});
    }
    out = Dump(buttons);
    return out.c_str();
}

// A page button pressed (Enter, a screen reader's activation): the tap lands in its middle,
// as a finger's would. 1 when a button took it.
EMSCRIPTEN_KEEPALIVE int dovra_press(const char* path) {
    const DrawList list = Shown();
    for (const HitRegion& hit : list.hits)
        if (hit.button == path) return TapAt(list, hit.box.x + hit.box.width / 2, hit.box.y + hit.box.height / 2) ? 1 : 0;
    return 0;
}

// A page button came into focus: self-voicing says its label.
EMSCRIPTEN_KEEPALIVE void dovra_focused(const char* label) {
    if (voicing) voicing->SayFocused(label);
}

}  // extern "C"
