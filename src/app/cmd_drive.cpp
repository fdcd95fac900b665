// `dovra drive`: the screen driver. It runs the app from start-up headless at the fixed frame
// time and reads one command a line (the table `kCommands`), printing one JSON object a line: every screen load, the
// result of every command, and what a player could see for `dump`.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "actors/actor_control.h"
#include "app/commands.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/prefs.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "platform/xmljson.h"
#include "render/draw_list.h"
#include "story/reading_settings.h"
#include "story/session.h"

namespace dovra {

namespace {

// Every command the driver knows, with its arguments: the help and the unknown-command
// message both list them from here.
struct CommandUsage {
    // The verb has to match the word Run compares against exactly, letter case included.
    const char* verb;
    // Empty for a verb that takes nothing, and not null, because CommandList reads its first
    // character.
    const char* args;
};
// This table only feeds the help and the unknown-command message. The work is chosen by the chain
// of comparisons in Driver::Run, so a new verb needs an entry here and a branch there.
constexpr CommandUsage kCommands[] = {
    {"wait", "S"}, {"press", "PATH"}, {"press-label", "TEXT"}, {"tap", "X Y"}, {"drag", "X1 Y1 X2 Y2"},
    {"type", "PATH TEXT"}, {"slide", "PATH VALUE"}, {"back", ""}, {"pause", ""}, {"resume", ""}, {"dump", ""},
    {"screenshot", "FILE"}, {"set", "KEY VALUE"}, {"history", ""}, {"rollback", ""}, {"auto", "on|off"},
    {"skip", "on|off"}, {"quit", ""},
};

// "wait, press, ..." or, with the arguments, "wait S, press PATH, ...".
std::string CommandList(bool withArgs) {
    std::string list;
    for (const CommandUsage& c : kCommands) {
        if (!list.empty()) list += ", ";
        list += c.verb;
        // A verb with empty args adds no trailing space: "wait" gives "wait S", while "dump" stays
        // "dump".
        if (withArgs && *c.args) list += std::string(" ") + c.args;
    }
    return list;
}

// A script line that is not UTF-8 is echoed with U+FFFD in place of its bad bytes.
void Emit(const OrderedJson& event) {
    // The indent of -1 keeps the object on one line, which the one-object-a-line output depends
    // on. The replace handler matters because the default one throws on bad UTF-8. The flush lets
    // a program on the other end of a pipe read each event before it sends the next command.
    std::cout << event.dump(-1, ' ', false, OrderedJson::error_handler_t::replace) << '\n' << std::flush;
}

// Simulated seconds, to the millisecond.
double Now() { return std::round(Time::time * 1000) / 1000; }

// Splits off the first word, or a double-quoted text (with \" and \\ inside), from `rest`.
bool TakeWord(std::string& rest, std::string& word) {
    // Leading blanks are dropped first, so several spaces between two arguments count as one.
    rest = Trim(rest);
    word.clear();
    if (rest.empty()) return false;
    if (rest[0] != '"') {
        size_t space = rest.find(' ');
        // When there is no space, find gives npos and substr takes the whole text; the next line
        // then empties rest.
        word = rest.substr(0, space);
        rest = space == std::string::npos ? "" : rest.substr(space + 1);
        return true;
    }
    for (size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size()) {
            word += rest[++i];
        } else if (rest[i] == '"') {
            // No space is needed after the closing quote: from "a"b the word is a and rest becomes
            // b.
            rest = rest.substr(i + 1);
            return true;
        } else {
            word += rest[i];
        }
    }
    // Here rest still begins at its opening quote, and word holds the text read so far, so a
    // caller must go by the result and not by word.
    return false;  // no closing quote
}

// The rest of the line as one argument: a quoted text unquoted, else the trimmed text.
bool WholeArgument(std::string rest, std::string& out) {
    rest = Trim(rest);
    if (rest.empty()) return false;
    if (rest[0] != '"') {
        out = rest;
        return true;
    }
    // Anything after the closing quote is refused: Yes now is accepted as one text, but "Yes" now
    // fails. A pair of quotes with nothing inside succeeds with an empty text, so callers that
    // need a name test for that themselves.
    return TakeWord(rest, out) && Trim(rest).empty();
}

// Takes the active scene's buttons first, then those under the persistent roots, which are
// searched even when no scene is active. The list is gathered anew on each call, since a stepped
// frame can change what the trees hold.
std::vector<Button*> AllButtons() {
    std::vector<Button*> buttons;
    if (Scene* scene = Engine::ActiveScene())
        for (const auto& root : scene->Roots()) root->GetComponentsInChildren(buttons, false);
    for (const auto& root : Engine::Persistent().Roots()) root->GetComponentsInChildren(buttons, false);
    return buttons;
}

// Both tests are needed: an active node that is faded out fully has an effective alpha of 0 and is
// not seen, while the faintest alpha above 0 counts as visible.
bool Visible(const Node* node) { return node->ActiveInHierarchy() && EffectiveAlpha(node) > 0; }

std::string Hex(Color c) {
    // Clamping comes before scaling so that a channel never needs more than two hex digits, which
    // the 8-byte buffer relies on: '#', six digits and the final zero. A channel of 0.5 becomes
    // 127.5, rounds to 128 and prints as 80.
    auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", channel(c.r), channel(c.g), channel(c.b));
    return buf;
}

// The rigs on stage with the meshes their parts show (outfit and hair) and each part's tint.
OrderedJson RigLooks() {
    OrderedJson rigs = OrderedJson::array();
    std::vector<ActorControl*> controls;
    if (Scene* scene = Engine::ActiveScene())
        for (const auto& root : scene->Roots()) root->GetComponentsInChildren(controls, false);
    for (ActorControl* rig : controls) {
        std::vector<SpriteMeshPart*> parts;
        rig->GetNode()->GetComponentsInChildren(parts, false);
        OrderedJson look = OrderedJson::array();
        // The slash is part of the prefix that is cut off, so for a rig at Stage/Ann the part
        // Stage/Ann/Head is listed as Head.
        std::string base = rig->GetNode()->Path() + "/";
        for (SpriteMeshPart* part : parts)
            if (part->mesh)
                look.push_back({{"part", part->GetNode()->Path().substr(base.size())},
                                {"mesh", part->MeshName()},
                                {"tint", Hex(part->color)}});
        // A rig is listed even when none of its parts has a mesh; its parts array is then empty.
        rigs.push_back({{"path", rig->GetNode()->Path()}, {"parts", look}});
    }
    return rigs;
}

// Builds the dump from the present state without stepping a frame. Texts come from the visible
// items, while buttons and sliders come from walking components and keeping the visible ones. A
// button that can't be tapped is still listed, with interactable false. The sliders are those of
// the active scene.
OrderedJson Dump() {
    OrderedJson texts = OrderedJson::array(), buttons = OrderedJson::array(), sliders = OrderedJson::array();
    std::vector<VisibleItem> items;
    if (Scene* scene = Engine::ActiveScene()) CollectVisible(*scene, items);
    CollectVisible(Engine::Persistent(), items);
    for (const auto& item : items)
        if (item.kind == "Text" && !item.text.empty()) texts.push_back({{"path", item.path}, {"text", item.text}});
    for (Button* b : AllButtons())
        if (Visible(b->GetNode()))
            buttons.push_back(
                {{"path", b->GetNode()->Path()}, {"label", ButtonLabel(*b)}, {"interactable", CheckTap(*b).Pressed()}});
    std::vector<Slider*> all;
    if (Scene* scene = Engine::ActiveScene())
        for (const auto& root : scene->Roots()) root->GetComponentsInChildren(all, false);
    for (Slider* slider : all)
        if (Visible(slider->GetNode()))
            sliders.push_back({{"path", slider->GetNode()->Path()},
                               {"value", slider->value},
                               {"min", slider->minValue},
                               {"max", slider->maxValue}});
    return {{"event", "dump"},    {"screen", ScreenManager::CurrentScreenName()},
            {"texts", texts},     {"buttons", buttons},
            {"sliders", sliders}, {"rigs", RigLooks()}};
}

// Runs script lines one at a time and prints their events. A handler that succeeds prints its own
// event; one that fails goes through Error, which prints an error event in its place and adds to
// the count that decides the exit code.
class Driver {
public:
    Driver() {
        // The callback holds this, so the subscription must not outlive the object; the destructor
        // removes it. Loads are reported from here whichever command set them off, so a load
        // during a wait is printed before the wait's own line.
        subscription = ScreenManager::OnScreenLoaded([this](const std::string& name, bool loaded) {
            OrderedJson e = {{"event", "screen"}, {"name", name}, {"loaded", loaded}, {"t", Now()}};
            if (!loaded) {
                e["error"] = ScreenManager::LastLoadError();
                // A failed load counts like a failed command, so a run can exit with 1 although no
                // command reported an error.
                ++errors;
            }
            Emit(e);
        });
    }
    ~Driver() { ScreenManager::Unsubscribe(subscription); }

