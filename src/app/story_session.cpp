#include "app/story_session.h"

#include "i18n/language_manager.h"

#include "platform/engine.h"
#include "platform/node.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "playback/moment_controler.h"
#include "playback/phone.h"
#include "playback/story_runner.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

StorySession::StorySession() {
    // A screen this version has no file for ends the run as soon as the story asks for it,
    // before the loader would report the missing file as a content fault.
    storyEvents = StoryRunner::Events().Add([this](const StoryEvent& e) {
        if (e.kind == StoryEventKind::ScreenAsked && missing.empty() &&
            !Resources::Exists("Dovra/Screens/" + e.screen, ".json"))
            missing = e.screen;
    });
    subscription = ScreenManager::OnScreenLoaded([this](const std::string& name, bool ok) {
        if (ok) {
            loaded.push_back(name);
            // The front ends that enter a chapter directly follow the story and its detours;
            // the end menu and the main menu end their run.
            if ((name == "EndMenu" || name == "MainMenu") && missing.empty()) {
                missing = name;
                leftStory = true;
                // The run ends before the end menu starts up: its one change to the story,
                // opening the chapter it offers, is made here, so a later run can play it.
                StoryBook* book = Session::Current().globals.storyBook.get();
                if (name == "EndMenu" && book) book->SetChapterAvailable(book->PeekCurrentChapter());
            }
        } else if (missing.empty()) {
            missing = name;
            // A screen whose file is there failed to build: a content fault, not a screen
            // this program lacks.
            if (Resources::Exists("Dovra/Screens/" + name, ".json")) loadError = ScreenManager::LastLoadError();
            // Without its story screen the story can't be shown at all: a content fault too.
            else if (name == "scene_Template") loadError = "its file Dovra/Screens/scene_Template.json is missing";
        }
    });
}

StorySession::~StorySession() {
    ScreenManager::Unsubscribe(subscription);
    StoryRunner::Events().Remove(storyEvents);
}

std::optional<std::string> StorySession::Enter(int chapter, const std::string& playerName) {
    if (auto error = Open(chapter, playerName)) return error;
    ScreenManager::LoadScreen("scene_Template");
    return std::nullopt;
}

std::optional<std::string> StorySession::Open(int chapter, const std::string& playerName) {
    Session::Current().general.SetStoryShop();
    Session::Current().globals.SetStoryBook();
    // The main menu's language start-up makes the story language (as the book has settled
    // it) the screen language too, with its table of screen texts; this front end starts
    // without that menu.
    LanguageManager::chosenLanguage = Session::Current().general.strMyLanguage;
    LanguageManager::RefreshTexts();
    if (!playerName.empty()) Session::Current().globals.SetMyName(playerName);
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book || book->listChapter.empty()) return "the story book has no chapters";
    const int count = static_cast<int>(book->listChapter.size());
    if (chapter < 0) return "chapters count from 1: " + DescribeChapterCount(*book);
    const int index = chapter > 0 ? chapter - 1 : book->PeekCurrentChapter();
    if (index >= count && chapter == 0) return "every chapter has been played (play one again with --chapter N)";
    if (index < 0 || index >= count)
        return "there is no chapter " + std::to_string(chapter) + ": " + DescribeChapterCount(*book);
    const StoryChapter& c = book->listChapter[index];
    const std::string number = std::to_string(index + 1);
    if (c.state == GlobalEnum::ChapterStatus::Lock && !c.listStoryScene.empty()) {
        std::string open;
        for (int i = 0; i < count; ++i)
            if (book->listChapter[i].state == GlobalEnum::ChapterStatus::Unlock &&
                !book->listChapter[i].listStoryScene.empty())
                open += (open.empty() ? "" : ", ") + std::to_string(i + 1);
        // What opens it: the chapter before it played to its end (its last line sets
        // "Finished_" + its name), unless that has happened already.
        const bool before = index > 0 && !Prefs::HasKey("Finished_" + book->listChapter[index - 1].name);
        return "chapter " + number + " is locked" +
               (before ? " until chapter " + std::to_string(index) + " is played to its end" : std::string()) +
               (open.empty() ? std::string() : " (open now: " + open + ")");
    }
    if (c.state != GlobalEnum::ChapterStatus::Unlock || c.listStoryScene.empty())
        return "chapter " + number + " (" + std::string(EnumName(c.state).value_or("no state")) +
               ") isn't playable: the playable ones are " + PlayableChapters(*book);
    Session::Current().globals.SetChapterStory(index);
    // The main menu would be the first screen of a run; this front end starts on the story.
    Session::Current().globals.isFirstSceneLoaded = true;
    return std::nullopt;
}

std::string StorySession::EndLine() const {
    if (Broken()) return "The screen " + missing + " couldn't be built (" + loadError + "); run dovra check.";
    if (leftStory) return EndLine(missing, false);
    return EndLine(missing);
}

