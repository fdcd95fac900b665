// `dovra translate export/import` and what `dovra check` says about translations, run as
// the program on a copy of the bundled story.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;

// Both paths are relative to the content folder and do two jobs: they are keys into a Snapshot and
// the prefix of the places that export and check print, so they must match character for
// character.
const std::string kGermanScene = "Dovra/XML/1/_de/scene_1.xml";
const std::string kEnglishScene = "Dovra/XML/1/_usa/scene_1.xml";
const std::string kEnglish = "He looks like he promised nothing of the sort.";
const std::string kGerman = "Er sieht nicht so aus, als hätte er irgendetwas versprochen.";

// Changes the first occurrence only. A missing text ends this helper but not the calling test,
// which goes on with the file unchanged and is marked failed. The temporary stream is closed at
// the end of its statement, so the next program run reads the finished file.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadAll(file);
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc | std::ios::binary) << text;
}

// The line ends are dropped, so "a\nb" and "a\nb\n" give the same two lines; a caller that cares
// about the final newline has to compare it separately.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Every file of the content folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& content) {
    // Keyed by path relative to the content folder, so comparing two snapshots with == finds a
    // file added, removed or altered by a single byte. Folders themselves are not recorded, so an
    // empty new one would go unnoticed.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(content))
        if (entry.is_regular_file()) out[fs::relative(entry.path(), content).string()] = ReadAll(entry.path());
    return out;
}

// Each instance works on its own copy of the bundled story, so a test may edit it freely. The data
// folder and de.po lie beside the content folder, not in it, which keeps them out of every
// Snapshot. `home` must stay declared before `content`, whose initialiser uses it.
struct Story {
    TempFolder home;
    fs::path content = home / "content";
    Story() { fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive); }
    testing::ProgramRun Run(std::vector<std::string> args) {
        // The global options go in front of the subcommand: {"check", "--no-layout"} is run as
        // --content, its folder, --data-dir, its folder, check, --no-layout.
        args.insert(args.begin(), {"--content", content.string(), "--data-dir", (home / "data").string()});
        return RunDovra(home.path, args);
    }
    fs::path Po() const { return home / "de.po"; }
};