    // Runs one script line; false after `quit`.
    bool Run(const std::string& rawLine, int lineNumber) {
        // Blank lines and lines starting with # are skipped before line and command are set.
        std::string rest = Trim(rawLine);
        if (rest.empty() || rest[0] == '#') return true;
        line = lineNumber;
        // The whole trimmed line is kept, before TakeWord cuts it up, so that Error can echo it.
        command = rest;
        std::string verb;
        TakeWord(rest, verb);
        if (verb == "wait") Wait(rest);
        else if (verb == "press") Press(rest);
        else if (verb == "press-label") PressLabel(rest);
        else if (verb == "tap") Tap(rest);
        else if (verb == "drag") Drag(rest);
        else if (verb == "type") Type(rest);
        else if (verb == "slide") Slide(rest);
        else if (verb == "back")
            NoArgs(
                verb, rest, [] { AppInput::PressBack(); }, true);
        else if (verb == "pause")
            NoArgs(
                verb, rest, [] { AppInput::SetPaused(true); }, false);
        else if (verb == "resume")
            NoArgs(
                verb, rest, [] { AppInput::SetPaused(false); }, false);
        else if (verb == "dump")
            NoArgs(
                verb, rest, [] {}, false);
        else if (verb == "screenshot") Screenshot(rest);
        else if (verb == "set") Set(rest);
        else if (verb == "history") NoArgs(verb, rest, [] {}, false);
        else if (verb == "rollback") Rollback(rest);
        else if (verb == "auto" || verb == "skip") Forwarding(verb, rest);
        else if (verb == "quit") {
            if (!Trim(rest).empty()) {
                // A quit with arguments is an error like any other, and the script goes on with
                // its next line.
                Error("quit takes no arguments");
                return true;
            }
            Emit({{"event", "quit"}, {"t", Now()}});
            return false;
        } else Error("unknown command \"" + verb + "\" (" + CommandList(false) + ")");
        // True after a failed command too: an error is counted and the script carries on.
        return true;
    }

