// `dovra translate export|import`: the translatable texts of one language as a gettext PO
// file (read and written by libgettextpo), and its translations written back into the
// content files, each changed element alone.
#include <gettext-po.h>

#include <csetjmp>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "app/commands.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/xmljson.h"
#include "story/translation.h"

namespace dovra {
namespace {
namespace fs = std::filesystem;

// HeaderOf writes this field and ReadPo reads it back, so an import can find its language without
// --lang. The standard Language field can't serve: it holds an editor's code such as "de", not the
// suffix, and is left out for suffixes CodeOf doesn't know.
constexpr const char* kLanguageField = "X-Dovra-Language";

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// libgettextpo reports through a handler that must not return on a fatal error: the
// handler notes every problem and jumps back to the one call that is guarded.
struct PoErrors {
    std::vector<std::string> lines;
    bool failed = false;  // an error, not a warning
    // Valid only while the guarded function that called setjmp on it is still running.
    std::jmp_buf fatal;
};
// The library's callbacks carry no pointer of the caller's, so the handler finds its PoErrors
// here. It is set just for the length of one guarded call, and only one such call can be under way
// at a time.
PoErrors* activeErrors = nullptr;

void OnPoError(int severity, po_message_t, const char* file, size_t line, size_t, int, const char* text) {
    // A line of size_t(-1) means the position is unknown. Otherwise the message starts like
    // "de.po:12: ", and with no file at all it has no prefix.
    std::string where = file ? std::string(file) + (line != size_t(-1) ? ":" + std::to_string(line) : "") + ": " : "";
    std::string message = text ? text : "";
    while (!message.empty() && message.back() == '\n') message.pop_back();
    activeErrors->lines.push_back(where + message);
    // Once set, this stays set: warnings after an error add their lines but don't clear it.
    activeErrors->failed |= severity != PO_SEVERITY_WARNING;
    if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(activeErrors->fatal, 1);
}
void OnPoError2(int severity, po_message_t m1, const char* f1, size_t l1, size_t c1, int ml1, const char* t1,
                po_message_t, const char*, size_t, size_t, int, const char*) {
    // For a problem that involves two messages, only the first one's place and text are noted; the
    // severity counts the same as for a single message.
    OnPoError(severity, m1, f1, l1, c1, ml1, t1);
}
const po_xerror_handler kHandler = {OnPoError, OnPoError2};

// The library's read and write with `errors` noting what it reports; none (or false) after
// a fatal error.
po_file_t GuardedRead(const char* file, PoErrors& errors) {
    activeErrors = &errors;
    // setjmp gives 0 when called directly and nonzero when OnPoError jumps back, so a fatal error
    // ends here as a null file, and the pointer above is still cleared.
    po_file_t po = setjmp(errors.fatal) == 0 ? po_file_read(file, &kHandler) : nullptr;
    activeErrors = nullptr;
    return po;
}
bool GuardedWrite(po_file_t po, const char* file, PoErrors& errors) {
    activeErrors = &errors;
    bool written = setjmp(errors.fatal) == 0 && po_file_write(po, file, &kHandler);
    activeErrors = nullptr;
    return written;
}

// One entry of a PO file as read.
struct PoEntry {
    // The context is the msgctxt, which Import looks up as a text's identity; it is empty when the
    // entry has none.
    std::string context, english, translation;
    bool fuzzy = false;
};

struct PoRead {
    std::string language;  // of the header; empty when it names none
    std::vector<PoEntry> entries;
};

// Reads all or nothing: on failure `errors` holds at least one line and no entries come back.
std::optional<PoRead> ReadPo(const std::string& file, std::vector<std::string>& errors) {
    PoErrors handler;
    po_file_t po = GuardedRead(file.c_str(), handler);
    // The library can return a file object even after reporting errors. It is freed and treated as
    // unreadable, so a partly understood file is not imported.
    if (po && handler.failed) po_file_free(po), po = nullptr;
    if (!po) {
        errors = handler.lines.empty() ? std::vector<std::string>{file + ": can't be read"} : handler.lines;
        return std::nullopt;
    }
    PoRead out;
    if (const char* header = po_file_domain_header(po, nullptr))
        if (char* value = po_header_field(header, kLanguageField)) {
            out.language = value;
            // The field's value is allocated by the library with malloc and belongs to the caller.
            free(value);
        }
    po_message_iterator_t it = po_message_iterator(po, nullptr);
    while (po_message_t m = po_next_message(it)) {
        // Passes over entries kept only as obsolete, and the header, which is the entry with an
        // empty msgid.
        if (po_message_is_obsolete(m) || std::string_view(po_message_msgid(m)).empty()) continue;
        const char* context = po_message_msgctxt(m);
        out.entries.push_back({context ? context : "", po_message_msgid(m), po_message_msgstr(m),
                               po_message_is_fuzzy(m) != 0});
    }
    po_message_iterator_free(it);
    po_file_free(po);
    return out;
}

// The language code of a suffix, for PO editors (their spelling checkers, their fonts).
std::string CodeOf(const std::string& suffix) {
    static const std::map<std::string, std::string> codes = {
        {"_eng", "en"}, {"_srb", "sr"}, {"_ru", "ru"}, {"_fr", "fr"},    {"_de", "de"},    {"_es", "es"},
        {"_pt", "pt"},  {"_ita", "it"}, {"_tr", "tr"}, {"_pl", "pl"},    {"_el", "el"},    {"_hols", "nl"},
        {"_br", "pt_BR"}, {"_ar", "ar"}, {"_ir", "fa"}, {"_ja", "ja"}, {"_id", "id"}, {"_ko", "ko"},
        {"_ch", "zh_CN"}};
    // A suffix not in the table gives an empty code, and HeaderOf then leaves the Language line
    // out.
    auto it = codes.find(suffix);
    return it == codes.end() ? "" : it->second;
}

// For _de this holds both "Language: de" and "X-Dovra-Language: _de"; only the second is read back
// by ReadPo.
std::string HeaderOf(const std::string& language) {
    std::string code = CodeOf(language);
    return "Project-Id-Version: Dovra\n" + (code.empty() ? "" : "Language: " + code + "\n") +
           "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n" +
           std::string(kLanguageField) + ": " + language + "\n";
}

// The PO file's text for one language: the texts in content order, a stale translation
// marked fuzzy with the English it was made from as its previous msgid.
std::optional<std::string> WritePo(const std::string& language, const TranslationTexts& texts,
                                   const TranslationRecord& record, std::vector<std::string>& errors) {
    // The library writes to a file by name, so the catalogue is built in memory, written into a
    // throwaway folder and read back as text. Export can then send it to standard output or to a
    // file alike.
    po_file_t po = po_file_create();
    po_message_iterator_t it = po_message_iterator(po, nullptr);
    po_message_t header = po_message_create();
    po_message_set_msgid(header, "");
    po_message_set_msgstr(header, HeaderOf(language).c_str());
    po_message_insert(it, header);
    for (const auto& unit : texts.units) {
        po_message_t m = po_message_create();
        po_message_set_msgctxt(m, unit.identity.c_str());
        po_message_set_msgid(m, unit.english.c_str());
        // A text can stand in several places, but an entry has one msgstr: the first place speaks
        // for all. Import later writes the translation to each of them.
        po_message_set_msgstr(m, unit.places.empty() ? "" : unit.places.front().text.c_str());
        po_message_set_extracted_comments(m, unit.note.c_str());
        po_message_add_filepos(m, unit.englishFile.c_str(), size_t(unit.englishLine));
        for (const auto& place : unit.places) {
            po_message_add_filepos(m, place.file.c_str(), size_t(place.line));
            // One stale place is enough to mark the entry fuzzy. If several are stale, the
            // previous msgid is the source of the last one, since each call replaces the one
            // before.
            if (auto source = record.StaleSource(place, unit.english)) {
                po_message_set_fuzzy(m, 1);
                po_message_set_prev_msgid(m, source->c_str());
            }
        }
        po_message_insert(it, m);
    }
    po_message_iterator_free(it);
    ThrowawayFolder folder;
    std::optional<std::string> text;
    // The path is empty when the folder couldn't be made; the text then stays unset and the
    // general message below is given.
    if (!folder.path.empty()) {
        const std::string file = folder.path + "/" + language + ".po";
        PoErrors handler;
        if (GuardedWrite(po, file.c_str(), handler) && !handler.failed) text = ReadWholeFile(file);
        errors = handler.lines;
    }
    po_file_free(po);
    if (!text && errors.empty()) errors.push_back("the PO file could not be made");
    return text;
}

// Returns the exit status 1 so that callers can report and leave in one statement; wrong usage
// goes through UsageError, which gives 2.
int Fail(const std::vector<std::string>& lines, const std::string& summary) {
    for (const auto& line : lines) std::cerr << "dovra: " << line << '\n';
    std::cerr << "dovra: " << summary << '\n';
    return 1;
}

std::string UnknownLanguage(const std::string& language) {
    return "there is no translation language " + Quote(language) +
           " in the content (a suffix such as _de with a scene folder or a language table; _usa is the English the "
           "others translate)";
}

int Export(const std::string& language, const std::string& out) {
    if (!IsTranslationLanguage(language)) return UsageError(UnknownLanguage(language));
    TranslationTexts texts = CollectTranslations(language);
    std::string problem;
    TranslationRecord record = TranslationRecord::Load(language, &problem);
    // A record that can't be loaded is only reported here along with the other problems, and the
    // export goes on. Import treats the same problem as an error.
    if (!problem.empty()) texts.problems.push_back(TranslationRecord::ResourceFile(language) + ": " + problem);
    for (const auto& p : texts.problems) std::cerr << "dovra: " << p << '\n';
    std::vector<std::string> errors;
    auto po = WritePo(language, texts, record, errors);
    if (!po) return Fail(errors, "nothing was exported");
    // Problems went to stderr above, so a piped standard output holds nothing but the PO text.
    if (out.empty() || out == "-") {
        std::cout << *po << std::flush;
        return 0;
    }
    return WriteOutputFile(out, *po) ? 0 : 1;
}

// Works in three stages: check all entries, build the changed files in memory, then write. An
// error in either of the first two returns before any content file has been touched.
int Import(const std::string& file, std::string language) {
    std::vector<std::string> errors;
    auto po = ReadPo(file, errors);
    if (!po) return Fail(errors, file + " is not a PO file that can be read; nothing was written");
    // A language given with --lang wins over the one in the header.
    if (language.empty()) language = po->language;
    if (language.empty())
        return UsageError(file + " names no language (its header has no \"" + kLanguageField +
                          ":\" field): give one with --lang");
    if (!IsTranslationLanguage(language)) return UsageError(UnknownLanguage(language));

    TranslationTexts texts = CollectTranslations(language);
    for (const auto& p : texts.problems) std::cerr << "dovra: " << p << '\n';
    std::map<std::string, const TranslationUnit*> byIdentity;
    // The map points into texts.units, so that vector must not change while the map is in use.
    for (const auto& unit : texts.units) byIdentity[unit.identity] = &unit;
    std::string problem;
    TranslationRecord record = TranslationRecord::Load(language, &problem);
    // This alone stops the import at the check after the loop: the record would be written back
    // whole.
    if (!problem.empty()) errors.push_back(TranslationRecord::ResourceFile(language) + ": " + problem);

    struct Edit {
        ptrdiff_t offset;
        std::string text;
    };
    std::map<std::string, std::vector<Edit>> edits;  // by file
    // A set, because the same key can be reached from several texts whose English differs.
    std::map<std::string, std::set<std::string>> madeFrom;  // by record key
    size_t changed = 0, fuzzy = 0;
    for (const auto& entry : po->entries) {
        auto found = byIdentity.find(entry.context);
        // Entry errors are gathered instead of ending the loop, so one run names each entry that
        // has to be put right.
        if (found == byIdentity.end()) {
            errors.push_back(file + ": unknown identity " + Quote(entry.context) + " (msgid " + Quote(entry.english) +
                             "): no text of the content has it (its English changed or went since the export); export again");
            continue;
        }
        const TranslationUnit& unit = *found->second;
        // The identity can still match while the English has been reworded, and the translation
        // would then belong to the old wording.
        if (entry.english != unit.english) {
            errors.push_back(file + ": the English of " + Quote(entry.context) + " is now " + Quote(unit.english) +
                             ", not " + Quote(entry.english) + "; export again");
            continue;
        }
        if (unit.places.empty() && !entry.translation.empty()) {
            errors.push_back(file + ": " + Quote(entry.context) + " has no place in the " + language +
                             " files to write its translation to");
            continue;
        }
        if (entry.fuzzy) ++fuzzy;
        if (entry.fuzzy || entry.translation.empty()) continue;  // not translated yet, or not checked
        // Counts texts, not places: a translation that goes to three places makes three edits but
        // one change in the summary.
        bool counted = false;
        for (const auto& place : unit.places) {
            if (place.text != entry.translation) {
                edits[place.file].push_back({place.offset, entry.translation});
                if (!counted) ++changed, counted = true;
            }
            // Noted even when the text itself is unchanged. A translator may confirm the same
            // words for new English; no content file is edited then, but the record has to learn
            // the new source.
            madeFrom[TranslationRecord::KeyOf(place, entry.translation)].insert(unit.english);
        }
    }
    if (!errors.empty()) return Fail(errors, "nothing was written");
    bool recordChanged = false;
    // Unlike ||, this operator evaluates its right side each time, so Note runs for every key even
    // after one has reported a change.
    for (const auto& [key, english] : madeFrom) recordChanged |= record.Note(key, english);

    // Every file is made whole in memory first; nothing is written while any would fail.
    std::vector<std::pair<fs::path, std::string>> writes;
    for (auto& [resource, list] : edits) {
        auto path = Resources::CheckedPath(resource);
        auto text = path ? ReadWholeFile(*path) : std::nullopt;
        if (!text) return Fail({resource + " can't be read"}, "nothing was written");
        // Goes from the end of the file to its start, so offsets still to come stay right. With
        // edits at 100 and 400, a longer text at 400 leaves 100 alone; the other way round, five
        // more bytes at 100 would move the second element to 405.
        std::sort(list.begin(), list.end(), [](const Edit& a, const Edit& b) { return a.offset > b.offset; });
        for (const auto& edit : list) {
            auto next = ReplaceElementText(*text, edit.offset, edit.text);
            if (!next) return Fail({resource + " changed while it was read"}, "nothing was written");
            text = std::move(next);
        }
        XmlDoc check;
        // Parses the whole edited text once more, so a file that the edits would break is caught
        // while the one on disk is still untouched.
        ParseXml(check, *text, resource, true);
        if (!check.ok) return Fail({resource + " would not be well-formed: " + check.error}, "nothing was written");
        writes.emplace_back(*path, std::move(*text));
    }
    if (recordChanged) {
        auto path = Resources::CheckedPath(TranslationRecord::ResourceFile(language));
        if (!path) return Fail({}, "nothing was written");
        // Added after the content files and so written last: if one of them fails, the record
        // doesn't yet claim translations that never arrived.
        writes.emplace_back(*path, record.Serialize());
    }
    for (const auto& [path, text] : writes) {
        std::string why;
        // Each file is replaced on its own. Those earlier in the list stay changed when a later
        // one fails, hence all the checking beforehand.
        if (!WriteFileAtomic(path, text, &why)) return Fail({path.string() + ": " + why}, "the import stopped there");
    }
    std::cout << "translate import: " << changed << " text" << (changed == 1 ? "" : "s") << " changed in "
              << edits.size() << " file" << (edits.size() == 1 ? "" : "s");
    if (fuzzy) std::cout << "; " << fuzzy << " fuzzy entr" << (fuzzy == 1 ? "y" : "ies") << " left as they were";
    std::cout << '\n';
    for (const auto& [resource, list] : edits) std::cout << "  " << resource << '\n';
    if (recordChanged)
        std::cout << "  " << TranslationRecord::ResourceFile(language) << " (what the translations were made from)\n";
    return 0;
}

}  // namespace

void AddTranslateCommand(CLI::App& app, CommandContext& ctx) {
    auto* translate = app.add_subcommand(
        "translate",
        "Keep a translation in step with the English: export one language's texts to a gettext PO file, "
        "translate it with any PO editor, import it back");
    translate->require_subcommand(1);

    // Static because the options and callbacks refer to them after this function returns. The two
    // language variables are separate since an empty importLanguage means taking the header's.
    static std::string language, out, file, importLanguage;
    auto* exp = translate->add_subcommand(
        "export",
        "Write a PO file of every chapter title, actor name, screen text and scene line of a language: the "
        "English (_usa) as msgid, the translation as msgstr, the text's identity as msgctxt and FILE:LINE "
        "references; a translation whose English changed since it was imported is marked fuzzy, with the "
        "English it was made from as the previous msgid");
    exp->add_option("--lang", language, "The language suffix, e.g. _de")->required();
    exp->add_option("--out", out, "The PO file to write (default: standard output)");
    exp->callback([&ctx] {
        // The saved progress isn't needed, so it isn't opened. When Prepare fails it has already
        // set the exit status.
        if (ctx.Prepare(false)) ctx.exitCode = Export(language, out);
    });

    auto* imp = translate->add_subcommand(
        "import",
        "Write the translations of a PO file into the content: only the texts that changed, each in its own "
        "element, the rest of every file byte for byte; fuzzy and empty entries are left as they are. Notes the "
        "English each translation was made from in Dovra/XML/Translations/SUFFIX.json (for dovra check's stale "
        "report). Nothing is written when the file has an error, an unknown identity or English that changed");
    imp->add_option("FILE", file, "The PO file")->required();
    imp->add_option("--lang", importLanguage, "The language (default: the one the file's header names)");
    imp->callback([&ctx] {
        if (ctx.Prepare(false)) ctx.exitCode = Import(file, importLanguage);
    });
}

}  // namespace dovra
