// `dovra play`: the terminal player. It steps the engine in real time from start-up, draws
// what the story screen shows (name plate, the text as it types, the answer buttons) and any
// other screen from its scene graph, and turns keys into taps on the screen's buttons, the
// back key and the app going to the background.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/editor_view.h"
#include "app/scene_watch.h"
#include "app/screen_view.h"
#include "app/sound_view.h"
#include "app/story_session.h"
#include "app/voice_out.h"
#include "app/window_player.h"
#include "platform/arabic_shaper.h"
#include "platform/audio_device.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/screens.h"
#include "platform/speech.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "playback/story_runner.h"
#include "story/self_voicing.h"
#include "story/session.h"

namespace dovra {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t suspendRequested = 0;
void OnStopSignal(int) { stopRequested = 1; }
void OnSuspendSignal(int) { suspendRequested = 1; }

// Story time with nothing to press after which the player says the story can't go on.
constexpr double kStuckSeconds = 20;

// Raw keys from the terminal for the life of the object; the terminal is restored on exit,
// including when a signal ends the run (the loop sees the flag and unwinds).
class RawTerminal {
public:
    RawTerminal() {
        if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
        Enter();
    }
    ~RawTerminal() { Leave(); }

    // Ctrl-Z: the terminal is given back as it was, the process stops; after `fg` it takes
    // the terminal again (the caller redraws).
    void Suspend() {
        Leave();
        std::signal(SIGTSTP, SIG_DFL);
        raise(SIGTSTP);  // stops here until SIGCONT
        std::signal(SIGTSTP, OnSuspendSignal);
        if (tcgetattr(STDIN_FILENO, &saved) == 0) Enter();
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // The keys typed since the last call. A lone ESC is the back key; escape sequences
    // (arrow keys and the like) are dropped.
    std::vector<char> Keys() {
        std::vector<char> keys;
        char buf[64];
        ssize_t n;
        while ((n = read(STDIN_FILENO, buf, sizeof buf)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == 0x1b && i + 1 < n && (buf[i + 1] == '[' || buf[i + 1] == 'O')) {
                    i += 2;
                    while (i < n && !(buf[i] >= 0x40 && buf[i] <= 0x7e)) ++i;
                    continue;
                }
                keys.push_back(buf[i]);
            }
        }
        return keys;
    }

private:
    void Enter() {
        termios raw = saved;
        raw.c_lflag &= ~(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        std::cout << "\x1b[?25l" << std::flush;  // hide the cursor while drawing
    }
    void Leave() {
        if (active) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        active = false;
        std::cout << "\x1b[?25h" << std::flush;
    }

    termios saved{};
    bool active = false;
};

int TerminalWidth() {
    winsize w{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col >= 20) return std::min<int>(w.ws_col, 100);
    return 80;
}

}  // namespace

// Breaks text into lines of at most `width` code points, at spaces where it can; the text's
// own line breaks stay. Linear in the text: a break is looked for only within the next
// `width` + 1 characters.
std::vector<std::string> WrapForTerminal(const std::string& text, size_t width) {
    std::vector<std::string> out;
    width = std::max<size_t>(width, 1);
    for (const auto& para : Split(text, '\n')) {
        const std::u32string line = ToUtf32(para);
        size_t start = 0;
        while (line.size() - start > width) {
            size_t cut = 0;  // from start; 0: no space to break at
            for (size_t i = width; i > 0; --i)
                if (line[start + i] == U' ') {
                    cut = i;
                    break;
                }
            if (cut == 0) cut = width;
            out.push_back(ToUtf8(std::u32string_view(line).substr(start, cut)));
            start += cut;
            if (line[start] == U' ') ++start;
        }
        out.push_back(ToUtf8(std::u32string_view(line).substr(start)));
    }
    while (!out.empty() && Trim(out.back()).empty()) out.pop_back();
    return out;
}

// Content text as the terminal may print it: control characters (escape sequences that
// would retitle or recolour the terminal, bells, C1 controls) become U+FFFD; a tab is a
// space, and line breaks stay.
std::string ForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t') out += ' ';
        else if ((c < 0x20 && c != '\n') || c == 0x7F) out += "\xEF\xBF\xBD";
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else out += static_cast<char>(c);
    }
    return out;
}

bool SayWhetherSaved(const std::string& savedLine) {
    auto unsavedFiles = DataFolder::Unsaved();
    if (Prefs::SaveError().empty() && unsavedFiles.empty()) {
        if (!savedLine.empty()) std::cout << savedLine << '\n';
        return true;
    }
    if (!Prefs::SaveError().empty())
        std::cout << "Progress NOT saved: " << ForTerminal(Prefs::SaveError())
                  << ". What you played since the last save is lost.\n";
    for (const auto& file : unsavedFiles) std::cout << "NOT saved: " << ForTerminal(file) << "\n";
    return false;
}

