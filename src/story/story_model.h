#pragma once
// The story tree: one StoryBook of chapters, each a list of scenes, each a list of story
// items made of lines (or a question, answers and responses), each line or answer with its
// actions. Every index is a 0-based position in one of these lists.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ordered_map.h"
#include "story/catalogue.h"
#include "story/global_enum.h"
#include "story/my_avatar_parameter.h"

namespace dovra {

// One action: a function name and its text parameters, written in the content as
// "Function_p1_p2".
class ActionStory {
public:
    std::optional<std::string> function;  // none: no function
    std::vector<std::string> listParameter;

    ActionStory() = default;
    explicit ActionStory(std::string_view actionString);
    // Fills the action from an action string: split at every "_", first piece the function.
    // Empty: error "Action prazana string." and nothing changes. No "_": the function is set
    // and error "Action bez parametara: " + string is logged.
    void SetAction(std::string_view actionString);
};

// A story text (a line, question, answer or chapter title). The readers leave it a view into
// the file's text, which the scene or chapter keeps (`fileText`); the string is built the
// first time the text is used as one. A copy or a move owns its characters, so that a text
// taken out of its scene never outlives the file text it looked at.
class SceneText {
public:
    SceneText() = default;
    SceneText(std::string text) : text_(std::move(text)) {}
    SceneText(const char* text) : text_(text) {}
    SceneText(const SceneText& other) : text_(other.view()) {}
    SceneText(SceneText&& other) noexcept : text_(other.Take()) {}
    SceneText& operator=(const SceneText& other) {
        if (this != &other) Assign(std::string(other.view()));
        return *this;
    }
    SceneText& operator=(SceneText&& other) noexcept {
        if (this != &other) Assign(other.Take());
        return *this;
    }
    SceneText& operator=(std::string text) {
        Assign(std::move(text));
        return *this;
    }
    SceneText& operator=(const char* text) { return *this = std::string(text); }

    // Looks at characters that stay where they are while this text lives (the reader's).
    void SetView(std::string_view view) {
        text_.clear();
        view_ = view;
        isView_ = true;
    }

    std::string_view view() const { return isView_ ? view_ : std::string_view(text_); }
    const std::string& str() const {
        if (isView_) {
            text_.assign(view_);
            isView_ = false;
        }
        return text_;
    }
    operator const std::string&() const { return str(); }
    bool empty() const { return view().empty(); }
    size_t size() const { return view().size(); }
    char operator[](size_t i) const { return view()[i]; }

    friend bool operator==(const SceneText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SceneText& a, const char* b) { return a.view() == b; }
    friend bool operator==(const SceneText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const SceneText& a, const SceneText& b) { return a.view() == b.view(); }
    friend std::ostream& operator<<(std::ostream& out, const SceneText& t) { return out << t.view(); }

private:
    void Assign(std::string text) {
        text_ = std::move(text);
        isView_ = false;
    }
    std::string Take() {
        std::string out = isView_ ? std::string(view_) : std::move(text_);
        isView_ = false;
        text_.clear();
        return out;
    }

    mutable std::string text_;
    std::string_view view_;
    mutable bool isView_ = false;
};

class Line {
public:
    SceneText textLine;
    std::string actor = "me";
    GlobalEnum::ActorEmotion emotion = GlobalEnum::ActorEmotion::Neutral;
    std::vector<ActionStory> actions;
};

class Answer {
public:
    SceneText textAnswer;
    int32_t idResponse = 0;
    std::vector<ActionStory> actions;
};

class StoryItem {
public:
    GlobalEnum::StoryItemType type = GlobalEnum::StoryItemType::TheEnd;

    StoryItem() = default;
    explicit StoryItem(GlobalEnum::StoryItemType type) : type(type) {}
    virtual ~StoryItem() = default;
};

class StoryLine : public StoryItem {
public:
    std::vector<Line> listLines;

    StoryLine() : StoryItem(GlobalEnum::StoryItemType::StoryLine) {}

protected:
    explicit StoryLine(GlobalEnum::StoryItemType type) : StoryItem(type) {}
};

class Narator : public StoryLine {
public:
    Narator() : StoryLine(GlobalEnum::StoryItemType::Narator) {}
};

class Response : public StoryLine {
public:
    int32_t index = 0;

    Response() : StoryLine(GlobalEnum::StoryItemType::Response) {}
};

class Choices : public StoryItem {
public:
    std::optional<Line> question;
    std::vector<Answer> listAnswers;
    std::vector<Response> listResponses;

    Choices() : StoryItem(GlobalEnum::StoryItemType::Choices) {}
    Choices(const Choices& other);
    Choices& operator=(const Choices& other);
    Choices(Choices&&) = default;
    Choices& operator=(Choices&&) = default;

