#include "story/parser.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <unordered_set>

#include "platform/arabic_shaper.h"
#include "platform/diagnostics.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/xmljson.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "story/story_languages.h"

namespace dovra {

using ItemType = GlobalEnum::StoryItemType;
using Status = GlobalEnum::ChapterStatus;

std::string Parser::sceneName;
int32_t Parser::storyItemNum = 0;
int32_t Parser::test_sceneNumWord = 0;

namespace {

// The resource being read, for the error lines of the element builders.
std::string currentResource;

// Thrown when a reader reaches an element that the XML parser had not finished when the
// file broke off: the read stops there, silently (the parser has already logged the
// failure with the resource and byte offset).
struct StopAtBrokenElement {};

[[noreturn]] void Fail(pugi::xml_node node, const std::string& what) {
    throw ContentError(currentResource,
                       what + " (element \"" + node.name() + "\" at byte " + std::to_string(node.offset_debug()) + ")",
                       node.offset_debug());
}

// The 1-based line of a byte offset in the file being read (0 when none is).
int LineInCurrentFile(ptrdiff_t offset);

// A fault of the file being read, at the element at `offset`: one error line
// ("<resource>: <message>") and a record for dovra check.
void ReportFault(const std::string& message, ptrdiff_t offset) {
    Diagnostics::ContentError(currentResource, "", message, LineInCurrentFile(offset));
}

// The same for a fault whose error line keeps its own wording, without the file.
void ReportBareFault(const std::string& file, const std::string& logLine, int line) {
    Log::Error(logLine);
    Diagnostics::Record({DiagnosticSeverity::Error, file, "", logLine, line});
}

// A required attribute's value, as it stands in the parsed document.
const char* AttrValue(pugi::xml_node node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) Fail(node, std::string("missing attribute \"") + name + "\"");
    return a.value();
}

std::string Attr(pugi::xml_node node, const char* name) { return AttrValue(node, name); }

int32_t IntOf(pugi::xml_node node, std::string_view name, std::string_view text) {
    int value = 0;
    if (!ParseInt(text, value))
        Fail(node, "attribute \"" + std::string(name) + "\" is not a decimal integer: \"" + std::string(text) + "\"");
    return value;
}

int32_t IntAttr(pugi::xml_node node, const char* name) { return IntOf(node, name, AttrValue(node, name)); }

pugi::xml_node Child(pugi::xml_node node, const char* name) {
    pugi::xml_node child = node.child(name);
    if (!child) Fail(node, std::string("missing element \"") + name + "\"");
    return child;
}

void AppendText(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
        else if (child.type() == pugi::node_element) AppendText(child, out);
    }
}

// The element's text when it is one piece (a single text or CDATA child), else nullptr.
const char* OnePieceText(pugi::xml_node node) {
    pugi::xml_node first = node.first_child();
    pugi::xml_node_type type = first.type();  // node_null for no child
    if ((type == pugi::node_pcdata || type == pugi::node_cdata) && !first.next_sibling()) return first.value();
    return nullptr;
}

// The element's whole text: every text inside it, joined.
std::string Text(pugi::xml_node node) {
    if (const char* piece = OnePieceText(node)) return piece;
    std::string out;
    AppendText(node, out);
    return out;
}

// How much of a story text is kept: all of it, or (with one error line) the first
// Parser::kMaxTextBytes cut back to a character boundary.
size_t KeptLength(pugi::xml_node node, std::string_view text) {
    if (text.size() <= Parser::kMaxTextBytes) return text.size();
    size_t cut = Parser::kMaxTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    ReportFault("a text of " + std::to_string(text.size()) + " bytes, more than the " +
                    std::to_string(Parser::kMaxTextBytes) + " a text may have; cut there (element \"" + node.name() +
                    "\" at byte " + std::to_string(node.offset_debug()) + ")",
                node.offset_debug());
    return cut;
}

// True while a scene file parsed in place is read: its texts stay in the file's text,
// which the scene keeps, and the story texts look into it instead of copying.
bool textsAsViews = false;

// A story text: the element's whole text, cut to Parser::kMaxTextBytes.
void ReadStoryText(pugi::xml_node node, SceneText& out) {
    if (const char* piece = textsAsViews ? OnePieceText(node) : nullptr) {
        std::string_view text = piece;
        out.SetView(text.substr(0, KeptLength(node, text)));
        return;
    }
    std::string text = Text(node);
    text.resize(KeptLength(node, text));
    out = std::move(text);
}

// A chapter title: a view into the story book's text when the book parsed whole and the
// title is one piece of text, else a copy.
void ReadTitle(pugi::xml_node node, SceneText& out, bool asView) {
    if (const char* piece = asView ? OnePieceText(node) : nullptr) {
        out.SetView(piece);
        return;
    }
    out = Text(node);
}

// A content file loaded and parsed. When the XML breaks off, the parser keeps the tree it
// had built; the elements still open at the break (those on the tree's last path whose end
// the text does not reach) are where the readers stop.
class ContentFile;
const ContentFile* currentFile = nullptr;  // the file being read, for the lines of its faults

class ContentFile {
public:
    ContentFile() = default;
    ContentFile(const ContentFile&) = delete;
    ContentFile& operator=(const ContentFile&) = delete;
    ~ContentFile() {
        if (currentFile == this) currentFile = nullptr;
    }