namespace {

std::vector<std::string> Wrap(const std::string& text, size_t width) { return WrapForTerminal(text, width); }

// What the story screen shows, cleaned for the terminal.
StageView ReadShown() {
    StageView v = ReadStage();
    for (std::string* field : {&v.title, &v.speaker, &v.displayName, &v.text, &v.plainText, &v.note})
        *field = ForTerminal(*field);
    for (auto& a : v.answers) a = ForTerminal(a);
    return v;
}

// Why the story can't go on: the last error the run logged, or that nothing can be pressed.
std::string StuckReason(int64_t errorsAtStart) {
    std::string reason = "at " + ForTerminal(DescribeStoryState()) + " nothing can be pressed";
    if (Log::ErrorCount() > errorsAtStart) reason += " (last error: " + ForTerminal(Log::LastError()) + ")";
    return reason;
}

std::string Pad(size_t n) { return std::string(n, ' '); }

// The terminal has no picture to show who speaks: every line carries the speaker's name.
std::string SpeakerLabel(const StageView& v) {
    if (v.speaker == "Me")
        return Session::Current().globals.strMyName.empty() ? "You" : ForTerminal(Session::Current().globals.strMyName);
    if (v.speaker == "Text") return "";
    return ShownWithMarks(v.displayName);
}

// The text as typed so far, without the breaks the phone's box puts in at 37 columns, so the
// terminal can wrap it at its own width. Right-to-left text keeps the box's lines: each was
// shaped into display order on its own (its marks put back after their letters).
std::string TerminalText(const StageView& v) {
    return v.rightToLeft ? ShownWithMarks(v.text) : ReplaceAll(v.text, " \n", " ");
}

constexpr const char* kEditorButton = "Canvas/Panel/ButtonEditor";
constexpr const char* kSoundsButton = "Canvas/Panel/ButtonSoundEditor";

// The story screen's button would take a tap: the avatar editor in the scenes that offer
// it, the sound editor.
bool Offered(const char* path) {
    Node* node = Engine::Find(path);
    auto* button = node ? node->GetComponent<Button>() : nullptr;
    return button && CheckTap(*button).Pressed();
}
bool EditorOffered() { return Offered(kEditorButton); }
bool SoundsOffered() { return Offered(kSoundsButton); }

std::string KeysLine(const StageView& v) {
    std::string keys;
    if (!v.answers.empty()) keys = "1-" + std::to_string(v.answers.size()) + " choose";
    else if (v.typing) keys = "Enter show all";
    else if (v.lineEnded && !v.text.empty()) keys = "Enter next";
    if (!keys.empty()) keys += " · ";
    keys += std::string(EditorOffered() ? "e avatar · " : "") + (SoundsOffered() ? "s sounds · " : "") +
            "b back (home) · q save and quit · h history · r line back · " +
            (TheStoryFlow().AutoForward() ? "a AUTO ON" : "a auto") + " · " +
            (TheStoryFlow().Skipping() ? "f SKIPPING" : "f skip");
    // The terminal hides stderr: a failed save is said here, until a later one succeeds.
    if (!Prefs::SaveError().empty()) keys += " · NOT SAVED: " + ForTerminal(Prefs::SaveError());
    return keys;
}

// Lines already read, shown dimmed above the current one so the player keeps the thread.
struct ReadLine {
    std::string label, text;
    bool rightToLeft = false;
    bool operator==(const ReadLine&) const = default;
};

class History {
public:
    // Called every frame: a line that has ended goes to the history once the box moves on.
    void Follow(const StageView& v) {
        if (v.lineEnded && !v.text.empty() && v.answers.empty()) {
            ended = ReadLine{SpeakerLabel(v), TerminalText(v), v.rightToLeft};
        } else if (ended && TerminalText(v) != ended->text) {
            if (lines.empty() || !(lines.back() == *ended)) lines.push_back(*ended);
            if (lines.size() > 12) lines.erase(lines.begin());
            ended.reset();
        }
    }
    // The answer the player chose stays in the history after its question.
    void Chosen(const std::string& answer, bool rightToLeft) {
        ended.reset();
        lines.push_back(ReadLine{"→", answer, rightToLeft});
        if (lines.size() > 12) lines.erase(lines.begin());
    }
    const std::vector<ReadLine>& Lines() const { return lines; }
    // One line back: the line shown again leaves the lines read above it.
    void SteppedBack() {
        ended.reset();
        if (!lines.empty()) lines.pop_back();
    }

private:
    std::optional<ReadLine> ended;
    std::vector<ReadLine> lines;
};

void AddDialogue(std::vector<std::string>& lines, const std::string& label, const std::string& text, bool italic,
                 bool rightToLeft, bool dim, int width) {
    size_t inner = static_cast<size_t>(width) - 6;
    const char* on = dim ? "\x1b[2m" : "";
    const char* off = dim ? "\x1b[0m" : "";
    std::string plate = label.empty() ? "" : std::string(dim ? on : "\x1b[1m") + label + "\x1b[0m";
    size_t plateWidth = ColumnCount(label);
    // The name plate sits on the side the text reads from, as on the phone.
    if (label.empty()) lines.push_back("");
    else lines.push_back(rightToLeft ? Pad(width - 2 - std::min(plateWidth, inner)) + plate : "  " + plate);
    for (const auto& l : Wrap(text, inner)) {
        size_t len = ColumnCount(l);
        std::string shown = italic ? "\x1b[3m" + l + "\x1b[0m" : on + l + off;
        lines.push_back(rightToLeft ? Pad(width - 2 - std::min(len, inner)) + shown : "    " + shown);
    }
}

// The whole screen as lines, for a terminal `width` columns wide.
std::vector<std::string> Compose(const StageView& v, const History& history, int width) {
    std::vector<std::string> lines;
    size_t inner = static_cast<size_t>(width) - 6;
    for (const auto& read : history.Lines()) {
        lines.push_back("");
        AddDialogue(lines, read.label, read.text, false, read.rightToLeft, true, width);
    }
    lines.push_back("");
    if (!v.title.empty()) {
        for (const auto& l : Wrap(TerminalDisplay(v.title), inner)) {
            size_t len = CodePointCount(l);
            lines.push_back(Pad((width - len) / 2) + "\x1b[1m" + l + "\x1b[0m");
        }
        lines.push_back("");
    }
    if (!v.moment.empty()) {
        std::string bar;
        for (size_t i = 0; i < CodePointCount(v.moment) + 4; ++i) bar += "═";
        lines.push_back("  ╔" + bar + "╗");
        lines.push_back("  ║  " + v.moment + "  ║");
        lines.push_back("  ╚" + bar + "╝");
        lines.push_back("");
    }
    if (!v.phone.empty()) {
        lines.push_back("  ┌─ Phone");
        for (const auto& [sender, message] : v.phone) {
            auto wrapped = Wrap(sender + ": " + message, inner);
            for (const auto& l : wrapped) lines.push_back("  │ " + l);
        }
        lines.push_back("  └─");
        lines.push_back("");
    }
    if (!v.note.empty()) {
        // The note's header is its name plate in the story's language.
        std::string header = StoryRunner::DisplayName("Note");
        lines.push_back("  ┌─ " + (header.empty() ? std::string("Note") : TerminalDisplay(header)));
        for (const auto& l : Wrap(v.note, inner)) lines.push_back("  │ " + l);
        lines.push_back("  └─");
        lines.push_back("");
    }
    // Auto-forward and skip say they run, just above the line they move on from.
    if (TheStoryFlow().Skipping()) lines.push_back("  \x1b[1m▶▶ skip\x1b[0m");
    else if (TheStoryFlow().AutoForward()) lines.push_back("  \x1b[1m▶ auto\x1b[0m");
    std::string label = SpeakerLabel(v);
    // A note's line is written into the note panel above.
    bool inNote = v.speaker == "Note" && !v.note.empty();
    if (!inNote && (!v.text.empty() || !label.empty()))
        AddDialogue(lines, label, TerminalText(v), v.italic, v.rightToLeft, false, width);
    if (!v.answers.empty()) {
        lines.push_back("");
        for (size_t i = 0; i < v.answers.size(); ++i) {
            auto wrapped = Wrap(ShownWithMarks(v.answers[i]), inner - 4);
            for (size_t k = 0; k < wrapped.size(); ++k)
                lines.push_back((k == 0 ? "   " + std::to_string(i + 1) + ") " : "      ") + wrapped[k]);
        }
    }
    return lines;
}

void Draw(const std::vector<std::string>& lines, const std::string& keys, int width, int height) {
    std::string out = "\x1b[H\x1b[2J";
    int room = std::max(4, height - 2);
    int first = std::max(0, static_cast<int>(lines.size()) - room);
    // The dialogue sits just above the keys line, as the text box sits low on the phone.
    for (int i = static_cast<int>(lines.size()) - first; i < room; ++i) out += "\n";
    for (int i = first; i < static_cast<int>(lines.size()); ++i) out += lines[i] + "\n";
    std::string rule;
    for (int i = 0; i < width; ++i) rule += "─";
    // The keys line never wraps: a wrapped last line would scroll the whole screen.
    std::string shownKeys =
        CodePointCount(keys) + 2 > static_cast<size_t>(width) ? FirstCodePoints(keys, width - 2) : keys;
    out += "\x1b[2m" + rule + "\x1b[0m\n " + shownKeys;
    std::cout << out << std::flush;
}

// Draws the screen only when it differs from the one drawn last (the terminal's size counts).
void DrawIfChanged(const std::vector<std::string>& lines, const std::string& keys, int width, int height,
                   std::string& last) {
    std::string key = std::to_string(width) + "x" + std::to_string(height) + keys;
    for (const auto& l : lines) key += l + "\n";
    if (key == last) return;
    Draw(lines, keys, width, height);
    last = key;
}

// Keeps the terminal loops at the engine's fixed frame time.
struct FramePacer {
    using clock = std::chrono::steady_clock;
    const clock::duration frame =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(Time::frameTime));
    clock::time_point next = clock::now();
    void Wait() {
        next += frame;
        auto now = clock::now();
        if (now - next > std::chrono::milliseconds(250)) next = now;  // fell behind: don't race to catch up
        std::this_thread::sleep_until(next);
    }
};