// The steps build on one another: the PO file is edited and imported, imported again unchanged,
// then edited once more for a title. Each step is compared with the snapshot the one before it
// left.
TEST(Translate, ExportEditImportChangesThatLineOnly) {
    Story story;
    auto exported = story.Run({"translate", "export", "--lang", "_de", "--out", story.Po().string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const std::string po = ReadAll(story.Po());
    // The entry: the saved line's identity as context, both files as references.
    auto entry = po.find("msgid \"" + kEnglish + "\"\nmsgstr \"" + kGerman + "\"");
    ASSERT_NE(entry, std::string::npos) << po;
    // Searching backwards from the msgid finds the nearest reference comment, so the text from
    // head to entry is this entry's own references and context, not those of a neighbour.
    auto head = po.rfind("#:", entry);
    EXPECT_NE(po.substr(head, entry - head).find(kEnglishScene + ":11 " + kGermanScene + ":11"), std::string::npos)
        << po.substr(head, entry - head);
    EXPECT_NE(po.substr(head, entry - head).find("msgctxt \"1/_usa/scene_1#"), std::string::npos);
    // Scene lines are not all that is exported: chapter titles, actor names and screen texts each
    // have their own context prefix.
    EXPECT_NE(po.find("msgctxt \"title/1\"\nmsgid \"The Dark Lighthouse\"\nmsgstr \"Der dunkle Leuchtturm\""),
              std::string::npos);
    EXPECT_NE(po.find("msgctxt \"actor/Me\"\nmsgid \"Me\"\nmsgstr \"Ich\""), std::string::npos);
    EXPECT_NE(po.find("msgctxt \"screen/soundOn\""), std::string::npos);

    auto before = Snapshot(story.content);
    // The plain "&" is there on purpose: PO text carries it as it is, while the scene file must
    // get "&amp;" or it would no longer be well-formed XML.
    const std::string changed = "Er sieht aus, als hätte er nichts dergleichen versprochen & so.";
    Replace(story.Po(), "msgstr \"" + kGerman + "\"", "msgstr \"" + changed + "\"");
    auto imported = story.Run({"translate", "import", story.Po().string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // The count covers the files whose texts changed, so it says 1 although the import also adds
    // the record file checked further down.
    EXPECT_NE(imported.out.find("1 text changed in 1 file"), std::string::npos) << imported.out;

    auto after = Snapshot(story.content);
    auto oldLines = LinesOf(before[kGermanScene]), newLines = LinesOf(after[kGermanScene]);
    // Has to stop the test on a mismatch, because the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(oldLines.size(), newLines.size());
    for (size_t i = 0; i < oldLines.size(); ++i) {
        if (i == 10) {
            EXPECT_EQ(newLines[i], "    <line actor=\"Mira\" emotion=\"Laugh\">Er sieht aus, als hätte er nichts "
                                   "dergleichen versprochen &amp; so.</line>");
        } else {
            EXPECT_EQ(newLines[i], oldLines[i]) << "line " << i + 1;
        }
    }
    EXPECT_EQ(before[kGermanScene].back(), after[kGermanScene].back());  // the last newline kept
    // Besides that file only the record of what the translations were made from is new.
    for (const auto& [file, bytes] : before) {
        if (file != kGermanScene) {
            EXPECT_EQ(after[file], bytes) << file;
        }
    }
    ASSERT_TRUE(after.count("Dovra/XML/Translations/_de.json"));
    EXPECT_EQ(after.size(), before.size() + 1);

    // The same file again changes nothing; a fresh export holds the new translation.
    auto again = story.Run({"translate", "import", story.Po().string()});
    EXPECT_NE(again.out.find("0 texts changed in 0 files"), std::string::npos) << again.out;
    // The whole content is compared, so the record of the first import must come out with the same
    // bytes too.
    EXPECT_EQ(Snapshot(story.content), after);
    auto reexported = story.Run({"translate", "export", "--lang", "_de"});
    EXPECT_NE(reexported.out.find("msgstr \"" + changed + "\""), std::string::npos);
    auto check = story.Run({"check", "--no-layout"});
    EXPECT_EQ(check.out.find("stale"), std::string::npos) << check.out;

    // A chapter title is written into the story book the same way.
    const std::string book = "Dovra/XML/StoryBook.xml";
    // The PO file still holds the line changed earlier, but the content has that already, so the
    // title is the only difference this import brings.
    Replace(story.Po(), "msgstr \"Der dunkle Leuchtturm\"", "msgstr \"Der stille Leuchtturm\"");
    ASSERT_EQ(story.Run({"translate", "import", story.Po().string()}).exitCode, 0);
    auto titled = Snapshot(story.content);
    auto bookBefore = LinesOf(after[book]), bookAfter = LinesOf(titled[book]);
    ASSERT_EQ(bookBefore.size(), bookAfter.size());
    for (size_t i = 0; i < bookBefore.size(); ++i)
        EXPECT_EQ(bookAfter[i], i == 11 ? "      <lang langauge=\"_de\">Der stille Leuchtturm</lang>" : bookBefore[i]);
}

TEST(Translate, CheckReportsStaleTranslationWithBothEnglishTexts) {
    Story story;
    ASSERT_EQ(story.Run({"translate", "export", "--lang", "_de", "--out", story.Po().string()}).exitCode, 0);
    // Nothing recorded yet: nothing is stale, though every translation is as old as can be.
    Replace(story.content / kEnglishScene, kEnglish, "He looks like he promised nothing at all.");
    auto unrecorded = story.Run({"check", "--no-layout"});
    EXPECT_EQ(unrecorded.out.find("stale"), std::string::npos) << unrecorded.out;
    // The English is put back before the import, since the PO file was exported from it and an
    // entry whose English has changed is refused, as the end of this test shows.
    Replace(story.content / kEnglishScene, "He looks like he promised nothing at all.", kEnglish);

    // No translation is edited here; the import is run for its record of the English each one was
    // made from, which the next check compares with the changed scene.
    ASSERT_EQ(story.Run({"translate", "import", story.Po().string()}).exitCode, 0);
    Replace(story.content / kEnglishScene, kEnglish, "He looks like he promised nothing at all.");
    auto check = story.Run({"check", "--no-layout"});
    EXPECT_NE(check.out.find(kGermanScene + ":11: warning: stale translation: made from \"" + kEnglish +
                             "\", the English is now \"He looks like he promised nothing at all.\" (" + kEnglishScene +
                             ":11)"),
              std::string::npos)
        << check.out;
    // Only that line: the other translations were made from the English they have now.
    EXPECT_EQ(check.out.find("stale"), check.out.rfind("stale"));

    // The export marks it fuzzy, with the English it was made from as the previous msgid.
    auto po = story.Run({"translate", "export", "--lang", "_de"}).out;
    EXPECT_NE(po.find("#, fuzzy\n#| msgid \"" + kEnglish + "\"\nmsgctxt \"1/_usa/scene_1#"), std::string::npos) << po;
    // An old PO file names the English as it was: refused, nothing written.
    auto before = Snapshot(story.content);
    auto old = story.Run({"translate", "import", story.Po().string()});
    EXPECT_EQ(old.exitCode, 1);
    // A scene line's identity does not outlast a change of its English, so the old entry is
    // unknown rather than out of date. A title keeps its identity, "title/1", and gets a message
    // quoting both texts instead.
    EXPECT_NE(old.err.find("unknown identity"), std::string::npos) << old.err;
    EXPECT_EQ(Snapshot(story.content), before);
}

TEST(Translate, CheckReportsTranslatedLinesThatDifferFromTheEnglish) {
    struct Case {
        const char* name;
        std::string from, to, want;
    };
    // Each edit stays within one line, so the line numbers of the untouched story still hold. The
    // first three cases concern marks inside the text, the last the actor and emotion compared
    // with the _usa scene.
    for (const auto& c : {
             Case{"a name mark lost", "Dieses Gesicht würde ich überall erkennen, ****.",
                  "Dieses Gesicht würde ich überall erkennen.",
                  kGermanScene + ":9: warning: the translation has no marks where the English \"There you are! I'd "
                                 "know that face anywhere, ****.\" has 1 \"****\""},
             Case{"the other name mark", "**** betritt", "++++ betritt",
                  kGermanScene + ":5: warning: the translation has 1 \"++++\" where the English"},
             Case{"a thought lost", "#Ein Leuchtturm", "Ein Leuchtturm",
                  kGermanScene + ":14: warning: the translation has no marks where the English \"#A lighthouse"},
             Case{"an emotion", "<line actor=\"Mira\" emotion=\"Laugh\">", "<line actor=\"Mira\" emotion=\"Joy\">",
                  kGermanScene + ":11: warning: differs from the _usa version: \"line Mira Joy\" where it has "
                                 "\"line Mira Laugh\""},
         }) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so that a warning can only come from that case's edit.
        Story story;
        Replace(story.content / kGermanScene, c.from, c.to);
        auto check = story.Run({"check", "--no-layout"});
        EXPECT_NE(check.out.find(c.want), std::string::npos) << check.out;
    }
    // Two lines that differ are two reports, not the first alone.
    Story story;
    Replace(story.content / kGermanScene, "<line actor=\"Mira\" emotion=\"Laugh\">", "<line actor=\"Mira\" emotion=\"Joy\">");
    Replace(story.content / kGermanScene, "<line actor=\"Mira\" emotion=\"Sad\">", "<line actor=\"Mira\" emotion=\"Joy\">");
    auto check = story.Run({"check", "--no-layout"});
    EXPECT_NE(check.out.find(kGermanScene + ":11: warning: differs"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(kGermanScene + ":12: warning: differs"), std::string::npos) << check.out;
}

TEST(Translate, BadFilesAndLanguagesAreRefusedWithNothingWritten) {
    Story story;
    ASSERT_EQ(story.Run({"translate", "export", "--lang", "_de", "--out", story.Po().string()}).exitCode, 0);
    const std::string good = ReadAll(story.Po());
    ASSERT_NE(good.find("msgstr \"" + kGerman + "\""), std::string::npos);
    // Works on a copy of the good export. If `from` were not in it, replace would throw
    // std::out_of_range and the test would fail, so a case cannot pass with its edit left out.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string po;
        std::vector<std::string> extra;
        int exitCode;
        std::string want;
    };
    // Exit code 1 goes with a file whose entries are refused, 2 with a language that is unknown or
    // not named. The cut-short entry lacks its closing quote, and the last case removes the
    // language header together with its written-out \n.
    for (const auto& c : {
             Case{"not a PO file", "msgid \"a\"\nmsgstr \"b\"\nthis is not PO\n", {}, 1,
                  "is not a PO file that can be read; nothing was written"},
             Case{"an entry cut short", good.substr(0, good.find("msgstr \"" + kGerman)) + "msgstr \"Er sieht\n", {}, 1,
                  "nothing was written"},
             Case{"an unknown identity", edited("msgctxt \"title/1\"", "msgctxt \"title/9\""), {}, 1,
                  "unknown identity \"title/9\""},
             Case{"English that changed", edited("msgid \"The Dark Lighthouse\"", "msgid \"The Lighthouse\""), {}, 1,
                  "the English of \"title/1\" is now \"The Dark Lighthouse\", not \"The Lighthouse\""},
             Case{"a language that does not exist", edited("X-Dovra-Language: _de", "X-Dovra-Language: _xx"), {}, 2,
                  "there is no translation language \"_xx\""},
             Case{"no language", edited("X-Dovra-Language: _de\\n", ""), {}, 2, "names no language"},
         }) {
        SCOPED_TRACE(c.name);
        // Each bad file also carries a good change, which must not be written either.
        std::string po = c.po;
        // Only a file that still has the whole German entry gets the extra change, which is the
        // last four cases. The 9 added to the size, counted in bytes, covers the eight characters
        // of msgstr, space and opening quote, plus the closing quote.
        if (auto at = po.find("msgstr \"" + kGerman + "\""); at != std::string::npos)
            po.replace(at, kGerman.size() + 9, "msgstr \"Geändert.\"");
        fs::path file = story.home / "bad.po";
        std::ofstream(file, std::ios::trunc) << po;
        // All cases share one story, so the snapshot is taken anew before each import; bad.po lies
        // outside the content and does not show in it.
        auto before = Snapshot(story.content);
        auto run = story.Run({"translate", "import", file.string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.want), std::string::npos) << run.err;
        EXPECT_EQ(Snapshot(story.content), before);
    }
    // An unknown suffix, the language translated from, and a real language without its underscore
    // are all refused alike.
    for (const char* language : {"_xx", "_usa", "de"}) {
        auto run = story.Run({"translate", "export", "--lang", language});
        EXPECT_EQ(run.exitCode, 2) << language;
        EXPECT_NE(run.err.find("there is no translation language"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace dovra
