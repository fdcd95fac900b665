#pragma once
// The dialogue box: moves into the speaking actor's panel, types the line out, offers the
// end-of-line and next buttons, and formats texts for display (names, wrapping,
// right-to-left shaping). Two companions copy its text: a shadow view and the note panel.
#include <optional>
#include <string>
#include <vector>

#include "actors/dialogue_box.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/widgets.h"
#include "story/story_model.h"

namespace dovra {

class StoryManager;
class ActorManager;
class MenuManager;

class TextBox : public Component, public DialogueBox {
public:
    StoryManager* _storyManager = nullptr;
    ActorManager* _actorManager = nullptr;
    MenuManager* _menuManager = nullptr;
    Text* textLine = nullptr;        // child "Text"
    Button* btnEndOfLine = nullptr;  // sibling "ButtonEOL"
    Button* btnNext = nullptr;       // sibling "ButtonNext"
    Node* imgArrow = nullptr;        // "HolderTexBox/Arrow" of the panel it sits in, if any
    std::optional<Line> _line;       // the line shown; none while a question is shown
    Color colTextStart{};
    int baseFontSize = 0;        // the text's size and height at the normal text size
    float baseTextHeight = 0;
    float baseTextY = 0;

    void Awake() override;
    void Start() override;
    void OnEnable() override;

    void SetPosition(Node* actorPanel) override;
    void AnimScaleFinish() override;
    void SetText(std::string text) override;
    Node* BoxNode() override { return GetNode(); }
    void EndOfLine();
    void Next();
    std::string FormatLine(std::string text) const;
    void SetColor();
    // Puts the player's text size and contrast on the text and the picture behind it.
    void ApplyReadingLook();

    void SetLine(const Line* line) { _line = line ? std::optional<Line>(*line) : std::nullopt; }
    const Line* GetLine() const { return _line ? &*_line : nullptr; }
    std::string CurrentText() const { return textLine ? textLine->text : std::string(); }

    // A thought is written "#...#": it shows without the marks.
    static bool IsThought(const std::string& text);
    static std::string RemoveThoughtMarks(const std::string& text);
    static bool IsRightToLeft();

private:
    // The box's opening animation ended while the box was hidden (a page that steps many
    // frames at once can get there): its line starts typing when the box shows again.
    bool typeWhenShown = false;

    void PresentFor(const Line* line);
    Image* BackingImage();
    Routine ShowText(std::string text);
    void LineEnded();
    void StopTalk();
    void SetButtonActive(Button* button, bool active);
};

// Copies the text box's text into its own text view after every frame's updates.
class TextBoxShadow : public Component {
public:
    Text* myText = nullptr;
    StoryManager* _storyManager = nullptr;

    void Awake() override;
    void LateUpdate() override;
};

// The note panel: earlier notes above, the line being typed live below them.
class TextBoxShadowSMS : public Component {
public:
    Text* myText = nullptr;
    StoryManager* _storyManager = nullptr;
    std::vector<std::string> oldLines;
    std::string tempLine;

    void Awake() override;
    void LateUpdate() override;
    void AddNote(std::string note);
};

}  // namespace dovra