int TerminalHeight() {
    winsize w{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_row >= 8) return w.ws_row;
    return 24;
}

enum class Key { None, Advance, Back, Quit, Answer, Editor, Sounds, History, StepBack, Auto, Skip };

Key Classify(char c, int& answer) {
    if (c == '\r' || c == '\n' || c == ' ') return Key::Advance;
    if (c == 0x1b || c == 'b' || c == 'B') return Key::Back;
    if (c == 'q' || c == 'Q' || c == 0x04) return Key::Quit;
    if (c == 'e' || c == 'E') return Key::Editor;
    if (c == 's' || c == 'S') return Key::Sounds;
    if (c == 'h' || c == 'H') return Key::History;
    if (c == 'r' || c == 'R') return Key::StepBack;
    if (c == 'a' || c == 'A') return Key::Auto;
    if (c == 'f' || c == 'F') return Key::Skip;
    if (c >= '1' && c <= '4') {
        answer = c - '1';
        return Key::Answer;
    }
    return Key::None;
}

// Carries a key out as the player's tap would. True when the run should stop.
bool Apply(Key key, int answer, const StageView& v) {
    switch (key) {
        case Key::Advance:
            if (v.typing) StoryRunner::ShowWholeLine();
            else if (v.lineEnded) StoryRunner::Next();
            return false;
        case Key::Answer:
            if (answer < static_cast<int>(v.answers.size())) StoryRunner::Choose(static_cast<size_t>(answer));
            return false;
        case Key::Back: AppInput::PressBack(); return false;
        // The story screen's avatar button, shown in the scenes that offer the editor.
        case Key::Editor: TapButton(kEditorButton); return false;
        // The sound editor's button at the top of the story screen.
        case Key::Sounds: TapButton(kSoundsButton); return false;
        // One line back, as the story screen's button takes it.
        case Key::StepBack: TheStoryFlow().StepBack(); return false;
        case Key::Auto: TheStoryFlow().SetAutoForward(!TheStoryFlow().AutoForward()); return false;
        case Key::Skip: TheStoryFlow().SetSkip(!TheStoryFlow().Skipping()); return false;
        case Key::History:  // each front end shows the history its own way
        case Key::None: return false;
        case Key::Quit: return true;
    }
    return false;
}

// The history as the terminal shows it: every line read with its speaker, and the answer
// chosen under its question.
std::vector<std::string> HistoryLines(int width) {
    std::vector<std::string> lines;
    for (const HistoryLine& read : TheStoryFlow().History()) {
        lines.push_back("");
        std::string text = TerminalDisplay(read.text);
        AddDialogue(lines, TerminalDisplay(read.speaker), text, false, IsRightToLeftText(text), false, width);
        if (!read.answer.empty()) lines.push_back("      → " + TerminalDisplay(read.answer));
    }
    return lines;
}

// The history over the whole screen, its newest lines at the bottom, `scroll` lines back.
std::vector<std::string> ComposeHistory(int width, int height, int& scroll) {
    std::vector<std::string> all = HistoryLines(width);
    if (all.empty()) all = {"", "  Nothing read yet."};
    const int shown = std::max(1, height - 4);
    scroll = std::clamp(scroll, 0, std::max(0, static_cast<int>(all.size()) - shown));
    const int end = static_cast<int>(all.size()) - scroll;
    std::vector<std::string> lines = {"", "  \x1b[1mHistory\x1b[0m"};
    lines.insert(lines.end(), all.begin() + std::max(0, end - shown), all.begin() + end);
    return lines;
}

