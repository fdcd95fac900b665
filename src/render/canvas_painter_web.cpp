/*
 * Replays a finished draw list on the page's canvas through small JavaScript bridges, one call per
 * command. A frame starts by setting the size and background, then takes the commands in list
 * order, so later ones cover earlier ones. Sprites name their picture by file, and the file for
 * each sheet path is looked up once and kept for later frames.
 */
#include "render/canvas_painter.h"

#include <emscripten.h>

#include <map>
#include <optional>
#include <string>

#include "platform/resources.h"

namespace dovra {

namespace {

// The bodies are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, CanvasBegin, (int width, int height, double r, double g, double b), {
    dovraPage.begin(width, height, r, g, b);
});
EM_JS(void, CanvasFill, (double x, double y, double w, double h, double rotation, double r, double g, double b, double a), {
    dovraPage.fill(x, y, w, h, rotation, r, g, b, a);
});
// Strings cross as pointers into the program's memory, and UTF8ToString makes the JavaScript
// string during the call. Flags cross as ints, and the != 0 turns them back into real booleans for
// the page.
EM_JS(void, CanvasSprite,
      (const char* file, double sx, double sy, double sw, double sh, int whole, double x, double y, double w, double h,
       double rotation, int flipX, int flipY, double r, double g, double b, double a),
      {
          dovraPage.sprite(UTF8ToString(file), sx, sy, sw, sh, whole != 0, x, y, w, h, rotation, flipX != 0, flipY != 0,
                           r, g, b, a);
      });
// Style and alignment arrive as the enums' numeric values, so reordering those enums changes what
// the page receives.
EM_JS(void, CanvasText,
      (const char* text, const char* font, int style, int alignment, double size, int rightToLeft, double x, double y,
       double w, double h, double rotation, double r, double g, double b, double a),
      {
          dovraPage.text(UTF8ToString(text), UTF8ToString(font), style, alignment, size, rightToLeft != 0, x, y, w, h,
                         rotation, r, g, b, a);
      });
EM_JS(void, CanvasClip, (double x, double y, double w, double h), {
    dovraPage.clip(x, y, w, h);
});
EM_JS(void, CanvasUnclip, (), {
    dovraPage.unclip();
});
// clang-format on

// The picture file of a sheet, or of a sprite mesh (a bare picture at its resource path),
// as a path in the page's file system; "" when there is none.
const std::string& PictureFile(const std::string& sheetPath) {
    // References into a std::map stay valid as it grows, so returning one to the caller is sound.
    static std::map<std::string, std::string> files;
    auto [it, added] = files.try_emplace(sheetPath);
    // A path that gave no picture keeps its empty entry too, so it is not looked up again.
    if (!added) return it->second;
    std::optional<std::filesystem::path> file;
    if (const SpriteSheet* sheet = Resources::LoadSpriteSheet(sheetPath); sheet && !sheet->picture.empty()) {
        // The picture is named relative to its sheet: "a/b" with picture "c.png" gives "a/c.png".
        // Without a slash, rfind's npos plus one wraps to 0 and the folder part is empty.
        file = Resources::CheckedPath(sheetPath.substr(0, sheetPath.rfind('/') + 1) + sheet->picture);
    } else if ((file = Resources::CheckedPath(sheetPath))) {
        *file += ".png";
    }
    if (file) it->second = file->string();
    return it->second;
}

}  // namespace

void DrawOnCanvas(const DrawList& list) {
    CanvasBegin(list.width, list.height, list.background.r, list.background.g, list.background.b);
    for (const auto& cmd : list.commands) {
        const Rect& box = cmd.box;
        const Color& c = cmd.color;
        // The clip belongs to this one command. The same test after the switch undoes it, so the
        // next command starts unclipped.
        if (cmd.Clipped()) CanvasClip(cmd.clip.x, cmd.clip.y, cmd.clip.width, cmd.clip.height);
        switch (cmd.kind) {
            case DrawCommand::Kind::Fill:
                CanvasFill(box.x, box.y, box.width, box.height, cmd.rotation, c.r, c.g, c.b, c.a);
                break;
            case DrawCommand::Kind::Sprite:
                // An empty sprite name sets the whole flag, which asks for the full picture
                // instead of a cut from a sheet.
                CanvasSprite(PictureFile(cmd.sheet).c_str(), cmd.source.x, cmd.source.y, cmd.source.width,
                             cmd.source.height, cmd.sprite.empty(), box.x, box.y, box.width, box.height, cmd.rotation,
                             cmd.flipX, cmd.flipY, c.r, c.g, c.b, c.a);
                break;
            case DrawCommand::Kind::Text:
                CanvasText(cmd.text.c_str(), cmd.font.c_str(), static_cast<int>(cmd.fontStyle),
                           static_cast<int>(cmd.alignment), cmd.fontSize, cmd.rightToLeft, box.x, box.y, box.width,
                           box.height, cmd.rotation, c.r, c.g, c.b, c.a);
                break;
        }
        if (cmd.Clipped()) CanvasUnclip();
    }
}

}  // namespace dovra
