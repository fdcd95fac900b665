#include "story/self_voicing.h"

#include "platform/arabic_shaper.h"
#include "platform/text.h"
#include "story/reading_settings.h"
#include "story/session.h"

namespace dovra {

namespace {
bool IsNarrator(const std::string& actor) { return actor == "Narator" || actor == "Shadow"; }
}  // namespace

SelfVoicing::SelfVoicing(Sink sinkToUse, bool onlyWhenChosenSetting)
    : sink(std::move(sinkToUse)), onlyWhenChosen(onlyWhenChosenSetting), flow(&TheStoryFlow()) {
    subscription = flow->Events().Add([this](const StoryEvent& e) { OnStoryEvent(e); });
}

SelfVoicing::~SelfVoicing() {
    // A new session brings a new runner; the old one is gone with its listeners.
    if (flow == &TheStoryFlow()) flow->Events().Remove(subscription);
}

std::string SelfVoicing::LineWords(const ShownLine& line) {
    const std::string text = Trim(line.plainText);
    if (text.empty()) return "";
    if (IsNarrator(line.speaker) || line.displayName.empty()) return text;
    // The display name is kept as the name plate shows it (shaped, for right-to-left).
    return WrittenText(line.displayName) + ": " + text;
}

void SelfVoicing::OnStoryEvent(const StoryEvent& event) {
    if (event.kind == StoryEventKind::LineShown) {
        Say(LineWords(flow->Current()));
    } else if (event.kind == StoryEventKind::AnswersOffered) {
        Say(LineWords(flow->Current()));
        int number = 0;
        for (const OfferedAnswer& answer : flow->Answers())
            Say(std::to_string(++number) + ". " + Trim(answer.plainText.empty() ? answer.text : answer.plainText), true);
    }
}

// A label is taken as drawn: right-to-left letters go back to their written forms.
void SelfVoicing::SayFocused(std::string_view label) { Say(Trim(WrittenText(label))); }

void SelfVoicing::Say(std::string text, bool follows) {
    if (text.empty() || (onlyWhenChosen && !reading::SelfVoicing())) return;
    sink(Utterance{std::move(text), Session::Current().general.strMyLanguage, follows});
}

}  // namespace dovra