    bool Load(const std::string& resourcePath) {
        currentResource = resourcePath;
        currentFile = this;
        path_ = resourcePath;
        if (!Resources::IsSafePath(resourcePath)) {
            Resources::CheckedPath(resourcePath);  // logs the refusal
            return false;
        }
        auto text = Resources::LoadTextOnly(resourcePath);
        if (!text) {
            ReportBareFault(resourcePath, "Resource not found: " + resourcePath, 0);
            return false;
        }
        *text_ = std::move(*text);
        ParseXmlInPlace(xml_, *text_, resourcePath, true);
        if (!xml_.ok) {
            // Where a broken file stops the readers is found in its text as written, which
            // the parse in place overwrote: that read is parsed again from a copy.
            auto again = Resources::LoadTextOnly(resourcePath);
            if (!again) {
                ReportBareFault(resourcePath, "Resource not found: " + resourcePath, 0);
                return false;
            }
            *text_ = std::move(*again);
            ParseXml(xml_, *text_, resourcePath);
            FindBrokenElements();
        }
        return true;
    }
    pugi::xml_node Root() const { return xml_.doc.document_element(); }
    // Complete files are parsed in place: their element texts lie in this text.
    bool Complete() const { return xml_.ok; }
    std::shared_ptr<const std::string> Text() const { return text_; }
    // The 1-based line of a byte offset. A file parsed in place has had its text overwritten
    // (ends of lines and attribute values normalised), so the line is counted in the text as
    // written, loaded again: only ever on a fault. The lines are indexed once, for a file
    // with many faults.
    int LineOf(ptrdiff_t offset) const {
        if (offset < 0) return 0;
        if (!xml_.ok) return lines_.LineOf(*text_, offset);
        if (!written_) written_ = Resources::LoadTextOnly(path_).value_or(std::string());
        return lines_.LineOf(*written_, offset);
    }
    // Stops the read at an element the parser had not finished.
    void Require(pugi::xml_node element) const {
        if (!xml_.ok && broken_.count(element.internal_object())) throw StopAtBrokenElement{};
    }

private:
    void FindBrokenElements() {
        const std::string& text = *text_;
        size_t end =
            xml_.errorOffset < 0 ? text.size() : std::min(text.size(), static_cast<size_t>(xml_.errorOffset));
        // A file that ends before its elements are closed is reported at its last byte:
        // everything up to the end of the text was read.
        if (end + 1 >= text.size()) end = text.size();
        for (pugi::xml_node node = xml_.doc.last_child(); node; node = node.last_child())
            if (node.type() == pugi::node_element && !ClosedBefore(node, end)) broken_.insert(node.internal_object());
    }

    // True when the element's end tag (or its self-closing start tag) lies wholly before `end`.
    bool ClosedBefore(pugi::xml_node element, size_t end) const {
        ptrdiff_t nameAt = element.offset_debug();
        const std::string_view t = *text_;
        if (nameAt <= 0 || static_cast<size_t>(nameAt) > t.size()) return false;
        size_t i = static_cast<size_t>(nameAt) - 1;
        int depth = 0;
        auto skipPast = [&](std::string_view closing, size_t from) {
            size_t at = t.find(closing, from);
            return at == std::string_view::npos ? std::string_view::npos : at + closing.size();
        };
        while (i < end) {
            if (t[i] != '<') {
                i = t.find('<', i);
                if (i == std::string_view::npos) return false;
                continue;
            }
            std::string_view rest = t.substr(i);
            size_t next;
            if (rest.starts_with("<!--")) next = skipPast("-->", i + 4);
            else if (rest.starts_with("<![CDATA[")) next = skipPast("]]>", i + 9);
            else if (rest.starts_with("<?")) next = skipPast("?>", i + 2);
            else if (rest.starts_with("<!")) next = skipPast(">", i + 2);
            else if (rest.starts_with("</")) {
                next = skipPast(">", i + 2);
                if (next == std::string_view::npos || next > end) return false;
                if (--depth == 0) return true;
                i = next;
                continue;
            } else {
                size_t j = i + 1;
                char quote = 0;
                for (; j < t.size(); ++j) {
                    char c = t[j];
                    if (quote) {
                        if (c == quote) quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '>') {
                        break;
                    }
                }
                if (j >= t.size() || j + 1 > end) return false;
                bool selfClosing = t[j - 1] == '/';
                if (!selfClosing) ++depth;
                else if (depth == 0) return true;
                i = j + 1;
                continue;
            }
            if (next == std::string_view::npos) return false;
            i = next;
        }
        return false;
    }

    std::string path_;
    mutable std::optional<std::string> written_;
    LineIndex lines_;
    // Shared, so that a scene can keep the text its items look into (see SceneText).
    std::shared_ptr<std::string> text_ = std::make_shared<std::string>();
    XmlDoc xml_;
    std::unordered_set<pugi::xml_node_struct*> broken_;
};

// Runs the body of a reader over a loaded file. A content error is logged and an element
// the parser had not finished stops the read silently (the parser logged the break); either
// way what was read stays. True when the body ran to its end over a complete file.
template <typename Body>
bool ReadThrough(const ContentFile& file, Body body) {
    try {
        if (!body()) return false;
    } catch (const StopAtBrokenElement&) {
        return false;
    } catch (const ContentError& e) {
        Diagnostics::ContentError(e.file, "", e.message, file.LineOf(e.offset));
        return false;
    }
    return file.Complete();
}

