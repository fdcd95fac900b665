// `dovra shot`: one state of a screen drawn offscreen into a PNG, with no display. The
// story screen is reached the way a player would reach it: the chapter entered from its
// row, the scene set on the cursor, and the scene's lines tapped through (each shown
// whole, the first answer taken at a choice) up to the line asked for. Progress goes to a
// throwaway data folder, so a shot never moves a player's saved place.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/commands.h"
#include "app/story_session.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "playback/story_runner.h"
#include "render/painter.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

struct ShotOptions {
    std::string screen = "scene_Template";
    int chapter = 1;
    std::string scene;
    int line = 1;
    std::string out;
    std::string size = "1080x1920";
    double settle = 1.5;
    std::string language;
};

// Taps through the scene until its `line`-th line (from 1; a choice's question counts as
// one) stands whole. False when the scene ends first or nothing moves for a minute of
// story time.
bool ReachLine(StorySession& session, int line) {
    int shown = 0;
    StoryRunner::Events().Add([&shown](const StoryEvent& e) {
        if (e.kind == StoryEventKind::LineEnded || e.kind == StoryEventKind::AnswersOffered) ++shown;
    });
    double quiet = Time::time;
    int seen = 0;
    while (Time::time - quiet < 60) {
        Engine::Step();
        if (session.Ended()) return false;
        if (StoryRunner::Typing()) StoryRunner::ShowWholeLine();
        bool choice = !StoryRunner::Answers().empty() && StoryRunner::AllAnswersPressable();
        if (!choice && !StoryRunner::LineEnded()) continue;
        if (shown != seen) quiet = Time::time, seen = shown;
        if (shown >= line) return true;
        if (choice) StoryRunner::Choose(0);
        else StoryRunner::Next();
    }
    return false;
}

int RunShot(CommandContext& ctx, const ShotOptions& o) {
    int width = 0, height = 0;
    if (auto error = ParsePictureSize(o.size, width, height)) return UsageError(*error);
    if (o.line < 1) return UsageError("--line counts from 1");
    ThrowawayFolder folder;
    if (ctx.dataDir.empty()) ctx.dataDir = folder.path;
    if (!ctx.Prepare()) return ctx.exitCode;
    if (ScreenManager::PositionOf(o.screen) < 0) return UsageError("no screen \"" + o.screen + "\" in the screen list");
    if (!o.language.empty()) {
        if (!GeneralGlobalVariables::IsListedLanguage(o.language))
            return UsageError("--lang takes a language suffix such as _usa or _ar");
        Session::Current().general.SetMyLanguge(o.language);
    }
    Screen::width = width;
    Screen::height = height;

    StorySession session;
    // The start-up screens open as a run opens them; every other screen is reached from
    // the story screen of the chapter and scene asked for, as a player reaches it (with the
    // story book built and the scene's background set).
    bool fromStart = o.screen == "Loading" || o.screen == "MainMenu";
    if (!fromStart) {
        // The data folder's name ("Player" for a fresh one), as the player would see it.
        if (auto error = session.Enter(o.chapter)) return UsageError(*error);
        if (!o.scene.empty()) {
            const StoryChapter& chapter = Session::Current().globals.storyBook->listChapter[size_t(o.chapter - 1)];
            int index = FindScene(chapter, o.scene);
            if (index < 0)
                return UsageError("chapter " + std::to_string(o.chapter) + " has no scene \"" + o.scene +
                                  "\" (a name, or 1 to " + std::to_string(chapter.listStoryScene.size()) + ")");
            Session::Current().globals.storyBook->SetCurrentScene(index);
        }
    }
    if (o.screen == "scene_Template") {
        if (!ReachLine(session, o.line)) {
            std::cerr << "dovra: the scene ended or stopped before line " << o.line
                      << (session.Ended() ? " (" + session.EndLine() + ")" : std::string()) << '\n';
            return 1;
        }
        // A line is shot as it is read: once the chapter title card or a cover is gone.
        SettleUntilReadable();
    } else {
        if (!fromStart) Engine::Step();  // the story screen sets its background up
        // The end menu opens when the chapter ends, and the story has moved on to the next.
        if (o.screen == "EndMenu") Session::Current().globals.storyBook->GetNextChapter();
        ScreenManager::LoadScreen(o.screen);
        Engine::Step();
        if (ScreenManager::CurrentScreenName() != o.screen) {
            std::cerr << "dovra: the screen " << o.screen << " couldn't be shown: " << ScreenManager::LastLoadError()
                      << '\n';
            return 1;
        }
    }
    Engine::StepSeconds(o.settle);
    auto picture = RenderScreen(width, height);
    if (!picture || !SavePngOutput(*picture, o.out)) return 1;
    return 0;
}

}  // namespace

void AddShotCommand(CLI::App& app, CommandContext& ctx) {
    auto* cmd = app.add_subcommand("shot",
                                   "Draw one state of a screen into a PNG, without a display: the story screen "
                                   "at a chapter, scene and line, or any other screen as it opens (reached from that "
                                   "chapter and scene's story screen, as a player reaches it; the end menu as the "
                                   "chapter's end opens it)");
    static ShotOptions o;
    cmd->add_option("--screen", o.screen, "Screen to draw (default scene_Template, the story screen)");
    cmd->add_option("--chapter", o.chapter, "Chapter, from 1 (default 1)");
    cmd->add_option("--scene", o.scene, "Scene of the chapter: its name or its place from 1 (default: its first)");
    cmd->add_option("--line", o.line,
                    "The scene's line to show, from 1, tapping through and taking first answers (default 1)");
    cmd->add_option("--lang", o.language, "Language suffix of the story and screen texts, e.g. _ar (default: the data folder's language, _usa for a "
                    "fresh one)");
    cmd->add_option("--out", o.out, "PNG file to write")->required();
    cmd->add_option("--size", o.size, "Picture size WIDTHxHEIGHT (default 1080x1920)");
    cmd->add_option("--settle", o.settle,
                    "Story seconds to let animations run before drawing, after any chapter title or cover over the "
                    "line has gone (default 1.5)")
        ->check(CLI::Range(0.0, 60.0));
    cmd->callback([cmd, &ctx] {
        o.chapter = cmd->count("--chapter") ? TypedChapter(true, o.chapter) : 1;
        ctx.exitCode = RunShot(ctx, o);
    });
}

}  // namespace dovra
