/*
 * Checks how a set of avatar looks gets its defaults from its name, is written as JSON and is read
 * back. A new set starts from defaults, and reading the disk replaces them only if the whole file
 * is usable. StoryBook does both steps for its two sets when it is built, so a test must write its
 * file before that.
 */
#include <gtest/gtest.h>

#include "story_fixture.h"

namespace dovra::testing {
namespace {

class Avatar : public StoryWorld {
protected:
    // Builds the path where the set of that name is stored, so tests can plant or read the file
    // directly.
    std::filesystem::path File(const std::string& name) {
        return temp / "data" / ("DovraAvatarParameter_" + name + ".json");
    }
};

TEST_F(Avatar, DefaultsFollowTheName) {
    MyAvatarParameter me("Me");
    EXPECT_EQ(me.hairTypeID, "0");
    EXPECT_EQ(me.hairTypeColor, (ColorPair{0.1f, 0.6f}));
    EXPECT_EQ(me.clothesDressColor, (ColorPair{-1.f, 0.f}));
    EXPECT_EQ(me.eyeColor, (ColorPair{0.54f, 0.5f}));
    MyAvatarParameter other("Avatar");
    EXPECT_EQ(other.clothesDressID, "null");
    EXPECT_EQ(other.hairTypeID, "13");
    EXPECT_EQ(other.tailID, "62");
    EXPECT_EQ(other.tailColor, (ColorPair{0.5f, 0.975f}));
}

TEST_F(Avatar, SavedFileHoldsTheKeysInOrder) {
    ASSERT_TRUE(MyAvatarParameter("Me").SaveToDisk());
    auto text = ReadWholeFile(File("Me"));
    ASSERT_TRUE(text);
    // The full text is compared, so key order and number format count: floats appear in short form
    // such as 0.91, and whole ones keep a decimal, as in -1.0.
    EXPECT_EQ(*text, R"({"name":"Me","skinColorID":"0","mouthColor":{"x":0.91,"y":0.56},"eyeColor":{"x":0.54,"y":0.5},)"
                     R"("eyeShadowColor":{"x":0.3,"y":0.83},"browColor":{"x":0.1,"y":0.64},"clothesDressID":"0",)"
                     R"("clothesDressColor":{"x":-1.0,"y":0.0},"hairTypeID":"0","hairTypeColor":{"x":0.1,"y":0.6},)"
                     R"("tailID":"0","tailColor":{"x":-1.0,"y":0.0}})");
}

TEST_F(Avatar, StoryBookLoadsTheSavedLooksIgnoringTheFilesName) {
    MyAvatarParameter edited("Avatar");
    edited.hairTypeID = "7";
    edited.eyeColor = {0.25f, 0.75f};
    // The file stored for "Me" says "Avatar" inside. The looks are taken from it, but the set
    // keeps its own name.
    WriteFileAtomic(File("Me"), edited.ToJSON());
    StoryBook book;
    EXPECT_EQ(book.myAvatarParameterMe.name, "Me");
    EXPECT_EQ(book.myAvatarParameterMe.hairTypeID, "7");
    EXPECT_EQ(book.myAvatarParameterMe.eyeColor, (ColorPair{0.25f, 0.75f}));
    EXPECT_EQ(book.myAvatarParameterAvatar.hairTypeID, "13") << "no file: defaults";
}

TEST_F(Avatar, FileThatDoesNotParseLeavesTheSet) {
    for (std::string bad : {R"({"name":"Me","hairTypeID":"7",)", "[]", R"({"hairTypeID": 7})",
                            R"({"eyeColor": {"x": "a"}})", R"({"eyeColor": {"x": 1e400, "y": 0.5}})"}) {
        // The cases are a cut object, a list, a number as id, text as colour part, and 1e400,
        // which is beyond the range of a double.
        SCOPED_TRACE(bad);
        WriteFileAtomic(File("Me"), bad);
        Log::ClearCapture();
        MyAvatarParameter me("Me");
        me.GetAvatarParameterFromDisk();
        EXPECT_EQ(me.hairTypeID, "0");
        EXPECT_EQ(Errors().size(), 1u);
    }
}

TEST_F(Avatar, IdsThatAreNotUtf8AreWrittenReplaced) {
    MyAvatarParameter me("Me");
    // The byte FF cannot occur in UTF-8. It is replaced by U+FFFD on writing, so the save succeeds
    // and the file stays readable.
    me.hairTypeID = "7\xFF";
    ASSERT_TRUE(me.SaveToDisk());
    MyAvatarParameter back("Me");
    back.GetAvatarParameterFromDisk();
    EXPECT_EQ(back.hairTypeID, "7\uFFFD");
}

TEST_F(Avatar, FillDataCopiesAllButTheName) {
    MyAvatarParameter me("Me"), other("Avatar");
    me.FillData(other);
    EXPECT_EQ(me.name, "Me");
    // "62" is the default tail of "Avatar", while "Me" starts with "0".
    EXPECT_EQ(me.tailID, "62");
    EXPECT_EQ(me.mouthColor, other.mouthColor);
}

}  // namespace
}  // namespace dovra::testing