int LineInCurrentFile(ptrdiff_t offset) { return currentFile ? currentFile->LineOf(offset) : 0; }

// An enumeration's member by its name in the element. An unknown name gives the member
// count, with the error line of GetEnum, and a record of the fault.
template <typename E>
E EnumOf(pugi::xml_node element, std::string_view name) {
    E value = GlobalEnum::GetEnum<E>(name);
    if (static_cast<size_t>(value) == EnumTraits<E>::names.size())
        Diagnostics::Record({DiagnosticSeverity::Error, currentResource, "", "GetEnumType :" + std::string(name) + "_",
                             LineInCurrentFile(element.offset_debug())});
    return value;
}

// Splits an "action" attribute of `element` at every "#" into actions. An empty action or
// one without parameters (logged by ActionStory) is also a record of the fault.
void AppendActions(pugi::xml_node element, std::string_view actions, std::vector<ActionStory>& out) {
    out.reserve(out.size() + 1 + static_cast<size_t>(std::count(actions.begin(), actions.end(), '#')) + 2);
    size_t start = 0;
    while (true) {
        size_t at = actions.find('#', start);
        std::string_view piece =
            actions.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        const ActionStory& action = out.emplace_back(piece);
        if (!action.function || action.listParameter.empty())
            Diagnostics::Record({DiagnosticSeverity::Error, currentResource, "",
                                 action.function ? "Action bez parametara: " + std::string(piece)
                                                 : "Action prazana string.",
                                 LineInCurrentFile(element.offset_debug())});
        if (at == std::string_view::npos) return;
        start = at + 1;
    }
}

// pugixml's lookups by name compare through strcmp, one call for every sibling or attribute
// passed over; the scene readers' loops compare the few bytes of their names in place.
bool NameIs(const char* name, std::string_view wanted) {
    for (char c : wanted)
        if (*name++ != c) return false;
    return *name == '\0';
}

// Several attributes of one element, found in one pass over its attributes (the first of
// each name counts, as with attribute()): each attribute's name is compared in place,
// where a lookup by name would pass over the attributes once for every name asked for.
template <size_t N>
class Attributes {
public:
    Attributes(pugi::xml_node node, const std::array<std::string_view, N>& names) : node_(node), names_(names) {
        // Content writes the attributes in the order asked for, mostly: each name is tried
        // first where the last one matched.
        size_t next = 0;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            for (size_t tried = 0, i = next; tried < N; ++tried, i = i + 1 == N ? 0 : i + 1)
                if (!values_[i] && NameIs(name, names[i])) {
                    values_[i] = a.value();
                    next = i + 1 == N ? 0 : i + 1;
                    break;
                }
        }
    }
    // A required attribute's value (an error when it is missing).
    const char* Value(size_t i) const {
        if (!values_[i]) Fail(node_, "missing attribute \"" + std::string(names_[i]) + "\"");
        return values_[i];
    }
    std::string Text(size_t i) const { return Value(i); }
    int32_t Int(size_t i) const { return IntOf(node_, names_[i], Value(i)); }
    // A required flag: true exactly when it is "1".
    bool Flag(size_t i) const { return std::strcmp(Value(i), "1") == 0; }
    // An optional flag: true exactly when present and "1".
    bool OptionalFlag(size_t i) const { return values_[i] && std::strcmp(values_[i], "1") == 0; }
    // An optional attribute's value, or nullptr.
    const char* Optional(size_t i) const { return values_[i]; }

private:
    pugi::xml_node node_;
    std::array<std::string_view, N> names_;
    std::array<const char*, N> values_{};
};

// The children of an element that have one of a few names (a kind each, its position in
// the names given), gathered in one walk of the children, so that each list can be sized
// before it is filled without walking the children once more to count them. The children of
// nested elements are gathered after their parent's on one stack, which keeps its room from
// one read to the next.
class ChildList {
public:
    ChildList(pugi::xml_node element, std::initializer_list<std::string_view> names) : begin_(stack_.size()) {
        assert(names.size() <= counts_.size());
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            const char* name = child.name();
            uint8_t kind = 0;
            for (std::string_view wanted : names) {
                if (NameIs(name, wanted)) {
                    stack_.push_back({child, kind});
                    ++counts_[kind];
                    break;
                }
                ++kind;
            }
        }
        end_ = stack_.size();
    }
    ~ChildList() { stack_.resize(begin_); }
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;

    size_t Count(uint8_t kind) const { return counts_[kind]; }
    // Calls `visit` for each child of that kind, in document order.
    template <typename Visit>
    void ForEach(uint8_t kind, Visit visit) const {
        for (size_t i = begin_; i < end_; ++i) {
            Entry entry = stack_[i];  // a copy: the visit may gather children of its own
            if (entry.kind == kind) visit(entry.node);
        }
    }

private:
    struct Entry {
        pugi::xml_node node;
        uint8_t kind;
    };
    static inline std::vector<Entry> stack_;
    size_t begin_, end_;
    std::array<size_t, 4> counts_{};
};

