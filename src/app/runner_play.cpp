#include "app/runner_play.h"

#include "story/line_fault.h"

#include <algorithm>
#include <cmath>

#include "app/story_session.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "story/line_fault.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

// The story clock counts frames of the story screen's fixed frame time, as the tester's
// waits are counted there.
constexpr double kFrame = 1.0 / 60;
constexpr int64_t Frames(double seconds) { return static_cast<int64_t>(seconds * 60 + 0.999); }
constexpr int64_t kSceneStart = Frames(0.5);  // the story screen waits before its first line
constexpr int64_t kLineFrames = 1 + Frames(0.6);  // whole line a frame after it is shown, "next" 0.6 s on
constexpr int64_t kAnswerFrames = Frames(1.5);

// A line's action that leaves the story screen for one of the story's own detours, and the
// key that marks the detour taken: the first time the line is shown the story goes there;
// back on the line (the marker set) the story goes on by itself and clears the marker.
struct Detour {
    const char* action;
    const char* marker;
    const char* screen;
    bool comesBack;  // a flyby plays and returns to the story by itself
};
constexpr Detour kDetours[] = {
    {"ShowEditAvatar", "ShowEditAvatar", "EditorCharacter", false},
    {"ShowEditBackground", "ShowEditBackground", "scene_EditorBackground", false},
    {"ShowOwlScene", "DovraShowOwlScene", "scene_CastleFlyby", true},
    {"ShowOwlRibbonScene", "DovraShowOwlRibbonScene", "scene_OwlRibbon", true},
};

const Detour* DetourOf(const Line* line) {
    if (!line) return nullptr;
    for (const ActionStory& action : line->actions)
        for (const Detour& d : kDetours)
            if (action.function == d.action) return &d;
    return nullptr;
}

}  // namespace

RunnerPlay PlayByRunner(std::mt19937& random, double maxSeconds, double idleSeconds) {
    RunnerPlay run;
    StoryFlow& flow = TheStoryFlow();
    StoryBook* book = Session::Current().globals.storyBook.get();
    int64_t frame = 0;
    auto seconds = [&] { return static_cast<double>(frame) * kFrame; };
    int subscription = flow.Events().Add([&](const StoryEvent& e) {
        if (e.kind != StoryEventKind::LineShown) return;
        ++run.lines;
        std::pair<int, std::string> at{e.at.chapter, e.at.sceneName};
        if (std::find(run.scenes.begin(), run.scenes.end(), at) == run.scenes.end()) run.scenes.push_back(at);
    });
    // A run nobody reads keeps no history, seen marks or steps back.
    flow.KeepReadingAids(false);
    flow.ScreenCreated();
    frame += kSceneStart;
    flow.EnterScene();
    while (run.reason.empty()) {
        if (seconds() > maxSeconds) {
            run.reason = "time limit";
            break;
        }
        switch (flow.End()) {
            case StoryEnd::Scene:
                // The story screen is built again for the next scene.
                flow.ScreenCreated();
                frame += kSceneStart;
                flow.EnterScene();
                continue;
            case StoryEnd::Chapter:
            case StoryEnd::Story:
                // Off the story screen both go to the end menu.
                run.reason = "screen";
                run.screen = "EndMenu";
                continue;
            case StoryEnd::None: break;
        }
        if (flow.Current().question) {
            if (flow.Answers().empty()) {
                run.reason = "stuck";
                run.stuckAt = DescribeStoryState();
                continue;
            }
            frame += kAnswerFrames;
            flow.Choose(random() % flow.Answers().size());
            continue;
        }
        const Line* line = book ? book->GetCurrentLine() : nullptr;
        // A speaker the story book doesn't cast is read in the common text panel on the
        // story screen, and said so; the story goes on.
        if (line && !book->dicActorsData.contains(line->actor)) ReportSpeakerNotInCast(line->actor);
        if (const Detour* detour = DetourOf(line)) {
            if (Prefs::HasKey(detour->marker)) {
                Prefs::DeleteKey(detour->marker);
            } else if (!detour->comesBack) {
                // The tester presses nothing on an editor: its run ends there, as on the
                // story screen, idle, or at once when this program has no such screen.
                run.screen = detour->screen;
                if (Resources::Exists("Dovra/Screens/" + run.screen, ".json")) {
                    frame += Frames(idleSeconds);
                    run.reason = "idle";
                } else {
                    run.reason = "screen";
                }
                continue;
            }
        }
        frame += kLineFrames;
        if (!flow.Next()) {
            run.reason = "stuck";
            run.stuckAt = DescribeStoryState();
        }
    }
    flow.Events().Remove(subscription);
    flow.KeepReadingAids(true);
    run.seconds = seconds();
    return run;
}

}  // namespace dovra