// The app going to the background saves where the story is.
void SaveAsPaused() { AppInput::SetPaused(true); }

std::string Farewell(const StorySession& session, bool quit) {
    if (session.Ended()) return session.EndLine();
    if (quit && Prefs::SaveError().empty()) return "Saved. Run dovra play again to go on from this line.";
    return "";
}

// The end of a run: the position saved as the app going to the background saves it, the
// farewell, and the status: 1 when the story couldn't go on or the save failed.
int Finish(const StorySession& session, bool quit, const std::string& stuck) {
    SaveAsPaused();
    std::string bye = Farewell(session, quit);
    if (!bye.empty()) std::cout << bye << '\n';
    if (!stuck.empty()) std::cout << "The story can't go on: " << stuck << "\n";
    bool saved = SayWhetherSaved("");
    return session.Broken() || !stuck.empty() || !saved ? 1 : 0;
}

// A key of the terminal player on the avatar editor, as an editor command.
const char* EditorKey(char c) {
    switch (c) {
        case '1': return "1";
        case '2': return "2";
        case '3': return "3";
        case '<':
        case ',':
        case 'a': return "<";
        case '>':
        case '.':
        case 'd': return ">";
        case '\r':
        case '\n':
        case ' ':
        case 'p': return "p";
        case 'h': return "h-";
        case 'H': return "h+";
        case 's': return "s-";
        case 'S': return "s+";
        case 'o':
        case 'O': return "ok";
        case 'b':
        case 'B': return "b";  // not Esc: arrow keys start with it
        default: return nullptr;
    }
}

constexpr const char* kEditorKeys = "1-3 category  </> card  Enter pick  h/H s/S colour  o ok  b back  q quit";

// A screen the terminal shows with a view of its own: the avatar editor, the sound editor.
struct OwnView {
    const char* prompt;  // line mode's prompt
    bool (*active)();
    std::vector<std::string> (*compose)(int width, bool colour);
    std::string (*command)(std::string_view);
    std::string (*help)();
    const char* (*key)(char);  // a full-screen key as a command
    const char* keys;          // the full-screen keys line
    // Commands that leave the screen: the frames run until it has handed over.
    bool (*leaves)(const std::string& command);
};

const OwnView kEditorView{"editor",
                          editor_view::Active,
                          editor_view::Compose,
                          editor_view::Command,
                          editor_view::Help,
                          EditorKey,
                          kEditorKeys,
                          [](const std::string& c) { return c == "ok" || c == "b"; }};
const OwnView kSoundView{
    "sounds",         sound_view::Active,     sound_view::Compose, sound_view::Command,
    sound_view::Help, sound_view::KeyCommand, sound_view::kKeys,   [](const std::string& c) { return c == "b"; }};

// The view of the current screen, or nullptr when it has none of its own.
const OwnView* CurrentOwnView() {
    for (const OwnView* view : {&kEditorView, &kSoundView})
        if (view->active()) return view;
    return nullptr;
}

// The view's keys in the terminal; true when the player quits.
bool ViewKeys(const OwnView& view, const std::vector<char>& keys, std::string& said) {
    for (char c : keys) {
        if (c == 'q' || c == 'Q' || c == 0x04) return true;
        if (const char* command = view.key(c)) said = view.command(command);
    }
    return false;
}

// Under the story, in bold: the edited scene file that --watch couldn't read.
void AddWatchError(std::vector<std::string>& lines, const SceneWatch* watch, int width) {
    if (!watch || watch->Error().empty()) return;
    lines.push_back("");
    for (const auto& l : Wrap("The edited scene file can't be read: " + watch->Error() +
                                  ". The last good version plays on.",
                              static_cast<size_t>(width) - 4))
        lines.push_back("  \x1b[1m" + l + "\x1b[0m");
}