// Fills a line in place (the lists build their lines where they keep them).
void ReadLine(pugi::xml_node element, Line& line) {
    // The three attributes in one pass (the first of each name counts, as with attribute()).
    const char *actor = nullptr, *emotion = nullptr, *action = nullptr;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        if (!actor && NameIs(name, "actor")) actor = a.value();
        else if (!emotion && NameIs(name, "emotion")) emotion = a.value();
        else if (!action && NameIs(name, "action")) action = a.value();
    }
    if (!actor) Fail(element, "missing attribute \"actor\"");
    line.actor = actor;
    ReadStoryText(element, line.textLine);
    if (line.actor == "Note") line.actions.emplace_back("NoteAdd_On");
    if (!emotion) Fail(element, "missing attribute \"emotion\"");
    line.emotion = EnumOf<GlobalEnum::ActorEmotion>(element, emotion);
    if (action) AppendActions(element, action, line.actions);
    // The count feeds one ordinary log line only.
    if (Log::TakesInfo()) Parser::test_sceneNumWord += Parser::CountWords(line.textLine.view());
}

// Fills an answer in place.
void ReadAnswer(pugi::xml_node element, Answer& answer) {
    answer.idResponse = IntAttr(element, "idResponse");
    ReadStoryText(element, answer.textAnswer);
    if (pugi::xml_attribute action = element.attribute("action")) AppendActions(element, action.value(), answer.actions);
}

void AddAnalytics(Line& line) {
    std::string action = "AnalitcStoryItem_";
    action.append(Parser::sceneName).append("_").append(std::to_string(Parser::storyItemNum));
    line.actions.emplace_back(action);
}

template <typename Block>
Block ReadBlock(pugi::xml_node element, const char* logName) {
    Block block;
    ChildList lines(element, {"line"});
    block.listLines.reserve(lines.Count(0));
    lines.ForEach(0, [&](pugi::xml_node line) { ReadLine(line, block.listLines.emplace_back()); });
    if (!block.listLines.empty() && Parser::storyItemNum == 0) AddAnalytics(block.listLines.front());
    if (Log::TakesInfo())
        Log::Info(std::string("\t+ Finished ") + logName + " + " + std::to_string(block.listLines.size()));
    return block;
}

}  // namespace

// ---------------------------------------------------------------- story book

namespace {

std::vector<BranchingRules::When> ReadWhens(const ContentFile& file, pugi::xml_node rule) {
    std::vector<BranchingRules::When> whens;
    for (pugi::xml_node when : rule.children("when")) {
        file.Require(when);
        whens.push_back({Attr(when, "value"), Attr(when, "scene")});
    }
    return whens;
}

void ReadBranching(const ContentFile& file, pugi::xml_node element, BranchingRules& rules) {
    for (pugi::xml_node rule : element.children()) {
        if (rule.type() != pugi::node_element) continue;
        file.Require(rule);
        if (NameIs(rule.name(), "start")) {
            rules.starts.push_back({Attr(rule, "chapter"), Attr(rule, "lookAt"), ReadWhens(file, rule)});
        } else if (NameIs(rule.name(), "check")) {
            BranchingRules::Check check{Attr(rule, "scene"), Attr(rule, "lookAt"), ReadWhens(file, rule), {}};
            if (pugi::xml_node otherwise = rule.child("otherwise")) check.otherwise = Attr(otherwise, "scene");
            rules.checks.push_back(std::move(check));
        } else {
            ReportFault("unknown branching rule <" + std::string(rule.name()) + "> (start or check); it is left out",
                        rule.offset_debug());
        }
    }
}

}  // namespace

