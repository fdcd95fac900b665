/*
 * Draws the avatar editor screen as lines of text and turns typed commands into presses and drags
 * on that screen's own widgets. Compose reads the live nodes under Canvas and the controller
 * component on it; Command finds the same nodes and answers with one sentence for the player. A
 * button press is followed by one engine step, so its effect can show in the next Compose. This
 * code keeps no state between calls: nodes are looked up again by path each time, and a missing
 * one gives a fallback text or a refusal.
 */
#include "app/editor_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/color_hsv_to_rgbe.h"
#include "editor/editor_chapter_manager.h"
#include "i18n/language_manager.h"
#include "platform/engine.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"

namespace dovra::editor_view {

namespace {

// Ends in a slash because button names are appended directly; kPicker has none, so its users add
// their own.
constexpr const char* kCategories = "Canvas/MainMenu/Panel_Category_Girl/";
constexpr const char* kPicker = "Canvas/MainMenu/ColorPicker";
// The order is shared: command "1" is index 0 here and in the two tables in Compose, so all three
// must change together.
const char* const kCategoryButtons[] = {"Button_Dresses", "Button_Hair", "Button_Eye"};

EditorChapterManager* Controller() {
    Node* canvas = Engine::Find("Canvas");
    return canvas ? canvas->GetComponent<EditorChapterManager>() : nullptr;
}

// A locked card gets a suffix in the player's language, or plain "locked" when the language has no
// such text.
std::string CardLabel(const EditorCard& card) {
    if (!card.locked) return card.label;
    std::string locked = LanguageManager::HasNamedText("editorLocked") ? LanguageManager::NamedText("editorLocked")
                                                                       : std::string("locked");
    return card.label + " (" + locked + ")";
}

// A label as the screen shows it (in the player's language).
std::string ScreenText(const std::string& path, const char* fallback) {
    Node* label = Engine::Find(path);
    auto* text = label ? label->GetComponent<Text>() : nullptr;
    return text && !text->GetText().empty() ? text->GetText() : fallback;
}

std::string TabLabel(const char* button, const char* fallback) {
    return ScreenText(std::string(kCategories) + button + "/Text", fallback);
}

Slider* PickerSlider(const char* name) {
    Node* n = Engine::Find(std::string(kPicker) + "/" + name);
    return n ? n->GetComponent<Slider>() : nullptr;
}

// Being active isn't enough: a picker faded to zero alpha, by itself or through what
// EffectiveAlpha takes in, counts as hidden, and Slide then refuses to move it.
bool PickerShown() {
    Node* picker = Engine::Find(kPicker);
    return picker && picker->ActiveInHierarchy() && EffectiveAlpha(picker) > 0;
}

std::string Number(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// `done` is returned only when the press was taken; a refused press returns its reason and steps
// no frame.
std::string Tap(const std::string& path, const std::string& done) {
    TapResult r = TapButton(path);
    if (!r.Pressed()) return "can't: " + path + " " + r.Reason();
    Engine::Step();
    return done;
}

// Starts from the slider's present value, so + at 0.40 with a step of 0.05 asks for 0.45, while a
// typed number replaces it. Infinity and NaN are turned away before they reach the slider. The
// answer reads the value back from the slider after the drag, not the one asked for.
std::string Slide(const char* name, const char* label, std::string_view arg, float step) {
    Slider* slider = PickerSlider(name);
    if (!slider || !PickerShown()) return "the colour picker isn't shown for this choice";
    float value = slider->value;
    if (arg == "+") value += step;
    else if (arg == "-") value -= step;
    else if (!ParseFloat(Trim(std::string(arg)), value) || !std::isfinite(value))
        return std::string("h and s take a number, + or -");
    if (!slider->Drag(value)) return "the colour picker can't be moved now";
    return std::string(label) + " " + Number(slider->value);
}

}  // namespace

bool Active() { return ScreenManager::CurrentScreenName() == "EditorCharacter" && Controller(); }

// Compares the best entry of the 6×6×6 colour cube (16 to 231) with the best of the 24 greys (232
// to 255) by squared distance; a tie keeps the cube. For 128,128,128 the cube offers level 135 on
// each channel, index 102 at distance 147, but grey 12 is exactly 128, so the result is 244.
int NearestTerminalColour(int r, int g, int b) {
    static const int levels[] = {0, 95, 135, 175, 215, 255};
    // The strict comparison leaves a tie at the lower level: 115 lies 20 from both 95 and 135 and
    // becomes 95.
    auto nearestLevel = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
        return best;
    };
    int ri = nearestLevel(r), gi = nearestLevel(g), bi = nearestLevel(b);
    int cube = 16 + 36 * ri + 6 * gi + bi;
    auto distance = [&](int cr, int cg, int cb) {
        return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
    };
    int cubeDistance = distance(levels[ri], levels[gi], levels[bi]);
    // Greys run from 8 to 238 in steps of 10, and the + 5 rounds to the nearest: an average of 14
    // gives 11 / 10 = 1, the grey 18. The clamp holds white, which would give 25, at 23.
    int grey = std::clamp((((r + g + b) / 3) - 8 + 5) / 10, 0, 23);
    int greyValue = 8 + 10 * grey;
    return distance(greyValue, greyValue, greyValue) < cubeDistance ? 232 + grey : cube;
}

// Returns no lines when the editor's controller can't be found. The card row and the colour row
// are each left out when there is no middle card or the picker is hidden.
std::vector<std::string> Compose(int width, bool colour) {
    std::vector<std::string> lines;
    EditorChapterManager* editor = Controller();
    if (!editor) return lines;
    static const char* names[] = {"Outfits", "Hair", "Eyes"};
    // Compared with the controller's lastCategorySelected to bracket the current tab; `names`
    // serves only as fallback labels.
    static const char* categories[] = {"Dresses", "Hair", "Eye"};
    std::string bar = "Avatar editor:";
    for (int i = 0; i < 3; ++i) {
        bool current = editor->lastCategorySelected == categories[i];
        bar += std::string(" ") + (current ? "[" : " ") + std::to_string(i + 1) + " " +
               TabLabel(kCategoryButtons[i], names[i]) + (current ? "]" : " ");
    }
    lines.push_back(bar);
    {
        auto cards = editor->ShownCards();
        int middle = editor->MiddleCard();
        if (middle >= 0 && middle < static_cast<int>(cards.size())) {
            // Four spaces stand in for the left neighbour at the start of the list: the first of
            // three cards reads "    [ A ]   B >   (1 of 3)".
            std::string row = middle > 0 ? "< " + CardLabel(cards[middle - 1]) + "   " : "    ";
            row += "[ " + CardLabel(cards[middle]) + " ]";
            if (middle + 1 < static_cast<int>(cards.size())) row += "   " + CardLabel(cards[middle + 1]) + " >";
            row += "   (" + std::to_string(middle + 1) + " of " + std::to_string(cards.size()) + ")";
            lines.push_back(row);
        }
    }
    if (PickerShown()) {
        ColorPair pair = editor->colorHSVtoRGBE ? editor->colorHSVtoRGBE->GetLastColorVector2() : ColorPair{};
        Color32 c = ColorHSVtoRGBE::ToColor32(ColorHSVtoRGBE::GetColor(pair));
        int nearest = NearestTerminalColour(c.r, c.g, c.b);
        // Exactly room for #, six hex digits and the closing zero.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
        // Six spaces on the palette background, then a reset so that the colour doesn't run on
        // into the hex code.
        std::string swatch = colour ? "\x1b[48;5;" + std::to_string(nearest) + "m      \x1b[0m " : std::string();
        lines.push_back(ScreenText(std::string(kPicker) + "/LabelHue", "Colour") + " " + Number(pair.x) + "  " +
                        ScreenText(std::string(kPicker) + "/LabelSaturation", "Shade") + " " + Number(pair.y) + "  " +
                        swatch + hex + " (terminal colour " + std::to_string(nearest) + ")");
    }
    Node* name = Engine::Find("Canvas/MainMenu/AvatarName/Name");
    if (auto* t = name ? name->GetComponent<Text>() : nullptr)
        lines.push_back(ScreenText("Canvas/MainMenu/AvatarName/Label", "Friend's name") + ": " + t->GetText());
    for (auto& l : lines)
        if (static_cast<int>(CodePointCount(l)) > width && !colour) l = FirstCodePoints(l, static_cast<size_t>(width));
    return lines;
}

std::string Help() { return "1-3 category, < > move, p pick, h/s VALUE or +/- colour, ok confirm, b back"; }

std::string Command(std::string_view raw) {
    std::string command = Trim(std::string(raw));
    if (command == "1" || command == "2" || command == "3") {
        int i = command[0] - '1';
        return Tap(std::string(kCategories) + kCategoryButtons[i], "category " + command);
    }
    if (command == "<" || command == ">") {
        EditorChapterManager* editor = Controller();
        if (!editor) return "no cards in this category";
        auto cards = editor->ShownCards();
        int middle = editor->MiddleCard();
        if (middle < 0) return "no cards in this category";
        // The clamp makes a move past either end land on the present card, which the next line
        // reports instead of scrolling.
        int next = std::clamp(middle + (command == ">" ? 1 : -1), 0, static_cast<int>(cards.size()) - 1);
        if (next == middle) return "already at the end of the list";
        // A list just filled (a category tapped the moment before) is laid out over the next
        // frames; until then a scroll doesn't take. The answer is the card that stands there.
        for (int frame = 0; frame < 10 && middle != next; ++frame) {
            editor->CentreCard(next);
            Engine::Step();
            // Cards and middle are read again after each step, so the index and the label answered
            // come from the same state of the list.
            cards = editor->ShownCards();
            middle = editor->MiddleCard();
        }
        if (middle != next || middle < 0) return "the list didn't move";
        return CardLabel(cards[middle]);
    }
    if (command == "p") {
        EditorChapterManager* editor = Controller();
        if (!editor) return "no cards in this category";
        auto cards = editor->ShownCards();
        int middle = editor->MiddleCard();
        if (middle < 0) return "no cards in this category";
        return Tap(cards[middle].path, "picked " + CardLabel(cards[middle]));
    }
    // A bare h or s has no value and falls through to the unknown answer. Other words that begin
    // with either letter do reach Slide, which refuses a rest that isn't a number.
    if (command.size() >= 1 && (command[0] == 'h' || command[0] == 's') && command != "s" && command != "h") {
        bool hue = command[0] == 'h';
        return Slide(hue ? "SliderHue" : "SliderSaturation", hue ? "hue" : "shade", std::string_view(command).substr(1),
                     0.05f);
    }
    if (command == "ok") {
        std::string said = Tap("Canvas/MainMenu/ButtonConfirm", "confirmed");
        // Looked up only after the tap and its frame, since confirming may leave the screen. The
        // failure text is given only while the controller and the confirm button are still there;
        // otherwise the tap's own answer stands.
        EditorChapterManager* editor = Controller();
        if (!editor || editor->SaveFailure().empty() || !Engine::Find("Canvas/MainMenu/ButtonConfirm")) return said;
        return "NOT saved: " + editor->SaveFailure() + "; your choices stay here (ok tries again, b leaves without them)";
    }
    if (command == "b") return Tap("Canvas/MainMenu/ButtonBack", "back to the story, nothing saved");
    return "unknown: " + command + " (" + Help() + ")";
}

}  // namespace dovra::editor_view