int PlayInTerminal(StorySession& session, SceneWatch* watch) {
    bool quit = false;
    std::string stuck;
    const int64_t errorsAtStart = Log::ErrorCount();
    // A note on stderr would be drawn over: it is said when the screen is given back.
    AudioDevice::Open(false);
    {
        RawTerminal term;
        FramePacer pacer;
        std::string last, editorSaid;
        History history;
        bool historyOpen = false;
        int historyScroll = 0;
        double quietSince = Time::time;
        while (!quit && !stopRequested) {
            if (suspendRequested) {
                suspendRequested = 0;
                std::cout << "\x1b[H\x1b[2J" << std::flush;
                term.Suspend();
                last.clear();  // draw again
                pacer.next = FramePacer::clock::now();
            }
            if (const OwnView* view = CurrentOwnView()) {
                if (ViewKeys(*view, term.Keys(), editorSaid)) break;
                Engine::Step();
                AudioDevice::Sync();
                if (session.Ended()) break;
                int width = TerminalWidth(), height = TerminalHeight();
                auto lines = view->compose(width, true);
                if (!editorSaid.empty()) lines.push_back(editorSaid);
                DrawIfChanged(lines, view->keys, width, height, last);
                pacer.Wait();
                continue;
            }
            editorSaid.clear();
            StageView v = ReadShown();
            for (char c : term.Keys()) {
                int answer = 0;
                Key key = Classify(c, answer);
                if (!stuck.empty()) {
                    quit = key == Key::Quit || key == Key::Advance || key == Key::Back;
                    continue;
                }
                // The history is scrolled with k (older) and j (newer) and closed with h or back.
                if (historyOpen) {
                    if (c == 'k' || c == 'K') historyScroll += 3;
                    else if (c == 'j' || c == 'J') historyScroll -= 3;
                    else if (key == Key::History || key == Key::Back) historyOpen = false;
                    else if (key == Key::Quit) quit = true;
                    continue;
                }
                if (key == Key::StepBack) {
                    if (TheStoryFlow().StepBack()) history.SteppedBack();
                    continue;
                }
                if (key == Key::History) {
                    historyOpen = true;
                    historyScroll = 0;
                    TheStoryFlow().PlayerTapped();
                    continue;
                }
                if (key == Key::Answer && answer < static_cast<int>(v.answers.size()))
                    history.Chosen(v.answers[static_cast<size_t>(answer)], v.rightToLeft);
                if (Apply(key, answer, v)) quit = true;
                v = ReadShown();
            }
            if (quit) break;
            if (historyOpen) {
                // The story waits while the player reads.
                int width = TerminalWidth(), height = TerminalHeight();
                DrawIfChanged(ComposeHistory(width, height, historyScroll), "k older · j newer · h or b close · q quit",
                              width, height, last);
                pacer.Wait();
                continue;
            }
            if (stuck.empty()) Engine::Step();
            AudioDevice::Sync();
            if (session.Ended()) break;
            if (watch && watch->Poll() && watch->Error().empty()) quietSince = Time::time;
            int width = TerminalWidth(), height = TerminalHeight();
            v = ReadShown();
            bool pressable = v.typing || v.lineEnded || !v.answers.empty() || v.leaving;
            if (pressable) quietSince = Time::time;
            else if (stuck.empty() && Time::time - quietSince > kStuckSeconds) stuck = StuckReason(errorsAtStart);
            history.Follow(v);
            auto lines = Compose(v, history, width);
            std::string keys = KeysLine(v);
            // A detour screen without a view of its own (a flyby) is named while it plays.
            if (std::string screen = ScreenManager::CurrentScreenName(); screen != "scene_Template")
                lines = {"", "  " + StorySession::EndLine(screen, false)}, keys = "q save and quit";
            AddWatchError(lines, watch, width);
            if (!stuck.empty()) {
                // Shown where the player looks: stderr is hidden while the screen is drawn.
                lines.push_back("");
                for (const auto& l : Wrap("The story can't go on: " + stuck, static_cast<size_t>(width) - 4))
                    lines.push_back("  \x1b[1m" + l + "\x1b[0m");
                keys = "q quit";
            }
            DrawIfChanged(lines, keys, width, height, last);
            pacer.Wait();
        }
        std::cout << "\x1b[H\x1b[2J" << std::flush;
    }
    AudioDevice::SayOff();
    AudioDevice::Close();
    return Finish(session, (quit || stopRequested) && stuck.empty(), stuck);
}

constexpr size_t kLineModeWidth = 78;  // an 80-column reader
constexpr double kQuietSeconds = 60;   // simulated seconds without a prompt: the story can't go on

// One prompt of a screen with its own view (the avatar editor, the sound editor) in line
// mode; true when the player quits. After a command that leaves (confirm, back), the frames
// run until the screen has handed over to the next one.
bool ViewByLines(const OwnView& view, bool entered) {
    // A screen just loaded sets itself up and opens its cover first.
    for (int frame = 0; entered && frame < 30 && view.active(); ++frame) Engine::Step();
    for (const auto& line : view.compose(static_cast<int>(kLineModeWidth), false)) std::cout << line << "\n";
    std::cout << view.prompt << ": " << view.help() << ", q quit> " << std::flush;
    std::string input;
    if (!std::getline(std::cin, input)) return true;
    input = Trim(input);
    if (input == "q") return true;
    if (input.empty()) return false;
    std::cout << view.command(input) << "\n";
    for (int frame = 0; frame < 600 && view.active() && view.leaves(input); ++frame) Engine::Step();
    return false;
}

// Line mode for pipes and files: each line is shown whole once it has been put up, and a
// line of input answers each prompt (empty: next, 1-4: an answer, b: back, q: quit).
class StoryByLines {
public:
    // One frame of the story screen after the engine's step; true when the player quits.
    bool Step() {
        StageView v = ReadShown();
        if (!v.title.empty() && v.title != title) std::cout << "\n== " << TerminalDisplay(v.title) << " ==\n";
        title = v.title;
        if (v.moment != moment && !v.moment.empty()) std::cout << "\n[ Moment: " << v.moment << " ]\n";
        moment = v.moment;
        // The phone hides while others speak; its bubbles are printed once, as they come.
        if (!v.phone.empty()) {
            if (v.phone.size() < bubblesShown) bubblesShown = 0;  // a new exchange
            for (size_t i = bubblesShown; i < v.phone.size(); ++i)
                std::cout << "  [phone] " << v.phone[i].first << ": " << v.phone[i].second << "\n";
            bubblesShown = v.phone.size();
        }
        // A line that asked for another screen (a detour) leaves: it is read once, whole,
        // and there is nothing to answer here.
        if (v.leaving) {
            std::string label = SpeakerLabel(v);
            std::string said = label + '\x1f' + v.plainText;
            if (!v.plainText.empty() && said != detourRead) {
                std::cout << "\n"
                          << (label.empty() ? "" : label + ": ") << Join(Wrap(v.plainText, kLineModeWidth), "\n")
                          << "\n";
                detourRead = said;
            }
            if (Time::time - quietSince <= kQuietSeconds) return false;
        }
        // A line whose panel is still opening takes no tap yet; one that never opens (a
        // content fault) ends the run, saying where the story stopped.
        if (v.typing && StoryRunner::ShowWholeLine()) return false;
        // Answers are revealed one by one; the prompt waits for all of them.
        bool answersShown = !v.answers.empty() && static_cast<int>(v.answers.size()) == v.answersOffered;
        bool waiting = v.lineEnded || answersShown;
        if (!waiting && Time::time - quietSince > kQuietSeconds) {
            stuck = StuckReason(errorsAtStart);
            return true;
        }
        bool quit = false;
        if (waiting && !wasWaiting) {
            std::string label = SpeakerLabel(v);
            std::string text = Join(Wrap(TerminalText(v), kLineModeWidth), "\n");
            // A key that changed nothing (an answer number on a plain line) only asks again.
            std::string said = label + '\x1f' + text;
            std::string shown = said + '\x1f' + Join(v.answers, "\x1f");
            detourRead = label + '\x1f' + v.plainText;  // a detour from this line doesn't read it again
            if (shown != lastShown) {
                // The question was just read as a line: only its answers follow.
                bool questionRead = !v.answers.empty() && lastShown == said + '\x1f';
                if (!text.empty() && !questionRead)
                    std::cout << "\n" << (label.empty() ? "" : label + ": ") << text << "\n";
                for (size_t i = 0; i < v.answers.size(); ++i)
                    std::cout << "  " << i + 1 << ") " << v.answers[i] << "\n";
                lastShown = shown;
            }
            std::cout << (EditorOffered() ? "(e: avatar editor) " : "") << (SoundsOffered() ? "(s: sounds) " : "")
                      << (v.answers.empty() ? "[Enter] next, h history, r line back, b back, q quit> "
                                            : "choose 1-" + std::to_string(v.answers.size()) +
                                                  ", h history, r line back, b back, q quit> ")
                      << std::flush;
            std::string input;
            if (!std::getline(std::cin, input)) return true;
            input = Trim(input);
            int answer = 0;
            Key key = input.empty() ? Key::Advance : Classify(input[0], answer);
            if (key == Key::Advance && !v.answers.empty()) key = Key::None;
            if (key == Key::History)
                for (const auto& l : HistoryLines(static_cast<int>(kLineModeWidth) + 2)) std::cout << l << "\n";
            quit = Apply(key, answer, v);
            quietSince = Time::time;
            waiting = false;
        }
        wasWaiting = waiting;
        if (waiting) quietSince = Time::time;
        return quit;
    }

