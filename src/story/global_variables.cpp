/*
 * Keeps one story's cursor, branching values and player values in step with the preference store,
 * and works out which scene comes next. SetStoryBook comes first: it builds the book, puts the
 * stored cursor back or resets it, then fills the player values. During play SetNextScene stores a
 * value under the current scene's name; GetNextScene and GetStartScene read such values back and
 * turn them into a scene index, by the book's own BranchingRules or, when it has none, by the two
 * built-in tables. The static rule queries answer from the same rules without reading the store.
 */
#include "story/global_variables.h"

#include <initializer_list>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/text.h"
#include "story/parser.h"
#include "story/saved_line.h"
#include "story/session.h"

namespace dovra {

const std::string GlobalVariables::projectName = "Dovra";

namespace {

std::string Num(int64_t value) { return std::to_string(value); }

// A player value: refused when empty, else kept in `field` and stored under `key`.
bool SetPlayerValue(std::string& field, const char* key, std::string_view value) {
    // The names go into the story's lines: kept as the name panels take them.
    bool isName = std::string_view(key) == "myname" || std::string_view(key) == "myAvatarName";
    std::string taken = isName ? PlainName(value, GlobalVariables::kMaxNameLength) : std::string(value);
    // A refused value changes neither the field nor the store, and the false result lets SetMyName
    // skip its callback.
    if (taken.empty()) {
        Log::Error("Invalid Format - prazan string");
        return false;
    }
    field = std::move(taken);
    Prefs::SetString(key, field);
    Prefs::Save();
    return true;
}

// The stored branching value of a scene, when there is one.
std::optional<std::string> NextSceneValue(std::string_view sceneName) {
    // Having no value is kept apart from having an unlisted one: the built-in check rows go on in
    // order for the first and use their last column for the second.
    return Prefs::TryGetString("NextScene_" + std::string(sceneName));
}

// One row of the check table: the scenes that end by looking back, the scene whose value
// they look at, and the next index for each value ("" stands for any other value).
struct CheckRow {
    // An initializer_list only points at its elements. The backing arrays live as long as the
    // table because the rows are braced in place; a row built in a function and returned would
    // point at dead ones.
    std::initializer_list<std::string_view> scenes;
    std::string_view valueOf;
    std::initializer_list<std::pair<std::string_view, int32_t>> byValue;
    int32_t otherwise;
};

// The numbers are positions from 0 in the chapter's listStoryScene, so inserting or moving a scene
// there shifts what they point at. Example: scene_56 ends on "Check"; if scene_54 stored "AnswerC"
// the story goes on at index 6, with "AnswerB" at 5, with another stored value at 4.
const CheckRow kCheckTable[] = {
    {{"scene_22", "scene_41"}, "scene_16", {{"17b", 4}}, 3},
    {{"scene_30", "scene_36"}, "scene_16", {{"17b", 5}}, 4},
    {{"scene_34"}, "scene_16", {{"17b", 2}}, 1},
    {{"scene_43"}, "scene_16", {{"17b", 7}}, 6},
    {{"scene_50"}, "scene_16", {{"17b", 6}}, 5},
    {{"scene_56"}, "scene_54", {{"AnswerC", 6}, {"AnswerB", 5}}, 4},
    {{"scene_61"}, "scene_54", {{"AnswerC", 9}, {"AnswerB", 8}}, 7},
    {{"scene_66", "scene_72"}, "scene_54", {{"AnswerC", 4}, {"AnswerB", 3}}, 2},
    {{"scene_69"}, "scene_54", {{"AnswerC", 11}, {"AnswerB", 10}}, 9},
    {{"scene_82"}, "scene_54", {{"AnswerC", 3}, {"AnswerB", 2}}, 1},
    {{"scene_85"}, "scene_54", {{"AnswerC", 10}, {"AnswerB", 9}}, 8},
};

// Start scenes: the chapters that may begin later, the scene whose value decides, and the
// start index for each value (any other value or none: 0).
struct StartRow {
    std::initializer_list<std::string_view> chapters;
    std::string_view valueOf;
    std::initializer_list<std::pair<std::string_view, int32_t>> byValue;
};

// Chapters are matched by name as text, not by index. In chapter "11" a stored "AnswerC" of
// scene_54 starts at index 2, "AnswerB" at 1, and anything else at 0, the chapter's first scene.
const StartRow kStartTable[] = {
    {{"3"}, "scene_7", {{"8b", 1}}},
    {{"5", "6", "9"}, "scene_16", {{"17b", 1}}},
    {{"8"}, "scene_38", {{"39d", 1}}},
    {{"11", "14"}, "scene_54", {{"AnswerC", 2}, {"AnswerB", 1}}},
};

// The first match wins when a name occurs twice. The empty result leaves the fallback to the
// caller: GetNextScene takes it as the chapter's end, GetStartScene as index 0.
std::optional<int32_t> SceneIndexByName(const StoryChapter& chapter, std::string_view name) {
    for (size_t i = 0; i < chapter.listStoryScene.size(); ++i)
        if (chapter.listStoryScene[i].nameScene == name) return static_cast<int32_t>(i);
    return std::nullopt;
}

bool Lists(std::initializer_list<std::string_view> names, std::string_view name) {
    for (auto n : names)
        if (n == name) return true;
    return false;
}

int32_t ByValue(std::initializer_list<std::pair<std::string_view, int32_t>> byValue, std::string_view value,
                int32_t otherwise) {
    for (const auto& [v, index] : byValue)
        if (v == value) return index;
    return otherwise;
}

}  // namespace

// The story's own rules replace the table instead of adding to it: with rules given, a scene
// listed only in kCheckTable has no check rule. GetNextScene chooses between the two in the same
// way.
bool GlobalVariables::HasCheckRule(const BranchingRules* rules, std::string_view sceneName) {
    if (rules) return rules->CheckOf(sceneName) != nullptr;
    for (const auto& row : kCheckTable)
        if (Lists(row.scenes, sceneName)) return true;
    return false;
}

bool GlobalVariables::IsStartRuleValue(const BranchingRules* rules, std::string_view sceneName,
                                       std::string_view value) {
    if (rules) {
        for (const auto& rule : rules->starts)
            if (rule.lookAt == sceneName)
                for (const auto& when : rule.when)
                    if (when.value == value) return true;
        return false;
    }
    // Here 0 means "not listed", which works because the indices in kStartTable are 1 or 2. A row
    // that maps a value to 0 would be answered as if no rule looked for that value.
    for (const auto& row : kStartTable)
        if (row.valueOf == sceneName && ByValue(row.byValue, value, 0) != 0) return true;
    return false;
}

// The question is about the scene looked at, not the one that looks: under the built-in tables
// "scene_16" gives true and "scene_22" false.
bool GlobalVariables::IsReadByRules(const BranchingRules* rules, std::string_view sceneName) {
    if (rules) {
        for (const auto& rule : rules->checks)
            if (rule.lookAt == sceneName) return true;
        for (const auto& rule : rules->starts)
            if (rule.lookAt == sceneName) return true;
        return false;
    }
    for (const auto& row : kCheckTable)
        if (row.valueOf == sceneName) return true;
    for (const auto& row : kStartTable)
        if (row.valueOf == sceneName) return true;
    return false;
}

bool GlobalVariables::TellsApart(const BranchingRules* rules, std::string_view sceneName, std::string_view value) {
    auto lists = [&](const std::vector<BranchingRules::When>& whens) {
        for (const auto& when : whens)
            if (when.value == value) return true;
        return false;
    };
    if (rules) {
        // The story's rules treat no value as any value their <when>s don't list.
        for (const auto& rule : rules->starts)
            if (rule.lookAt == sceneName && lists(rule.when)) return true;
        for (const auto& rule : rules->checks)
            if (rule.lookAt == sceneName && lists(rule.when)) return true;
        return false;
    }
    // A check row goes on in order without a value, and by its last column with any other.
    for (const auto& row : kCheckTable)
        if (row.valueOf == sceneName) return true;
    // Scenes read by start rows alone end up here, where an unlisted value starts a chapter at 0
    // just as no value does. So "8b" of scene_7 can be told apart and "8c" can't, while any value
    // of scene_16 has already returned true above.
    return IsStartRuleValue(nullptr, sceneName, value);
}

// ---------------------------------------------------------------- building and restoring

void GlobalVariables::SetStoryBook() {
    backgroundTexturesAll = Parser::ReadBackgroundsTexture();
    // Replacing the book destroys the earlier one, so pointers to its chapters and scenes must not
    // be kept across this call.
    storyBook = std::make_unique<StoryBook>();
    Parser::ReadXMLBook();
    Parser::ReadActorNames();
    Parser::ReadEditorCharacter();
    GeneralGlobalVariables& general = Session::Current().general;
    // The saved line is looked for in the story language's scene files. The main menu
    // builds the book before its language manager reads the stored language; without it
    // the line would not be compared, and the first save would store the stale cursor's.
    if (general.strMyLanguage.empty() && Prefs::TryGetInt("currentScene")) general.SetStoryShop();
    general.KeepToOffered(*storyBook);

    // Unlock pass, once per story size: the chapter after each finished one opens.
    int32_t n = storyBook->numberOfStoryChapter - 1;
    std::string passKey = "chapter_" + Num(n) + "_old";
    if (!Prefs::HasKey(passKey)) {
        Prefs::SetInt(passKey, 1);
        Prefs::Save();
        // The marks are numbered by chapter name and the unlock takes an index counted from 0, so
        // Finished_4 opens index 4, the chapter after it. Index 0 is never touched.
        for (int32_t index = n; index >= 1; --index)
            if (Prefs::HasKey("Finished_" + Num(index))) storyBook->SetChaoterUnlockAtIndex(index);
    }

    // The currentScene key alone tells whether a position was stored; the other cursor keys fall
    // back to 0 when missing.
    if (Prefs::TryGetInt("currentScene")) {
        storyBook->SetCurrentChapter(Prefs::TryGetInt("currentChapter").value_or(0));
        storyBook->SetCurrentScene(Prefs::TryGetInt("currentScene").value_or(0));
        storyBook->SetCurrentStoryItem(Prefs::TryGetInt("currentStoryItem").value_or(0));
        storyBook->SetCurrentAnswerIndex(Prefs::TryGetInt("currentAnswer").value_or(0));
        storyBook->SetCurrentLine(Prefs::TryGetInt("currentLine").value_or(0));
        // The saved line's identity first: it moves a cursor that an edit has left behind.
        SavedLine::Restore(*storyBook);
        // Items and lines are checked when the scene is read (StoryBook::ReadCurrentScene).
        int32_t chapter = storyBook->PeekCurrentChapter(), scene = storyBook->GetCurrentNumOfScene();
        int64_t chapters = static_cast<int64_t>(storyBook->listChapter.size());
        bool chapterOutside = chapter < 0 || chapter > chapters;  // one past the last: the story is over
        // A chapter equal to the size has no scene list, so the size test must come before the
        // index. With 14 chapters, 0 to 13 are inside and have their scene checked, 14 passes as
        // the finished story, and -1 or 15 is outside.
        bool sceneOutside =
            !chapterOutside && chapter < chapters &&
            (scene < 0 || static_cast<size_t>(scene) >= storyBook->listChapter[chapter].listStoryScene.size());
        // The answer may be -1, the value ResetStory sets for no answer chosen, so it counts as
        // outside only from -2 down.
        bool outside = chapterOutside || sceneOutside || storyBook->GetCurrentNumOfStoryItem() < 0 ||
                       storyBook->GetCurrentNumOfLine() < 0 || storyBook->GetCurrentAnswerIndex() < -1;
        if (outside) RestartChapterAfterBadPosition();
    } else {
        ResetStory();
    }

    // Names as the name panels take them, whatever the store holds.
    auto name = Prefs::TryGetString("myname");
    if (name && !PlainName(*name, kMaxNameLength).empty()) {
        strMyName = PlainName(*name, kMaxNameLength);
        // A stored name is put in the field directly, without writing it back, so the callback has
        // to be called here. The default below goes through SetMyName, which calls it itself.
        if (checkTestOnBtn) checkTestOnBtn();
    } else {
        SetMyName("Player");
    }
    auto avatarName = Prefs::TryGetString("myAvatarName");
    if (avatarName && !PlainName(*avatarName, kMaxNameLength).empty())
        strMyAvatarName = PlainName(*avatarName, kMaxNameLength);
    else SetMyAvatartName("Avatar");
    if (auto clothes = Prefs::TryGetString("myclothes")) strMyChlothes = *clothes;
    else SetMyClothes("SchoolUniform");
    // Without a stored value, the default depends on whether chapter 4 is finished. The setter
    // stores the choice, so later runs take it from the store and no longer look at Finished_4.
    if (auto bow = Prefs::TryGetString("WeponBowOnMe")) strWeponBowOnMe = *bow;
    else SetWeponBowOnMe(Prefs::HasKey("Finished_4") ? "On" : "Off");

    strAnimActor = "none";
}

// ---------------------------------------------------------------- cursor

void GlobalVariables::SaveCurrentProgress() {
    if (!storyBook) return;
    int32_t chapter = storyBook->GetCurrentNumOfChapter();
    int32_t scene = storyBook->GetCurrentNumOfScene();
    int32_t item = storyBook->GetCurrentNumOfStoryItem();
    int32_t line = storyBook->GetCurrentNumOfLine();
    Prefs::SetInt("currentChapter", chapter);
    Prefs::SetInt("currentScene", scene);
    Prefs::SetInt("currentStoryItem", item);
    Prefs::SetInt("currentAnswer", storyBook->GetCurrentAnswerIndex());
    Prefs::SetInt("currentLine", line);
    // The line's identity goes in beside the numbers and before the save, so the two describe the
    // same position. SetStoryBook needs it to find the line again after the scene files have been
    // edited.
    SavedLine::Store(*storyBook);
    // This also saves the branching value that SetNextScene has put in the store without saving
    // it.
    Prefs::Save();
    Log::Info("- " + Num(chapter) + "- " + Num(scene) + " - " + Num(item) + " - " + Num(line));
}

void GlobalVariables::ResetStory() {
    // Without a book only the stored position is reset, and the next SetStoryBook picks that up.
    if (storyBook) {
        storyBook->SetCurrentChapter(0);
        storyBook->SetCurrentScene(0);
        storyBook->SetCurrentStoryItem(0);
        storyBook->SetCurrentAnswerIndex(-1);
        storyBook->SetCurrentLine(0);
    }
    Prefs::SetInt("currentChapter", 0);
    Prefs::SetInt("currentScene", 0);
    Prefs::SetInt("currentStoryItem", 0);
    Prefs::SetInt("currentAnswer", -1);
    Prefs::SetInt("currentLine", 0);
    // A leftover identity could make SavedLine::Restore move the cursor from the start back to the
    // old line. The NextScene_ values are kept, so choices made earlier still count after a reset.
    Prefs::DeleteKey(SavedLine::kKey);
    Prefs::Save();
}

void GlobalVariables::SetChapterStory(int32_t chapterIndex) {
    // Choosing the chapter already being played changes nothing, so the position inside it is
    // kept.
    if (!storyBook || chapterIndex == storyBook->GetCurrentNumOfChapter()) return;
    // The reset clears scene, item, line and answer before the new chapter is set; otherwise the
    // old chapter's position would be carried into the new one. The save then overwrites the
    // stored chapter 0 and writes a new line identity.
    ResetStory();
    storyBook->SetCurrentChapter(chapterIndex);
    SaveCurrentProgress();
}

void GlobalVariables::RestartChapterAfterBadPosition() {
    if (!storyBook) return;
    StoryBook& book = *storyBook;
    // Read before ResetStory, which sets the chapter to 0. A bad scene 99 in chapter 3 thus leads
    // back to scene 0 of chapter 3, while chapter -1 leads to the start of the story.
    int32_t chapter = book.PeekCurrentChapter();
    Log::Error("The stored story position (chapter " + Num(chapter) + ", scene " + Num(book.GetCurrentNumOfScene()) +
               ", item " + Num(book.GetCurrentNumOfStoryItem()) + ", line " + Num(book.GetCurrentNumOfLine()) +
               ", answer " + Num(book.GetCurrentAnswerIndex()) + ") is outside the story; the chapter starts again");
    bool chapterInside = chapter >= 0 && static_cast<size_t>(chapter) < book.listChapter.size();
    ResetStory();
    // For chapter 0 there is nothing left to do: ResetStory has already stored exactly that
    // position.
    if (chapterInside && chapter != 0) {
        book.SetCurrentChapter(chapter);
        SaveCurrentProgress();
    }
}

// ---------------------------------------------------------------- chapters

void GlobalVariables::SetChapterStatus(int32_t chapterIndex, int32_t status) {
    Prefs::SetInt("ChapterStatus_" + Num(chapterIndex), status);
    Prefs::Save();
}

int32_t GlobalVariables::GetChapterStatus(int32_t chapterIndex) const {
    // -1 means that no status was stored, so a stored 0 can still be told apart from it.
    return Prefs::TryGetInt("ChapterStatus_" + Num(chapterIndex)).value_or(-1);
}

void GlobalVariables::SetFinished(std::string_view chapterName) {
    // The key is made from the chapter's name. SetStoryBook tests only whether the key exists, for
    // its unlock pass and the bow default, and doesn't look at the text.
    Prefs::SetString("Finished_" + std::string(chapterName), "End");
    Prefs::Save();
}

// ---------------------------------------------------------------- player

void GlobalVariables::SetMyName(std::string_view name) {
    // The value is set first, so the callback already finds the new strMyName. A refused name
    // keeps the old one and makes no call.
    if (SetPlayerValue(strMyName, "myname", name) && checkTestOnBtn) checkTestOnBtn();
}
void GlobalVariables::SetMyAvatartName(std::string_view name) { SetPlayerValue(strMyAvatarName, "myAvatarName", name); }
void GlobalVariables::SetMyClothes(std::string_view clothes) { SetPlayerValue(strMyChlothes, "myclothes", clothes); }
void GlobalVariables::SetWeponBowOnMe(std::string_view value) {
    SetPlayerValue(strWeponBowOnMe, "WeponBowOnMe", value);
}

bool GlobalVariables::ShowStartLanguage() {
    // Asking uses up the answer: the first call on a store gives true and sets the key, and later
    // calls give false, so ask once and keep the result.
    if (Prefs::HasKey("isAppStarted")) return false;
    Prefs::SetInt("isAppStarted", 1);
    Prefs::Save();
    return true;
}

// ---------------------------------------------------------------- branching

void GlobalVariables::SetNextScene(std::string_view value) {
    // The key holds the scene's name without its chapter. That lets later chapters look the value
    // up, and playing the scene again overwrites it.
    StoryScene* scene = storyBook ? storyBook->GetCurrentScene() : nullptr;
    if (!scene) {
        Log::Error("SetNextScene: no current scene for \"" + std::string(value) + "\"");
        return;
    }
    // Saved with the save point it belongs to: the answer that stored it, else the scene's end.
    Prefs::SetString("NextScene_" + scene->nameScene, value);
}

// Gives an index in the current chapter; c + 1 goes on in order, and the number of scenes or more
// means that the chapter is over. A stored value is either "Check", which looks back at another
// scene's value, a plain answer, which doesn't steer this scene, or the name of a scene to jump
// to.
int32_t GlobalVariables::GetNextScene() {
    if (!storyBook) return 0;
    int32_t c = storyBook->GetCurrentNumOfScene();
    StoryScene* scene = storyBook->GetCurrentScene();
    if (!scene) return c + 1;
    c = storyBook->GetCurrentNumOfScene();  // the start-scene check may have moved it
    const std::string& name = scene->nameScene;
    auto value = NextSceneValue(name);
    if (!value) return c + 1;
    const auto& scenes = storyBook->GetCurrentChapter()->listStoryScene;
    if (*value == "Check" && storyBook->branching) {
        const BranchingRules::Check* rule = storyBook->branching->CheckOf(name);
        if (!rule) return c + 1;
        auto looked = NextSceneValue(rule->lookAt);
        // Points into the rule, so no text is copied. It stays null when the rule has no otherwise
        // and no <when> fits, and the story then goes on in order.
        const std::string* target = rule->otherwise ? &*rule->otherwise : nullptr;
        // If the looked-at scene stored nothing, no <when> fits and the otherwise scene stands.
        // The built-in table differs here: it goes on in order in that case.
        for (const auto& when : rule->when)
            if (looked && when.value == *looked) {
                target = &when.scene;
                break;
            }
        if (!target) return c + 1;
        // A rule naming no scene of the chapter ends it, as a jump would (check reports it).
        return SceneIndexByName(*storyBook->GetCurrentChapter(), *target).value_or(static_cast<int32_t>(scenes.size()));
    }
    if (*value == "Check") {
        for (const auto& row : kCheckTable) {
            if (!Lists(row.scenes, name)) continue;
            // Example: at the end of scene_61, "AnswerB" stored by scene_54 leads to index 8 and
            // "AnswerA" to the row's last column, 7; with nothing stored the next scene in order
            // follows.
            auto looked = NextSceneValue(row.valueOf);
            if (!looked) return c + 1;
            return ByValue(row.byValue, *looked, row.otherwise);
        }
        return c + 1;
    }
    // These answers are stored for rules that look back later, such as the scene_54 rows. Without
    // this line they would be taken for jumps to "scene_AnswerA" and end the chapter.
    if (*value == "AnswerA" || *value == "AnswerB" || *value == "AnswerC") return c + 1;
    // The stored value is the scene's name without its prefix: "17b" jumps to "scene_17b". If the
    // chapter has no such scene, the number of scenes is returned and the chapter ends.
    std::string target = "scene_" + *value;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].nameScene == target) return static_cast<int32_t>(i);
    return static_cast<int32_t>(scenes.size());
}

