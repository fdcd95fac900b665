#pragma once
// A clean story world per test: statics back to their start values, an in-memory preference
// store, a temporary data folder, the log captured, and a content root (the small fixture
// story unless a test lays out its own).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "app/process_state.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "story/general_global_variables.h"
#include "story/parser.h"
#include "story/session.h"

namespace dovra::testing {

inline const std::filesystem::path kStoryFixture = std::filesystem::path(DOVRA_FIXTURES) / "story" / "basic";

class StoryWorld : public ::testing::Test {
protected:
    TempFolder temp;

    void SetUp() override {
        ResetProcessState();
        Log::SetStderr(Log::StderrMode::Off);
        Prefs::OpenInMemory();
        DataFolder::Set(temp / "data");
        Resources::SetContentRoot(kStoryFixture);
        Session::Current().general.strMyLanguage = "_eng";
    }
    void TearDown() override {
        ResetProcessState();
        Log::SetStderr(Log::StderrMode::Off);
    }

    // A content root of the test's own under the temp folder; files are written by Write.
    std::filesystem::path OwnContent() {
        auto root = temp / "content";
        std::filesystem::create_directories(root / "Dovra" / "XML");
        Resources::SetContentRoot(root);
        return root;
    }
    void Write(const std::string& resourceFile, const std::string& text) {
        auto file = Resources::ContentRoot() / resourceFile;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // A story book built as the main menu builds it.
    StoryBook& BuildBook() {
        Session::Current().globals.SetStoryBook();
        return *Session::Current().globals.storyBook;
    }

    // A book made in memory: chapters by name, each with its scene names.
    StoryBook& MakeBook(const std::vector<std::pair<std::string, std::vector<std::string>>>& chapters) {
        Session::Current().globals.storyBook = std::make_unique<StoryBook>();
        for (const auto& [name, scenes] : chapters) {
            StoryChapter chapter;
            chapter.name = name;
            for (const auto& sceneName : scenes) {
                StoryScene scene;
                scene.nameChapter = name;
                scene.nameScene = sceneName;
                chapter.listStoryScene.push_back(std::move(scene));
            }
            Session::Current().globals.storyBook->listChapter.push_back(std::move(chapter));
        }
        return *Session::Current().globals.storyBook;
    }

    static std::vector<std::string> Messages(LogLevel level) {
        std::vector<std::string> out;
        for (const auto& line : Log::Captured())
            if (line.level == level) out.push_back(line.message);
        return out;
    }
    static std::vector<std::string> Errors() { return Messages(LogLevel::Error); }
};

// "Function_p1_p2" back from an action, for compact expectations.
inline std::string ActionText(const ActionStory& action) {
    std::string out = action.function.value_or("<none>");
    for (const auto& p : action.listParameter) out += "_" + p;
    return out;
}
inline std::vector<std::string> ActionTexts(const std::vector<ActionStory>& actions) {
    std::vector<std::string> out;
    for (const auto& a : actions) out.push_back(ActionText(a));
    return out;
}

}  // namespace dovra::testing
