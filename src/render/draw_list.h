#pragma once
// The one seam between the scene graph and pixels: what is visible now becomes a flat list
// of draw commands in plain data (boxes in target pixels, sprites by sheet and name, text
// runs with their font, colours with every canvas group's alpha applied), in drawing
// order. Backends (offscreen pixels, the desktop window, later a browser canvas) only turn
// the list into pixels; the list also carries the tap regions so that a click lands on the
// button a player would hit.
//
// Layout: canvases lay their rect transforms out against a portrait reference of
// 1080×1920, scaled uniformly to fit the target (the longer side gets the extra room).
// World objects (rig parts, stage backgrounds, renderers) are seen through the screen's
// camera: a sprite is drawn centred on its node at 192 sprite pixels to a world unit,
// times the node's scale. The stage is drawn first, canvases over it by sorting order.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/resources.h"
#include "platform/widgets.h"

namespace dovra {

class Node;

constexpr float kReferenceWidth = 1080;
constexpr float kReferenceHeight = 1920;
constexpr float kWorldPixelsPerUnit = 192;

struct DrawCommand {
    enum class Kind { Fill, Sprite, Text };
    Kind kind = Kind::Fill;
    std::string path;  // the object drawn
    // The box in target pixels (origin top-left, y down) before turning; it turns by
    // `rotation` degrees clockwise about its own centre and is mirrored by the flips.
    Rect box;
    float rotation = 0;
    bool flipX = false, flipY = false;
    Color color;  // tint; its alpha includes the canvas groups above

    // Sprite: which picture, and the part of the sprite shown (fill amounts crop from the left).
    std::string sheet;
    std::string sprite;
    Rect source;  // in the sheet's picture, pixels
    float fillAmount = 1;

    // Text, as written (logical order, every mark kept): shaped, ordered and wrapped inside
    // the box by the backend.
    std::string text;
    std::string font;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float fontSize = 0;        // target pixels
    bool rightToLeft = false;  // Arabic-script text (as written, logical order): reads right to left

    // Only the part inside `clip` shows (a scrolled list's rows outside its view); a clip
    // of negative width shows all.
    Rect clip{0, 0, -1, -1};
    bool Clipped() const { return clip.width >= 0; }
};

// A place a tap can land, topmost last. A tap on it goes to `button` (the nearest button on
// the object or above it) when that button takes presses; otherwise it is swallowed, as a
// cover or a disabled button swallows it.
struct HitRegion {
    std::string path;
    std::string button;  // "" for a cover without a button
    Rect box;            // bounds in target pixels
    bool pressable = false;
    // The nearest slider on the object or above it ("" for none): a finger on it sets the
    // value where it is along the track, from `trackFrom` (minimum) to `trackTo` (maximum).
    std::string slider;
    Vec2 trackFrom{}, trackTo{};
};

// A scrolled area a finger can drag (an active, visible scroll view that takes input).
struct ScrollRegion {
    std::string path;  // the object with the scroll view
    Rect box;          // bounds in target pixels
};

struct DrawList {
    int width = 0;
    int height = 0;
    float canvasScale = 1;         // target pixels per reference pixel
    Color background{0, 0, 0, 1};  // the camera's clear colour
    std::vector<DrawCommand> commands;
    std::vector<HitRegion> hits;
    std::vector<ScrollRegion> scrolls;  // topmost last
};

// What the current screen and the surviving objects show, for a target of width × height.
DrawList BuildDrawList(int width, int height);
// The same for given roots (tests, tools).
void BuildDrawList(const std::vector<Node*>& roots, int width, int height, DrawList& out);

// The tap at target pixel (x, y): the topmost region under it, or nullptr.
const HitRegion* HitAt(const DrawList& list, float x, float y);
// Taps the button a player would hit at (x, y). True when a button took the press.
bool TapAt(const DrawList& list, float x, float y);
// A drag (or a mouse wheel) at target pixel (x, y) by (dx, dy) target pixels, y down:
// the topmost scroll view under the point moves its content. True when it moved.
bool ScrollAt(const DrawList& list, float x, float y, float dx, float dy);

// A finger (or the mouse's left button) on the drawn screen, in target pixels. Put down on
// a slider, the handle goes where the finger is and follows it until it is lifted.
// Elsewhere, let go where it went down, it taps (TapAt); moved further than a finger
// wobbles, it drags the scrolled list it went down on (ScrollAt) and taps nothing.
class PointerGesture {
public:
    void Down(const DrawList& shown, Vec2 at);
    void Move(const DrawList& shown, Vec2 at);
    void Up(const DrawList& shown);
    bool Dragging() const { return dragging; }
    bool Sliding() const { return !slider.empty(); }
    const std::string& SliderPath() const { return slider; }  // the slider following the finger

private:
    bool Slide(Vec2 at) const;  // false when the slider takes no drag

    bool down = false, dragging = false, scrolled = false;
    Vec2 start{}, last{};
    std::string slider;  // the slider being moved
    Vec2 trackFrom{}, trackTo{};
};

}  // namespace dovra
