/*
 * Runs the sound editor from a terminal: Compose draws places and effects as lines, KeyCommand
 * turns a key into a command word, and Command carries out such a word or a typed line. The
 * volumes stay in the screen's own sliders and audio sources, and changes go through its buttons
 * and sliders, so a tap the screen would refuse is refused here too. The one thing remembered
 * between calls is the chosen effect, which + and m act on and Compose pulls back into range.
 */
#include "app/sound_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "sound/sound_editor.h"

namespace dovra::sound_view {

namespace {

// One step is one cell of the ten-cell bar.
constexpr float kStep = 0.1f;
constexpr const char* kPanelButtons = "Canvas/Panel/Effects/";
constexpr const char* kBack = "Canvas/Panel/ButtonBack";

// The effect the full-screen keys work on, counted from 0.
int chosen = 0;

// Looked up anew on each call and not stored, so no pointer outlives the screen it came from.
SoundCollection* Collection() {
    Node* canvas = Engine::Find("Canvas");
    return canvas ? canvas->GetComponent<SoundCollection>() : nullptr;
}

bool PanelShown(const SoundCollection& c) { return c.panelPreview && c.panelPreview->ActiveInHierarchy(); }

// The places' buttons, in the screen's order.
std::vector<Node*> Places(const SoundCollection& c) {
    std::vector<Node*> places;
    if (c.content)
        for (const auto& child : c.content->Children())
            if (child->ActiveSelf() && !child->IsMarkedForDestroy()) places.push_back(child.get());
    return places;
}

// A place as its button names it (in the player's language), else by its internal name.
std::string PlaceName(Node* place) {
    auto* t = place ? place->GetComponentInChildren<Text>() : nullptr;
    return t && !t->GetText().empty() ? t->GetText() : place ? place->Name() : std::string();
}

// The open place's name as its button shows it.
std::string OpenPlaceName(const SoundCollection& c) {
    // tempSound holds the internal name, so it is matched with node names and not button texts;
    // without a match it is shown as it is.
    for (Node* p : Places(c))
        if (p->Name() == c.tempSound) return PlaceName(p);
    return c.tempSound;
}

// Relies on the slider being on the row's second child, so changing the order of a row's children
// breaks it. A null or shorter row gives nullptr.
Slider* RowSlider(Node* row) {
    Node* n = row && row->ChildCount() > 1 ? row->Child(1) : nullptr;
    return n ? n->GetComponent<Slider>() : nullptr;
}

// Unlike RowSlider, this needs a row that isn't null.
std::string RowName(Node* row) {
    Node* n = row->FindChild("Name");
    auto* t = n ? n->GetComponent<Text>() : nullptr;
    return t && !t->GetText().empty() ? t->GetText() : row->Name();
}

std::string Number(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string Bar(float v) {
    // 0.72 gives 7.2, rounded to 7 filled cells; values outside 0 to 1 show as an empty or a full
    // bar.
    int filled = static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 10));
    std::string bar;
    for (int i = 0; i < 10; ++i) bar += i < filled ? "█" : "░";
    return bar;
}

// A tap on a button, as the player's: refused when a tap would be.
std::string Tap(Node* node, const std::string& done) {
    auto* button = node ? node->GetComponent<Button>() : nullptr;
    if (!button) return "can't: there is no such button on this screen";
    TapResult r = CheckTap(*button);
    if (!r.Pressed()) return "can't: " + node->Path() + " " + r.Reason();
    button->Press();
    // One engine step runs before the answer, so the caller reads the screen after the press has
    // had a frame to take effect.
    Engine::Step();
    return done;
}

std::string TapPath(const std::string& path, const std::string& done) { return Tap(Engine::Find(path), done); }

std::string RowLine(Node* row, int index) {
    Slider* slider = RowSlider(row);
    float v = slider ? slider->value : 0;
    AudioSource* player = SoundCollection::RowSource(row);
    // Read from the audio source and not the slider, so a silenced effect can show "0.40 (off)". A
    // row without a source counts as off.
    bool off = !player || player->Volume() < 0.01f;
    return std::to_string(index + 1) + " " + RowName(row) + ": " + Number(v) + (off ? " (off)" : "");
}

// Effect `index` (from 0) of the open panel, or the reason there is none.
Node* Row(const SoundCollection& c, int index, std::string& why) {
    if (!PanelShown(c)) {
        why = "the effect panel is closed (o opens it again)";
        return nullptr;
    }
    auto rows = c.Rows();
    if (index < 0 || index >= static_cast<int>(rows.size())) {
        // Counted from 1 as the player types it: with three rows, typing 4 arrives as index 3 and
        // is answered "there are effects 1 to 3".
        why = rows.empty() ? "this place has no effects" : "there are effects 1 to " + std::to_string(rows.size());
        return nullptr;
    }
    return rows[static_cast<size_t>(index)];
}

std::string SetVolume(const SoundCollection& c, int index, std::string_view how) {
    std::string why;
    Node* row = Row(c, index, why);
    if (!row) return "can't: " + why;
    Slider* slider = RowSlider(row);
    if (!slider) return "can't: the effect has no volume slider";
    float value = slider->value;
    // Steps start from the slider's present value and aren't limited here: 0.95 and + asks Drag
    // for 1.05. The finite test turns away input such as nan or inf should it parse as a number.
    if (how == "+") value += kStep;
    else if (how == "-") value -= kStep;
    else if (!ParseFloat(Trim(std::string(how)), value) || !std::isfinite(value))
        return "a volume is a number from 0 to 1, + or -";
    if (!slider->Drag(value)) return "can't: the volume can't be moved now";
    // Set only once the drag is accepted, so a refused change leaves the choice where it was.
    // RowLine then reads the slider again and reports the value it really has.
    chosen = index;
    return RowLine(row, index);
}

std::string Mute(const SoundCollection& c, int index) {
    std::string why;
    Node* row = Row(c, index, why);
    if (!row) return "can't: " + why;
    chosen = index;
    // The success text is empty on purpose: an empty answer means the tap went through, any other
    // is the reason it was refused.
    std::string said = Tap(row->FindChild("DeleteButton"), "");
    return said.empty() ? RowLine(row, index) : said;
}

std::string OpenPlace(const SoundCollection& c, int step) {
    auto places = Places(c);
    if (places.empty()) return "can't: there are no places";
    int at = -1;
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i]->Name() == c.tempSound) at = static_cast<int>(i);
    // With no open place found, the first one is taken whatever the step. Otherwise the ends hold
    // without wrapping: at the last of four places, index 3, a step of 1 stays at 3 and is
    // answered below. A step of 0 skips that answer and opens the same place again.
    int next = at < 0 ? 0 : std::clamp(at + step, 0, static_cast<int>(places.size()) - 1);
    if (step != 0 && next == at) return "already at the " + std::string(step < 0 ? "first" : "last") + " place";
    // Another place has its own rows, so the choice returns to the first.
    chosen = 0;
    return Tap(places[static_cast<size_t>(next)], "opened " + PlaceName(places[static_cast<size_t>(next)]));
}

