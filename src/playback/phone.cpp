/*
 * Runs the phone views of the story screen: a text exchange drawn as stacked bubbles, a plain
 * message list and a call screen. In the exchange, SetText works one line behind: the incoming
 * line is held as the one being typed, and the line held before it becomes a bubble. Layout then
 * restacks the bubbles from the newest up, using WrapForBubble to break each text and size its
 * bubble. ShownPhoneMessages gathers the finished bubbles' messages from the visible phones, so
 * the line still being typed is not among them.
 */
#include "playback/phone.h"

#include <algorithm>

#include "actors/actor_manager.h"
#include "actors/stage_paths.h"
#include "i18n/language_manager.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "playback/story_runner.h"
#include "playback/text_box.h"

namespace dovra {

namespace {

// Bubble geometry, in the reference units of the story screen.
constexpr float kBubbleShare = 0.76f;  // widest bubble, of the conversation's width
constexpr float kPadX = 20, kPadY = 14, kGap = 12;
constexpr float kLineHeight = 1.3f;  // of the font size
constexpr float kMinBubbleWidth = 110;

// Letters of scripts written without spaces between words: a line may break after any.
bool BreaksAnywhere(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}
// Hangul syllables (U+AC00 to U+D7AF) are as wide as the other scripts here but are written with
// spaces, so they count as wide without allowing a break after any letter.
bool IsWide(char32_t cp) { return BreaksAnywhere(cp) || (cp >= 0xAC00 && cp <= 0xD7AF); }
// An estimate that errs wide: a bubble a little too roomy beats a clipped line.
float Advance(char32_t cp) { return IsWide(cp) ? 1.0f : cp == U' ' ? 0.3f : 0.6f; }

// The text sits two levels down, in the first child of the bubble's first child. A non-null result
// therefore also tells Layout that the bubble has a first child to resize.
Text* BubbleText(Node* bubble) {
    Node* first = bubble ? bubble->Child(0) : nullptr;
    Node* textView = first ? first->Child(0) : nullptr;
    return textView ? textView->GetComponent<Text>() : nullptr;
}

void SetSize(Node* node, float width, float height) {
    if (node) node->Rect().size = {width, height};
}

}  // namespace

// Fills lines greedily, piece by piece. At font size 10 and width 25, "ab cd" splits into "ab "
// and "cd"; together they measure 12 + 3 + 12 = 27, so they go on two lines and `widest` becomes
// 12. A single word wider than `width` is not cut: it gets a line to itself, and `widest` then
// exceeds `width`.
std::vector<std::string> WrapForBubble(const std::string& text, float width, float fontSize, float& widest) {
    // Pieces that stay together: a word with the space after it, or one letter that may
    // stand alone at a line's end.
    std::vector<std::u32string> pieces;
    std::u32string piece;
    for (char32_t cp : ToUtf32(text)) {
        if (BreaksAnywhere(cp)) {
            // A moved-from string has an unspecified value, so the clear is what guarantees an
            // empty start for the next piece.
            if (!piece.empty()) pieces.push_back(std::move(piece)), piece.clear();
            pieces.push_back(std::u32string(1, cp));
            continue;
        }
        piece += cp;
        if (cp == U' ') pieces.push_back(std::move(piece)), piece.clear();
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));

    auto measure = [&](const std::u32string& s) {
        float w = 0;
        for (char32_t cp : s) w += Advance(cp) * fontSize;
        return w;
    };
    auto trimmed = [](std::u32string s) {
        while (!s.empty() && s.back() == U' ') s.pop_back();
        return s;
    };
    std::vector<std::string> lines;
    std::u32string line;
    widest = 0;
    auto finish = [&] {
        std::u32string done = trimmed(line);
        widest = std::max(widest, measure(done));
        lines.push_back(ToUtf8(done));
        line.clear();
    };
    for (const auto& p : pieces) {
        // Measured without trailing spaces, so the space after a word never pushes that word to
        // the next line. The test for an empty line avoids a blank line before an overlong piece.
        if (!line.empty() && measure(trimmed(line + p)) > width) finish();
        line += p;
    }
    // An empty text still yields one empty line, so a bubble is at least one line high.
    if (!line.empty() || lines.empty()) finish();
    return lines;
}