void Parser::ReadXMLBook() {
    if (!Session::Current().globals.storyBook) Session::Current().globals.storyBook = std::make_unique<StoryBook>();
    StoryBook& book = *Session::Current().globals.storyBook;
    book.namedLanguages.reset();
    book.foundLanguages.reset();
    ContentFile file;
    if (!file.Load(GlobalVariables::projectName + "/XML/StoryBook")) return;
    pugi::xml_node root = file.Root();
    size_t chaptersRead = 0, actorsRead = 0;
    const pugi::xml_attribute named = root.attribute(kLanguagesAttribute);
    bool whole = ReadThrough(file, [&] {
        if (named) {
            std::vector<std::string> unknown;
            book.namedLanguages = LanguagesNamedIn(named.value(), &unknown);
            for (const auto& word : unknown)
                ReportFault("the story book offers \"" + word + "\", which is no language suffix; it is left out",
                            root.offset_debug());
        }
        for (pugi::xml_node element : root.children("chapter")) {
            file.Require(element);
            StoryChapter chapter;
            chapter.name = Attr(element, "name");
            Status fileState = EnumOf<Status>(element, AttrValue(element, "state"));
            ChildList titles(Child(element, "nameLanguages"), {"lang"});
            chapter.dicNameLanguages.reserve(titles.Count(0));
            if (file.Complete()) chapter.fileText = file.Text();
            titles.ForEach(0, [&](pugi::xml_node lang) {
                std::string suffix = Attr(lang, "langauge");
                if (!chapter.dicNameLanguages.insert(std::move(suffix), SceneText()))
                    Fail(lang, "a second title under \"" + Attr(lang, "langauge") + "\"");
                // Filled where the map keeps it: a moved text would own its characters.
                ReadTitle(lang, std::prev(chapter.dicNameLanguages.end())->second, file.Complete());
            });
            if (fileState == Status::Promotion) {
                chapter.state = Status::Promotion;
                chapter.linkgp = Attr(Child(element, "linkgp"), "url");
                chapter.linkios = Attr(Child(element, "linkios"), "url");
            } else {
                int number = 0;
                if (!ParseInt(chapter.name, number))
                    Fail(element, "chapter name is not a decimal integer: \"" + chapter.name + "\"");
                int32_t saved =
                    Session::Current().globals.GetChapterStatus(static_cast<int32_t>(static_cast<int64_t>(number) - 1));
                chapter.state = saved >= 0 ? static_cast<Status>(saved) : fileState;
                ChildList sceneElements(element, {"scene"});
                chapter.listStoryScene.reserve(std::min(sceneElements.Count(0), kMaxScenesPerChapter));
                bool full = false;
                sceneElements.ForEach(0, [&](pugi::xml_node sceneElement) {
                    if (full) return;
                    if (chapter.listStoryScene.size() == kMaxScenesPerChapter) {
                        ReportFault("chapter \"" + chapter.name + "\" has more than " +
                                        std::to_string(kMaxScenesPerChapter) + " scenes; the rest are not read",
                                    element.offset_debug());
                        full = true;
                        return;
                    }
                    StoryScene& scene = chapter.listStoryScene.emplace_back(GetStoryScene(sceneElement));
                    scene.nameChapter = chapter.name;
                });
                if (fileState != Status::End) {
                    auto& scenes = chapter.listStoryScene;
                    if (scenes.empty()) Fail(element, "chapter \"" + chapter.name + "\" has no scene");
                    ++book.numberOfStoryChapter;
                    const std::string& lastName = scenes.back().nameScene;
                    char last = lastName.empty() ? '\0' : lastName.back();
                    size_t finals = last == 'd' ? 4 : last == 'c' ? 3 : last == 'b' ? 2 : 1;
                    finals = std::min(finals, scenes.size());
                    for (size_t i = scenes.size() - finals; i < scenes.size(); ++i) scenes[i].isLast = true;
                    scenes.front().isFirst = true;
                }
            }
            book.listChapter.push_back(std::move(chapter));
            ++chaptersRead;
        }
        for (pugi::xml_node element : root.children("actor")) {
            file.Require(element);
            const Attributes<4> a(element, {"name", "texture", "isAnima2D", "isTextOnMe"});
            ActorData actor(a.Text(0), a.Text(1), a.Int(2), a.Int(3));
            actor.plateColor = element.attribute("plateColor").value();
            ChildList emotions(element, {"emotion"});
            actor.dicEmoParameter.reserve(emotions.Count(0));
            emotions.ForEach(0, [&](pugi::xml_node emotion) {
                ChildList layerElements(emotion, {"layer"});
                std::vector<std::string> layers;
                layers.reserve(layerElements.Count(0));
                layerElements.ForEach(0, [&](pugi::xml_node layer) { layers.push_back(Attr(layer, "name")); });
                std::string emotionName = Attr(emotion, "name");
                if (!actor.dicEmoParameter.insert(emotionName, std::move(layers)))
                    Fail(emotion, "a second emotion \"" + emotionName + "\" of actor \"" + actor.name + "\"");
            });
            std::string key = actor.name;
            if (!book.dicActorsData.insert(key, std::move(actor))) Fail(element, "a second actor \"" + key + "\"");
            ++actorsRead;
        }
        // The story's own branching rules; read last, so a fault in them keeps the chapters.
        if (pugi::xml_node element = root.child("branching")) {
            file.Require(element);
            book.branching.emplace();
            ReadBranching(file, element, *book.branching);
        }
        return true;
    });
    if (!whole || !Log::TakesInfo()) return;
    Log::Info("+ Number of Story chapter + " + std::to_string(book.numberOfStoryChapter));
    Log::Info("+ Finished ReadXMLBook + " + std::to_string(chaptersRead) + " : " + std::to_string(actorsRead));
}

StoryScene Parser::GetStoryScene(pugi::xml_node element) {
    StoryScene scene;
    const Attributes<9> a(element, {"name", "isAvatar", "background", "side", "sound", "isEditAvatar", "isKapuljacaOn",
                                    "isMeArmor", "isMeArmorHelmetOff"});
    scene.nameScene = a.Text(0);
    scene.isAvatar = a.Flag(1);
    scene.background = a.Text(2);
    scene.backgroundSide = a.Text(3);
    scene.sound = a.Text(4);
    scene.isBtnEditorAvatartON = a.Flag(5);
    scene.isKapuljacaON = a.OptionalFlag(6);
    scene.isMeArmor = a.OptionalFlag(7);
    scene.isMeArmorHelmetOff = a.OptionalFlag(8);
    enum : uint8_t { kActor, kMoment, kParticle };
    ChildList children(element, {"actor", "moment", "particle"});
    children.ForEach(kActor, [&](pugi::xml_node actor) { scene.listActors.push_back(Attr(actor, "name")); });
    children.ForEach(kMoment, [&](pugi::xml_node moment) { scene.listMoments.push_back(Attr(moment, "name")); });
    children.ForEach(kParticle,
                     [&](pugi::xml_node particle) { scene.listParticles.push_back(Attr(particle, "name")); });
    return scene;
}