    int Errors() const { return errors; }

private:
    // Returns nothing, so that a handler can report and leave in one statement with return
    // Error(...).
    void Error(const std::string& message) {
        ++errors;
        Emit({{"event", "error"}, {"line", line}, {"command", command}, {"message", message}});
    }
    // A tap, a key or a typed text is taken in one frame, as the player's would be.
    static void Frame() { Engine::Step(); }

    void Wait(const std::string& rest) {
        // Written as !(seconds >= 0) rather than seconds < 0 because a comparison with NaN is
        // false, so this form refuses NaN as well.
        float seconds = 0;
        if (!ParseFloat(Trim(rest), seconds) || !(seconds >= 0) || seconds > 24 * 3600)
            return Error("wait needs a number of seconds from 0 to 86400");
        Engine::StepSeconds(seconds);
        Emit({{"event", "wait"}, {"seconds", seconds}, {"t", Now()}});
    }

    void Press(const std::string& rest) {
        std::string path;
        if (!WholeArgument(rest, path)) return Error("press needs an object path");
        // TapButton does the press itself. The event is printed before the frame is stepped, so
        // whatever that frame sets off is printed after the press line.
        TapResult r = TapButton(path);
        if (!r.Pressed()) return Error("\"" + path + "\" " + r.Reason());
        Emit({{"event", "press"}, {"path", path}});
        Frame();
    }