// The first call makes no bubble, as nothing is held yet. If a template or the container is
// missing, the held line is overwritten below without being recorded in `messages`.
void PhoneSMSConversation::SetText(std::string smsText, std::string actor) {
    Node* container = mainSms ? mainSms->Parent() : nullptr;
    if (!prevMessage.empty() && container && otherSms) {
        // The held line's sender, not the new one's, picks the template. The sibling index set
        // below keeps the typing indicator last, where Layout looks for it: with four children
        // counting the copy, the bubble goes to index 2 and the indicator to 3.
        Node* bubble = Instantiate(prevActor == mainActor ? *mainSms : *otherSms, container);
        if (Text* text = BubbleText(bubble)) text->SetText(prevMessage);
        bubble->localPosition = {0, 0, 0};
        bubble->localScale = {1, 1, 1};
        bubble->SetActive(true);
        // Just before the container's last child.
        bubble->SetSiblingIndex(static_cast<int>(container->ChildCount()) - 2);
        // Both lists grow together, because Layout uses one index for the two.
        messages.push_back({prevActor, prevMessage});
        bubbles.push_back(bubble);
    }
    // Replaced only after the bubble has been made from the old values. From here on, prevMessage
    // and prevActor describe the line being typed.
    prevMessage = std::move(smsText);
    prevActor = std::move(actor);
    if (meThumbMain) meThumbMain->SetActive(prevActor == "Me");
    if (meThumbOther) meThumbOther->SetActive(prevActor != "Me");
    if (contactName) contactName->SetText(StoryRunner::DisplayName(mainActor));
    if (writerName) {
        writerName->SetText(StoryRunner::DisplayName(prevActor));
        TintNamePlate(writerName->GetNode(), prevActor);
    }
    Layout();
}

void PhoneSMSConversation::Layout() {
    Node* container = mainSms ? mainSms->Parent() : nullptr;
    // Without a rectangle of its own the container has no screen layout to follow.
    if (!container || !container->rect || container->ChildCount() == 0) return;
    const bool rtl = TextBox::IsRightToLeft();
    const Vec2 area = container->Rect().size;
    // The owner's side is the reading start: left, or right in a right-to-left language.
    auto sideX = [&](bool owner, float width) {
        float x = (area.x - width) / 2;
        return owner != rtl ? -x : x;
    };

    // The typing indicator, the container's last child, sits at the bottom.
    float bottom = -area.y / 2;
    Node* typing = container->Child(container->ChildCount() - 1);
    // If the last child is one of the templates there is no indicator to place, and the stack
    // starts at the container's lower edge.
    if (typing && typing != mainSms && typing != otherSms) {
        float height = typing->Rect().size.y;
        typing->localPosition = {0, bottom + height / 2, 0};
        // meThumbOther, shown when the writer is not "Me", takes the owner's side and meThumbMain
        // the other. The container's offsets hold for them because the indicator itself is centred
        // at x = 0.
        for (Node* dots : {meThumbMain, meThumbOther})
            if (dots && dots->Parent() == typing)
                dots->localPosition.x = sideX(dots == meThumbOther, dots->Rect().size.x);
        bottom += height + kGap;
    }

    const float maxWidth = area.x * kBubbleShare;
    bool full = false;
    // Counts down from the newest bubble; testing before the decrement lets the unsigned index
    // stop after 0 without wrapping round.
    for (size_t i = bubbles.size(); i-- > 0;) {
        Node* bubble = bubbles[i];
        Text* text = BubbleText(bubble);
        if (!text) continue;
        const float fontSize = static_cast<float>(text->fontSize);
        float widest = 0;
        // Wraps the stored message, not the bubble's own text, which already carries line breaks
        // from an earlier layout.
        std::vector<std::string> lines = WrapForBubble(messages[i].text, maxWidth - 2 * kPadX, fontSize, widest);
        // In an area 500 wide the limit is 380: a widest line of 200 gives 240, while one of 50
        // gives 90 and is raised to 110. Three lines at font size 20 make a height of 78 + 28 =
        // 106.
        const float width = std::clamp(widest + 2 * kPadX, kMinBubbleWidth, maxWidth);
        const float height = static_cast<float>(lines.size()) * fontSize * kLineHeight + 2 * kPadY;
        // Once one bubble does not fit, every older one is hidden too, even a shorter one that
        // would fit, so the exchange shows no gaps.
        full = full || bottom + height > area.y / 2;
        bubble->SetActive(!full);
        if (full) continue;
        text->SetText(Join(lines, "\n"));
        text->alignment = rtl ? TextAnchor::MiddleRight : TextAnchor::MiddleLeft;
        SetSize(bubble, width, height);
        SetSize(bubble->Child(0), width, height);
        SetSize(text->GetNode(), width - 2 * kPadX, height - 2 * kPadY);
        bubble->localPosition = {sideX(messages[i].sender == mainActor, width), bottom + height / 2, 0};
        bottom += height + kGap;
    }
}

