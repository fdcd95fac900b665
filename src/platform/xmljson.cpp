/*
 * Parses XML and JSON text with pugixml and nlohmann::json, refuses input nested deeper than
 * kMaxNestingDepth, and turns failures into content errors that carry a byte offset where one is
 * known. XML is parsed first and its finished tree is then measured, while JSON text is scanned
 * before the parser sees it. Both XML entry points end in one shared step that fills the result's
 * status, offset and message. `quiet` silences only the reporting: callers still learn of the
 * failure from the XmlDoc or from an empty optional.
 */
#include "platform/xmljson.h"

#include <algorithm>

#include "platform/diagnostics.h"
#include "platform/log.h"

namespace dovra {

namespace {
// The first element deeper than kMaxNestingDepth, walking the tree without recursion (the
// library's own walk: one call per node).
pugi::xml_node FindTooDeepElement(pugi::xml_document& doc) {
    struct DepthWalker : pugi::xml_tree_walker {
        pugi::xml_node deep;
        bool for_each(pugi::xml_node& node) override {
            // pugixml gives the document's direct children depth 0, so the + 1 makes the root
            // element level 1. Text and comments inside an element at the limit don't count;
            // returning false ends the walk at the first offender.
            if (depth() + 1 <= kMaxNestingDepth || node.type() != pugi::node_element) return true;
            deep = node;
            return false;
        }
    } walker;
    doc.traverse(walker);
    return walker.deep;
}

// `text` is the text as written, for the fault's line; empty when the parse overwrote it.
void Finish(XmlDoc& out, const pugi::xml_parse_result& result, std::string_view resourceName, bool quiet,
            std::string_view text) {
    out.ok = static_cast<bool>(result);
    out.errorOffset = out.ok ? -1 : result.offset;
    std::string description = result.description();
    // Checked even after a failed parse, since pugixml keeps the part of the tree it had built;
    // excess depth then replaces the parser's own error.
    if (pugi::xml_node deep = FindTooDeepElement(out.doc)) {
        out.ok = false;
        out.errorOffset = std::max<ptrdiff_t>(0, deep.offset_debug() - 1);  // at its "<"
        description = "elements nested deeper than " + std::to_string(kMaxNestingDepth) + " levels";
        // Must come after the offset is read: the reset destroys the node `deep` refers to.
        // Callers get an empty document instead of the deep tree.
        out.doc.reset();
    }
    out.error.clear();
    if (!out.ok) {
        std::string message = "XML error at byte " + std::to_string(out.errorOffset) + ": " + description;
        out.error = std::string(resourceName) + ": " + message;
        if (!quiet)
            Diagnostics::ContentError(std::string(resourceName), "", message,
                                      text.empty() ? 0 : LineOfOffset(text, out.errorOffset));
    }
}
}  // namespace

void ParseXml(XmlDoc& out, std::string_view text, std::string_view resourceName, bool quiet) {
    out.doc.reset();
    Finish(out, out.doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8), resourceName,
           quiet, text);
}

void ParseXmlInPlace(XmlDoc& out, std::string& text, std::string_view resourceName, bool quiet) {
    out.doc.reset();
    Finish(out, out.doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8),
           resourceName, quiet, {});
}

// Returns the offset of the bracket that goes one level past the limit. Brackets are only counted,
// not matched: "[}" passes here and is left to the parser to reject.
std::optional<size_t> FindTooDeepJson(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" doesn't end the string and brackets
            // after it still count as text.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNestingDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

int LineOfOffset(std::string_view text, ptrdiff_t offset) {
    if (offset < 0) return 1;
    size_t end = std::min(static_cast<size_t>(offset), text.size());
    int line = 1;
    for (size_t i = 0; i < end; ++i) line += text[i] == '\n';
    return line;
}

// The first call indexes the newlines and later ones only search, so each call on one LineIndex
// must pass the same text.
int LineIndex::LineOf(std::string_view text, ptrdiff_t offset) const {
    if (!built) {
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') lineStarts.push_back(i + 1);
        built = true;
    }
    if (offset < 0) return 1;
    // Lines before the offset's own: the newlines at positions below it.
    auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), static_cast<size_t>(offset));
    return 1 + static_cast<int>(after - lineStarts.begin());
}

namespace {
template <typename J>
std::optional<J> ParseAny(std::string_view text, std::string_view resourceName, bool quiet) {
    if (auto deep = FindTooDeepJson(text)) {
        if (!quiet)
            Diagnostics::ContentError(std::string(resourceName), "",
                                      "JSON error at byte " + std::to_string(*deep) +
                                          ": arrays and objects nested deeper than " +
                                          std::to_string(kMaxNestingDepth) + " levels");
        return std::nullopt;
    }
    try {
        // parse_error derives from the general exception type, so its handler has to come first or
        // the byte position would be lost.
        return J::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        if (!quiet) {
            // nlohmann counts the bytes read, the offending one included; report its 0-based
            // offset, as for XML, and drop the library's exception tag.
            size_t offset = e.byte > 0 ? e.byte - 1 : 0;
            std::string what = e.what();
            if (auto tagEnd = what.find("] "); what.starts_with("[json.exception.") && tagEnd != std::string::npos)
                what.erase(0, tagEnd + 2);
            Diagnostics::ContentError(std::string(resourceName), "",
                                      "JSON error at byte " + std::to_string(offset) + ": " + what);
        }
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        // The other failures of a parse (a number too large for a double) carry no offset.
        if (!quiet) Diagnostics::ContentError(std::string(resourceName), "", std::string("JSON error: ") + e.what());
        return std::nullopt;
    }
}
}  // namespace

std::optional<Json> ParseJson(std::string_view text, std::string_view resourceName, bool quiet) {
    return ParseAny<Json>(text, resourceName, quiet);
}
std::optional<OrderedJson> ParseOrderedJson(std::string_view text, std::string_view resourceName, bool quiet) {
    return ParseAny<OrderedJson>(text, resourceName, quiet);
}

}  // namespace dovra
