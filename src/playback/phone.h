#pragma once
// The phone views of the story screen: a text-message exchange whose messages pile up as
// bubbles (driven by the story's "SMSConversation" lines), a message list and a call screen
// (driven by the screen content's buttons), and an actor name holder for the content.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/routine.h"

namespace dovra {

class ScrollView;

class PhoneSMSConversation : public Component {
public:
    Node* mainSms = nullptr;   // bubble template of the phone's owner; its parent holds the bubbles
    Node* otherSms = nullptr;  // bubble template of the other side
    std::string mainActor;
    std::string prevMessage;
    std::string prevActor;
    Node* meThumbMain = nullptr;   // shown while the player writes
    Node* meThumbOther = nullptr;  // shown while the other side writes

    // The next line of the exchange: the previous one becomes a bubble.
    void SetText(std::string smsText, std::string actor);
};

class SMSManager : public Component {
public:
    Node* messageApp = nullptr;
    Node* meMessage = nullptr;
    Node* otherMessage = nullptr;
    ScrollView* messageAppView = nullptr;
    std::vector<Node*> messages;

    void AddMessage(bool me);
    void DeleteConversation();

private:
    Routine ScrollToBottom();
};

class PhoneManager : public Component {
public:
    Node* inCallPhone = nullptr;
    Node* callPhone = nullptr;

    void InCall(bool talking);
};

class ActorNameForPhones : public Component {
public:
    std::string actorName;
};

}  // namespace dovra