// "3", "3 0.4", "3+", "3-": the effect's number and what follows it.
bool SplitEffect(const std::string& command, int& index, std::string& rest) {
    size_t digits = 0;
    while (digits < command.size() && std::isdigit(static_cast<unsigned char>(command[digits]))) ++digits;
    // The limit of three digits also keeps std::stoi in range. "12 0.4" gives index 11 and rest
    // "0.4"; "0" gives index -1, which Row refuses. On false, index and rest are left as they
    // were.
    if (digits == 0 || digits > 3) return false;
    index = std::stoi(command.substr(0, digits)) - 1;
    rest = Trim(command.substr(digits));
    return true;
}

}  // namespace

bool Active() { return ScreenManager::CurrentScreenName() == "SoundEditor" && Collection(); }

std::vector<std::string> Compose(int width, bool colour) {
    std::vector<std::string> lines;
    SoundCollection* c = Collection();
    if (!c) return lines;
    lines.push_back("Sound editor" + (c->tempSound.empty() ? std::string() : " · " + OpenPlaceName(*c)));
    // Names of more than one word are kept apart by two spaces.
    std::string places = "Places:";
    for (Node* p : Places(*c)) {
        // Brackets and spaces take the same width, so the layout doesn't shift when another place
        // is opened.
        std::string name = p->Name() == c->tempSound ? "[" + PlaceName(p) + "]" : " " + PlaceName(p) + " ";
        // Counted in code points because names can hold multi-byte UTF-8; the 1 is the space put
        // before the name. Continued lines begin with seven spaces, the width of "Places:".
        if (CodePointCount(places) + 1 + CodePointCount(name) > static_cast<size_t>(width)) {
            lines.push_back(places);
            places = "       ";
        }
        places += " " + name;
    }
    lines.push_back(places);
    lines.push_back("");
    if (!PanelShown(*c)) {
        lines.push_back(c->tempSound.empty() ? "No place is open: < or > opens one."
                                             : "The effect panel is closed: o opens " + OpenPlaceName(*c) + " again.");
    } else {
        auto rows = c->Rows();
        if (rows.empty()) lines.push_back("This place has no effects.");
        // The list may have become shorter since the last command. The inner max keeps the upper
        // bound at 0 for an empty list, as std::clamp needs bounds in order.
        chosen = std::clamp(chosen, 0, std::max(0, static_cast<int>(rows.size()) - 1));
        for (size_t i = 0; i < rows.size(); ++i) {
            Slider* slider = RowSlider(rows[i]);
            bool mark = static_cast<int>(i) == chosen;
            std::string line = std::string(mark ? " > " : "   ") + RowLine(rows[i], static_cast<int>(i));
            line += "  " + Bar(slider ? slider->value : 0);
            lines.push_back(mark && colour ? "\x1b[1m" + line + "\x1b[0m" : line);
        }
    }
    // Lines are cut only without colour: the cut would count the escape codes as text and could
    // drop the one that ends bold.
    for (auto& l : lines)
        if (!colour && static_cast<int>(CodePointCount(l)) > width) l = FirstCodePoints(l, static_cast<size_t>(width));
    return lines;
}