std::string StorySession::EndLine(const std::string& screen, bool notBuilt) {
    struct Where {
        const char* screen;
        const char* lead;
        const char* what;
    };
    static constexpr Where places[] = {
        {"EndMenu", "The chapter is over: the story went to", "the end menu"},
        {"MainMenu", "You left the story (your place is saved): it went to", "the main menu"},
        {"EditorCharacter", "The story went to", "the avatar editor"},
        {"scene_CastleFlyby", "The story went to", "the lighthouse flyby"},
        {"scene_OwlRibbon", "The story went to", "the owl ribbon flyby"},
        {"scene_EditorBackground", "The story went to", "the background editor"},
        {"SoundEditor", "The story went to", "the sound editor"},
    };
    for (const auto& p : places)
        if (screen == p.screen)
            return std::string(p.lead) + " " + p.what + " (" + screen + ")" +
                   (notBuilt ? ", which this player doesn't have yet." : ".");
    return "The story went to the screen " + screen + (notBuilt ? ", which this player doesn't have yet." : ".");
}

namespace {

const Text* ShownText(Node* node) {
    if (!node || !node->ActiveInHierarchy() || EffectiveAlpha(node) <= 0) return nullptr;
    auto* t = node->GetComponent<Text>();
    return t && t->IsEnabled() ? t : nullptr;
}

bool StoryScreenUp() {
    return ScreenManager::CurrentScreenName() == "scene_Template" && Engine::Find(stage_paths::kTalk);
}

// A moment is named by its caption, else by its object's name; a phone shown gives its
// messages, those scrolled out of its screen too.
void ReadMomentAndPhone(StageView& v) {
    Node* canvas = Engine::Find("Canvas");
    if (auto* moments = canvas ? canvas->GetComponent<MomentControler>() : nullptr)
        if (Node* shown = moments->ShownMoment(); shown && shown->ActiveInHierarchy()) {
            const Text* caption = ShownText(shown->FindDeep("Caption"));
            v.moment = caption ? caption->GetText() : shown->Name();
        }
    for (const PhoneMessage& message : ShownPhoneMessages())
        v.phone.emplace_back(StoryRunner::DisplayName(message.sender),
                             ReplaceAll(ReplaceAll(message.text, "****", Session::Current().globals.strMyName), "++++",
                                        Session::Current().globals.strMyAvatarName));
}

}  // namespace

// Names the state the story is in, for a run that stops there.
std::string DescribeStoryState() {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book) return "no story book";
    std::string where = "chapter " + std::to_string(book->PeekCurrentChapter() + 1);
    if (StoryScene* scene = book->GetCurrentScene()) where += ", " + scene->nameScene;
    where += ", item " + std::to_string(book->GetCurrentNumOfStoryItem()) + ", line " +
             std::to_string(book->GetCurrentNumOfLine());
    if (StoryItem* item = book->GetCurrentStoryItem()) {
        where += " (" + std::string(EnumName(item->type).value_or("?"));
        if (auto* choice = dynamic_cast<Choices*>(item); choice && choice->listAnswers.empty())
            where += " without answers";
        where += ")";
    }
    return where;
}

StageView ReadStage() {
    StageView v;
    v.onStoryScreen = StoryScreenUp();
    if (!v.onStoryScreen) return v;
    if (auto* t = ShownText(Engine::Find(stage_paths::kChapterTitle))) v.title = t->GetText();
    if (auto* t = ShownText(Engine::Find(stage_paths::kNoteText))) v.note = t->GetText();
    ReadMomentAndPhone(v);

    const ShownLine& line = StoryRunner::Current();
    v.leaving = StoryRunner::Leaving();
    if (!line.present) return v;
    v.speaker = line.speaker;
    v.displayName = line.displayName;
    v.text = StoryRunner::ShownText();
    v.plainText = line.plainText;
    v.italic = line.italic;
    v.rightToLeft = line.rightToLeft;
    v.typing = StoryRunner::Typing();
    v.lineEnded = StoryRunner::LineEnded();
    for (const auto& answer : StoryRunner::Answers()) {
        ++v.answersOffered;
        if (answer.pressable) v.answers.push_back(answer.text);
    }
    return v;
}

bool StageTakesATap() {
    if (!StoryScreenUp() || StoryRunner::Leaving()) return true;
    if (!StoryRunner::Current().present) return false;
    if (StoryRunner::Typing() || StoryRunner::LineEnded()) return true;
    for (const auto& answer : StoryRunner::Answers())
        if (answer.pressable) return true;
    return false;
}

bool StageCovered() {
    if (ScreenManager::CurrentScreenName() != "scene_Template") return false;
    for (const char* path : {stage_paths::kChapterName, stage_paths::kBackgroundProlog, stage_paths::kTransitionCover})
        if (Node* cover = Engine::Find(path); cover && cover->ActiveInHierarchy() && EffectiveAlpha(cover) > 0.01f)
            return true;
    return false;
}

bool SettleUntilReadable(double limit) {
    const double until = Time::time + limit;
    while (StageCovered()) {
        if (Time::time >= until) return false;
        Engine::Step();
    }
    return true;
}

}  // namespace dovra