    // selectedAnswer becomes the answer at that position; an index outside listAnswers is a
    // content error (error line, nothing selected).
    void SetAnswer(int index);
    // selectedAnswer becomes `answer`, which must be one of this choice's answers.
    void SetAnswer(const Answer& answer);
    // Forgets the selected answer, so the choice is offered again (tools that walk every
    // answer of a choice).
    void ClearAnswer() { selectedAnswer = -1; }
    // The selected answer; when none is selected yet and the cursor's answer index of the
    // story book is 0 or more, that answer is selected first. Nullptr when none.
    Answer* GetAnswerSelected();
    // The response at the selected answer's idResponse, or nullptr (error line when the
    // position is outside listResponses).
    Response* GetResponse();
    Line* GetQuestion();

private:
    int selectedAnswer = -1;  // position in listAnswers, -1 for none
};

class ActorData {
public:
    std::string name = "Me";
    std::string texture = "actor_0";
    GlobalEnum::ActorEmotion emotion = GlobalEnum::ActorEmotion::Neutral;
    std::string clothes = "Default";
    std::string hair = "Straight";
    bool isAnima2D = false;
    bool isTextOnMe = false;
    std::string plateColor;  // "#RRGGBB": the name plate's accent; empty keeps the plate's own colour
    OrderedMap<std::string, std::vector<std::string>> dicEmoParameter;  // emotion name → rig layers

    ActorData() = default;
    // Each flag is true exactly when its integer is 1.
    ActorData(std::string name, std::string texture, int isAnima2D, int isTextOnMe);
};

class StoryScene {
public:
    std::string nameChapter = "0";
    std::string nameScene = "scene";
    std::vector<std::unique_ptr<StoryItem>> listStoryItems;
    // The scene file's text, as parsed in place: the items' texts look into it.
    std::shared_ptr<const std::string> fileText;
    bool isLast = false;
    bool isFirst = false;
    bool isAvatar = false;
    std::string background = "empty";
    std::string backgroundSide = "Center";
    std::string sound = "empty";
    std::vector<std::string> listActors{"Me"};
    std::vector<std::string> listMoments;
    std::vector<std::string> listParticles;
    bool isBtnEditorAvatartON = true;
    bool isKapuljacaON = false;
    bool isMeArmor = false;
    bool isMeArmorHelmetOff = false;
};

class StoryChapter {
public:
    std::vector<StoryScene> listStoryScene;
    OrderedMap<std::string, SceneText> dicNameLanguages;  // language suffix → title
    // The story book's text, as parsed in place: the titles look into it.
    std::shared_ptr<const std::string> fileText;
    std::string name = "0";
    GlobalEnum::ChapterStatus state = GlobalEnum::ChapterStatus::Lock;
    std::string linkios;
    std::string linkgp;
};

// The story's own branching rules, from the story book's <branching> element; a story
// without one steers by the built-in tables (GlobalVariables). Scenes are named, so rules
// survive a scene inserted before them.
struct BranchingRules {
    struct When {
        std::string value;  // the stored branching value it matches, exactly
        std::string scene;  // the scene it leads to
    };
    // When chapter `chapter` (its name) is entered at its beginning, the value of `lookAt`
    // picks the start scene: the first matching `when`, else the chapter's first scene.
    struct Start {
        std::string chapter, lookAt;
        std::vector<When> when;
    };
    // At the end of `scene` with the value "Check", the value of `lookAt` picks the next
    // scene: the first matching `when`, else `otherwise`, else the next scene in order.
    struct Check {
        std::string scene, lookAt;
        std::vector<When> when;
        std::optional<std::string> otherwise;
    };
    std::vector<Start> starts;
    std::vector<Check> checks;

    const Start* StartOf(std::string_view chapterName) const;
    const Check* CheckOf(std::string_view sceneName) const;
};

class StoryBook {
public:
    std::vector<StoryChapter> listChapter;
    OrderedMap<std::string, ActorData> dicActorsData;
    OrderedMap<std::string, MyColor> dicColorSkin;
    OrderedMap<std::string, MyColor> dicColorHair;
    OrderedMap<std::string, HairType> dicHairType;
    OrderedMap<std::string, ClothesType> dicClothesType;
    int32_t numberOfStoryChapter = 0;
    // The languages the story offers its players (story/story_languages.h), in the order
    // the story book names them or the language list has them. Empty: no language has the
    // whole story, and every one is offered as before. Without a `languages` attribute they
    // are found at the first question (a look at every chapter's language folders, which a
    // start that only asks about its own language is spared).
    std::optional<std::vector<std::string>> namedLanguages;  // the story book's attribute, as read
    const std::vector<std::string>& OfferedLanguages() const;
    bool OffersLanguage(std::string_view suffix) const;
    mutable std::optional<std::vector<std::string>> foundLanguages;  // OfferedLanguages' answer, once found
    MyAvatarParameter myAvatarParameterMe{"Me"};
    MyAvatarParameter myAvatarParameterAvatar{"Avatar"};
    std::optional<BranchingRules> branching;  // none: the built-in tables decide

