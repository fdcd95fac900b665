/*
 * Checks how the XML and JSON readers report bad input and what they keep of good input. Broken
 * texts go through ParseXml, ParseJson and ParseOrderedJson, and the results are compared with the
 * lines Log captured. Log is shared state, so the fixture resets it around each test, and loops
 * clear the capture before parsing so that counts belong to one case.
 */
#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/xmljson.h"

using namespace dovra;

namespace {
class XmlJsonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
    }
    void TearDown() override {
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
    }
};
}  // namespace

// The reported byte is the 0-based offset of the place the reader stopped (for JSON, the last
// byte of the offending token).
TEST_F(XmlJsonTest, XmlFailureNamesResourceAndByte) {
    struct Case {
        const char* text;
        ptrdiff_t offset;
    };
    for (auto c :
         {Case{"<a><b></a>", 8}, Case{"", 0}, Case{"<a x=1/>", 5}, Case{"<root>\n  <line actor=\"A\">\n</root>", 28}}) {
        Log::ClearCapture();
        XmlDoc doc;
        ParseXml(doc, c.text, "Dovra/XML/Chapter1/_usa/scene_1");
        EXPECT_FALSE(doc.ok) << c.text;
        EXPECT_EQ(doc.errorOffset, c.offset) << c.text;
        std::string prefix = "Dovra/XML/Chapter1/_usa/scene_1: XML error at byte " + std::to_string(c.offset) + ": ";
        EXPECT_TRUE(doc.error.starts_with(prefix)) << doc.error;
        ASSERT_EQ(Log::CountErrors(), 1) << c.text;
        EXPECT_EQ(Log::Captured()[0].message, doc.error);
    }
    EXPECT_EQ(LineOfOffset("<root>\n  <line actor=\"A\">\n</root>", 28), 3);
}

TEST_F(XmlJsonTest, LineIndexAgreesWithCountingFromTheStart) {
    for (std::string text : {std::string(""), std::string("\n\n"), std::string("<a>\n  <b/>\n</a>"),
                             std::string("no newline at all"), std::string("\nx\n\ny\n")}) {
        // One index serves all offsets of a text, so nothing it keeps between calls may change a
        // later answer. Offsets outside the text, on both sides, must agree too.
        LineIndex index;
        for (ptrdiff_t offset = -2; offset <= static_cast<ptrdiff_t>(text.size()) + 2; ++offset)
            EXPECT_EQ(index.LineOf(text, offset), LineOfOffset(text, offset)) << "offset " << offset;
    }
}

TEST_F(XmlJsonTest, XmlFailureKeepsWhatWasRead) {
    XmlDoc doc;
    ParseXml(doc, "<book><chapter name=\"One\"/><chapter name=\"Two\"/><chapter", "Dovra/XML/StoryBook", true);
    EXPECT_FALSE(doc.ok);
    EXPECT_EQ(Log::Captured().size(), 0u) << "quiet parse logs nothing";
    int chapters = 0;
    // The unfinished third chapter has no name attribute, so it adds nothing even if the reader
    // kept a node for it.
    for (auto ch : doc.doc.child("book").children("chapter")) chapters += ch.attribute("name") ? 1 : 0;
    EXPECT_EQ(chapters, 2);
}

TEST_F(XmlJsonTest, JsonFailureNamesResourceAndByte) {
    struct Case {
        const char* text;
        size_t offset;
    };
    // Byte 31 is the closing quote of "y", the token found where a colon was due. Input cut short,
    // like the second text, reports its length, 5.
    for (auto c : {Case{"{\"a\": 1,}", 8}, Case{"[1, 2", 5}, Case{"", 0}, Case{"{\"a\" 1}", 5},
                   Case{"[\n  {\"name\": \"x\"},\n  {\"name\" \"y\"}\n]", 31}}) {
        Log::ClearCapture();
        EXPECT_FALSE(ParseJson(c.text, "Dovra/XML/backgroundAll").has_value()) << c.text;
        EXPECT_FALSE(ParseOrderedJson(c.text, "Dovra/XML/backgroundAll").has_value()) << c.text;
        // Both parsers log their own error for the same text, hence two.
        ASSERT_EQ(Log::CountErrors(), 2) << c.text;
        std::string prefix = "Dovra/XML/backgroundAll: JSON error at byte " + std::to_string(c.offset) + ": ";
        for (const auto& line : Log::Captured()) {
            EXPECT_TRUE(line.message.starts_with(prefix)) << line.message;
            EXPECT_EQ(line.message.find("json.exception"), std::string::npos) << line.message;
        }
    }
}

TEST_F(XmlJsonTest, OrderedJsonKeepsFileOrder) {
    auto json = ParseOrderedJson(R"({"zeta": 1, "alpha": 2, "mid": 3})", "test");
    ASSERT_TRUE(json.has_value());
    std::vector<std::string> keys;
    for (const auto& [key, value] : json->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
}
