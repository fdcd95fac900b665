/*
 * Flips a node's horizontal position and its label's left or right alignment while the screen
 * language is right-to-left, working from the layout captured on the first Apply.
 */
#include "i18n/right_to_left_mirror.h"

#include "i18n/language_manager.h"
#include "platform/node.h"
#include "platform/registry.h"
#include "story/general_global_variables.h"

namespace dovra {

namespace {
// Anchors other than the six left and right ones come back unchanged.
TextAnchor Mirrored(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft: return TextAnchor::UpperRight;
        case TextAnchor::UpperRight: return TextAnchor::UpperLeft;
        case TextAnchor::MiddleLeft: return TextAnchor::MiddleRight;
        case TextAnchor::MiddleRight: return TextAnchor::MiddleLeft;
        case TextAnchor::LowerLeft: return TextAnchor::LowerRight;
        case TextAnchor::LowerRight: return TextAnchor::LowerLeft;
        default: return a;
    }
}
}  // namespace

void MirrorInRightToLeft::Apply() {
    const bool rtl = GeneralGlobalVariables::IsRightToLeftLanguage(LanguageManager::chosenLanguage);
    Node* node = GetNode();
    if (position) {
        // Captured once: with a content x of 120, every right-to-left Apply gives -120, where
        // negating the current x would flip it back on the second call.
        if (!contentX) contentX = node->localPosition.x;
        node->localPosition.x = rtl ? -*contentX : *contentX;
    }
    // Null when text is off or the node has no Text; alignment is then left alone.
    if (Text* label = text ? node->GetComponent<Text>() : nullptr) {
        if (!contentAlignment) contentAlignment = label->alignment;
        label->alignment = rtl ? Mirrored(*contentAlignment) : *contentAlignment;
    }
}

DOVRA_COMPONENT(MirrorInRightToLeft, "MirrorInRightToLeft")
    .Field("position", &MirrorInRightToLeft::position)
    .Field("text", &MirrorInRightToLeft::text);

}  // namespace dovra