    // Creates both avatar looks with their defaults and loads each from its saved file.
    StoryBook();

    // --- cursor: plain accessors ---
    int32_t GetCurrentNumOfScene() const { return currentScene; }
    // currentChapter as it stands, without the reset of GetCurrentNumOfChapter (tools).
    int32_t PeekCurrentChapter() const { return currentChapter; }
    int32_t GetCurrentNumOfStoryItem() const { return currentStoryItem; }
    int32_t GetCurrentNumOfLine() const { return currentLine; }
    int32_t GetCurrentAnswerIndex() const { return currentAnswerIndex; }
    void SetCurrentChapter(int32_t value) { currentChapter = value; }
    void SetCurrentScene(int32_t value) { currentScene = value; }
    void SetCurrentStoryItem(int32_t value) { currentStoryItem = value; }
    void SetCurrentLine(int32_t value) { currentLine = value; }
    void SetCurrentAnswerIndex(int32_t value) { currentAnswerIndex = value; }
    // currentChapter; when the chapter count is less than it, the cursor and its saved copy
    // are reset (the session's globals.ResetStory) and 0 is returned.
    int32_t GetCurrentNumOfChapter();

    // --- cursor: lookups (nullptr for none) ---
    StoryChapter* GetCurrentChapter();
    StoryScene* GetCurrentScene();  // applies CheckStartScene first
    void CheckStartScene();
    StoryItem* GetCurrentStoryItem();
    GlobalEnum::StoryItemType GetCurrentType();
    Line* GetCurrentLine();
    Line* GetCurrentQuestion();
    std::vector<Answer>* GetListAnswer();

    // --- cursor: moving ---
    Line* GetNextLine();
    StoryItem* GetNextStoryItem();
    StoryScene* GetNextScene();
    StoryChapter* GetNextChapter();
    // Chooses an answer of the current choice; returns its actions (empty when the current
    // item is not a choice or the index is outside its answers).
    std::vector<ActionStory> SetAnswer(int32_t answerIndex);

    // --- scene items ---
    // Reads the current scene's file. A cursor that points past what the scene holds (a
    // stored position the content no longer fits) restarts the chapter, with one error line.
    void ReadCurrentScene();
    // True when item, line and answer fit the scene's items (a line one past a block's end
    // is the block just finished).
    bool CursorInsideScene(const StoryScene& scene) const;
    void ClearAllStoryItems();

    // --- chapter states (saved at once under "ChapterStatus_" + index) ---
    void SetChapterStatus(int32_t chapterIndex, GlobalEnum::ChapterStatus status);
    void SetChaoterUnlockAtIndex(int32_t chapterIndex);
    void SetChaoterUnlock(const StoryChapter& chapter);
    void SetChapterAvailable(int32_t chapterIndex);

    // --- appearance catalogue ---
    // Each adds under the entry's id; false (nothing added) when the id is already there.
    bool AddSkinColor(MyColor color);
    bool AddHairColor(MyColor color);
    bool AddHairType(HairType hairType);
    bool AddClothesType(ClothesType clothesType);
    const MyColor* GetSkinColor(std::string_view id) const;
    const MyColor* GetHairColor(std::string_view id) const;
    const HairType* GetHairType(std::string_view id) const;
    const ClothesType* GetClothesType(std::string_view id) const;
    std::vector<const MyColor*> GetListSkinColors() const;
    std::vector<const HairType*> GetListHairType() const;
    // Every outfit in file order; the category does not narrow the list.
    std::vector<const ClothesType*> GetAllClothes(std::string_view category = {}) const;

private:
    int32_t currentChapter = 0;
    int32_t currentScene = 0;
    int32_t currentStoryItem = 0;
    int32_t currentLine = 0;
    int32_t currentAnswerIndex = -1;
};

// The chapters as a user counts them (from 1), for messages about a chapter number. The
// playable ones are those the book reader counts in `numberOfStoryChapter`, which lead the
// list: PlayableChapters gives "1 to 3" ("1", "none"), DescribeChapterCount "the story has
// 5 chapters, 1 to 3 playable".
std::string PlayableChapters(const StoryBook& book);
std::string DescribeChapterCount(const StoryBook& book);

// The scene a user names in `chapter`: by its name ("scene_16"), else by its place counted
// from `firstNumber` (1 as users count, 0 for list positions). -1 when there is none.
int FindScene(const StoryChapter& chapter, const std::string& typed, int firstNumber = 1);

}  // namespace dovra