    // Back from a detour: the line waiting for the player is read again.
    void Reshow() { lastShown.clear(); }

    // Why the story can't go on, once it can't.
    std::string stuck;

private:
    bool wasWaiting = false;
    std::string title, lastShown, moment, detourRead;
    size_t bubblesShown = 0;
    double quietSince = Time::time;
    const int64_t errorsAtStart = Log::ErrorCount();
};

// Says in line mode where the story went when it leaves the story screen for a detour (the
// avatar editor, a flyby, the sound editor), and when it is back.
class DetourNotes {
public:
    // Called every frame; true when the story has just come back from a detour.
    bool Follow() {
        std::string now = ScreenManager::CurrentScreenName();
        if (now == screen) return false;
        bool back = false;
        if (screen == kStory && IsDetour(now)) {
            bool flyby = now == "scene_CastleFlyby" || now == "scene_OwlRibbon";
            std::cout << "\n"
                      << StorySession::EndLine(now, false) << (flyby ? " It comes back by itself." : "") << "\n";
        } else if (now == kStory && IsDetour(screen)) {
            std::cout << "\n(back in the story)\n";
            back = true;
        }
        screen = now;
        entered = true;
        return back;
    }
    // True once after each screen change: a screen's own view waits for it to settle.
    bool JustEntered() { return std::exchange(entered, false); }

private:
    static constexpr const char* kStory = "scene_Template";
    static bool IsDetour(const std::string& name) {
        return !name.empty() && name != kStory && name != "MainMenu" && name != "EndMenu" && name != "Loading";
    }
    std::string screen = kStory;
    bool entered = false;
};

int PlayByLines(StorySession& session) {
    StoryByLines story;
    DetourNotes detours;
    bool quit = false;
    AudioDevice::Open();
    while (!quit && !stopRequested) {
        Engine::Step();
        AudioDevice::Sync();
        if (session.Ended()) break;
        if (detours.Follow()) story.Reshow();
        if (const OwnView* view = CurrentOwnView()) {
            quit = ViewByLines(*view, detours.JustEntered());
            continue;
        }
        quit = story.Step();
    }
    std::cout << "\n";
    return Finish(session, (quit || stopRequested) && story.stuck.empty(), story.stuck);
}

// ---- the whole app: every screen from start-up --------------------------------------

bool OnStoryScreen() { return ScreenManager::CurrentScreenName() == "scene_Template"; }

std::string ItemLabel(const ScreenItem& item) {
    if (item.input) return "[" + TerminalDisplay(item.label) + "_]  (type)";
    if (!item.label.empty()) return TerminalDisplay(item.label) + (item.lockedLook ? "  (locked)" : "");
    std::string name = item.path.substr(item.path.rfind('/') + 1);
    return "(" + name + ")";
}

// Any screen but the story screen, read from its scene graph.
std::vector<std::string> ComposeScreen(const ScreenView& s, int width, const std::string* editing) {
    std::vector<std::string> lines;
    size_t inner = static_cast<size_t>(width) - 6;
    lines.push_back("");
    for (const auto& t : s.texts) {
        std::string shown = TerminalDisplay(t);
        bool rtl = IsRightToLeftText(shown);
        for (const auto& l : Wrap(shown, inner))
            lines.push_back(rtl ? Pad(width - 2 - std::min(CodePointCount(l), inner)) + l : "  " + l);
    }
    lines.push_back("");
    for (const auto& item : s.items) {
        std::string label =
            editing && item.input ? "[" + *editing + "_]  (Enter to confirm, Esc to cancel)" : ItemLabel(item);
        lines.push_back(std::string("   ") + item.key + ") " + label);
    }
    return lines;
}

// Takes a key on a screen other than the story screen. True when the player quits.
bool ApplyScreenKey(char c, const ScreenView& s, std::optional<std::pair<std::string, std::string>>& editing) {
    if (c == 'q' || c == 'Q' || c == 0x04) return true;
    if (c == 0x1b || c == 'b' || c == 'B') {
        AppInput::PressBack();
        return false;
    }
    if (const ScreenItem* item = ItemForKey(s, c)) {
        if (item->input) editing.emplace(item->path, item->label);
        else TapButton(item->path);
    }
    return false;
}

// Typing into a field: printable keys add, backspace removes, Enter confirms, Esc cancels.
void EditKey(char c, std::optional<std::pair<std::string, std::string>>& editing) {
    auto& [path, text] = *editing;
    if (c == '\r' || c == '\n') {
        Node* n = Engine::Find(path);
        if (auto* field = n ? n->GetComponent<InputField>() : nullptr) field->Type(text);
        editing.reset();
    } else if (c == 0x1b) {
        editing.reset();
    } else if (c == 0x7f || c == 0x08) {
        text = RemoveLastCodePoint(text);
    } else if (static_cast<unsigned char>(c) >= 0x20) {
        text += c;
    }
}

