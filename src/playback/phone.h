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
class Text;

// One message of an exchange that has become a bubble: who sent it and what it says.
struct PhoneMessage {
    std::string sender;  // an actor name, "Me" for the player
    std::string text;    // the line's text as the story holds it
};

class PhoneSMSConversation : public Component {
public:
    Node* mainSms = nullptr;   // bubble template of the phone's owner; its parent holds the bubbles
    Node* otherSms = nullptr;  // bubble template of the other side
    std::string mainActor;
    std::string prevMessage;
    std::string prevActor;
    Node* meThumbMain = nullptr;   // shown while the player writes
    Node* meThumbOther = nullptr;  // shown while the other side writes
    Text* contactName = nullptr;   // the header: whose phone conversation this is
    Text* writerName = nullptr;    // over the message being typed: who writes it

    // The next line of the exchange: the previous one becomes a bubble.
    void SetText(std::string smsText, std::string actor);
    // The bubbles made so far, oldest first, including those scrolled out of view.
    const std::vector<PhoneMessage>& Messages() const { return messages; }

private:
    // Stacks the bubbles upwards from the typing indicator, newest lowest; bubbles that no
    // longer fit above are hidden, as older messages scroll off a phone's screen.
    void Layout();

    std::vector<PhoneMessage> messages;
    std::vector<Node*> bubbles;  // one per message, in the same order
};

// The messages of every exchange on show on the story screen, oldest first, those scrolled
// out of a phone's screen too; empty while no phone is shown.
std::vector<PhoneMessage> ShownPhoneMessages();

// Breaks a message into the lines a bubble of `width` shows it in at `fontSize` (reference
// units): between words, and between any two letters of scripts written without spaces.
// `widest` gets the widest line's estimated width.
std::vector<std::string> WrapForBubble(const std::string& text, float width, float fontSize, float& widest);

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
    Text* callerName = nullptr;  // shows the display name of the actor named on this node

    // The state labels in the screen language, the caller by name.
    void Start() override;
    void InCall(bool talking);
};

class ActorNameForPhones : public Component {
public:
    std::string actorName;
};

}  // namespace dovra
