#pragma once
// Self-voicing: what the app says aloud as the story is shown. Each line is said as it is
// shown (its speaker, then its text; the narrator's without a speaker), a choice as its
// question and then each answer, and a button's label when it is focused. The words go to
// a sink: the speech of the platform, or a file per utterance (`dovra play --voice-out`).
#include <functional>
#include <string>
#include <string_view>

#include "story/story_flow.h"

namespace dovra {

struct Utterance {
    std::string text;
    std::string language;  // the story language's suffix, for the voice
    bool follows = false;  // said after the utterance before it (an answer), not over it
};

class SelfVoicing {
public:
    using Sink = std::function<void(const Utterance&)>;
    // Listens to the story runner of the current session. With onlyWhenChosen, it speaks
    // only while the player's self-voicing setting is on (it is read at each utterance).
    SelfVoicing(Sink sink, bool onlyWhenChosen);
    ~SelfVoicing();
    SelfVoicing(const SelfVoicing&) = delete;
    SelfVoicing& operator=(const SelfVoicing&) = delete;

    // A button came into focus: its label is said.
    void SayFocused(std::string_view label);

    // What is said for a line: "Mira: text", or the text alone for the narrator.
    static std::string LineWords(const ShownLine& line);

private:
    void OnStoryEvent(const StoryEvent& event);
    void Say(std::string text, bool follows = false);

    Sink sink;
    bool onlyWhenChosen;
    StoryFlow* flow;
    int subscription;
};

}  // namespace dovra
