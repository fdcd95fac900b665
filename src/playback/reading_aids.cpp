#include "playback/reading_aids.h"

#include <algorithm>

#include "actors/stage_paths.h"
#include "i18n/language_manager.h"
#include "platform/arabic_shaper.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "playback/story_runner.h"
#include "story/general_global_variables.h"
#include "story/session.h"

namespace dovra {

namespace {

// A row's texts: the speaker's line, then the text wrapped at this many columns (a wide
// character counts two), each line this high, in reference pixels (the tallest line skip of
// the fonts at the rows' size: the Japanese and Korean fonts').
constexpr size_t kRowColumns = 48;
constexpr float kLineHeight = 50;
constexpr float kSpeakerHeight = 52;
constexpr float kRowPadding = 24;

const Color kLit{0.957f, 0.635f, 0.38f, 1};  // the accent of the text box's arrow
const Color kUnlit{0.945f, 0.89f, 0.784f, 1};  // the labels' cream

// Columns of a text as the rows measure it: a wide (Chinese, Japanese, Korean) character is
// two, a combining mark none.
size_t Columns(std::string_view text) {
    size_t wide = 0;
    for (char32_t cp : ToUtf32(text))
        wide += (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
                (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                (cp >= 0xFFE0 && cp <= 0xFFE6);
    return ColumnCount(text) + wide;
}

bool RightToLeft() { return GeneralGlobalVariables::IsRightToLeftLanguage(LanguageManager::chosenLanguage); }

// Breaks `text` into lines of at most kRowColumns columns at spaces (a word longer than a
// line, or a script without spaces, is cut by columns); shaped for right-to-left.
std::vector<std::string> RowLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    auto push = [&] {
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    for (const std::string& word : Split(text, ' ')) {
        std::string rest = word;
        while (Columns(rest) > kRowColumns) {
            push();
            size_t take = 1;
            while (take < CodePointCount(rest) && Columns(FirstCodePoints(rest, take + 1)) <= kRowColumns) ++take;
            lines.push_back(FirstCodePoints(rest, take));
            rest = SubstrCodePoints(rest, take);
        }
        if (!line.empty() && Columns(line) + 1 + Columns(rest) > kRowColumns) push();
        line += (line.empty() ? "" : " ") + rest;
    }
    push();
    if (RightToLeft())
        for (std::string& l : lines) {
            GlobalVariables::SetTackaForArabian(l);
            l = ShapeArabic(l, kShownTextShaping);
        }
    return lines;
}

Text* TextOf(Node* row, const char* child) {
    Node* node = row ? row->FindChild(child) : nullptr;
    return node ? node->GetComponent<Text>() : nullptr;
}

// Places a text of the row below `top` (distance from the row's top edge), `height` high.
void Place(Node* row, const char* child, float rowHeight, float top, float height) {
    Node* node = row->FindChild(child);
    if (!node) return;
    node->Rect().size.y = height;
    node->SetAnchoredPosition({node->AnchoredPosition().x, rowHeight / 2 - top - height / 2});
}

bool Tap(StoryFlow::ForwardStep step) {
    return step == StoryFlow::ForwardStep::ShowWhole ? StoryRunner::ShowWholeLine() : StoryRunner::Next();
}

}  // namespace

void ReadingAids::Start() {
    ShowLabels();
    if (historyPanel) historyPanel->SetActive(false);
    if (rowTemplate) rowTemplate->SetActive(false);
}

void ReadingAids::ShowLabels() {
    // The named texts come shaped for a right-to-left language.
    auto write = [](Text* label, const char* key) {
        if (label) label->SetText(LanguageManager::NamedText(key));
    };
    write(historyLabel, "storyHistory");
    write(stepBackLabel, "storyStepBack");
    write(autoLabel, "storyAuto");
    write(skipLabel, "storySkip");
    write(historyTitle, "storyHistory");
    write(closeLabel, "historyClose");
    write(emptyText, "historyEmpty");
}

void ReadingAids::Update() {
    StoryFlow& flow = TheStoryFlow();
    if (AppInput::GetSwipeDown() && !HistoryOpen() && flow.Current().present) OpenHistory();
    if (framesToScrollToLatest > 0 && historyView) {
        --framesToScrollToLatest;
        historyView->SetVerticalNormalizedPosition(0);
    }
    // The story waits while the player reads the history.
    if (!HistoryOpen()) flow.Forward(Time::time, Tap);
    Light(autoButton, flow.AutoForward());
    Light(skipButton, flow.Skipping());
    // A choice's answers and the note take the screen's middle: the buttons go while they
    // are up.
    const Node* note = Engine::Find(stage_paths::kNote);
    const bool hidden = flow.Current().question || (note && note->ActiveInHierarchy() && EffectiveAlpha(note) > 0);
    for (const auto& child : GetNode()->Children())
        if (child.get() != historyPanel && child->ActiveSelf() == hidden) child->SetActive(!hidden);
}

// A running mode's button reads in the text box's accent colour (the same width: a bold
// label might not fit).
void ReadingAids::Light(Button* button, bool on) {
    Text* label = button ? TextOf(button->GetNode(), "Text") : nullptr;
    if (!label) return;
    label->color = on ? kLit : kUnlit;
}

bool ReadingAids::HistoryOpen() const { return historyPanel && historyPanel->ActiveSelf(); }

void ReadingAids::OpenHistory() {
    if (!historyPanel) return;
    TheStoryFlow().PlayerTapped();
    FillHistory();
    historyPanel->SetActive(true);
}

void ReadingAids::CloseHistory() {
    if (historyPanel) historyPanel->SetActive(false);
}

void ReadingAids::FillHistory() {
    if (!historyRows || !rowTemplate) return;
    for (const auto& child : historyRows->Children())
        if (child.get() != rowTemplate) DestroyNode(child.get());
    const std::vector<HistoryLine> lines = TheStoryFlow().History();
    if (emptyText) emptyText->GetNode()->SetActive(lines.empty());
    const bool rtl = RightToLeft();
    const TextAnchor side = rtl ? TextAnchor::UpperRight : TextAnchor::UpperLeft;
    for (const HistoryLine& line : lines) {
        Node* row = Instantiate(*rowTemplate, historyRows);
        row->SetActive(true);
        const std::vector<std::string> said = RowLines(line.text);
        const std::vector<std::string> answer = line.answer.empty() ? std::vector<std::string>{}
                                                                    : RowLines("→ " + line.answer);
        const float speakerHeight = line.speaker.empty() ? 0 : kSpeakerHeight;
        const float saidHeight = kLineHeight * static_cast<float>(said.size());
        const float answerHeight = kLineHeight * static_cast<float>(answer.size());
        const float height = kRowPadding + speakerHeight + saidHeight + answerHeight + kRowPadding;
        row->Rect().size.y = height;
        // The display name is kept as shown: already shaped for right-to-left.
        if (Text* t = TextOf(row, "Speaker")) t->SetText(line.speaker), t->alignment = side;
        if (Text* t = TextOf(row, "Said")) t->SetText(Join(said, "\n")), t->alignment = side;
        if (Text* t = TextOf(row, "Answer")) t->SetText(Join(answer, "\n")), t->alignment = side;
        Place(row, "Speaker", height, kRowPadding, std::max(speakerHeight, 1.f));
        Place(row, "Said", height, kRowPadding + speakerHeight, std::max(saidHeight, 1.f));
        Place(row, "Answer", height, kRowPadding + speakerHeight + saidHeight, std::max(answerHeight, 1.f));
        if (Node* n = row->FindChild("Speaker")) n->SetActive(!line.speaker.empty());
        if (Node* n = row->FindChild("Answer")) n->SetActive(!answer.empty());
    }
    // The latest line at the bottom of the view, once the list has been laid out.
    framesToScrollToLatest = 2;
}

void ReadingAids::StepBack() {
    CloseHistory();
    TheStoryFlow().StepBack();
}

void ReadingAids::ToggleAuto() { TheStoryFlow().SetAutoForward(!TheStoryFlow().AutoForward()); }

void ReadingAids::ToggleSkip() { TheStoryFlow().SetSkip(!TheStoryFlow().Skipping()); }

DOVRA_COMPONENT(ReadingAids, "ReadingAids")
    .Op("OpenHistory", &ReadingAids::OpenHistory)
    .Op("CloseHistory", &ReadingAids::CloseHistory)
    .Op("StepBack", &ReadingAids::StepBack)
    .Op("ToggleAuto", &ReadingAids::ToggleAuto)
    .Op("ToggleSkip", &ReadingAids::ToggleSkip)
    .Field("historyPanel", &ReadingAids::historyPanel)
    .Field("historyRows", &ReadingAids::historyRows)
    .Field("rowTemplate", &ReadingAids::rowTemplate)
    .Field("historyView", &ReadingAids::historyView)
    .Field("historyTitle", &ReadingAids::historyTitle)
    .Field("closeLabel", &ReadingAids::closeLabel)
    .Field("emptyText", &ReadingAids::emptyText)
    .Field("autoButton", &ReadingAids::autoButton)
    .Field("skipButton", &ReadingAids::skipButton)
    .Field("historyLabel", &ReadingAids::historyLabel)
    .Field("stepBackLabel", &ReadingAids::stepBackLabel)
    .Field("autoLabel", &ReadingAids::autoLabel)
    .Field("skipLabel", &ReadingAids::skipLabel);

}  // namespace dovra
