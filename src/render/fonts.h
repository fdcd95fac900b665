#pragma once
// Fonts for text labels, found through fontconfig and opened with SDL_ttf, which shapes each
// run with HarfBuzz (joining, ligatures, marks placed on their letters); FriBidi orders the
// runs of a line that mixes right-to-left and left-to-right text. Each letter is
// drawn with the family of its script, the same on every screen (Noto Sans for Latin,
// Cyrillic and Greek, Noto Naskh Arabic for Arabic and Persian, Noto Sans CJK for Chinese,
// Japanese and Korean); a family that lacks a letter falls back to the first installed font
// that has it.
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/widgets.h"

typedef struct _TTF_Font TTF_Font;

namespace dovra {

struct DrawCommand;

// Where a text anchor puts the text in its box.
inline bool IsRight(TextAnchor a) {
    return a == TextAnchor::UpperRight || a == TextAnchor::MiddleRight || a == TextAnchor::LowerRight;
}
inline bool IsCentre(TextAnchor a) {
    return a == TextAnchor::UpperCenter || a == TextAnchor::MiddleCenter || a == TextAnchor::LowerCenter;
}
inline bool IsMiddle(TextAnchor a) {
    return a == TextAnchor::MiddleLeft || a == TextAnchor::MiddleCenter || a == TextAnchor::MiddleRight;
}
inline bool IsLower(TextAnchor a) {
    return a == TextAnchor::LowerLeft || a == TextAnchor::LowerCenter || a == TextAnchor::LowerRight;
}


class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // A run of text drawn with one font in one direction and script.
    struct Run {
        TTF_Font* font = nullptr;
        std::string text;  // UTF-8, as written (logical order)
        bool rightToLeft = false;
        const char* script = "Latn";  // ISO 15924, for the shaper
    };
    // Splits one line of text, as written, into runs by the font each letter is drawn with
    // and by direction, in the order they are drawn left to right. `rightToLeft` is the
    // line's base direction. `family` is the label's font list; it only picks the regional
    // variant of the CJK family.
    std::vector<Run> Runs(const std::u32string& line, const std::string& family, FontStyle style, int pixelSize,
                          bool rightToLeft = false);
    // Sets the run's direction and script on its font: call before measuring or drawing it.
    static void Prepare(const Run& run);
    // The width in pixels of one line drawn in those fonts, measured once per line, family,
    // style, size and direction (the layout check measures the same labels in every state).
    int LineWidth(const std::u32string& line, const std::string& family, FontStyle style, int pixelSize,
                  bool rightToLeft = false);
    // The line height of the base font at that size.
    int LineSkip(const std::string& family, FontStyle style, int pixelSize);

    // True when SDL_ttf could start; without it texts are not drawn.
    bool Ready() const { return ready; }

private:
    struct Face {
        std::string file;
        int index = 0;
    };
    const Face* FaceFor(char32_t cp, const std::string& family, FontStyle style, bool textHasKana);
    const Face* Match(const std::string& family, FontStyle style, char32_t cp, bool anyFamily);
    TTF_Font* Open(const Face& face, int pixelSize);
    bool Provides(const Face& face, char32_t cp);

    bool ready = false;
    std::map<std::tuple<std::string, int, char32_t>, const Face*> byLetter;  // family+style, letter
    std::map<std::tuple<std::string, int, char32_t, bool>, std::unique_ptr<Face>> matched;
    std::map<std::tuple<std::string, int, int>, TTF_Font*> open;  // file, index, size
    std::map<std::tuple<std::u32string, std::string, int, int, bool>, int> widths;  // line, family, style, size, rtl
};

// How a label's text lies in its box: the writer's own line breaks, then words wrapped to the
// box's width in reading order (the text is as written, whichever way it reads). Text broken into lines by its writer keeps those lines: when one is a
// little too wide, the font shrinks (to half at most) rather than leaving a word alone. The
// painter draws these lines; the layout check measures them.
struct TextLayout {
    int pixelSize = 1;
    int lineSkip = 0;
    std::vector<std::u32string> lines;
    int widest = 0;  // the widest line, in pixels
    int Height() const { return static_cast<int>(lines.size()) * lineSkip; }
};
TextLayout LayOutText(Fonts& fonts, const DrawCommand& cmd, int width);
// The width of one line of text in pixels.
int MeasureLine(Fonts& fonts, const DrawCommand& cmd, int pixelSize, const std::u32string& line);

}  // namespace dovra
