// `dovra jump CHAPTER SCENE [ITEM]`: the test panel's jump from the command line. The story
// position of the data folder is put at the start of a scene (or of one of its story items)
// and stored, so the next run of the story goes on from there.
#include <iostream>

#include "app/commands.h"
#include "platform/prefs.h"
#include "platform/text.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "testtools/help_test.h"

namespace dovra {

namespace {

struct JumpOptions {
    int chapter = 0;
    std::string scene;
    int item = 0;
};

int RunJump(CommandContext& ctx, const JumpOptions& o) {
    if (!ctx.Prepare()) return ctx.exitCode;
    // The book as the main menu builds it, with the stored language and progress.
    Session::Current().general.SetStoryShop();
    Session::Current().globals.SetStoryBook();
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book || book->listChapter.empty()) {
        std::cerr << "dovra: the story book has no chapters\n";
        return 1;
    }
    if (o.chapter < 1 || o.chapter > static_cast<int>(book->listChapter.size())) {
        std::cerr << "dovra: there is no chapter " << o.chapter << " (the story has " << book->listChapter.size()
                  << "); nothing moved\n";
        return 1;
    }
    const int chapter = o.chapter - 1;
    int scene = -1;
    if (chapter >= 0 && chapter < static_cast<int>(book->listChapter.size())) {
        const auto& scenes = book->listChapter[static_cast<size_t>(chapter)].listStoryScene;
        for (size_t i = 0; i < scenes.size() && scene < 0; ++i)
            if (scenes[i].nameScene == o.scene) scene = static_cast<int>(i);
    }
    if (scene < 0 && !ParseInt(o.scene, scene)) {
        std::cerr << "dovra: there is no scene \"" << o.scene << "\" in chapter " << o.chapter
                  << " (a scene name or a 0-based position); nothing moved\n";
        return 1;
    }
    if (auto error = HelpTest::JumpTo(chapter, scene, o.item)) {
        std::cerr << "dovra: " << *error << "; nothing moved\n";
        return 1;
    }
    if (Prefs::HasPendingWrites()) {
        std::cerr << "dovra: the position can't be saved: " << Prefs::SaveError() << '\n';
        return 1;
    }
    const StoryChapter& c = book->listChapter[static_cast<size_t>(chapter)];
    std::cout << "The story goes on at chapter " << o.chapter << ", "
              << c.listStoryScene[static_cast<size_t>(scene)].nameScene << ", story item " << o.item << ".\n";
    if (c.state == GlobalEnum::ChapterStatus::Unlock)
        std::cout << "Play it with: dovra play --chapter " << o.chapter << '\n';
    else
        std::cout
            << "The chapter is not open yet; the test panel (player name Probator) starts it from the main menu.\n";
    return 0;
}

}  // namespace

void AddJumpCommand(CLI::App& app, CommandContext& ctx) {
    auto* cmd = app.add_subcommand("jump",
                                   "Put the saved story position at the start of a scene, or of one of its story\n"
                                   "items, as the test panel's jump does (for authors and testers)");
    static JumpOptions o;
    cmd->add_option("CHAPTER", o.chapter, "Chapter, from 1")->required();
    cmd->add_option("SCENE", o.scene, "Scene of the chapter: its name (scene_2) or 0-based position")->required();
    cmd->add_option("ITEM", o.item, "Story item of the scene to start at, 0-based (default 0)");
    cmd->callback([&ctx] { ctx.exitCode = RunJump(ctx, o); });
}

}  // namespace dovra