int32_t GlobalVariables::GetStartScene() {
    if (!storyBook) return 0;
    StoryChapter* chapter = storyBook->GetCurrentChapter();
    if (!chapter) return 0;
    if (storyBook->branching) {
        // A chapter without a rule leaves value empty and returns 0 just below, so rule is not
        // null once the loop is reached.
        const BranchingRules::Start* rule = storyBook->branching->StartOf(chapter->name);
        auto value = rule ? NextSceneValue(rule->lookAt) : std::nullopt;
        if (!value) return 0;
        for (const auto& when : rule->when)
            if (when.value == *value)
                return SceneIndexByName(*chapter, when.scene).value_or(0);  // none: check reports it
        return 0;
    }
    for (const auto& row : kStartTable) {
        if (!Lists(row.chapters, chapter->name)) continue;
        // The first row that lists the chapter decides. In chapter "8", "39d" stored by scene_38
        // gives 1, so the chapter's first scene is passed over.
        auto value = NextSceneValue(row.valueOf);
        return value ? ByValue(row.byValue, *value, 0) : 0;
    }
    return 0;
}

// ---------------------------------------------------------------- shared helpers

void GlobalVariables::SetTackaForArabian(std::string& text) {
    if (text.empty()) return;
    // Moves up to three leading stops to the end and turns "!" into ".": "...abc" becomes "abc..."
    // and "!abc" becomes "abc.". The limit of three also ends the loop for a text made only of
    // stops, which would otherwise go round forever.
    for (int i = 0; i < 3 && !text.empty() && (text.front() == '.' || text.front() == '!'); ++i) {
        text.erase(0, 1);
        text.push_back('.');
    }
}