// Does nothing without the template or the list node. The copy is kept in `messages` so that
// DeleteConversation can find it.
void SMSManager::AddMessage(bool me) {
    Node* source = me ? meMessage : otherMessage;
    if (!source || !messageApp) return;
    Node* message = Instantiate(*source, messageApp);
    message->SetActive(true);
    messages.push_back(message);
    StartRoutine("ScrollToBottom", ScrollToBottom());
}

// Waits a frame so that the list can take in the new message before the view moves to its end;
// position 0 is the bottom.
Routine SMSManager::ScrollToBottom() {
    co_await NextFrame();
    if (messageAppView) messageAppView->SetVerticalNormalizedPosition(0);
}

// Removes the copies made by AddMessage; the templates stay. The list is cleared so that no
// pointer to a destroyed node is left for the next call.
void SMSManager::DeleteConversation() {
    for (Node* message : messages) DestroyNode(message);
    messages.clear();
}

// Each label goes to the first Text found under its state node. The caller's name needs an
// ActorNameForPhones on this same node; without one, callerName keeps its text.
void PhoneManager::Start() {
    auto label = [](Node* state, const std::string& text) {
        if (Text* t = state ? state->GetComponentInChildren<Text>() : nullptr) t->SetText(text);
    };
    label(callPhone, LanguageManager::phoneCalling);
    label(inCallPhone, LanguageManager::phoneInCall);
    if (auto* caller = GetNode()->GetComponent<ActorNameForPhones>(); caller && callerName)
        callerName->SetText(StoryRunner::DisplayName(caller->actorName));
}

// Exactly one of the two states is on at a time: talking shows inCallPhone, otherwise callPhone.
void PhoneManager::InCall(bool talking) {
    if (inCallPhone) inCallPhone->SetActive(talking);
    if (callPhone) callPhone->SetActive(!talking);
}

DOVRA_COMPONENT(PhoneSMSConversation, "PhoneSMSConversation")
    .Field("mainSms", &PhoneSMSConversation::mainSms)
    .Field("otherSms", &PhoneSMSConversation::otherSms)
    .Field("mainActor", &PhoneSMSConversation::mainActor)
    .Field("meThumbMain", &PhoneSMSConversation::meThumbMain)
    .Field("meThumbOther", &PhoneSMSConversation::meThumbOther)
    .Field("contactName", &PhoneSMSConversation::contactName)
    .Field("writerName", &PhoneSMSConversation::writerName);

DOVRA_COMPONENT(SMSManager, "SMSManager")
    .Op("AddMessage", &SMSManager::AddMessage)
    .Op("DeleteConversation", &SMSManager::DeleteConversation)
    .Field("messageApp", &SMSManager::messageApp)
    .Field("meMessage", &SMSManager::meMessage)
    .Field("otherMessage", &SMSManager::otherMessage)
    .Field("messageAppView", &SMSManager::messageAppView);

DOVRA_COMPONENT(PhoneManager, "PhoneManager")
    .Op("InCall", &PhoneManager::InCall)
    .Field("inCallPhone", &PhoneManager::inCallPhone)
    .Field("callPhone", &PhoneManager::callPhone)
    .Field("callerName", &PhoneManager::callerName);

DOVRA_COMPONENT(ActorNameForPhones, "ActorNameForPhones").Field("actorName", &ActorNameForPhones::actorName);

// Phones faded to zero alpha are skipped as well as inactive ones. With several on show, their
// messages follow phone by phone in the order found, not merged by time.
std::vector<PhoneMessage> ShownPhoneMessages() {
    std::vector<PhoneMessage> out;
    std::vector<PhoneSMSConversation*> phones;
    if (Node* talk = Engine::Find(stage_paths::kTalk)) talk->GetComponentsInChildren(phones, false);
    for (PhoneSMSConversation* phone : phones) {
        Node* container = phone->mainSms ? phone->mainSms->Parent() : nullptr;
        if (!container || !phone->GetNode()->ActiveInHierarchy() || EffectiveAlpha(phone->GetNode()) <= 0) continue;
        out.insert(out.end(), phone->Messages().begin(), phone->Messages().end());
    }
    return out;
}

}  // namespace dovra
