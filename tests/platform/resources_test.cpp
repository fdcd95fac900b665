/*
 * Checks how content paths are vetted, resolved and loaded, against a fixture folder set as the
 * content root. Bad paths go through each of six lookups, which must all come back empty-handed
 * and log exactly one printable error. Good paths must resolve below the root without an error,
 * and text loading must pick the right extension. The root and the log are static, so the fixture
 * sets them up and resets them around each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/log.h"
#include "platform/resources.h"

using namespace dovra;
namespace fs = std::filesystem;

namespace {
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        Resources::SetContentRoot(fs::path(DOVRA_FIXTURES) / "platform" / "resources");
    }
    void TearDown() override {
        Resources::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
    }
};
}  // namespace

TEST_F(ResourcesTest, PathsThatCouldLeaveTheContentRootAreRefused) {
    struct Case {
        const char* name;
        std::string path;
    };
    // The backslash and drive-letter cases are refused on every platform, though POSIX allows both
    // in names. The length 18 covers the NUL and the ".xml" behind it.
    for (const auto& c : {
             Case{"parent", ".."},
             Case{"parent inside", "a/../b"},
             Case{"parent at the end", "Dovra/XML/.."},
             Case{"climbing out", "Dovra/../../etc/passwd"},
             Case{"absolute", "/etc/passwd"},
             Case{"backslash", "Dovra\\XML\\All"},
             Case{"backslash parent", "Dovra/..\\..\\x"},
             Case{"NUL byte", std::string("Dovra/XML/All\0.xml", 18)},
             Case{"drive letter", "C:/Windows/win"},
             Case{"empty", ""},
         }) {
        // Reduces lookups with different return types to one question: was something found? The
        // lambdas hold c by reference and run only within its iteration.
        struct Lookup {
            const char* name;
            std::function<bool()> found;
        };
        for (const auto& lookup : {
                 Lookup{"CheckedPath", [&] { return Resources::CheckedPath(c.path).has_value(); }},
                 Lookup{"LoadText", [&] { return Resources::LoadText(c.path).has_value(); }},
                 Lookup{"LoadTextWithExtension",
                        [&] { return Resources::LoadTextWithExtension(c.path, ".xml").has_value(); }},
                 Lookup{"LoadSpriteSheet", [&] { return Resources::LoadSpriteSheet(c.path) != nullptr; }},
                 Lookup{"LoadAudioClip", [&] { return Resources::LoadAudioClip(c.path).has_value(); }},
                 Lookup{"ListFolder", [&] { return !Resources::ListFolder(c.path).empty(); }},
             }) {
            // Cleared for each lookup, so the count of one below belongs to that call alone. A
            // loader that logged again after the path check had refused would fail here.
            Log::ClearCapture();
            EXPECT_FALSE(lookup.found()) << c.name << " via " << lookup.name;
            ASSERT_EQ(Log::Captured().size(), 1u) << c.name << " via " << lookup.name;
            const auto& line = Log::Captured()[0];
            EXPECT_EQ(line.level, LogLevel::Error);
            EXPECT_EQ(line.message.find('\0'), std::string::npos) << c.name << ": the line stays printable";
            EXPECT_EQ(line.message.find('\n'), std::string::npos) << c.name;
        }
        // These two only answer yes or no; what they log isn't checked.
        EXPECT_FALSE(Resources::IsSafePath(c.path)) << c.name;
        EXPECT_FALSE(Resources::Exists(c.path, ".xml")) << c.name;
    }
}

TEST_F(ResourcesTest, OrdinaryPathsResolveUnderTheRoot) {
    // "..hidden" merely begins with two dots and "." stays in place, so neither counts as climbing
    // out.
    for (const char* path : {"Dovra/XML/StoryBook", "Dovra/XML/Language/Language_ar", "Dovra/./XML/All",
                             "Dovra/..hidden/x", "Dovra/XML/All"}) {
        Log::ClearCapture();
        auto resolved = Resources::CheckedPath(path);
        ASSERT_TRUE(resolved.has_value()) << path;
        // Path comparison is lexical, so "Dovra/./XML/All" must come back with its "." kept, not
        // normalized.
        EXPECT_EQ(*resolved, Resources::ContentRoot() / path);
        EXPECT_EQ(Log::CountErrors(), 0) << path;
    }
    // A path that is safe but names nothing is simply absent.
    Log::ClearCapture();
    EXPECT_FALSE(Resources::LoadText("Dovra/XML/NoSuchFile").has_value());
    EXPECT_EQ(Log::CountErrors(), 0);
}

TEST_F(ResourcesTest, LoadTextTriesXmlThenJsonThenTxt) {
    struct Case {
        const char* path;
        const char* ext;
        const char* text;
    };
    // "All" exists both as .xml and as .json, so getting the XML text shows which is tried first.
    // The other two lack the earlier extensions and fall through.
    for (auto c : {Case{"Dovra/XML/All", ".xml", "<r>xml</r>"}, Case{"Dovra/XML/NoXml", ".json", "{\"is\":\"json\"}"},
                   Case{"Dovra/XML/OnlyTxt", ".txt", "only text"}}) {
        auto res = Resources::LoadText(c.path);
        ASSERT_TRUE(res.has_value()) << c.path;
        // The name stays as requested, without the extension that was found.
        EXPECT_EQ(res->name, c.path);
        EXPECT_EQ(res->file.extension(), c.ext) << c.path;
        EXPECT_EQ(res->text, c.text) << c.path;
    }
    // Naming the extension skips the search order and reaches the JSON that the XML file hides.
    auto json = Resources::LoadTextWithExtension("Dovra/XML/All", ".json");
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->text, "{\"is\":\"json\"}");
}

TEST_F(ResourcesTest, ContentParseFailureNamesTheResource) {
    Log::ClearCapture();
    EXPECT_EQ(Resources::LoadSpriteSheet("Dovra/XML/Broken"), nullptr);
    // A broken file gives null like a refused path, so the log line is what tells a maintainer
    // which resource failed and at which byte.
    ASSERT_EQ(Log::CountErrors(), 1);
    const auto& message = Log::Captured().back().message;
    EXPECT_NE(message.find("Dovra/XML/Broken"), std::string::npos) << message;
    EXPECT_NE(message.find("JSON error at byte 11"), std::string::npos) << message;
}