std::string Help() {
    return "N pick, N VALUE volume (0-1), + - step, m mute, < > place, o open, save, reset, close, b back";
}

const char* KeyCommand(char key) {
    // Every result is a string literal, so the caller may keep the pointer; nullptr means the key
    // has no command.
    static const char* const digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    if (key >= '1' && key <= '9') return digits[key - '1'];
    // Keys that share a keycap on a US keyboard are taken together, so = works as + and a comma as
    // < without Shift.
    switch (key) {
        case '+':
        case '=': return "+";
        case '-':
        case '_': return "-";
        case 'm':
        case 'M': return "m";
        case '<':
        case ',': return "<";
        case '>':
        case '.': return ">";
        case 'o':
        case 'O': return "o";
        case 's':
        case 'S': return "save";
        case 'r':
        case 'R': return "reset";
        case 'c':
        case 'C': return "close";
        case 'b':
        case 'B': return "b";  // not Esc: arrow keys start with it
        default: return nullptr;
    }
}

std::string Command(std::string_view raw) {
    SoundCollection* c = Collection();
    if (!c) return "the sound editor isn't open";
    std::string command = Trim(std::string(raw));
    int index = 0;
    std::string rest;
    // Input that starts with one to three digits is settled here: "3" picks the effect, "3 0.4"
    // sets its volume, "3+" raises it a step.
    if (SplitEffect(command, index, rest)) {
        if (rest.empty()) {
            std::string why;
            Node* row = Row(*c, index, why);
            if (!row) return "can't: " + why;
            chosen = index;
            return RowLine(row, index);
        }
        return SetVolume(*c, index, rest);
    }
    if (command == "+" || command == "-") return SetVolume(*c, chosen, command);
    if (command == "m") return Mute(*c, chosen);
    // "m 3" mutes effect 3; "m 3x" leaves a rest and ends as unknown.
    if (command.rfind("m ", 0) == 0 && SplitEffect(Trim(command.substr(2)), index, rest) && rest.empty())
        return Mute(*c, index);
    if (command == "<" || command == ">") return OpenPlace(*c, command == "<" ? -1 : 1);
    if (command == "o") return OpenPlace(*c, 0);
    if (command == "save") {
        std::string said = TapPath(std::string(kPanelButtons) + "ButtonSave", "saved to " + JsonData::CopyPath().string());
        // The tap's text only says that the button was pressed, so the outcome is checked
        // afterwards: a panel still open together with a recorded failure replaces it with the
        // reason.
        if (!PanelShown(*c) || JsonData::LastSaveFailure().empty()) return said;
        return "NOT saved: " + JsonData::LastSaveFailure() + "; the volumes stay here (s tries again, c drops them)";
    }
    if (command == "reset")
        return TapPath(std::string(kPanelButtons) + "ButtonReset", "the shipped volumes are back (save keeps them)");
    if (command == "close")
        return TapPath(std::string(kPanelButtons) + "ButtonClose", "closed, unsaved changes dropped");
    if (command == "b") return TapPath(kBack, "back to the story");
    return "unknown: " + command + " (" + Help() + ")";
}

}  // namespace dovra::sound_view
