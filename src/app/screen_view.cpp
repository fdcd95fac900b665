/*
 * Flattens the visible nodes of the active scene and the persistent one into loose texts and
 * usable items with one-key shortcuts. ReadScreen builds a new view on each call, while ItemForKey
 * answers from the view it is given, so a key keeps the meaning it had when that view was read.
 * The text functions look for Arabic code points to tell direction and the need for shaping.
 */
#include "app/screen_view.h"

#include <algorithm>
#include <string_view>

#include "platform/arabic_shaper.h"
#include "platform/engine.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"

namespace dovra {

namespace {
// Keys for items, in order; b and q stay the back key and quit.
constexpr std::string_view kKeys = "123456789acdefghijklmnoprstuvwxyz";

bool InsideAny(const Node* node, const std::vector<const Node*>& owners) {
    for (const Node* n = node; n; n = n->Parent())
        for (const Node* owner : owners)
            if (n == owner) return true;
    return false;
}

bool IsArabicLetter(char32_t c) { return c >= 0x0600 && c <= 0x06FF; }
// Shaped text is made of these forms, unshaped text of the block above: U+0628 still needs
// shaping, U+FE91 doesn't.
bool IsPresentationForm(char32_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF); }
}  // namespace

ScreenView ReadScreen() {
    ScreenView view;
    view.screen = ScreenManager::CurrentScreenName();
    std::vector<VisibleItem> visible;
    if (Scene* scene = Engine::ActiveScene()) CollectVisible(*scene, visible);
    CollectVisible(Engine::Persistent(), visible);

    std::vector<const Node*> owners;  // buttons and fields: their labels are theirs
    for (const auto& item : visible) {
        Node* node = item.node;
        if (auto* button = node->GetComponent<Button>()) {
            if (std::find(owners.begin(), owners.end(), node) != owners.end()) continue;
            // Noted even when the tap is refused, so a disabled button's label doesn't turn up
            // among the loose texts.
            owners.push_back(node);
            if (CheckTap(*button).Pressed()) {
                ScreenItem entry{node->Path(), ButtonLabel(*button), false, false, 0};
                Node* lock = node->Find("Chapter/TextLock");
                entry.lockedLook = lock && lock->ActiveInHierarchy();
                view.items.push_back(entry);
            }
        } else if (auto* field = node->GetComponent<InputField>()) {
            if (std::find(owners.begin(), owners.end(), node) != owners.end()) continue;
            owners.push_back(node);
            if (field->CanEdit()) view.items.push_back({node->Path(), field->text, true, false, 0});
        }
    }
    // A second pass, because a label can come before its button in the list and the owners must be
    // complete. Only neighbours are merged: A, A, B, A gives A, B, A.
    for (const auto& item : visible)
        if (item.kind == "Text" && !Trim(item.text).empty() && !InsideAny(item.node, owners))
            if (view.texts.empty() || view.texts.back() != item.text) view.texts.push_back(item.text);
    // There are 33 keys: the tenth item gets a, the eleventh c, and from the 34th on items are
    // listed with key 0.
    for (size_t i = 0; i < view.items.size() && i < kKeys.size(); ++i) view.items[i].key = kKeys[i];
    return view;
}

const ScreenItem* ItemForKey(const ScreenView& view, char key) {
    // The first test keeps a key of 0 from matching items that have none.
    for (const auto& item : view.items)
        if (item.key && item.key == key) return &item;
    return nullptr;
}

bool IsRightToLeftText(const std::string& text) {
    for (char32_t c : ToUtf32(text))
        if (IsArabicLetter(c) || IsPresentationForm(c)) return true;
    return false;
}

std::string TerminalDisplay(const std::string& text) {
    for (char32_t c : ToUtf32(text))
        if (IsArabicLetter(c)) return ShownWithMarks(text);
    return text;
}

}  // namespace dovra