const Sprite* GlobalVariables::GetSpriteByName(std::string_view spriteName, std::string_view sheetPath) {
    // The word "null" stands for no sprite: no sheet is loaded for it, but it is logged and
    // answered with nullptr like a missing one.
    if (spriteName != "null") {
        if (const SpriteSheet* sheet = Resources::LoadSpriteSheet(projectName + "/" + std::string(sheetPath)))
            if (const Sprite* sprite = sheet->Find(spriteName)) return sprite;
    }
    Log::Error("Ne postoji Sprite sa imenom: " + std::string(spriteName) + " , u tex : " + std::string(sheetPath));
    return nullptr;
}

const Sprite* GlobalVariables::GetSpriteEmotion(std::string_view emotionName, const ActorData& actor) {
    if (emotionName != "null") {
        if (const SpriteSheet* sheet = Resources::LoadSpriteSheet(projectName + "/Texture/" + actor.texture)) {
            // An actor's phone variant uses the sprite names of the plain actor: "X_Phone" with
            // the emotion "Happy" looks for "X_Happy". The sheet is still the variant's own
            // texture.
            std::string wanted = ReplaceAll(actor.name, "_Phone", "") + "_" + std::string(emotionName);
            if (const Sprite* sprite = sheet->Find(wanted)) return sprite;
        }
    }
    // For these two names a missing emotion is expected, so nullptr comes back without a log line.
    if (actor.name == "Narator" || actor.name == "Narator_Clock") return nullptr;
    Log::Info("ERROR: Ne postoji Emo sa imenom: " + actor.name + "_" + std::string(emotionName) + " u tex " +
              actor.texture);
    return nullptr;
}

}  // namespace dovra