void Parser::ReadActorNames() {
    Session::Current().globals.actorNamesByLang.emplace();
    auto& names = *Session::Current().globals.actorNamesByLang;
    ContentFile file;
    if (!file.Load(GlobalVariables::projectName + "/XML/ActorNames")) return;
    ReadThrough(file, [&] {
        pugi::xml_node actors = Child(file.Root(), "actors");
        for (pugi::xml_node actor : actors.children("actor")) {
            file.Require(actor);
            std::string actorName = Attr(actor, "name");
            OrderedMap<std::string, std::string> byLanguage;
            ChildList langs(actor, {"lang"});
            byLanguage.reserve(langs.Count(0));
            langs.ForEach(0, [&](pugi::xml_node lang) {
                std::string suffix = Attr(lang, "langauge");
                std::string display = Text(lang);
                if (GeneralGlobalVariables::IsRightToLeftLanguage(suffix))
                    display = ShapeArabic(display, kShownTextShaping);
                if (!byLanguage.insert(std::move(suffix), std::move(display)))
                    Fail(lang,
                         "a second name under \"" + Attr(lang, "langauge") + "\" for actor \"" + actorName + "\"");
            });
            if (!names.insert(actorName, std::move(byLanguage))) Fail(actor, "a second actor \"" + actorName + "\"");
        }
        return true;
    });
}

// ---------------------------------------------------------------- scene file

std::string Parser::ScenePath(const StoryScene& scene) {
    return ScenePathIn(scene, Session::Current().general.strMyLanguage);
}

std::string Parser::ScenePathIn(const StoryScene& scene, std::string_view language) {
    std::string path;
    path.reserve(GlobalVariables::projectName.size() + scene.nameChapter.size() + language.size() +
                 scene.nameScene.size() + 7);
    path.append(GlobalVariables::projectName).append("/XML/").append(scene.nameChapter).append("/");
    path.append(language).append("/").append(scene.nameScene);
    return path;
}

namespace {

// Leftmost occurrence of `pattern` at or after `from`. The search jumps (memchr) between
// occurrences of one byte of the pattern, its second when it starts with a space (spaces
// are everywhere in a line), and checks the rest in place.
size_t FindFrom(std::string_view text, std::string_view pattern, size_t from) {
    const size_t n = text.size(), m = pattern.size();
    if (m == 0 || m > n || from > n - m) return std::string_view::npos;
    const size_t anchor = m >= 2 && pattern[0] == ' ' ? 1 : 0;
    const char* data = text.data();
    if (pattern[anchor] == ' ' || pattern[anchor] == 'a' || pattern[anchor] == 't') {
        // Bytes found every few characters of a line: a plain loop beats a call per hit.
        for (size_t i = from; i + m <= n; ++i) {
            if (data[i] != pattern[0]) continue;
            size_t k = 1;
            while (k < m && data[i + k] == pattern[k]) ++k;
            if (k == m) return i;
        }
        return std::string_view::npos;
    }
    const char* p = data + from + anchor;
    const char* last = data + (n - m) + anchor;  // the anchor's last possible place
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, pattern[anchor], static_cast<size_t>(last - p) + 1));
        if (!p) return std::string_view::npos;
        const char* start = p - anchor;
        size_t k = 0;
        while (k < m && start[k] == pattern[k]) ++k;
        if (k == m) return static_cast<size_t>(start - data);
        ++p;
    }
    return std::string_view::npos;
}

// Replaces every occurrence of `from`, left to right and without overlap, by the shorter or
// equal `to`, in place. Same result as ReplaceAll.
void ReplaceShrinking(std::string& text, std::string_view from, std::string_view to) {
    size_t at = FindFrom(text, from, 0);
    if (at == std::string_view::npos) return;
    size_t write = at, read = at;
    while (at != std::string_view::npos) {
        if (at > read) std::memmove(text.data() + write, text.data() + read, at - read);
        write += at - read;
        std::memcpy(text.data() + write, to.data(), to.size());
        write += to.size();
        read = at + from.size();
        at = FindFrom(text, from, read);
    }
    std::memmove(text.data() + write, text.data() + read, text.size() - read);
    text.resize(write + text.size() - read);
}

}  // namespace

int32_t Parser::CountWords(std::string_view line) {
    static std::string text;  // reused between lines: no allocation per line once grown
    text.assign(line);
    // Each replacement is skipped at once when the text lacks the pattern's rarest byte;
    // replacements only remove bytes, so a byte absent at the start stays absent.
    auto has = [&](char c) { return std::memchr(text.data(), c, text.size()) != nullptr; };
    const bool dash = has('-'), dot = has('.'), star = has('*'), hash = has('#');
    ReplaceShrinking(text, " a ", " ");
    ReplaceShrinking(text, " the ", " ");
    if (dash) ReplaceShrinking(text, " -", "");
    if (dot) {
        ReplaceShrinking(text, "... ", "");
        ReplaceShrinking(text, " ...", "");
    }
    if (star) {
        ReplaceShrinking(text, " ****", "");
        ReplaceShrinking(text, "**** ", "");
    }
    if (hash) {
        ReplaceShrinking(text, "##", "");
        ReplaceShrinking(text, "#", "");
    }
    ReplaceShrinking(text, "  ", " ");
    if (has('A')) {
        ReplaceShrinking(text, " Anna's", "");
        ReplaceShrinking(text, " Anna", "");
    }
    if (has('S')) {
        ReplaceShrinking(text, " Steven's", "");
        ReplaceShrinking(text, " Steven", "");
    }
    if (has('M')) {
        ReplaceShrinking(text, " Michael's", "");
        ReplaceShrinking(text, " Michael", "");
    }
    int32_t pieces = 1;
    for (char c : text) pieces += c == ' ';
    return pieces;
}