    void PressLabel(const std::string& rest) {
        std::string label;
        if (!WholeArgument(rest, label)) return Error("press-label needs the label's text");
        std::vector<Button*> matches;
        // Hidden buttons and those that refuse a tap are left out before counting, so they can't
        // make a label ambiguous. The label must match in full, letter case included.
        for (Button* b : AllButtons())
            if (Visible(b->GetNode()) && CheckTap(*b).Pressed() && ButtonLabel(*b) == label) matches.push_back(b);
        if (matches.size() != 1) {
            std::string which;
            for (Button* b : matches) which += (which.empty() ? "" : ", ") + b->GetNode()->Path();
            return Error(matches.empty()
                             ? "no visible button that takes a tap reads \"" + label + "\""
                             : std::to_string(matches.size()) + " buttons read \"" + label + "\": " + which);
        }
        // The path is taken before the press, so the event names the button as it stood when it
        // was chosen.
        std::string path = matches[0]->GetNode()->Path();
        matches[0]->Press();
        Emit({{"event", "press"}, {"path", path}, {"label", label}});
        Frame();
    }

    // Reference pixels of the 1080x1920 screen, as many numbers as `out` holds.
    static bool Points(std::string rest, std::vector<float>& out) {
        // The size of out says how many numbers are wanted, 2 for tap and 4 for drag. A missing
        // word, a word that is no number and an infinite value fail alike.
        for (float& v : out) {
            std::string word;
            if (!TakeWord(rest, word) || !ParseFloat(word, v) || !std::isfinite(v)) return false;
        }
        // Leftover words fail too, so tap 10 20 30 is refused.
        return Trim(rest).empty();
    }

    // A finger put down and lifted at (X, Y): whatever is drawn topmost there takes it.
    void Tap(const std::string& rest) {
        std::vector<float> p(2);
        if (!Points(rest, p)) return Error("tap needs X and Y in pixels of the 1080x1920 screen");
        // One draw list serves the hit test and the slider gesture, so both work on the same
        // picture. It has to live as long as hit is used.
        DrawList shown = BuildDrawList(1080, 1920);
        const HitRegion* hit = HitAt(shown, p[0], p[1]);
        if (hit && !hit->slider.empty()) {
            // A tap on a slider's track puts the handle there.
            PointerGesture finger;
            finger.Down(shown, {p[0], p[1]});
            // Read while the finger is still down, as in Drag, since Up ends the gesture. When
            // there is no path, or no object has it, control falls through to the button case
            // below.
            std::string sliderPath = finger.SliderPath();
            finger.Up(shown);
            if (Node* node = sliderPath.empty() ? nullptr : Engine::Find(sliderPath)) {
                Emit({{"event", "tap"}, {"x", p[0]}, {"y", p[1]}, {"path", sliderPath},
                      {"value", node->GetComponent<Slider>()->value}});
                Frame();
                return;
            }
        }
        if (!hit || hit->button.empty()) return Error("nothing that takes a tap is drawn there");
        TapResult r = TapButton(hit->button);
        if (!hit->pressable || !r.Pressed()) return Error("\"" + hit->button + "\" " + r.Reason());
        Emit({{"event", "tap"}, {"x", p[0]}, {"y", p[1]}, {"path", hit->button}});
        Frame();
    }

