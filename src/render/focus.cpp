/*
 * Works out which buttons of a draw list can be tapped and keeps one of them focused while the
 * list changes under it. `KeyboardFocus` remembers a path and the box last seen for it, and looks
 * them up again among the `FocusableButtons` of the list it is given. `Press` and `DrawRing` both
 * go through `Focused`, so either can also move the focus to a button that took the old one's
 * place.
 */
#include "render/focus.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace dovra {

std::vector<FocusableButton> FocusableButtons(const DrawList& list) {
    std::vector<FocusableButton> out;
    std::set<std::string> seen;
    for (const HitRegion& hit : list.hits) {
        if (hit.button.empty() || !hit.pressable || seen.count(hit.button)) continue;
        const HitRegion* top = HitAt(list, hit.box.x + hit.box.width / 2, hit.box.y + hit.box.height / 2);
        if (!top || top->button != hit.button) continue;
        // Marked only after the cover test, so a button whose first region is covered can still
        // get in through a later one.
        seen.insert(hit.button);
        FocusableButton b{hit.button, "", hit.box};
        for (const DrawCommand& c : list.commands)
            if (c.kind == DrawCommand::Kind::Text && (c.path == hit.button || c.path.starts_with(hit.button + "/")))
                b.label += (b.label.empty() ? "" : " ") + c.text;
        std::replace(b.label.begin(), b.label.end(), '\n', ' ');
        out.push_back(std::move(b));
    }
    // Rows a quarter of a finger apart read as one row.
    const float row = 30 * (list.canvasScale > 0 ? list.canvasScale : 1.f);
    std::stable_sort(out.begin(), out.end(), [row](const FocusableButton& a, const FocusableButton& b) {
        // Whole row numbers keep the order transitive, as the sort requires; comparing y distances
        // would not. At scale 0.5 a row is 15 pixels: y 31 and y 44 both fall in row 2, so x
        // decides.
        const float ra = std::floor(a.box.y / row), rb = std::floor(b.box.y / row);
        return ra != rb ? ra < rb : a.box.x < b.box.x;
    });
    return out;
}

std::optional<FocusableButton> KeyboardFocus::Move(const DrawList& list, bool forward) {
    const std::vector<FocusableButton> buttons = FocusableButtons(list);
    if (buttons.empty()) {
        focused.clear();
        return std::nullopt;
    }
    auto at = std::find_if(buttons.begin(), buttons.end(), [&](const FocusableButton& b) { return b.button == focused; });
    size_t next = 0;
    // Adding size - 1 before the modulo keeps the unsigned index from wrapping below zero: with 3
    // buttons, back from 0 gives (0 + 2) % 3 = 2.
    if (at == buttons.end()) next = forward ? 0 : buttons.size() - 1;
    else if (forward) next = (static_cast<size_t>(at - buttons.begin()) + 1) % buttons.size();
    else next = (static_cast<size_t>(at - buttons.begin()) + buttons.size() - 1) % buttons.size();
    focused = buttons[next].button;
    focusedBox = buttons[next].box;
    return buttons[next];
}

std::optional<FocusableButton> KeyboardFocus::Focused(const DrawList& list) {
    if (focused.empty()) return std::nullopt;
    const std::vector<FocusableButton> buttons = FocusableButtons(list);
    for (const FocusableButton& b : buttons)
        if (b.button == focused) {
            focusedBox = b.box;
            return b;
        }
    // Under a pixel of difference on all four values counts as the same place.
    auto same = [this](const Rect& r) {
        return std::abs(r.x - focusedBox.x) < 1 && std::abs(r.y - focusedBox.y) < 1 &&
               std::abs(r.width - focusedBox.width) < 1 && std::abs(r.height - focusedBox.height) < 1;
    };
    for (const FocusableButton& b : buttons)
        if (same(b.box)) {
            focused = b.button;
            return b;
        }
    // The path is kept, so the button has the focus again if it comes back.
    return std::nullopt;
}

bool KeyboardFocus::Press(const DrawList& list) {
    const std::optional<FocusableButton> b = Focused(list);
    return b && TapAt(list, b->box.x + b->box.width / 2, b->box.y + b->box.height / 2);
}

void KeyboardFocus::DrawRing(DrawList& list) {
    const std::optional<FocusableButton> b = Focused(list);
    if (!b) return;
    // At scale 0.5 the bars are 4 pixels thick; at 0.25 the minimum of 3 applies.
    const float t = std::max(3.f, 8 * list.canvasScale);
    const Rect& r = b->box;
    for (const Rect bar : {Rect{r.x - t, r.y - t, r.width + 2 * t, t}, Rect{r.x - t, r.y + r.height, r.width + 2 * t, t},
                           Rect{r.x - t, r.y, t, r.height}, Rect{r.x + r.width, r.y, t, r.height}}) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Fill;
        c.path = "(focus)";
        c.box = bar;
        c.color = Color{0xf4 / 255.f, 0xa2 / 255.f, 0x61 / 255.f, 1.f};
        list.commands.push_back(std::move(c));
    }
}

}  // namespace dovra