int PlayAppInTerminal(SceneWatch* watch) {
    bool quit = false;
    // A note on stderr would be drawn over: it is said when the screen is given back.
    AudioDevice::Open(false);
    {
        RawTerminal term;
        FramePacer pacer;
        std::string last;
        History history;
        std::optional<std::pair<std::string, std::string>> editing;  // field path, text so far
        std::string editorSaid;
        while (!quit && !stopRequested) {
            if (const OwnView* view = editing ? nullptr : CurrentOwnView()) {
                if (ViewKeys(*view, term.Keys(), editorSaid)) break;
                Engine::Step();
                AudioDevice::Sync();
                int width = TerminalWidth(), height = TerminalHeight();
                auto lines = view->compose(width, true);
                if (!editorSaid.empty()) lines.push_back(editorSaid);
                DrawIfChanged(lines, view->keys, width, height, last);
                pacer.Wait();
                continue;
            }
            editorSaid.clear();
            bool story = OnStoryScreen();
            StageView v = story ? ReadShown() : StageView{};
            ScreenView s = story ? ScreenView{} : ReadScreen();
            for (char c : term.Keys()) {
                if (editing) {
                    EditKey(c, editing);
                } else if (story) {
                    int answer = 0;
                    Key key = Classify(c, answer);
                    if (key == Key::Answer && answer < static_cast<int>(v.answers.size()))
                        history.Chosen(v.answers[static_cast<size_t>(answer)], v.rightToLeft);
                    if (Apply(key, answer, v)) quit = true;
                    v = ReadShown();
                } else {
                    if (ApplyScreenKey(c, s, editing)) quit = true;
                    s = ReadScreen();
                }
            }
            if (quit) break;
            Engine::Step();
            AudioDevice::Sync();
            if (watch) watch->Poll();
            int width = TerminalWidth(), height = TerminalHeight();
            std::vector<std::string> lines;
            std::string keys;
            if (OnStoryScreen()) {
                v = ReadShown();
                history.Follow(v);
                lines = Compose(v, history, width);
                AddWatchError(lines, watch, width);
                keys = KeysLine(v);
            } else {
                s = ReadScreen();
                if (editing && std::none_of(s.items.begin(), s.items.end(),
                                            [&](const ScreenItem& i) { return i.path == editing->first; }))
                    editing.reset();  // the field went away
                lines = ComposeScreen(s, width, editing ? &editing->second : nullptr);
                keys = editing ? "type, Enter confirm, Esc cancel" : "key: press · b back · q save and quit";
            }
            DrawIfChanged(lines, keys, width, height, last);
            pacer.Wait();
        }
        std::cout << "\x1b[H\x1b[2J" << std::flush;
    }
    AudioDevice::SayOff();
    AudioDevice::Close();
    SaveAsPaused();
    return SayWhetherSaved("Saved. Run dovra play again to go on from here.") ? 0 : 1;
}

// Line mode of the whole app: a screen is printed once it has settled (what can be pressed
// stayed the same for a moment), and a line of input answers it: an item's key, b, q, or
// for a field the text on the next line.
int PlayAppByLines() {
    StoryByLines story;
    DetourNotes detours;
    bool quit = false, stuck = false;
    std::string lastShown, settling, actedOn;
    double settledSince = Time::time, quietSince = Time::time, actedAt = -10;
    AudioDevice::Open();
    while (!quit && !stopRequested) {
        Engine::Step();
        AudioDevice::Sync();
        if (detours.Follow()) story.Reshow();
        if (OnStoryScreen()) {
            quit = story.Step();
            quietSince = settledSince = Time::time;
            settling.clear();
            continue;
        }
        if (const OwnView* view = CurrentOwnView()) {
            quit = ViewByLines(*view, detours.JustEntered());
            quietSince = settledSince = Time::time;
            settling.clear();
            continue;
        }
        ScreenView s = ReadScreen();
        std::string signature;
        for (const auto& item : s.items) signature += item.path + '\x1f' + item.label + '\x1f';
        if (signature != settling) {
            settling = signature;
            settledSince = Time::time;
            continue;
        }
        // After a press, the screen gets a moment to answer before the same choice is offered again.
        if (signature == actedOn && Time::time - actedAt < 2) continue;
        if (s.items.empty()) {
            if (Time::time - quietSince > 60) {
                // A screen that offers nothing to press for a minute of story time is a
                // dead end: say which one, and end as a run that could not go on.
                std::cout << "(nothing more happens on the screen \"" << ScreenManager::CurrentScreenName()
                          << "\": nothing to press)\n";
                stuck = true;
                break;
            }
            continue;
        }
        if (Time::time - settledSince < 0.3) continue;
        quietSince = Time::time;
        std::string shown = Join(s.texts, "\x1f") + '\x1e' + signature;
        if (shown != lastShown) {
            for (const auto& l : ComposeScreen(s, kLineModeWidth + 2, nullptr)) std::cout << l << "\n";
            lastShown = shown;
        }
        std::cout << "key, b back, q quit> " << std::flush;
        std::string input;
        if (!std::getline(std::cin, input)) break;
        input = Trim(input);
        if (input.empty()) continue;
        const ScreenItem* item = input.size() == 1 ? ItemForKey(s, input[0]) : nullptr;
        if (item && item->input) {
            std::cout << "text> " << std::flush;
            std::string text;
            if (!std::getline(std::cin, text)) break;
            Node* n = Engine::Find(item->path);
            if (auto* field = n ? n->GetComponent<InputField>() : nullptr) field->Type(Trim(text));
        } else {
            std::optional<std::pair<std::string, std::string>> unused;
            quit = ApplyScreenKey(input[0], s, unused);
        }
        settling.clear();
        actedOn = signature;
        actedAt = Time::time;
    }
    std::cout << "\n";
    SaveAsPaused();
    bool saved = SayWhetherSaved("Saved. Run dovra play again to go on from here.");
    return stuck || !saved ? 1 : 0;
}

}  // namespace

// The first time, the player is asked for a name, as the first-run name panel would.
std::string AskNameOnFirstRun() {
    if (Prefs::HasKey("myname")) return "";
    std::cout << "Welcome to the story. What is your name? (Enter for \"Player\") " << std::flush;
    std::string name;
    if (!std::getline(std::cin, name)) return "";
    return Trim(name);
}