    // A finger drawn from (X1, Y1) to (X2, Y2) over a few frames, as a player scrolls a list.
    void Drag(const std::string& rest) {
        std::vector<float> p(4);
        if (!Points(rest, p)) return Error("drag needs X1 Y1 X2 Y2 in pixels of the 1080x1920 screen");
        PointerGesture finger;
        finger.Down(BuildDrawList(1080, 1920), {p[0], p[1]});
        constexpr int kSteps = 8;
        // Eight moves with a frame after each. From (100, 200) to (180, 1000) the first stop is
        // (110, 300), and the last has f = 1, which is the end point.
        for (int i = 1; i <= kSteps; ++i) {
            float f = static_cast<float>(i) / kSteps;
            // The draw list is built again for each move because the frame before it may have
            // scrolled what lies under the finger.
            finger.Move(BuildDrawList(1080, 1920), {p[0] + (p[2] - p[0]) * f, p[1] + (p[3] - p[1]) * f});
            Frame();
        }
        bool dragged = finger.Dragging();
        std::string sliderPath = finger.SliderPath();
        finger.Up(BuildDrawList(1080, 1920));
        OrderedJson event = {{"event", "drag"}, {"from", {p[0], p[1]}}, {"to", {p[2], p[3]}}, {"dragged", dragged}};
        // A slider under the finger followed it: where it was left.
        if (Node* node = sliderPath.empty() ? nullptr : Engine::Find(sliderPath))
            event["slider"] = {{"path", sliderPath}, {"value", node->GetComponent<Slider>()->value}};
        event["t"] = Now();
        Emit(event);
    }

    void Type(std::string rest) {
        std::string path, text;
        if (!TakeWord(rest, path) || path.empty()) return Error("type needs an object path and a text");
        // WholeArgument works on a copy, so rest still tells the two failures apart: nothing left
        // means that an empty text is typed, while something left means the quoting is wrong.
        if (!WholeArgument(rest, text) && !Trim(rest).empty()) return Error("type: the text's quote is not closed");
        Node* node = Engine::Find(path);
        auto* field = node ? node->GetComponent<InputField>() : nullptr;
        if (!field) return Error("\"" + path + "\" " + (node ? "has no input field" : "names no object"));
        if (!node->ActiveInHierarchy()) return Error("\"" + path + "\" is not active");
        if (!field->Type(text)) return Error("\"" + path + "\" is not interactable");
        // Reports the text the field holds after typing, which need not be the text that was sent.
        Emit({{"event", "type"}, {"path", path}, {"text", field->text}});
        Frame();
    }

    // A player's drag of a slider to VALUE (held to the slider's range).
    void Slide(std::string rest) {
        std::string path;
        float value = 0;
        // The number is read from all that follows the path, so a second word after it makes the
        // command fail.
        if (!TakeWord(rest, path) || path.empty() || !ParseFloat(Trim(rest), value) || !std::isfinite(value))
            return Error("slide needs an object path and a number");
        Node* node = Engine::Find(path);
        auto* slider = node ? node->GetComponent<Slider>() : nullptr;
        if (!slider) return Error("\"" + path + "\" " + (node ? "has no slider" : "names no object"));
        if (!Visible(node)) return Error("\"" + path + "\" is not visible");
        if (!slider->Drag(value)) return Error("\"" + path + "\" is not interactable");
        // Prints the slider's own value after the drag: asking for 2 on a slider from 0 to 1
        // prints 1.
        Emit({{"event", "slide"}, {"path", path}, {"value", slider->value}});
        Frame();
    }

    // A reading setting, stored as the options screen stores it; the next line shows it.
    void Set(std::string rest) {
        std::string key;
        if (!TakeWord(rest, key) || key.empty() || Trim(rest).empty()) return Error("set needs a key and a value");
        // The value is the rest of the line as written, inner spaces and any quotes included; only
        // the key can be quoted.
        const std::string value = Trim(rest);
        // SetByName gives back a text only when it refuses the setting, and that text becomes the
        // error message.
        if (auto problem = reading::SetByName(key, value)) return Error("set: " + *problem);
        Emit({{"event", "set"}, {"key", key}, {"value", value}, {"t", Now()}});
        Frame();
    }

    // What a player would see now, drawn offscreen at the screen's size.
    void Screenshot(const std::string& rest) {
        std::string file;
        if (!WholeArgument(rest, file) || file.empty()) return Error("screenshot needs a file name");
        // No frame is stepped around the capture, so taking a picture does not move the simulated
        // time.
        auto picture = ScreenCapture::Capture();
        if (!picture || !SavePngOutput(*picture, file)) return Error("can't write the screenshot " + file);
        Emit({{"event", "screenshot"}, {"file", file}, {"width", picture->width}, {"height", picture->height}});
    }