void Parser::ReadXMLScene(StoryScene& scene) {
    if (!scene.listStoryItems.empty()) {
        Log::Info("lista je puna " + std::to_string(scene.listStoryItems.size()));
        return;
    }
    sceneName.clear();
    storyItemNum = 0;
    test_sceneNumWord = 0;
    std::string path = ScenePath(scene);
    // A language without this scene reads the English one: one error line, and the story goes on.
    if (Session::Current().general.strMyLanguage != "_usa") {
        const std::string english = ScenePathIn(scene, "_usa");
        if (Resources::IsSafePath(path) && !Resources::Exists(path, ".xml") && Resources::Exists(english, ".xml")) {
            Diagnostics::ContentError(
                path, "",
                "no scene file in \"" + Session::Current().general.strMyLanguage + "\"; the English one is read");
            path = english;
        }
    }
    if (CodePointCount(scene.nameScene) < 6) {
        Diagnostics::ContentError(path, "",
                                  "scene name \"" + scene.nameScene + "\" is shorter than its six-character prefix");
        return;
    }
    sceneName = SubstrCodePoints(scene.nameScene, 6);
    if (Log::TakesInfo()) {
        Log::Info("---------- parsiramo : " + scene.nameScene);
        Log::Info("PATH " + path);
    }
    ContentFile file;
    if (!file.Load(path)) return;
    if (file.Complete()) scene.fileText = file.Text();
    textsAsViews = file.Complete();
    bool whole = ReadThrough(file, [&] {
        for (pugi::xml_node element = file.Root().first_child(); element; element = element.next_sibling()) {
            if (!NameIs(element.name(), "storyItem")) continue;
            file.Require(element);
            std::string_view typeWord = AttrValue(element, "type");
            std::unique_ptr<StoryItem> item;
            switch (EnumOf<ItemType>(element, typeWord)) {
                case ItemType::Narator: item = std::make_unique<Narator>(GetNarator(element)); break;
                case ItemType::StoryLine: item = std::make_unique<StoryLine>(GetStoryLine(element)); break;
                case ItemType::Choices: item = std::make_unique<Choices>(GetChoices(element)); break;
                case ItemType::ChoicesQuest:
                    item = std::make_unique<Choices>(GetChoices(element));
                    item->type = ItemType::ChoicesQuest;
                    break;
                case ItemType::TheEnd: Log::Info("Preskacemo THE END, sekciju, ipak nam nije potrebna"); continue;
                default:
                    ReportBareFault(path, "Nije ni jedan od tipova: " + std::string(typeWord),
                                    file.LineOf(element.offset_debug()));
                    return false;
            }
            scene.listStoryItems.push_back(std::move(item));
            ++storyItemNum;
        }
        return true;
    });
    textsAsViews = false;
    if (!whole) return;

    if (Log::TakesInfo()) {
        const std::string rule(70, '-');
        Log::Info("+ Finished ReadXMLScene + " + std::to_string(scene.listStoryItems.size()));
        Log::Info(rule);
        Log::Info("--------------------   " + sceneName + "   ---------------");
        Log::Info(rule);
        Log::Info("+ Num of words = " + std::to_string(test_sceneNumWord));
    }

    if (!scene.isLast) return;
    std::string finished = "Finished_" + scene.nameChapter;
    if (scene.listStoryItems.empty()) {
        Diagnostics::ContentError(path, "", "final scene without story items; \"" + finished + "\" not added");
        return;
    }
    StoryItem& first = *scene.listStoryItems.front();
    Line* firstLine = nullptr;
    if (first.type == ItemType::Narator || first.type == ItemType::StoryLine) {
        auto& lines = static_cast<StoryLine&>(first).listLines;
        if (lines.empty()) {
            Diagnostics::ContentError(path, "",
                                      "the first story item of a final scene has no line; \"" + finished +
                                          "\" not added");
            return;
        }
        firstLine = &lines.front();
    } else if (first.type == ItemType::Choices) {
        firstLine = static_cast<Choices&>(first).GetQuestion();
    } else {
        ReportBareFault(path, "Nije ni jedan od tipova: " + std::string(EnumName(first.type).value_or("")), 0);
        return;
    }
    if (firstLine) firstLine->actions.emplace_back(finished);
}

Narator Parser::GetNarator(pugi::xml_node element) { return ReadBlock<Narator>(element, "Narator"); }

StoryLine Parser::GetStoryLine(pugi::xml_node element) { return ReadBlock<StoryLine>(element, "StoryLine"); }