namespace {
// Input fed through a pipe or from a file is someone driving line mode, not a player at a desk.
bool InputIsFed() {
    struct stat st {};
    return fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode));
}
}  // namespace

int RunPlay(CommandContext& ctx, int chapter, const std::string& playerName, PlayMode mode, int64_t maxFrames,
            const std::string& voiceOutFolder, bool watching) {
    if (!ctx.Prepare()) return ctx.exitCode;
    // Before anything is played: progress that can't be saved is said now, not lost later.
    auto unsavable = Prefs::CheckWritable();
    if (!unsavable) unsavable = CheckFolderWritable(DataFolder::Get());
    if (unsavable) {
        std::cerr << "dovra: progress can't be saved: " << *unsavable << "\n";
        return 1;
    }
    bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    bool window = mode == PlayMode::Window || (mode == PlayMode::Auto && DisplayAvailable() && !InputIsFed());
    // What self-voicing says: aloud when the player has it on, into files with --voice-out.
    SelfVoicing aloud([](const Utterance& u) { speech::Speak(u.text, u.language, u.follows); }, true);
    std::unique_ptr<VoiceOut> voiceOut;
    if (!voiceOutFolder.empty()) {
        if (window || terminal) return UsageError("--voice-out plays line by line: feed the input from a pipe or a file");
        if (auto error = VoiceOut::Start(voiceOutFolder, voiceOut)) return UsageError(*error);
    }
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &stop, nullptr);
    StorySession session;
    SceneWatch sceneWatch;
    SceneWatch* watch = watching ? &sceneWatch : nullptr;
    if (window) {
        WindowOptions options;
        options.maxFrames = maxFrames;
        options.stop = &stopRequested;
        options.sayFocused = [&aloud](const std::string& label) { aloud.SayFocused(label); };
        options.watch = watch;
        std::string whyNot;
        if (auto w = GameWindow::Open(options, whyNot)) {
            // The window is the whole app: from start-up and the main menu, or straight
            // into the chapter asked for.
            if (chapter != 0) {
                if (auto error = session.Enter(chapter, playerName)) return UsageError(*error);
            } else {
                if (!playerName.empty()) Session::Current().globals.SetMyName(playerName);
                const auto& screens = ScreenManager::ScreenNames();
                if (screens.empty()) return UsageError("the content has no screens (Dovra/Screens/ScreenList)");
                ScreenManager::LoadScreen(screens[0]);
            }
            return w->Run();
        }
        std::cerr << "dovra: no window (" << whyNot << "); playing in the terminal\n";
    }
    // Line mode waits on each answer, with no frame running that could look at the file.
    if (watch && !terminal) return UsageError("--watch needs the window or a terminal, not line mode");
    if (chapter == 0) {
        // The app as it starts: the loading screen, the first-run panels, the menus.
        if (!playerName.empty()) Session::Current().globals.SetMyName(playerName);
        const auto& screens = ScreenManager::ScreenNames();
        if (screens.empty()) return UsageError("the content has no screens (Dovra/Screens/ScreenList)");
        ScreenManager::LoadScreen(screens[0]);
        if (!terminal) return PlayAppByLines();
        if (!ctx.verbose) Log::SetStderr(Log::StderrMode::Off);
        return PlayAppInTerminal(watch);
    }
    std::string name = playerName.empty() && terminal && chapter > 0 ? AskNameOnFirstRun() : playerName;
    if (auto error = session.Enter(chapter, name)) return UsageError(*error);
    // Without SA_RESTART, so a read waiting for the player's answer returns at once.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    if (terminal) std::signal(SIGTSTP, OnSuspendSignal);
    if (!terminal) return PlayByLines(session);
    // Log lines on stderr would tear the drawn screen; --log-file keeps them.
    if (!ctx.verbose) Log::SetStderr(Log::StderrMode::Off);
    return PlayInTerminal(session, watch);
}

void AddPlayCommand(CLI::App& app, CommandContext& ctx) {
    auto* cmd = app.add_subcommand("play",
                                   "Run the app from start-up (the default): in a window when there is a display, "
                                   "else in the terminal (a key per button, Enter next and 1-4 answer in the story, "
                                   "b or Esc back, q save and quit)");
    static int chapter = 0;
    static std::string name;
    static bool inWindow = false, inTerminal = false;
    static int64_t frames = 0;
    static std::string voiceOut;
    static bool watching = false;
    auto* w = cmd->add_flag("--window", inWindow, "Play in a window (falls back to the terminal when none can open)");
    cmd->add_flag("--terminal", inTerminal, "Play in the terminal even when there is a display")->excludes(w);
    cmd->add_option("--frames", frames, "Window: close after this many frames (for tests)")->check(MoreThanZero());
    cmd->add_option("--voice-out", voiceOut,
                    "Line mode: write what self-voicing says as DIR/0001.wav, ... beside DIR/utterances.jsonl");
    cmd->add_option("--chapter", chapter, "Play chapter N (from 1) directly, as a tap on its row would");
    cmd->add_flag("--watch", watching,
                  "Read the scene file again when it is saved and go on from the same line (window and terminal)");
    cmd->add_option("--name", name,
                    "Your name in the story, stored as the name panel would (default: the saved name, "
                    "\"Player\" at first)");
    cmd->callback([cmd, &ctx] {
        if (!name.empty() && Trim(name).empty()) {
            ctx.exitCode = UsageError("--name needs at least one visible character");
            return;
        }
        if (CodePointCount(name) > GlobalVariables::kMaxNameLength) {
            ctx.exitCode = UsageError("--name takes at most " + std::to_string(GlobalVariables::kMaxNameLength) +
                                      " characters, as the name panel does");
            return;
        }
        PlayMode mode = inWindow ? PlayMode::Window : inTerminal ? PlayMode::Terminal : PlayMode::Auto;
        ctx.exitCode =
            RunPlay(ctx, TypedChapter(cmd->count("--chapter") > 0, chapter), name, mode, frames, voiceOut, watching);
    });
}

}  // namespace dovra
