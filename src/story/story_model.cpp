/*
 * Holds the behaviour of the story model: parsing action strings, choices and their answers, the
 * reading cursor, chapter states, the appearance catalogue and branching rules. The cursor is
 * `currentChapter`, `currentScene`, `currentStoryItem`, `currentLine` and `currentAnswerIndex`;
 * the GetCurrent methods resolve it from chapter down to line, and the GetNext methods move one
 * level and reset the levels below it. A scene's items must be read through `ReadCurrentScene`
 * before items or lines can be found. Scene order and stored chapter states go through the
 * session's globals.
 */
#include "story/story_model.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/text.h"
#include "story/parser.h"
#include "story/session.h"
#include "story/story_languages.h"

namespace dovra {

using ItemType = GlobalEnum::StoryItemType;
using Status = GlobalEnum::ChapterStatus;

// ---------------------------------------------------------------- ActionStory

ActionStory::ActionStory(std::string_view actionString) { SetAction(actionString); }

// Splits at underscores: "Give_sword_2" gives function "Give" with parameters "sword" and "2", and
// "Wait_" gives "Wait" with one empty parameter. Text without an underscore still sets the
// function but is logged, and empty text sets nothing.
void ActionStory::SetAction(std::string_view actionString) {
    if (actionString.empty()) {
        Log::Error("Action prazana string.");
        return;
    }
    size_t at = actionString.find('_');
    if (at == std::string_view::npos) {
        function = std::string(actionString);
        Log::Error("Action bez parametara: " + std::string(actionString));
        return;
    }
    function = std::string(actionString.substr(0, at));
    // Each underscore from the first one on starts one parameter, so their count is the exact
    // number of entries to reserve.
    listParameter.reserve(
        static_cast<size_t>(std::count(actionString.begin() + static_cast<ptrdiff_t>(at), actionString.end(), '_')));
    while (true) {
        size_t start = at + 1;
        at = actionString.find('_', start);
        if (at == std::string_view::npos) {
            listParameter.emplace_back(actionString.substr(start));
            return;
        }
        listParameter.emplace_back(actionString.substr(start, at - start));
    }
}

// ---------------------------------------------------------------- Choices

Choices::Choices(const Choices& other) = default;
Choices& Choices::operator=(const Choices& other) = default;

// An index out of range clears the selection instead of keeping the previous one, so a bad index
// never leaves an older answer in force.
void Choices::SetAnswer(int index) {
    if (index < 0 || static_cast<size_t>(index) >= listAnswers.size()) {
        Log::Error("SetAnswer: no answer " + std::to_string(index) + " among " + std::to_string(listAnswers.size()));
        selectedAnswer = -1;
        return;
    }
    selectedAnswer = index;
}

// The answer is found by its address, not its text, so it must be an element of this choice's own
// list; a copy is logged and leaves the selection unchanged.
void Choices::SetAnswer(const Answer& answer) {
    for (size_t i = 0; i < listAnswers.size(); ++i)
        if (&listAnswers[i] == &answer) {
            selectedAnswer = static_cast<int>(i);
            return;
        }
    Log::Error("SetAnswer: the answer \"" + answer.textAnswer.str() + "\" is not one of this choice's answers");
}

// This getter may also write: with nothing selected it takes over the answer index of the story
// book's cursor, which is how a choice read afresh from its file gets back an answer given
// earlier. It is therefore important that the cursor's answer index is -1 when a new choice is
// reached, as GetNextStoryItem ensures.
Answer* Choices::GetAnswerSelected() {
    if (selectedAnswer < 0 && Session::Current().globals.storyBook) {
        int cursorAnswer = Session::Current().globals.storyBook->GetCurrentAnswerIndex();
        if (cursorAnswer >= 0) SetAnswer(cursorAnswer);
    }
    if (selectedAnswer < 0 || static_cast<size_t>(selectedAnswer) >= listAnswers.size()) return nullptr;
    return &listAnswers[static_cast<size_t>(selectedAnswer)];
}

// Null means either that no answer is selected yet, which is normal, or that the answer's
// idResponse lies outside the list, which is logged.
Response* Choices::GetResponse() {
    Answer* answer = GetAnswerSelected();
    if (!answer) return nullptr;
    if (answer->idResponse < 0 || static_cast<size_t>(answer->idResponse) >= listResponses.size()) {
        Log::Error("Ne postoji responese: " + std::to_string(answer->idResponse));
        return nullptr;
    }
    return &listResponses[static_cast<size_t>(answer->idResponse)];
}

Line* Choices::GetQuestion() { return question ? &*question : nullptr; }

// ---------------------------------------------------------------- ActorData

ActorData::ActorData(std::string name, std::string texture, int isAnima2D, int isTextOnMe)
    : name(std::move(name)), texture(std::move(texture)), isAnima2D(isAnima2D == 1), isTextOnMe(isTextOnMe == 1) {}

// ---------------------------------------------------------------- StoryBook

namespace {
// Gives null for an index outside the list, so cursor values can be tried without a check at each
// caller. The pointer leads into the vector and is lost when the vector grows or is cleared.
template <typename T>
T* At(std::vector<T>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}
bool IsChoice(const StoryItem& item) { return item.type == ItemType::Choices || item.type == ItemType::ChoicesQuest; }
}  // namespace

namespace {
std::vector<ChapterScenes> ScenesOf(const std::vector<StoryChapter>& chapters) {
    std::vector<ChapterScenes> scenes;
    for (const auto& chapter : chapters) {
        auto& entry = scenes.emplace_back(ChapterScenes{chapter.name, {}});
        for (const auto& scene : chapter.listStoryScene) entry.scenes.push_back(scene.nameScene);
    }
    return scenes;
}
}  // namespace

// Languages named by the story win; otherwise the first call searches the folders and keeps the
// result. That kept list is not worked out again here when chapters are added, so the chapters
// should be in place before the first call.
const std::vector<std::string>& StoryBook::OfferedLanguages() const {
    if (namedLanguages) return *namedLanguages;
    if (!foundLanguages) foundLanguages = LanguagesWithEveryScene(ScenesOf(listChapter));
    return *foundLanguages;
}

bool StoryBook::OffersLanguage(std::string_view suffix) const {
    // An empty list means no restriction: every suffix is then accepted, so a story with no
    // complete language can still be opened.
    if (namedLanguages || foundLanguages) {
        const auto& offered = OfferedLanguages();
        return offered.empty() || std::find(offered.begin(), offered.end(), suffix) != offered.end();
    }
    // One language's folders answer for it, unless no language has the whole story.
    return LanguageHasEveryScene(ScenesOf(listChapter), std::string(suffix)) || OfferedLanguages().empty();
}

StoryBook::StoryBook() {
    myAvatarParameterMe.GetAvatarParameterFromDisk();
    myAvatarParameterAvatar.GetAvatarParameterFromDisk();
}

// An index equal to the number of chapters passes, since GetNextChapter leaves the cursor there
// after the last one. With 3 chapters, 3 is returned as it is, while 4 or -1 resets the story and
// gives 0.
int32_t StoryBook::GetCurrentNumOfChapter() {
    if (currentChapter < 0 || static_cast<int64_t>(listChapter.size()) < currentChapter) {
        Session::Current().globals.ResetStory();
        return 0;
    }
    return currentChapter;
}

StoryChapter* StoryBook::GetCurrentChapter() {
    StoryChapter* chapter = At(listChapter, currentChapter);
    if (!chapter) Log::Error("currentChapter < listChapter.Count");
    return chapter;
}

// Scene 0 stands for "not chosen yet" and is replaced by the start scene from the globals: with
// start scene 2 a cursor at 0 becomes 2. If the start scene is 0 too, it is simply asked for again
// next time.
void StoryBook::CheckStartScene() {
    if (currentScene == 0) currentScene = Session::Current().globals.GetStartScene();
}

// The start scene has to be settled before the look-up, or a chapter that starts elsewhere would
// open at its first listed scene.
StoryScene* StoryBook::GetCurrentScene() {
    StoryChapter* chapter = GetCurrentChapter();
    if (!chapter) return nullptr;
    CheckStartScene();
    StoryScene* scene = At(chapter->listStoryScene, currentScene);
    if (!scene) Log::Error("currentScene >= listStoryScene.Count");
    return scene;
}

// Null is also the ordinary sign that the scene's items are used up, hence the information log
// rather than an error. It comes too when the scene has not been read, as its item list is then
// empty.
StoryItem* StoryBook::GetCurrentStoryItem() {
    StoryScene* scene = GetCurrentScene();
    if (!scene) return nullptr;
    auto* slot = At(scene->listStoryItems, currentStoryItem);
    if (!slot) {
        Log::Info("currentStoryItem >= tempScene.listStoryItems.Count");
        return nullptr;
    }
    return slot->get();
}

// A choice reports its own type until an answer is selected and Response from then on, though the
// cursor stays on the same item. No item at all counts as TheEnd.
GlobalEnum::StoryItemType StoryBook::GetCurrentType() {
    StoryItem* item = GetCurrentStoryItem();
    if (!item) return ItemType::TheEnd;
    if (auto* choice = dynamic_cast<Choices*>(item); choice && IsChoice(*item) && choice->GetAnswerSelected())
        return ItemType::Response;
    return item->type;
}

Line* StoryBook::GetCurrentLine() {
    Log::Info("currentStoryItem: " + std::to_string(currentStoryItem));
    Log::Info("currentLine: " + std::to_string(currentLine));
    StoryItem* item = GetCurrentStoryItem();
    if (!item) return nullptr;
    if (auto* choice = dynamic_cast<Choices*>(item)) {
        // Before an answer a choice has just one line, its question at 0. After it, the same
        // `currentLine` counts through the response's lines, which is why SetAnswer puts it back
        // to 0.
        if (!choice->GetAnswerSelected()) return currentLine == 0 ? choice->GetQuestion() : nullptr;
        Response* response = choice->GetResponse();
        return response ? At(response->listLines, currentLine) : nullptr;
    }
    // A block of lines has no answer, so one left in the cursor is dropped here before it can be
    // picked up by a later choice.
    currentAnswerIndex = -1;
    if (auto* block = dynamic_cast<StoryLine*>(item)) return At(block->listLines, currentLine);
    return nullptr;
}

Line* StoryBook::GetCurrentQuestion() {
    auto* choice = dynamic_cast<Choices*>(GetCurrentStoryItem());
    return choice ? choice->GetQuestion() : nullptr;
}

std::vector<Answer>* StoryBook::GetListAnswer() {
    auto* choice = dynamic_cast<Choices*>(GetCurrentStoryItem());
    return choice ? &choice->listAnswers : nullptr;
}

// The cursor moves even when no line follows, so at the end of a block of 3 lines it rests at 3
// and null is returned. CursorInsideScene accepts that position.
Line* StoryBook::GetNextLine() {
    ++currentLine;
    return GetCurrentLine();
}

StoryItem* StoryBook::GetNextStoryItem() {
    currentLine = 0;
    // Without this, the next choice would find the previous choice's index through
    // GetAnswerSelected and count as answered before the player had chosen.
    currentAnswerIndex = -1;
    ++currentStoryItem;
    return GetCurrentStoryItem();
}

// The globals decide which scene follows, so it need not be the next in the list. At the end of a
// chapter null is returned and `currentScene` stays past the last scene until GetNextChapter
// resets it.
StoryScene* StoryBook::GetNextScene() {
    currentStoryItem = 0;
    currentLine = 0;
    currentAnswerIndex = -1;
    currentScene = Session::Current().globals.GetNextScene();
    // Running past the chapter's last scene is the normal end of a chapter, not a fault.
    if (StoryChapter* chapter = At(listChapter, currentChapter))
        if (currentScene >= static_cast<int32_t>(chapter->listStoryScene.size())) {
            Log::Info("the chapter has no scene after this one");
            return nullptr;
        }
    return GetCurrentScene();
}

StoryChapter* StoryBook::GetNextChapter() {
    // Zero lets CheckStartScene choose the new chapter's start scene on the next look-up. After
    // the last chapter the result is null.
    currentScene = 0;
    currentStoryItem = 0;
    currentLine = 0;
    currentAnswerIndex = -1;
    ++currentChapter;
    return GetCurrentChapter();
}

// Records the answer both in the cursor and in the choice, and sets the line to 0 so that reading
// goes on at the first line of the response. The actions are returned as a copy, so they stay
// usable when the scene's items are cleared or read again. The list is empty when the item is not
// a choice.
std::vector<ActionStory> StoryBook::SetAnswer(int32_t answerIndex) {
    currentLine = 0;
    currentAnswerIndex = answerIndex;
    auto* choice = dynamic_cast<Choices*>(GetCurrentStoryItem());
    if (!choice) {
        Log::Error("SetAnswer: the current story item is not a choice");
        return {};
    }
    choice->SetAnswer(answerIndex);
    Answer* answer = choice->GetAnswerSelected();
    return answer ? answer->actions : std::vector<ActionStory>{};
}

void StoryBook::ReadCurrentScene() {
    StoryScene* scene = GetCurrentScene();
    if (!scene) {
        Log::Error("THE END OF STORY!!!!");
        return;
    }
    // The position can only be checked after this read, since the number of items and lines is
    // known from the scene's content.
    Parser::ReadXMLScene(*scene);
    if (CursorInsideScene(*scene)) return;
    // Only a stored position can point past what the scene holds when it starts.
    Session::Current().globals.RestartChapterAfterBadPosition();
    // The restart may have moved the cursor to another scene, so the scene is looked up again
    // instead of reading the old pointer's scene a second time.
    if (StoryScene* start = GetCurrentScene()) Parser::ReadXMLScene(*start);
}

bool StoryBook::CursorInsideScene(const StoryScene& scene) const {
    const auto& items = scene.listStoryItems;
    if (currentStoryItem < 0 || currentLine < 0 || currentAnswerIndex < -1) return false;
    if (items.empty()) return currentStoryItem == 0 && currentLine == 0;
    if (static_cast<size_t>(currentStoryItem) >= items.size()) return false;
    const StoryItem* item = items[static_cast<size_t>(currentStoryItem)].get();
    if (const auto* choice = dynamic_cast<const Choices*>(item)) {
        if (currentAnswerIndex < 0) return currentLine == 0;
        if (static_cast<size_t>(currentAnswerIndex) >= choice->listAnswers.size()) return false;
        int32_t response = choice->listAnswers[static_cast<size_t>(currentAnswerIndex)].idResponse;
        if (response < 0 || static_cast<size_t>(response) >= choice->listResponses.size()) return currentLine == 0;
        return static_cast<size_t>(currentLine) <=
               choice->listResponses[static_cast<size_t>(response)].listLines.size();
    }
    if (const auto* block = dynamic_cast<const StoryLine*>(item))
        return static_cast<size_t>(currentLine) <= block->listLines.size();
    return currentLine == 0;
}

// Frees the content but keeps chapters and scenes with their names and states. Item, line and
// answer pointers obtained earlier must not be used afterwards, and a scene has to be read again
// before it is shown.
void StoryBook::ClearAllStoryItems() {
    for (auto& chapter : listChapter)
        for (auto& scene : chapter.listStoryScene) {
            scene.listStoryItems.clear();
            scene.fileText.reset();
        }
}

// The state is kept twice, in the chapter and in the globals, so changes should go through here to
// keep the two equal. An index outside the list is ignored.
void StoryBook::SetChapterStatus(int32_t chapterIndex, GlobalEnum::ChapterStatus status) {
    StoryChapter* chapter = At(listChapter, chapterIndex);
    if (!chapter) return;
    chapter->state = status;
    Session::Current().globals.SetChapterStatus(chapterIndex, static_cast<int32_t>(status));
}

void StoryBook::SetChaoterUnlockAtIndex(int32_t chapterIndex) { SetChapterStatus(chapterIndex, Status::Unlock); }

// The chapter is recognised by its address, so it must be an element of listChapter. The first
// chapter is left in its present state.
void StoryBook::SetChaoterUnlock(const StoryChapter& chapter) {
    for (size_t i = 0; i < listChapter.size(); ++i)
        if (&listChapter[i] == &chapter) {
            if (i > 0) SetChapterStatus(static_cast<int32_t>(i), Status::Unlock);
            return;
        }
}

// Only a locked chapter changes; one in another state, such as already begun or completed, is not
// put back to merely unlocked.
void StoryBook::SetChapterAvailable(int32_t chapterIndex) {
    StoryChapter* chapter = At(listChapter, chapterIndex);
    if (chapter && chapter->state == Status::Lock) SetChapterStatus(chapterIndex, Status::Unlock);
}

// ---------------------------------------------------------------- appearance catalogue

namespace {
// Adds an entry under its id; the id is copied before the entry is moved into the map.
template <typename V>
bool AddById(OrderedMap<std::string, V>& map, std::string V::*id, V&& entry) {
    std::string key = entry.*id;
    return map.insert(std::move(key), std::move(entry));
}
}  // namespace

// The member pointer names the field that holds the id, so one helper serves all types. Skin and
// hair colours go to separate maps, so the same id may be used in both.
bool StoryBook::AddSkinColor(MyColor color) { return AddById(dicColorSkin, &MyColor::idCol, std::move(color)); }
bool StoryBook::AddHairColor(MyColor color) { return AddById(dicColorHair, &MyColor::idCol, std::move(color)); }
bool StoryBook::AddHairType(HairType hairType) {
    return AddById(dicHairType, &HairType::idHairType, std::move(hairType));
}
bool StoryBook::AddClothesType(ClothesType clothes) {
    return AddById(dicClothesType, &ClothesType::idClothes, std::move(clothes));
}

const MyColor* StoryBook::GetSkinColor(std::string_view id) const { return dicColorSkin.get(std::string(id)); }
const MyColor* StoryBook::GetHairColor(std::string_view id) const { return dicColorHair.get(std::string(id)); }
const HairType* StoryBook::GetHairType(std::string_view id) const { return dicHairType.get(std::string(id)); }
const ClothesType* StoryBook::GetClothesType(std::string_view id) const { return dicClothesType.get(std::string(id)); }

namespace {
// The result points into the map and copies no entries, so it should not be kept across changes to
// the catalogue. Its order is the map's own.
template <typename V>
std::vector<const V*> Values(const OrderedMap<std::string, V>& map) {
    std::vector<const V*> out;
    out.reserve(map.size());
    for (const auto& [key, value] : map) out.push_back(&value);
    return out;
}
}  // namespace

std::vector<const MyColor*> StoryBook::GetListSkinColors() const { return Values(dicColorSkin); }
std::vector<const HairType*> StoryBook::GetListHairType() const { return Values(dicHairType); }
std::vector<const ClothesType*> StoryBook::GetAllClothes(std::string_view) const { return Values(dicClothesType); }

// A count of 0 or less gives "none", 1 gives "1" and 3 gives "1 to 3".
std::string PlayableChapters(const StoryBook& book) {
    const int playable = book.numberOfStoryChapter;
    return playable <= 0 ? "none" : playable == 1 ? "1" : "1 to " + std::to_string(playable);
}

std::string DescribeChapterCount(const StoryBook& book) {
    const size_t listed = book.listChapter.size();
    std::string text = "the story has " + std::to_string(listed) + (listed == 1 ? " chapter" : " chapters");
    // With 3 chapters all playable the text is "the story has 3 chapters, 1 to 3"; with 5 listed
    // and 3 playable it ends in "1 to 3 playable". A negative count turns into a huge unsigned
    // number here, never equals the listed one and ends in "none playable".
    if (static_cast<size_t>(book.numberOfStoryChapter) == listed) return text + ", " + PlayableChapters(book);
    return text + ", " + PlayableChapters(book) + " playable";
}

// Names are tried before numbers, so a scene named "2" is found by its name even if it is not the
// second. Otherwise numbers count from `firstNumber`: with 1, "3" gives index 2. The result is -1
// when neither fits.
int FindScene(const StoryChapter& chapter, const std::string& typed, int firstNumber) {
    const auto& scenes = chapter.listStoryScene;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].nameScene == typed) return static_cast<int>(i);
    int number = 0;
    if (!ParseInt(typed, number) || number < firstNumber) return -1;
    // The subtraction is done in 64 bits because a large number less a negative `firstNumber`
    // would overflow an int.
    const int64_t index = int64_t{number} - firstNumber;
    return index < static_cast<int64_t>(scenes.size()) ? static_cast<int>(index) : -1;
}

// The first rule for a chapter or scene decides; check reports any later one.
const BranchingRules::Start* BranchingRules::StartOf(std::string_view chapterName) const {
    // The name must match exactly. The returned pointer leads into the rule list, and null means
    // that the chapter has no start rule.
    for (const auto& rule : starts)
        if (rule.chapter == chapterName) return &rule;
    return nullptr;
}

const BranchingRules::Check* BranchingRules::CheckOf(std::string_view sceneName) const {
    for (const auto& rule : checks)
        if (rule.scene == sceneName) return &rule;
    return nullptr;
}

}  // namespace dovra
