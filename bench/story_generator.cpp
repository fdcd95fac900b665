/*
 * Builds a synthetic story of a chosen size on disk: the base content is copied without its own
 * chapters, then a book file and one XML file per scene and language take their place.
 * GenerateStory drives the run: ChapterScenes lays out a chapter's scenes and the jumps among
 * them, SceneXml turns each layout into text, and WriteText stores it. One Writer passes through
 * the whole run with the random generator and the running counts, so an added or dropped draw
 * changes the text that follows.
 */
#include "story_generator.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace dovra::bench {
namespace {

// The twenty language suffixes, in the order the language table lists them.
const char* const kLanguages[20] = {"_usa", "_eng", "_srb",  "_ru", "_fr", "_de", "_es", "_pt", "_ita", "_tr",
                                    "_pl",  "_el",  "_hols", "_br", "_ar", "_ir", "_ja", "_id", "_ko",  "_ch"};
const char* const kEmotions[9] = {"Neutral", "Joy", "Sad", "Angry", "Surprise", "Contempt", "Laugh", "Fear", "Cry"};
const char* const kWords[] = {
    "the",      "lighthouse", "harbour", "lantern", "wind",     "sea",       "old",    "rope",   "stair",   "village",
    "festival", "night",      "boat",    "gull",    "salt",     "key",       "brass",  "flame",  "door",    "window",
    "baker",    "aunt",       "dog",     "tail",    "tea",      "cake",      "note",   "card",   "cliff",   "path",
    "shell",    "storm",      "light",   "dark",    "quiet",    "bright",    "we",     "you",    "I",       "they",
    "must",     "could",      "should",  "never",   "always",   "find",      "climb",  "ask",    "wait",    "listen",
    "follow",   "open",       "close",   "carry",   "a",        "of",        "and",    "but",    "in",      "on",
    "under",    "beyond",     "with",    "tonight", "tomorrow", "again",     "slowly", "softly", "perhaps", "really",
    "here",     "there",      "blue",    "sandy",   "salty",    "strange",   "little", "warm",   "cold",    "small",
    "tall",     "stories",    "secrets", "mystery", "whispers", "footsteps", "waves",  "roofs",  "buns",    "smoke"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Who speaks: narrator blocks take "Narator"; story lines the rigs and the panel actors.
const char* const kSpeakers[] = {"Me", "Mira", "Me", "Mira", "Tobin", "Note"};

struct Writer {
    std::mt19937 rng;
    int wordsPerLine;
    GeneratedCounts counts;

    // n is the divisor and must be above zero. The remainder is taken from raw mt19937 output,
    // whose sequence the C++ standard fixes for a seed, unlike that of the library's
    // distributions.
    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::string Sentence(bool thought) {
        // The length varies by two fifths either way: with 12 words a line, spread is 24 / 5 = 4
        // and n runs from 8 to 16. The floor of 2 holds for very small settings.
        int spread = std::max(1, wordsPerLine * 2 / 5);
        int n = std::max(2, wordsPerLine - spread + Pick(2 * spread + 1));
        counts.words += n;
        std::string s;
        for (int i = 0; i < n; ++i) {
            std::string word = kWords[Pick(kWordCount)];
            if (i == 0) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            if (i) s += (i % 7 == 0) ? ", " : " ";
            // The player's (****) and the avatar's (++++) name marks now and then.
            if (Pick(40) == 0) word = Pick(2) ? "****" : "++++";
            s += word;
        }
        s += Pick(5) == 0 ? "?" : (Pick(6) == 0 ? "..." : ".");
        return thought ? "#" + s + "#" : s;
    }
};

void WriteText(const fs::path& file, const std::string& text, GeneratedCounts& counts) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps each newline a single byte, so text.size() matches the size on disk. A
    // failed open is caught below as well, since the stream stays failed through the insert.
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
    counts.bytes += static_cast<long long>(text.size());
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// The branch and jump fields hold names without the scene_ prefix, because they are put straight
// after NextScene_. An empty string means the scene has no such jump.
struct SceneSpec {
    std::string name;  // "scene_" + shortName
    std::string shortName;
    std::string jumpAfter;         // a line action "NextScene_<jumpAfter>" at the scene's end
    std::string branchA, branchB;  // the last choice jumps to these variants
};

// One scene file: lead-in blocks and choices, the jump that leaves a variant, in the given shape.
std::string SceneXml(Writer& w, const SceneSpec& spec, const StoryShape& shape, bool chapterStart,
                     const std::vector<std::string>& backgroundMoves) {
    struct Choice {
        int answers;
        int responseLines;
    };
    std::vector<Choice> choices;
    int choiceLines = 0;
    // Sizes are drawn before any text is written, since the lines left for the other blocks depend
    // on them. A choice with 3 answers of 2 lines takes 1 + 3 * 2 = 7 lines.
    for (int c = 0; c < shape.choicesPerScene; ++c) {
        Choice ch{2 + w.Pick(2), 2 + w.Pick(2)};
        if (c == shape.choicesPerScene - 1 && !spec.branchA.empty()) ch.answers = 2;
        choices.push_back(ch);
        choiceLines += 1 + ch.answers * ch.responseLines;
    }
    int blocks = shape.choicesPerScene + 1;
    // The floor gives every lead-in and the closing block a line even when the choices use up
    // linesPerScene: four choices of 10 lines in a 40-line scene leave 5 free lines, and the scene
    // comes to 45.
    int freeLines = std::max(blocks, shape.linesPerScene - choiceLines);

    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene>\n";
    bool particleOn = false;
    // Questions and responses pass through here and count as lines; answers do not. The draw for a
    // thought is made only when Me speaks.
    auto line = [&](const char* tag, const std::string& actor, std::string action, int indent) {
        ++w.counts.lines;
        x += std::string(indent, ' ') + "<" + tag + " actor=\"" + actor + "\" emotion=\"" + kEmotions[w.Pick(9)] + "\"";
        if (!action.empty()) x += " action=\"" + action + "\"";
        x += ">" + Escaped(w.Sentence(actor == "Me" && w.Pick(8) == 0)) + "</" + tag + ">\n";
    };
    // Six draws in fourteen give an action. particleOn lives outside, so on and off alternate
    // across the scene's blocks and the closing block knows whether to switch off. backgroundMoves
    // must not be empty, as its size goes to Pick.
    auto sideAction = [&]() -> std::string {
        switch (w.Pick(14)) {
            case 0: particleOn = !particleOn; return particleOn ? "Particle_On" : "Particle_Off";
            case 1: return "FoundItem_On#ShowItem_On";
            case 2: return "ShowItem_Off";
            case 3: return "LightRoom_On";
            case 4: return "MoveBackground_" + backgroundMoves[w.Pick(static_cast<int>(backgroundMoves.size()))];
            case 5: return "Shake_On";
            default: return "";
        }
    };
    // Gives a third of the n lines, at least one, to the narrator: n = 8 splits into 2 and 6. With
    // n = 1 the early return keeps an empty StoryLine block out of the file. The scene's very
    // first line takes the opening action instead of a side action.
    auto leadIn = [&](int n, bool first) {
        int narrated = std::max(1, n / 3);
        x += "  <storyItem type=\"Narator\">\n";
        for (int i = 0; i < narrated; ++i)
            line("line", "Narator",
                 first && i == 0 ? (chapterStart ? "ShowChapterName_On" : "FadeIn_On") : sideAction(), 4);
        x += "  </storyItem>\n";
        if (n - narrated <= 0) return;
        x += "  <storyItem type=\"StoryLine\">\n";
        for (int i = narrated; i < n; ++i) line("line", kSpeakers[w.Pick(6)], sideAction(), 4);
        x += "  </storyItem>\n";
    };

    int remaining = freeLines;
    for (size_t c = 0; c < choices.size(); ++c) {
        // Dividing by the blocks still to come leaves the remainder to the later ones. With 12
        // free lines and 5 blocks, the lead-ins get 2, 2, 2 and 3, and 3 remain for the closing
        // block.
        int share = remaining / static_cast<int>(blocks - c);
        leadIn(share, c == 0);
        remaining -= share;
        ++w.counts.choices;
        const Choice& ch = choices[c];
        bool branching = c + 1 == choices.size() && !spec.branchA.empty();
        std::string asker = w.Pick(2) ? "Me" : "Mira";
        x += "  <storyItem type=\"Choices\">\n";
        line("question", asker, "", 4);
        for (int a = 0; a < ch.answers; ++a) {
            x += "    <storyItem index=\"" + std::to_string(a) + "\">\n";
            for (int r = 0; r < ch.responseLines; ++r) line("line", r == 0 ? asker : kSpeakers[w.Pick(6)], "", 6);
            x += "    </storyItem>\n";
        }
        // idResponse repeats the index of a response block written above, so both loops must
        // number the answers alike. Outside a branching choice the value is AnswerA to AnswerC,
        // which limits a choice to three answers.
        for (int a = 0; a < ch.answers; ++a) {
            std::string value = branching ? (a == 0 ? spec.branchA : spec.branchB) : std::string("Answer") + "ABC"[a];
            long long wordsBefore = w.counts.words;  // the words counted are the lines' words
            x += "    <answer idResponse=\"" + std::to_string(a) + "\" action=\"NextScene_" + value + "\">" +
                 Escaped(w.Sentence(false)) + "</answer>\n";
            w.counts.words = wordsBefore;
        }
        x += "  </storyItem>\n";
    }
    // Closing block; a variant scene leaves over its sibling with a jump on its last line.
    int closing = std::max(1, remaining);
    x += "  <storyItem type=\"StoryLine\">\n";
    for (int i = 0; i < closing; ++i) {
        std::string action = i + 1 == closing && !spec.jumpAfter.empty() ? "NextScene_" + spec.jumpAfter : "";
        // Particles still on are switched off on the scene's last line. A # joins two actions in
        // one attribute, as in NextScene_c1s7#Particle_Off.
        if (i + 1 == closing && particleOn) action += std::string(action.empty() ? "" : "#") + "Particle_Off";
        line("line", kSpeakers[w.Pick(4)], action, 4);
    }
    x += "  </storyItem>\n</scene>\n";
    return x;
}

// Scene headers of one chapter: plain scenes, and from the fifth on every tenth place a pair
// of variants ("...a" after answer A, "...b" otherwise) that meet again at the next scene.
std::vector<SceneSpec> ChapterScenes(int chapter, int sceneCount) {
    std::vector<SceneSpec> specs;
    int k = 1;
    while (static_cast<int>(specs.size()) < sceneCount) {
        std::string base = "c" + std::to_string(chapter) + "s" + std::to_string(k++);
        int left = sceneCount - static_cast<int>(specs.size());
        // The pair takes two places and a third must remain for the scene where they meet. In
        // chapter 1, c1s5 is followed by c1s6a and c1s6b, then by c1s7, whose name is taken from k
        // without advancing it.
        if (specs.size() % 10 == 5 && left >= 3 && !specs.empty()) {
            specs.back().branchA = base + "a";
            specs.back().branchB = base + "b";
            specs.push_back({"scene_" + base + "a", base + "a", "", "", ""});
            specs.push_back({"scene_" + base + "b", base + "b", "", "", ""});
            std::string after = "c" + std::to_string(chapter) + "s" + std::to_string(k);
            // Only the a variant needs a jump, to get past b; after b the meeting scene is next in
            // the list.
            specs[specs.size() - 2].jumpAfter = after;
        } else {
            specs.push_back({"scene_" + base, base, "", "", ""});
        }
    }
    return specs;
}

void CopyBase(const fs::path& base, const fs::path& out) {
    for (const auto& entry : fs::recursive_directory_iterator(base / "Dovra")) {
        fs::path rel = fs::relative(entry.path(), base);
        auto it = rel.begin();
        ++it;  // "Dovra"
        // The test goes by path because the iterator still descends into a skipped folder, and the
        // files inside must be dropped by the same rule.
        if (it != rel.end() && *it == "XML") {
            ++it;
            // Chapters' scene folders and the story book are generated.
            if (it != rel.end() &&
                (std::isdigit(static_cast<unsigned char>(it->string()[0])) || it->string() == "StoryBook.xml"))
                continue;
        }
        if (entry.is_directory()) fs::create_directories(out / rel);
        else fs::copy_file(entry.path(), out / rel, fs::copy_options::overwrite_existing);
    }
}

}  // namespace

StoryShape TableStory(int factor) {
    StoryShape shape;
    shape.chapters = 20 * factor;
    return shape;
}

GeneratedCounts GenerateStory(const StoryShape& shape, const fs::path& contentDir, const fs::path& baseContentDir) {
    // contentDir must not be the folder the base is read from, since its Dovra folder is deleted
    // before the copy.
    fs::remove_all(contentDir / "Dovra");
    CopyBase(baseContentDir, contentDir);

    pugi::xml_document baseBook;
    if (!baseBook.load_file((baseContentDir / "Dovra/XML/StoryBook.xml").c_str()))
        throw std::runtime_error("cannot read the base story book under " + baseContentDir.string());
    std::vector<std::string> backgrounds;
    for (auto hit : baseBook.first_child().select_nodes("chapter/scene")) {
        std::string bg = hit.node().attribute("background").value();
        if (std::find(backgrounds.begin(), backgrounds.end(), bg) == backgrounds.end()) backgrounds.push_back(bg);
    }
    // The scene loop takes a remainder by this size, so the list must not stay empty.
    if (backgrounds.empty()) backgrounds.push_back("Harbour");
    const std::vector<std::string> sounds = {"Sea_Calm", "Wind_High", "Sea_Evening", "House_Quiet", "Festival_Crowd"};
    const std::vector<std::string> moves = {"Left", "Right", "Center"};

    Writer w{std::mt19937(shape.seed), shape.wordsPerLine, {}};
    // Bounds the index into kLanguages: 0 still writes one language, and 25 writes twenty.
    int languages = std::clamp(shape.languages, 1, 20);
    std::ostringstream book;
    book << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storyBook>\n";
    for (int c = 1; c <= shape.chapters; ++c) {
        ++w.counts.chapters;
        book << "  <chapter name=\"" << c << "\" state=\"" << (c == 1 ? "Unlock" : "Lock")
             << "\">\n    <nameLanguages>\n";
        for (int l = 0; l < 20; ++l)
            book << "      <lang langauge=\"" << kLanguages[l] << "\">Chapter " << c << "</lang>\n";
        book << "    </nameLanguages>\n";
        std::vector<SceneSpec> specs = ChapterScenes(c, shape.scenesPerChapter);
        for (size_t s = 0; s < specs.size(); ++s) {
            const SceneSpec& spec = specs[s];
            ++w.counts.scenes;
            // Chapter and scene number both shift the picks: the first scene gets Wind_High in
            // chapter 1 and Sea_Evening in chapter 2.
            book << "    <scene name=\"" << spec.name << "\" isAvatar=\"0\" background=\""
                 << backgrounds[(c * 7 + s) % backgrounds.size()] << "\" side=\"Center\" sound=\""
                 << sounds[(c + s) % sounds.size()]
                 << "\" isEditAvatar=\"0\">\n      <actor name=\"Mira\"/>\n    </scene>\n";
            // One text per scene; the other languages get copies, which is what a reader pays for.
            std::string xml = SceneXml(w, spec, shape, s == 0, moves);
            // Lines, words and choices were counted once in SceneXml, while files and bytes grow
            // with each copy.
            for (int l = 0; l < languages; ++l) {
                WriteText(contentDir / "Dovra/XML" / std::to_string(c) / kLanguages[l] / (spec.name + ".xml"), xml,
                          w.counts);
                ++w.counts.sceneFiles;
            }
        }
        book << "  </chapter>\n";
    }
    // The closing entry of the chapter list, and the bundled cast with its rig layers.
    book << "  <chapter name=\"" << shape.chapters + 1 << "\" state=\"End\">\n    <nameLanguages>\n";
    for (int l = 0; l < 20; ++l) book << "      <lang langauge=\"" << kLanguages[l] << "\">More stories soon</lang>\n";
    book << "    </nameLanguages>\n  </chapter>\n";
    for (pugi::xml_node actor : baseBook.first_child().children("actor"))
        actor.print(book, "  ", pugi::format_indent, pugi::encoding_utf8, 1);
    book << "</storyBook>\n";
    WriteText(contentDir / "Dovra/XML/StoryBook.xml", book.str(), w.counts);
    return w.counts;
}

std::string Describe(const GeneratedCounts& c) {
    std::ostringstream s;
    // KiB are rounded down: 2,047 bytes print as 1.
    s << c.chapters << " chapters, " << c.scenes << " scenes (" << c.sceneFiles << " scene files), " << c.lines
      << " lines, " << c.choices << " choices, " << c.words << " words, " << c.bytes / 1024 << " KiB";
    return s.str();
}

}  // namespace dovra::bench
