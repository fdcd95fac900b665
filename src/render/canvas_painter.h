#pragma once
// The browser backend of the draw list: every command handed to the page's canvas
// (web/page.js draws sprites from the sheets' pictures, fills, and text with the canvas's
// own fonts, wrapped as the offscreen painter wraps it; the text goes as written and the
// canvas shapes and orders it). Built for the web player only.
#include "render/draw_list.h"

namespace dovra {

// Clears the page's canvas to the list's background and draws every command in order.
void DrawOnCanvas(const DrawList& list);

}  // namespace dovra
