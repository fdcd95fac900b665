/*
 * Connects the reading panel's buttons to the stored reading settings. The setters write to the
 * reading namespace and then call Show, which reads the values back, so the panel displays what is
 * stored and not what was pressed. While the panel is visible, Update compares a short summary
 * string of the settings and language with the one last shown, and redraws when they differ.
 */
#include "shell/reading_options.h"

#include <algorithm>

#include "i18n/language_manager.h"
#include "i18n/right_to_left_mirror.h"
#include "platform/registry.h"
#include "platform/widgets.h"
#include "story/reading_settings.h"

namespace dovra {

namespace {

constexpr Color kChosen{0xf4 / 255.f, 0xa2 / 255.f, 0x61 / 255.f, 1.f};
constexpr Color kOther{0xa8 / 255.f, 0xda / 255.f, 0xdc / 255.f, 1.f};

// Gives -1 for a button outside the list, which SetSpeed and SetSize take as "store nothing".
int IndexOf(const std::vector<Node*>& buttons, Node* button) {
    auto it = std::find(buttons.begin(), buttons.end(), button);
    return it == buttons.end() ? -1 : static_cast<int>(it - buttons.begin());
}

// A null entry is skipped but keeps its position, so the buttons after it still match their steps.
void Highlight(const std::vector<Node*>& buttons, int chosen) {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (auto* image = buttons[i] ? buttons[i]->GetComponent<Image>() : nullptr)
            image->color = static_cast<int>(i) == chosen ? kChosen : kOther;
}

void Label(Node* node, std::string_view key) {
    if (auto* text = node ? node->GetComponent<Text>() : nullptr) text->SetText(LanguageManager::NamedText(key));
}

// Everything the panel shows, in one string to compare.
std::string ShownState() {
    // With speed step 2, size step 1, high contrast on and reading aloud off, the string is "21c-"
    // followed by the language. A setting newly shown on the panel must be added here too, or
    // Update won't notice when it changes.
    return std::to_string(static_cast<int>(reading::Speed())) + std::to_string(static_cast<int>(reading::Size())) +
           (reading::HighContrast() ? "c" : "-") + (reading::SelfVoicing() ? "v" : "-") + LanguageManager::chosenLanguage;
}

}  // namespace

void ReadingOptions::Open() {
    if (!panel) return;
    panel->SetActive(true);
    // The rows read from the right in a right-to-left language, also when it was chosen
    // after the panel was first opened.
    std::vector<MirrorInRightToLeft*> mirrors;
    panel->GetComponentsInChildren(mirrors, false);
    for (MirrorInRightToLeft* mirror : mirrors) mirror->Apply();
    Show();
}

void ReadingOptions::Close() {
    if (panel) panel->SetActive(false);
}

void ReadingOptions::SetSpeed(Node* button) {
    // The button's position is cast straight to the setting's enum value, so the order of the list
    // in the screen content must follow the order of the enum.
    const int step = IndexOf(speedButtons, button);
    if (step >= 0) reading::SetSpeed(static_cast<TextSpeed>(step));
    Show();
}

void ReadingOptions::SetSize(Node* button) {
    const int step = IndexOf(sizeButtons, button);
    if (step >= 0) reading::SetSize(static_cast<TextSize>(step));
    Show();
}

void ReadingOptions::ToggleContrast() {
    reading::SetHighContrast(!reading::HighContrast());
    Show();
}

void ReadingOptions::ToggleVoicing() {
    reading::SetSelfVoicing(!reading::SelfVoicing());
    Show();
}

void ReadingOptions::Update() {
    if (!panel || !panel->ActiveInHierarchy()) return;
    if (ShownState() != shown) Show();
}

void ReadingOptions::Show() {
    Highlight(speedButtons, static_cast<int>(reading::Speed()));
    Highlight(sizeButtons, static_cast<int>(reading::Size()));
    Label(contrastLabel, reading::HighContrast() ? "highContrastOn" : "highContrastOff");
    Label(voicingLabel, reading::SelfVoicing() ? "selfVoicingOn" : "selfVoicingOff");
    // Remembered after drawing, so that Update stays idle until a setting or the language changes
    // again.
    shown = ShownState();
}

DOVRA_COMPONENT(ReadingOptions, "ReadingOptions")
    .Op("Open", &ReadingOptions::Open)
    .Op("Close", &ReadingOptions::Close)
    .Op("SetSpeed", &ReadingOptions::SetSpeed)
    .Op("SetSize", &ReadingOptions::SetSize)
    .Op("ToggleContrast", &ReadingOptions::ToggleContrast)
    .Op("ToggleVoicing", &ReadingOptions::ToggleVoicing)
    .Field("panel", &ReadingOptions::panel)
    .Field<std::vector<Node*>>("speedButtons", &ReadingOptions::speedButtons)
    .Field<std::vector<Node*>>("sizeButtons", &ReadingOptions::sizeButtons)
    .Field("contrastLabel", &ReadingOptions::contrastLabel)
    .Field("voicingLabel", &ReadingOptions::voicingLabel);

}  // namespace dovra
