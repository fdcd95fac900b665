#pragma once
// `dovra play --voice-out DIR`: what self-voicing says, written as one WAV file per
// utterance (0001.wav, 0002.wav, ... in the order said) beside DIR/utterances.jsonl, one
// JSON object a line: {"n":1,"file":"0001.wav","text":...,"language":"_usa","seconds":1.2}.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "story/self_voicing.h"

namespace dovra {

class VoiceOut {
public:
    // Creates DIR (if need be) and starts utterances.jsonl afresh; an error message when
    // the folder or the file can't be written.
    static std::optional<std::string> Start(const std::filesystem::path& folder, std::unique_ptr<VoiceOut>& out);
    int Written() const { return count; }

private:
    explicit VoiceOut(std::filesystem::path folder);
    void Write(const Utterance& utterance);

    std::filesystem::path folder;
    int count = 0;
    std::unique_ptr<SelfVoicing> voicing;
};

}  // namespace dovra
