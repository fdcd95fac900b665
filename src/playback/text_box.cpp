#include "playback/text_box.h"

#include <cmath>

#include "sound/sound_manager.h"

#include "actors/actor_manager.h"
#include "actors/stage_paths.h"
#include "i18n/language_manager.h"
#include "platform/arabic_shaper.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "playback/story_manager.h"
#include "playback/story_runner.h"
#include "shell/menu.h"
#include "story/general_global_variables.h"
#include "story/reading_settings.h"
#include "story/session.h"

namespace dovra {

namespace {

// Works from the node's present parent, so the buttons have to be looked up in Awake(), before
// SetPosition() moves the box under an actor panel.
Button* SiblingButton(Node* node, std::string_view name) {
    Node* parent = node ? node->Parent() : nullptr;
    Node* sibling = parent ? parent->FindChild(name) : nullptr;
    return sibling ? sibling->GetComponent<Button>() : nullptr;
}

void SetGroupAlpha(Node* node, float alpha) {
    if (auto* group = node ? node->GetComponent<CanvasGroup>() : nullptr) group->SetAlpha(alpha);
}

// The name plate's x on the common text panel: its left end, or its right end in a
// right-to-left language.
constexpr float kPlateX = 272.f;

// East Asian wide letters take the room of about two Latin ones.
bool IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6);
}

// A word's room in Latin letters; 0 for a word without wide letters (measured by its length).
size_t WidthOf(const std::string& word) {
    size_t width = 0;
    bool wide = false;
    for (char32_t cp : ToUtf32(word)) {
        wide = wide || IsWide(cp);
        width += IsWide(cp) ? 2 : 1;
    }
    return wide ? width : 0;
}

// The word in lines of at most `limit` Latin letters' room.
std::string BreakWideRun(const std::string& word, size_t limit) {
    std::string out, line;
    size_t width = 0;
    for (char32_t cp : ToUtf32(word)) {
        const size_t w = IsWide(cp) ? 2 : 1;
        if (width + w > limit && !line.empty()) {
            out += line + '\n';
            line.clear();
            width = 0;
        }
        AppendUtf8(line, cp);
        width += w;
    }
    return out + line;
}

StoryManager* FindStoryManager() {
    Node* app = Engine::Find("Aplikacija");
    return app ? app->GetComponent<StoryManager>() : nullptr;
}

}  // namespace

bool TextBox::IsRightToLeft() { return GeneralGlobalVariables::IsRightToLeftLanguage(LanguageManager::chosenLanguage); }

bool TextBox::IsThought(const std::string& text) { return !text.empty() && text[0] == '#'; }

// Cuts one code point from each end without looking at it, so call it only for text that passed
// IsThought(): "#Why?#" becomes "Why?".
std::string TextBox::RemoveThoughtMarks(const std::string& text) {
    return RemoveLastCodePoint(RemoveFirstCodePoint(text));
}

void TextBox::Awake() {
    Node* canvas = Engine::Find("Canvas");
    _menuManager = canvas ? canvas->GetComponent<MenuManager>() : nullptr;
    if (Node* app = Engine::Find("Aplikacija")) {
        _storyManager = app->GetComponent<StoryManager>();
        _actorManager = app->GetComponent<ActorManager>();
    }
    if (_storyManager) _storyManager->_textBox = this;
    if (_actorManager) _actorManager->SetDialogueBox(this);

    Node* textNode = GetNode()->FindChild("Text");
    textLine = textNode ? textNode->GetComponent<Text>() : nullptr;
    btnEndOfLine = SiblingButton(GetNode(), "ButtonEOL");
    btnNext = SiblingButton(GetNode(), "ButtonNext");
    if (!textLine) {
        Log::Error("TextBox: no text view \"Text\" under \"" + GetNode()->Path() + "\"");
        return;
    }
    textLine->alignment = IsRightToLeft() ? TextAnchor::UpperRight : TextAnchor::UpperLeft;
    colTextStart = textLine->color;
    baseFontSize = textLine->fontSize;
    baseTextHeight = textLine->GetNode()->Rect().size.y;
    baseTextY = textLine->GetNode()->localPosition.y;
}

