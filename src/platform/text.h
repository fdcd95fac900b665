#pragma once
// UTF-8 code-point helpers. Every character count the story uses (line limits, word lengths,
// typing the first n characters) counts code points, never bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

// Decodes UTF-8; malformed bytes decode as U+FFFD one byte at a time, so nothing reads past
// the end of the input.
std::u32string ToUtf32(std::string_view utf8);
std::string ToUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t cp);

size_t CodePointCount(std::string_view utf8);
// The columns a terminal gives the text: its code points but the combining marks (drawn on
// the letter before them) and the zero-width joiners.
size_t ColumnCount(std::string_view utf8);
std::string FirstCodePoints(std::string_view utf8, size_t n);
std::string SubstrCodePoints(std::string_view utf8, size_t start, size_t count = std::string::npos);
std::string RemoveFirstCodePoint(std::string_view utf8);
std::string RemoveLastCodePoint(std::string_view utf8);

// A name as it may go into the story text and onto a terminal: control characters and the
// marks that reorder the text around them (bidi embeddings, overrides and isolates) are
// dropped, malformed bytes become U+FFFD, and at most `limit` code points are kept.
std::string PlainName(std::string_view utf8, size_t limit);

std::vector<std::string> Split(std::string_view text, char separator);
std::string Join(const std::vector<std::string>& parts, std::string_view separator);
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);
std::string Trim(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Whole-text number parses: nullopt-like false on anything but a complete number.
bool ParseInt(std::string_view text, int& out);
bool ParseFloat(std::string_view text, float& out);

}  // namespace dovra