    // The lines read so far, as the story screen's history panel lists them.
    static OrderedJson History() {
        OrderedJson lines = OrderedJson::array();
        for (const HistoryLine& l : TheStoryFlow().History())
            lines.push_back({{"speaker", l.speaker}, {"text", l.text}, {"answer", l.answer}});
        return {{"event", "history"}, {"lines", lines}};
    }

    // One step back, as the story screen's button takes it.
    void Rollback(const std::string& rest) {
        if (!Trim(rest).empty()) return Error("rollback takes no arguments");
        // StepBack both tries the step and tells whether there was one to take; a refusal counts
        // as an error.
        if (!TheStoryFlow().StepBack()) return Error("there is no line of this chapter to step back to");
        Emit({{"event", "rollback"}, {"t", Now()}});
        Frame();
    }

    void Forwarding(const std::string& verb, const std::string& rest) {
        const std::string value = Trim(rest);
        if (value != "on" && value != "off") return Error(verb + " needs on or off");
        // Run passes only auto or skip here, so the else branch is skip. No frame is stepped: the
        // new mode first plays out in the frames a later command runs.
        if (verb == "auto") TheStoryFlow().SetAutoForward(value == "on");
        else TheStoryFlow().SetSkip(value == "on");
        Emit({{"event", verb}, {"on", value == "on"}, {"t", Now()}});
    }

    template <typename F>
    void NoArgs(const std::string& verb, const std::string& rest, F act, bool frame) {
        if (!Trim(rest).empty()) return Error(verb + " takes no arguments");
        // The action runs before the report, and the frame comes last. dump and history pass an
        // empty action, as their output is chosen by verb just below. Of the callers only back
        // asks for a frame.
        act();
        if (verb == "dump") Emit(Dump());
        else if (verb == "history") Emit(History());
        else Emit({{"event", verb}, {"t", Now()}});
        if (frame) Frame();
    }

    int subscription = -1;
    int errors = 0;
    // Line and command belong to the script line being run and are there for Error.
    int line = 0;
    std::string command;
};

int RunDrive(CommandContext& ctx, const std::string& scriptFile) {
    if (!ctx.Prepare()) return ctx.exitCode;
    // Declared outside the if because RunDriveScript reads from it by reference, and it has to
    // stay open until the script ends.
    std::ifstream file;
    if (!scriptFile.empty()) {
        file.open(scriptFile);
        if (!file) return UsageError("can't read the script " + scriptFile);
    }
    return RunDriveScript(scriptFile.empty() ? std::cin : file);
}

}  // namespace

int RunDriveScript(std::istream& in) {
    const auto& screens = ScreenManager::ScreenNames();
    // Without this test screens[0] below would read past the end of an empty list.
    if (screens.empty()) return UsageError("the content has no screens (Dovra/Screens/ScreenList)");
    // Must exist before the first LoadScreen, or that load would go unreported and its failure
    // uncounted.
    Driver driver;
    // The app starts where a run starts: the first registered screen.
    ScreenManager::LoadScreen(screens[0]);
    // One frame runs before the first command is read.
    Engine::Step();
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        // Blank and comment lines are counted too, so the number in an error event matches the
        // line in the script file.
        ++lineNumber;
        if (!driver.Run(text, lineNumber)) break;
    }
    // The run ends as the app going to the background would: the story position is saved.
    AppInput::SetPaused(true);
    // Saved after the pause, so that what pausing stores is included. This happens after quit and
    // at the end of the input alike.
    Prefs::Save();
    return driver.Errors() > 0 ? 1 : 0;
}

void AddDriveCommand(CLI::App& app, CommandContext& ctx) {
    const std::string description = "Run the app headless from start-up and drive it by commands, one a line (" +
                                    CommandList(true) +
                                    "); prints one JSON object a line (exit 1 when a command failed)";
    auto* cmd = app.add_subcommand("drive", description);
    // Static because the option keeps a reference to it and the callback reads it after this
    // function has returned. For the same reason ctx must outlive the parsing of the command line.
    static std::string script;
    cmd->add_option("--script", script, "Read the commands from FILE (default: standard input)");
    cmd->callback([&ctx] { ctx.exitCode = RunDrive(ctx, script); });
}

}  // namespace dovra