Choices Parser::GetChoices(pugi::xml_node element) {
    Choices choice;
    ReadLine(Child(element, "question"), choice.question.emplace());
    if (storyItemNum == 0) AddAnalytics(*choice.question);
    enum : uint8_t { kResponse, kAnswer };
    ChildList children(element, {"storyItem", "answer"});
    choice.listResponses.reserve(children.Count(kResponse));
    children.ForEach(kResponse,
                     [&](pugi::xml_node response) { choice.listResponses.push_back(GetResponse(response)); });
    choice.listAnswers.reserve(children.Count(kAnswer));
    children.ForEach(kAnswer, [&](pugi::xml_node answer) {
        ReadAnswer(answer, choice.listAnswers.emplace_back());
        int32_t id = choice.listAnswers.back().idResponse;
        if (id < 0 || static_cast<size_t>(id) >= choice.listResponses.size())
            ReportBareFault(currentResource, "Ne postoji responese: " + std::to_string(id),
                            LineInCurrentFile(answer.offset_debug()));
    });
    if (Log::TakesInfo())
        Log::Info("\t+ Finished Choices + " + std::to_string(choice.listAnswers.size()) + " : " +
                  std::to_string(choice.listResponses.size()));
    return choice;
}

Response Parser::GetResponse(pugi::xml_node element) {
    Response response;
    response.index = IntAttr(element, "index");
    ChildList lines(element, {"line"});
    response.listLines.reserve(lines.Count(0));
    lines.ForEach(0, [&](pugi::xml_node line) { ReadLine(line, response.listLines.emplace_back()); });
    return response;
}

Answer Parser::GetAnswer(pugi::xml_node element) {
    Answer answer;
    ReadAnswer(element, answer);
    return answer;
}

Line Parser::GetLine(pugi::xml_node element) {
    Line line;
    ReadLine(element, line);
    return line;
}

// ---------------------------------------------------------------- appearance catalogue

void Parser::ReadEditorCharacter() {
    if (!Session::Current().globals.storyBook) Session::Current().globals.storyBook = std::make_unique<StoryBook>();
    StoryBook& book = *Session::Current().globals.storyBook;
    ContentFile file;
    if (!file.Load(GlobalVariables::projectName + "/XML/EditorCharacter")) return;
    pugi::xml_node root = file.Root();
    enum : uint8_t { kSkin, kHair, kHairType, kClothes };
    // Each entry of a section's parts, in document order; the catalogue sized for them first.
    auto section = [&](const ChildList& sections, uint8_t kind, std::string_view entryName, auto& catalogue, auto add) {
        sections.ForEach(kind, [&](pugi::xml_node part) {
            ChildList entries(part, {entryName});
            catalogue.reserve(catalogue.size() + entries.Count(0));
            entries.ForEach(0, [&](pugi::xml_node entry) {
                file.Require(entry);
                add(entry);
            });
        });
    };
    ReadThrough(file, [&] {
        ChildList sections(root, {"colorSkin", "colorHair", "hairType", "clothesType"});
        section(sections, kSkin, "color", book.dicColorSkin, [&](pugi::xml_node e) {
            if (!book.AddSkinColor(GetMyColor(e))) Fail(e, "a second skin colour \"" + Attr(e, "id") + "\"");
        });
        section(sections, kHair, "color", book.dicColorHair, [&](pugi::xml_node e) {
            if (!book.AddHairColor(GetMyColor(e))) Fail(e, "a second hair colour \"" + Attr(e, "id") + "\"");
        });
        section(sections, kHairType, "hair", book.dicHairType, [&](pugi::xml_node e) {
            if (!book.AddHairType(GetHairType(e))) Fail(e, "a second hair style \"" + Attr(e, "id") + "\"");
        });
        section(sections, kClothes, "clothes", book.dicClothesType, [&](pugi::xml_node e) {
            if (!book.AddClothesType(GetClothesType(e))) Fail(e, "a second outfit \"" + Attr(e, "id") + "\"");
        });
        return true;
    });
}

MyColor Parser::GetMyColor(pugi::xml_node element) {
    const Attributes<5> a(element, {"id", "red", "green", "blue", "shader"});
    std::string id = a.Text(0);
    int red = a.Int(1), green = a.Int(2), blue = a.Int(3);
    if (const char* shader = a.Optional(4)) return MyColor(std::move(id), red, green, blue, shader);
    return MyColor(std::move(id), red, green, blue);
}

HairType Parser::GetHairType(pugi::xml_node element) {
    const Attributes<7> a(element, {"id", "back", "front", "middle", "isAvatar", "isColor", "isCrown"});
    return HairType(a.Text(0), a.Text(1), a.Text(2), a.Text(3), a.Value(4), a.Value(5), a.Value(6));
}

ClothesType Parser::GetClothesType(pugi::xml_node element) {
    const Attributes<6> a(element, {"id", "name", "lock", "category", "isAvatar", "isColor"});
    std::string id = a.Text(0), name = a.Text(1);
    int32_t locked = a.Int(2);
    std::string category = a.Text(3);
    int32_t body = a.Int(4);
    return ClothesType(std::move(id), std::move(name), std::move(category), std::to_string(body), a.Value(5),
                       std::to_string(locked));
}

// ---------------------------------------------------------------- background catalogue

std::optional<BackgroundTexturesAll> Parser::ReadBackgroundsTexture() {
    const std::string path = "Dovra/XML/backgroundAll";
    auto text = Resources::LoadTextOnly(path);
    if (!text) {
        ReportBareFault(path, "Nisam ucitao jason : " + path + " !!!", 0);
        return std::nullopt;
    }
    return BackgroundTexturesAll::CreateFromJSON(*text, path);
}

}  // namespace dovra
