#pragma once
// Parsing helpers that report a failure with the resource name and byte offset.
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

// The deepest nesting of elements (XML) or of arrays and objects (JSON) a content file may
// have. Everything that walks a parsed document may then recurse without running out of
// stack; the bundled content nests 22 levels at most.
constexpr int kMaxNestingDepth = 100;

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

struct XmlDoc {
    pugi::xml_document doc;
    bool ok = false;
    std::string error;  // "<resource>: XML error at byte N: <description>"
    ptrdiff_t errorOffset = -1;
    // What the parser read before a failure stays in doc (pugixml keeps the partial tree).
};

// Parses text as XML. On failure logs one error line naming the resource and byte offset
// (unless quiet) and returns a doc with ok == false and whatever was read before it. A
// document nested deeper than kMaxNestingDepth is a failure too, at the first element too
// deep, and keeps nothing.
void ParseXml(XmlDoc& out, std::string_view text, std::string_view resourceName, bool quiet = false);
// The same, parsing text in place: no copy, and the document's names and values point into
// text, which is overwritten and must outlive it.
void ParseXmlInPlace(XmlDoc& out, std::string& text, std::string_view resourceName, bool quiet = false);

// 1-based line number of a byte offset in text, for author-facing messages.
int LineOfOffset(std::string_view text, ptrdiff_t offset);

// The 0-based offset of the first "[" or "{" that opens a level deeper than
// kMaxNestingDepth, when the JSON text has one (strings are skipped).
std::optional<size_t> FindTooDeepJson(std::string_view text);

// Line numbers of many offsets in one text: the line starts are found at the first lookup,
// then each lookup is a binary search. Every call must pass the same text; the index keeps
// no pointer to it, so it may move with the text's owner.
class LineIndex {
public:
    int LineOf(std::string_view text, ptrdiff_t offset) const;

private:
    mutable std::vector<size_t> lineStarts;  // offsets just after each newline
    mutable bool built = false;
};

// Parses JSON; on failure logs "<resource>: JSON error at byte N: ..." (N the 0-based offset
// of the offending byte, as for XML) and returns none. Nesting deeper than kMaxNestingDepth
// is such a failure.
std::optional<Json> ParseJson(std::string_view text, std::string_view resourceName, bool quiet = false);
std::optional<OrderedJson> ParseOrderedJson(std::string_view text, std::string_view resourceName, bool quiet = false);

}  // namespace dovra
