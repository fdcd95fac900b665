/*
 * Drives the phone views: a message exchange, a message list and a call screen. The exchange runs
 * one message behind, as SetText keeps the newest text and turns the one before it into a bubble
 * copied from a template. The message list remembers its copies so that they can be destroyed
 * together, and scrolls down after each addition. The call screen switches between two nodes.
 */
#include "playback/phone.h"

#include "platform/registry.h"
#include "platform/widgets.h"

namespace dovra {

void PhoneSMSConversation::SetText(std::string smsText, std::string actor) {
    Node* container = mainSms ? mainSms->Parent() : nullptr;
    if (!prevMessage.empty() && container && otherSms) {
        // The template depends on who wrote the stored message, not the new one. The copy is then
        // moved to the index ChildCount() - 2: with four children including the bubble that is 2,
        // and the former last child stays at the end.
        Node* bubble = Instantiate(prevActor == mainActor ? *mainSms : *otherSms, container);
        Node* first = bubble->Child(0);
        Node* textView = first ? first->Child(0) : nullptr;
        if (Text* text = textView ? textView->GetComponent<Text>() : nullptr) text->SetText(prevMessage);
        bubble->localPosition = {0, 0, 0};
        bubble->localScale = {1, 1, 1};
        bubble->SetActive(true);
        // Just before the container's last child.
        bubble->SetSiblingIndex(static_cast<int>(container->ChildCount()) - 2);
    }
    // Stored last, because the bubble above needs the old values. After "Hi" then "Hello", only
    // "Hi" is a bubble. An empty text stored here makes no bubble on the next call.
    prevMessage = std::move(smsText);
    prevActor = std::move(actor);
    // Compares with the fixed name "Me", while the choice of template uses mainActor.
    if (meThumbMain) meThumbMain->SetActive(prevActor == "Me");
    if (meThumbOther) meThumbOther->SetActive(prevActor != "Me");
}

void SMSManager::AddMessage(bool me) {
    Node* source = me ? meMessage : otherMessage;
    if (!source || !messageApp) return;
    Node* message = Instantiate(*source, messageApp);
    message->SetActive(true);
    // Kept so that DeleteConversation removes only these copies and leaves the templates alone.
    messages.push_back(message);
    StartRoutine("ScrollToBottom", ScrollToBottom());
}

Routine SMSManager::ScrollToBottom() {
    // Waits a frame so that the new message can be laid out first; position 0 is the bottom of the
    // list.
    co_await NextFrame();
    if (messageAppView) messageAppView->SetVerticalNormalizedPosition(0);
}

void SMSManager::DeleteConversation() {
    for (Node* message : messages) DestroyNode(message);
    // The nodes are being destroyed, so their pointers must not be kept for a second delete.
    messages.clear();
}

void PhoneManager::InCall(bool talking) {
    // The two views are always set to opposite states.
    if (inCallPhone) inCallPhone->SetActive(talking);
    if (callPhone) callPhone->SetActive(!talking);
}

DOVRA_COMPONENT(PhoneSMSConversation, "PhoneSMSConversation")
    .Field("mainSms", &PhoneSMSConversation::mainSms)
    .Field("otherSms", &PhoneSMSConversation::otherSms)
    .Field("mainActor", &PhoneSMSConversation::mainActor)
    .Field("meThumbMain", &PhoneSMSConversation::meThumbMain)
    .Field("meThumbOther", &PhoneSMSConversation::meThumbOther);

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
    .Field("callPhone", &PhoneManager::callPhone);

DOVRA_COMPONENT(ActorNameForPhones, "ActorNameForPhones").Field("actorName", &ActorNameForPhones::actorName);

}  // namespace dovra