// The text size and contrast the player chose, put on the text and the panel behind it.
void TextBox::ApplyReadingLook() {
    if (!textLine) return;
    const float scale = reading::SizeScale();
    textLine->fontSize = static_cast<int>(std::lround(static_cast<float>(baseFontSize) * scale));
    // The text's area grows downwards: the first line stays where it is at the normal size.
    Node* text = textLine->GetNode();
    text->Rect().size.y = baseTextHeight * scale;
    text->localPosition.y = baseTextY - (text->Rect().size.y - baseTextHeight) / 2;
    if (reading::HighContrast())
        if (Image* backing = BackingImage()) {
            backing->SetSprite(nullptr);  // a plain fill: no picture under the text
            backing->color = reading::kContrastBox;
        }
}

// The picture behind the text where the box sits now: an actor panel's "Background", the
// common text panel's own picture, or the question's holder.
Image* TextBox::BackingImage() {
    Node* slot = GetNode()->Parent();
    Node* holder = slot ? slot->Parent() : nullptr;
    Node* panel = holder ? holder->Parent() : nullptr;
    if (!panel) return nullptr;
    for (Node* candidate : {panel->FindChild("Background"), holder, panel})
        if (Image* image = candidate ? candidate->GetComponent<Image>() : nullptr) return image;
    return nullptr;
}

// Neither button takes a tap until ShowText() turns on the first of them.
void TextBox::Start() {
    SetButtonActive(btnEndOfLine, false);
    SetButtonActive(btnNext, false);
}

void TextBox::SetButtonActive(Button* button, bool active) {
    if (button) button->GetNode()->SetActive(active);
}

std::string TextBox::FormatLine(std::string text) const {
    const bool rtl = IsRightToLeft();
    // Wrapped at a number of characters that shrinks as the text size grows.
    const size_t limit = static_cast<size_t>((rtl ? 42.f : 37.f) / reading::SizeScale());
    text = ReplaceAll(std::move(text), "****", Session::Current().globals.strMyName);
    text = ReplaceAll(std::move(text), "++++", Session::Current().globals.strMyAvatarName);

    std::string display;
    if (CodePointCount(text) <= limit && WidthOf(text) <= limit) {
        display = std::move(text);
    } else {
        const std::vector<std::string> words = Split(text, ' ');
        size_t running = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            if (WidthOf(words[i]) > limit) {
                // A run of wide letters (a Japanese or Chinese phrase) wider than the box
                // at this text size: broken between letters, as those languages break.
                if (running > 0) display += '\n';
                display += BreakWideRun(words[i], limit);
                running = CodePointCount(display.substr(display.rfind('\n') + 1)) + 1;
                if (i + 1 < words.size()) display += ' ';
                continue;
            }
            const size_t length = CodePointCount(words[i]);
            if (length + running < limit) {
                running += length + 1;
            } else {
                display += '\n';
                running = length + 1;
            }
            display += words[i];
            if (i + 1 < words.size()) display += ' ';
        }
    }
    if (rtl) {
        GlobalVariables::SetTackaForArabian(display);
        display = ShapeArabic(display, kShownTextShaping);
    }
    return display;
}

void TextBox::SetPosition(Node* actorPanel) {
    if (!actorPanel) {
        Log::Error("TextBox SetPosition: no actor panel");
        return;
    }
    Log::Info("!!!!!!!!! public void SetPosition(actor = " + actorPanel->Name() + " )");
    Node* slot = actorPanel->Find("HolderTexBox/PositionTexBox");
    if (!slot) {
        Log::Error("TextBox SetPosition: \"" + actorPanel->Path() + "\" has no \"HolderTexBox/PositionTexBox\"");
        return;
    }
    Node* box = GetNode();
    box->SetParent(slot, false);
    imgArrow = actorPanel->Find("HolderTexBox/Arrow");
    if (imgArrow) imgArrow->SetActive(false);

    box->SetAnchoredPosition({0, 0});
    // After the move the panel is the parent's parent's parent.
    Node* panel = box->Parent()->Parent() ? box->Parent()->Parent()->Parent() : nullptr;
    box->Rect().size.x = (panel && panel->Name() == "Choiceser") ? 580.f : 590.f;

    // A text box without an open animation counts as open: typing starts at once.
    Animator* animator = box->GetComponent<Animator>();
    bool wasClosed = false;
    if (animator) {
        wasClosed = _menuManager ? _menuManager->PlayOpenSingleAnimaton(animator) : SetOpenFlag(*animator, true);
    }
    ApplyReadingLook();
    if (wasClosed) SetColor();  // the opening animation's event starts the typing
    else AnimScaleFinish();
}

