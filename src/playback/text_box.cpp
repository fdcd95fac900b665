#include "playback/text_box.h"

#include "platform/registry.h"

namespace dovra {

void TextBox::Awake() {}
void TextBox::Start() {}
void TextBox::SetPosition(Node*) {}
void TextBox::AnimScaleFinish() {}
void TextBox::SetText(std::string) {}
void TextBox::EndOfLine() {}
void TextBox::Next() {}
std::string TextBox::FormatLine(std::string text) const { return text; }
void TextBox::SetColor() {}
bool TextBox::IsThought(const std::string& text) { return !text.empty() && text[0] == '#'; }
std::string TextBox::RemoveThoughtMarks(const std::string& text) { return text; }
bool TextBox::IsRightToLeft() { return false; }

void TextBoxShadow::Awake() {}
void TextBoxShadow::LateUpdate() {}
void TextBoxShadowSMS::Awake() {}
void TextBoxShadowSMS::LateUpdate() {}
void TextBoxShadowSMS::AddNote(std::string note) { oldLines.push_back(std::move(note)); }

DOVRA_COMPONENT(TextBox, "TextBox")
    .Op("SetPosition", &TextBox::SetPosition)
    .Op("AnimScaleFinish", &TextBox::AnimScaleFinish)
    .Op("SetText", &TextBox::SetText)
    .Op("EndOfLine", &TextBox::EndOfLine)
    .Op("Next", &TextBox::Next)
    .Op("SetColor", &TextBox::SetColor);
DOVRA_COMPONENT(TextBoxShadow, "TextBoxShadow");
DOVRA_COMPONENT(TextBoxShadowSMS, "TextBoxShadowSMS")
    .Op("AddNote", &TextBoxShadowSMS::AddNote);

}  // namespace dovra
