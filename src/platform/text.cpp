/*
 * Decodes and encodes UTF-8, cuts and counts text by code points, and offers small string and
 * number parsing helpers. Reading goes through DecodeAt, which moves a byte position forward by at
 * least one, so the loops over it end on malformed input too. Since counting and cutting share
 * that decoder, they agree on where a character starts, even among broken bytes. The functions
 * keep no state between calls.
 */
#include "platform/text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace dovra {
namespace {

// Length of the UTF-8 sequence that starts with byte b, or 0 for a byte that can't start one.
size_t SequenceLength(unsigned char b) {
    // The lead patterns are 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx; a continuation byte,
    // 10xxxxxx, falls through to 0.
    if (b < 0x80) return 1;
    if ((b >> 5) == 0x6) return 2;
    if ((b >> 4) == 0xE) return 3;
    if ((b >> 3) == 0x1E) return 4;
    return 0;
}

// Decodes one code point at pos and advances pos; invalid input yields U+FFFD and one byte.
char32_t DecodeAt(std::string_view s, size_t& pos) {
    // The caller must keep pos below the size.
    unsigned char b = static_cast<unsigned char>(s[pos]);
    size_t len = SequenceLength(b);
    // A sequence cut off by the end of the text gives up one byte, not the whole rest.
    if (len == 0 || pos + len > s.size()) {
        ++pos;
        return U'\uFFFD';
    }
    if (len == 1) {
        ++pos;
        return b;
    }
    // The mask keeps the lead byte's payload. For C3 A9 it is 0x1F, leaving 3; then 3 << 6 | 0x29
    // gives U+00E9.
    char32_t cp = b & (0xFF >> (len + 1));
    for (size_t i = 1; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(s[pos + i]);
        if ((c >> 6) != 0x2) {
            // Only the lead byte is consumed, so the byte that broke the sequence is read again:
            // C3 41 gives U+FFFD, then A.
            ++pos;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    pos += len;
    return cp;
}

// Byte offset of the n-th code point (or the size when there are fewer).
size_t OffsetOfCodePoint(std::string_view s, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < s.size(); ++i) DecodeAt(s, pos);
    return pos;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC goes out as E2 82 AC: 4 bits, then 6, then 6.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string ToUtf32(std::string_view utf8) {
    std::u32string out;
    // There are never more code points than bytes, so this one allocation is enough.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) out += DecodeAt(utf8, pos);
    return out;
}

std::string ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) AppendUtf8(out, cp);
    return out;
}

size_t ColumnCount(std::string_view utf8) {
    size_t n = 0, pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = DecodeAt(utf8, pos);
        // Combining accents, Arabic marks, and the zero-width spaces, joiners and direction marks
        // take no column.
        bool zeroWidth = (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0610 && cp <= 0x061A) ||
                         (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 || (cp >= 0x06D6 && cp <= 0x06ED) ||
                         (cp >= 0x200B && cp <= 0x200F);
        n += !zeroWidth;
    }
    return n;
}

size_t CodePointCount(std::string_view utf8) {
    size_t n = 0, pos = 0;
    while (pos < utf8.size()) {
        DecodeAt(utf8, pos);
        ++n;
    }
    return n;
}

std::string PlainName(std::string_view utf8, size_t limit) {
    std::string out;
    size_t kept = 0;
    for (char32_t cp : ToUtf32(utf8)) {
        // Tested before the filter, so a limit of 0 gives an empty name. Dropped characters don't
        // use up the limit: "a\tbcd" with 3 gives "abc".
        if (kept == limit) break;
        bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
        bool reorders = (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
        if (control || reorders) continue;
        AppendUtf8(out, cp);
        ++kept;
    }
    return out;
}

std::string FirstCodePoints(std::string_view utf8, size_t n) {
    return std::string(utf8.substr(0, OffsetOfCodePoint(utf8, n)));
}

// Both offsets are found by walking from the front. For "añb", start 1 and count 1, the rest is
// "ñb" and its first two bytes are kept.
std::string SubstrCodePoints(std::string_view utf8, size_t start, size_t count) {
    size_t begin = OffsetOfCodePoint(utf8, start);
    std::string_view rest = utf8.substr(begin);
    if (count == std::string::npos) return std::string(rest);
    return std::string(rest.substr(0, OffsetOfCodePoint(rest, count)));
}

std::string RemoveFirstCodePoint(std::string_view utf8) { return SubstrCodePoints(utf8, 1); }

std::string RemoveLastCodePoint(std::string_view utf8) {
    size_t n = CodePointCount(utf8);
    // The test for 0 keeps n - 1 from wrapping around.
    return n == 0 ? std::string() : FirstCodePoints(utf8, n - 1);
}

// Empty parts are kept: "a,,b" gives three parts, and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // An empty pattern matches everywhere, and the loop would not end.
    if (from.empty()) return text;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Steps over the replacement, so replacing "a" with "aa" doesn't find its own output.
        pos += to.size();
    }
    return text;
}

std::string Trim(std::string_view text) {
    const char* ws = " \t\r\n\f\v";
    size_t b = text.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = text.find_last_not_of(ws);
    return std::string(text.substr(b, e - b + 1));
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view text, std::string_view suffix) {
    // The size is compared first, as the subtraction would wrap for a shorter text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool ParseInt(std::string_view text, int& out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    const char* first = t.data();
    // from_chars accepts a minus but no plus. Use `out` only on true: "12x" returns false with 12
    // already stored.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), out);
    return ec == std::errc() && ptr == t.data() + t.size();
}

bool ParseFloat(std::string_view text, float& out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    // strtof sets errno only on a range error, so an old value must be cleared first.
    errno = 0;
    float v = std::strtof(t.c_str(), &end);
    // The finite test is needed because strtof also reads "inf" and "nan". Here `out` keeps its
    // value on failure.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace dovra