// A speaker whose own panel copies the text (the note card) is read there: the box and the
// plate of the common text panel stay in place but are not drawn. The narrator's box has no
// plate. The plate sits at the box's leading end.
void TextBox::PresentFor(const Line* line) {
    bool textOnOwnPanel = false;
    if (line) {
        Node* panel = Engine::Find(std::string(stage_paths::kActorPanelPrefix) + line->actor);
        textOnOwnPanel = panel && panel->GetComponentInChildren<TextBoxShadowSMS>(true);
    }
    SetGroupAlpha(GetNode(), textOnOwnPanel ? 0.f : 1.f);
    if (Node* plate = Engine::Find(stage_paths::kNamePlate)) {
        const bool narrator = line && (line->actor == "Narator" || line->actor == "Shadow");
        SetGroupAlpha(plate, textOnOwnPanel || narrator ? 0.f : 1.f);
        plate->localPosition.x = IsRightToLeft() ? kPlateX : -kPlateX;
    }
}

void TextBox::OnEnable() {
    if (!typeWhenShown) return;
    typeWhenShown = false;
    AnimScaleFinish();
}

void TextBox::AnimScaleFinish() {
    if (!IsActiveAndEnabled()) {
        typeWhenShown = true;
        return;
    }
    PresentFor(GetLine());
    ApplyReadingLook();
    if (_line && textLine) {
        const std::string& text = _line->textLine;
        if (IsThought(text)) {
            textLine->fontStyle = FontStyle::Italic;
            StartRoutine("ShowText", ShowText(FormatLine(RemoveThoughtMarks(text))));
            StopTalk();
        } else {
            textLine->fontStyle = FontStyle::Normal;
            if (_line->actor == "Narator" || _line->actor == "Shadow") textLine->fontStyle = FontStyle::Italic;
            StartRoutine("ShowText", ShowText(FormatLine(text)));
        }
    }
    SetColor();
}

void TextBox::SetColor() {
    if (_line && textLine) textLine->color = reading::HighContrast() ? reading::kContrastText : colTextStart;
}

Routine TextBox::ShowText(std::string text) {
    Log::Info("!!!!!!!!!IEnumerator ShowText(object lineO)");
    StoryRunner::ReportTypingStarted();
    SetButtonActive(btnEndOfLine, true);
    SetButtonActive(btnNext, false);
    if (imgArrow) imgArrow->SetActive(false);
    textLine->SetText("");
    // Any other game speed than the normal one shows the whole line at once, and so does
    // the instant text speed.
    const float typingStep = reading::TypingStep();
    const bool typed = Session::Current().general.speed == 1.f && typingStep > 0.f;

    if (!IsRightToLeft()) {
        const std::u32string codePoints = ToUtf32(text);
        if (!typed) {
            textLine->SetText(text);
        } else {
            std::string shown;
            for (char32_t cp : codePoints) {
                AppendUtf8(shown, cp);
                textLine->SetText(shown);
                co_await WaitSeconds(typingStep);
            }
        }
    } else {
        // Each display line grows from its right end; finished lines stay above.
        std::string finished;
        for (const std::string& displayLine : Split(text, '\n')) {
            const std::u32string codePoints = ToUtf32(displayLine);
            if (!typed) {
                finished += displayLine + "\n";
                continue;
            }
            for (size_t i = 1; i <= codePoints.size(); ++i) {
                textLine->SetText(finished + ToUtf8(std::u32string_view(codePoints).substr(codePoints.size() - i)));
                co_await WaitSeconds(typingStep);
            }
            finished = textLine->text + "\n";
            textLine->SetText(finished);
            co_await WaitSeconds(typingStep);
        }
        textLine->SetText(finished);
    }
    LineEnded();
}

