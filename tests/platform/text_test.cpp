/*
 * Checks the text helpers on UTF-8 in several scripts: counting and cutting by code point, width
 * in terminal columns, malformed bytes, and numbers that must fill the whole text.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

using namespace dovra;

TEST(Text, CountsAndCutsByCodePoint) {
    struct Case {
        const char* text;
        size_t count;
        size_t n;
        const char* first;
    };
    // Asking for 10 of the 4 code points in the Greek case gives the whole text back, not an
    // error.
    for (auto c : {Case{"hello", 5, 2, "he"}, Case{"مرحبا", 5, 2, "مر"}, Case{"Привет", 6, 3, "При"},
                   Case{"Γειά", 4, 10, "Γειά"}, Case{"", 0, 1, ""}}) {
        EXPECT_EQ(CodePointCount(c.text), c.count) << c.text;
        EXPECT_EQ(FirstCodePoints(c.text, c.n), c.first) << c.text;
    }
    // A terminal draws marks on the letter before them and joiners not at all.
    EXPECT_EQ(ColumnCount("المَعّاد"), 6u);
    EXPECT_EQ(ColumnCount("به‌زودی"), 6u);
    EXPECT_EQ(ColumnCount("Café"), 4u);
    EXPECT_EQ(ColumnCount("Café"), 4u);
    EXPECT_EQ(RemoveFirstCodePoint("ابت"), "بت");
    EXPECT_EQ(RemoveLastCodePoint("ابت"), "اب");
}

TEST(Text, MalformedUtf8NeverReadsPastTheEnd) {
    std::string truncated = "ab\xD8";  // first byte of a two-byte sequence, then the end
    // The cut sequence counts as one code point after a and b, and decodes to the replacement
    // character.
    EXPECT_EQ(CodePointCount(truncated), 3u);
    EXPECT_EQ(ToUtf32(truncated).back(), U'\uFFFD');
}

TEST(Text, WholeTextNumbers) {
    int i = 0;
    float f = 0;
    EXPECT_TRUE(ParseInt("42", i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(ParseInt("-3", i));
    EXPECT_FALSE(ParseInt("4x", i));
    EXPECT_FALSE(ParseInt("", i));
    EXPECT_TRUE(ParseFloat("0.5", f));
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_FALSE(ParseFloat("half", f));
}