// The buttons are switched before the report, so a listener that answers LineEnded by pressing
// "next" finds that button active.
void TextBox::LineEnded() {
    SetButtonActive(btnEndOfLine, false);
    SetButtonActive(btnNext, true);
    if (imgArrow) imgArrow->SetActive(true);
    StopTalk();
    StoryRunner::ReportLineEnded();
}

void TextBox::StopTalk() {
    if (_actorManager) _actorManager->CurrentActorStopTalk();
}

void TextBox::EndOfLine() {
    if (AppInput::InButtonPress()) TheStoryFlow().PlayerTapped();
    StopRoutine("ShowText");
    if (_line && textLine) {
        const std::string& text = _line->textLine;
        textLine->SetText(FormatLine(IsThought(text) ? RemoveThoughtMarks(text) : text));
    }
    LineEnded();
}

void TextBox::Next() {
    // A tap stops auto-forward and skip; the story's own presses of the button do not.
    if (AppInput::InButtonPress()) TheStoryFlow().PlayerTapped();
    SoundManager::StopAllEffect();
    if (textLine) textLine->SetText("");
    SetButtonActive(btnNext, false);
    if (_storyManager) _storyManager->Next();
}

void TextBox::SetText(std::string text) {
    StopRoutine("ShowText");
    PresentFor(nullptr);
    // A question waits for an answer, not for a tap on the box.
    if (imgArrow) imgArrow->SetActive(false);
    if (IsThought(text)) text = RemoveThoughtMarks(text);
    ApplyReadingLook();
    if (textLine) {
        textLine->color = reading::HighContrast() ? reading::kContrastText : colTextStart;
        textLine->SetText(FormatLine(std::move(text)));
    }
    StopTalk();
}

// ---------------------------------------------------------------- companions

void TextBoxShadow::Awake() {
    myText = GetNode()->GetComponent<Text>();
    _storyManager = FindStoryManager();
}

// The box is read through the story manager each time, since it may register itself after this
// component's Awake().
void TextBoxShadow::LateUpdate() {
    if (!myText || !_storyManager || !_storyManager->_textBox) return;
    myText->SetText(_storyManager->_textBox->CurrentText());
}

void TextBoxShadowSMS::Awake() {
    myText = GetNode()->GetComponent<Text>();
    _storyManager = FindStoryManager();
    oldLines.clear();
}

void TextBoxShadowSMS::AddNote(std::string note) { oldLines.push_back(std::move(note)); }

void TextBoxShadowSMS::LateUpdate() {
    if (!myText || !_storyManager || !_storyManager->_textBox) return;
    TextBox* box = _storyManager->_textBox;
    tempLine = box->CurrentText();
    std::string shown;
    // The newest note is left out because the live text takes its place: notes A, B, C with "Hi"
    // on the box give A, B, Hi. Writing i + 1 < size() also holds for an empty list, where size()
    // - 1 would wrap round.
    for (size_t i = 0; i + 1 < oldLines.size(); ++i) shown += oldLines[i] + "\n";
    shown += tempLine;
    myText->SetText(std::move(shown));
    // Follows the box's alignment, so right-to-left text lines up the same way here.
    if (box->textLine) myText->alignment = box->textLine->alignment;
}

// The strings are the names the operations are bound under, separate from the C++ names, so
// renaming a method must leave its string unchanged.
DOVRA_COMPONENT(TextBox, "TextBox")
    .Op("SetPosition", &TextBox::SetPosition)
    .Op("AnimScaleFinish", &TextBox::AnimScaleFinish)
    .Op("SetText", &TextBox::SetText)
    .Op("EndOfLine", &TextBox::EndOfLine)
    .Op("Next", &TextBox::Next)
    .Op("SetColor", &TextBox::SetColor);
DOVRA_COMPONENT(TextBoxShadow, "TextBoxShadow");
DOVRA_COMPONENT(TextBoxShadowSMS, "TextBoxShadowSMS").Op("AddNote", &TextBoxShadowSMS::AddNote);

}  // namespace dovra
