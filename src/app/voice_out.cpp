/*
 * Turns each utterance from self-voicing into a numbered WAV file and a JSON line that describes
 * it. Start prepares the folder and empties the list before it builds the object, whose
 * constructor makes Write the callback for every utterance. From then on Write runs by itself, and
 * the count it keeps numbers both the files and the entries.
 */
#include "app/voice_out.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/log.h"
#include "platform/speech.h"
#include "platform/xmljson.h"

namespace dovra {

namespace {
constexpr const char* kListFile = "utterances.jsonl";

std::string NumberedName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.wav", n);
    return name;
}
}  // namespace

VoiceOut::VoiceOut(std::filesystem::path folderToUse) : folder(std::move(folderToUse)) {
    // Every utterance is written, whatever the player's self-voicing setting says.
    voicing = std::make_unique<SelfVoicing>([this](const Utterance& u) { Write(u); }, false);
}

std::optional<std::string> VoiceOut::Start(const std::filesystem::path& folder, std::unique_ptr<VoiceOut>& out) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) return "--voice-out " + folder.string() + ": not a folder that can be made";
    std::ofstream list(folder / kListFile, std::ios::trunc);
    if (!list) return "--voice-out: " + (folder / kListFile).string() + " can't be written";
    out.reset(new VoiceOut(folder));
    return std::nullopt;
}

// The number is used up even when synthesis gives no samples. If the third utterance has rate 0,
// its entry says n 3, file "" and 0 seconds, no 0003.wav is written, and the next file is
// 0004.wav.
void VoiceOut::Write(const Utterance& utterance) {
    const speech::Samples samples = speech::Synthesize(utterance.text, utterance.language);
    const std::string file = NumberedName(++count);
    if (samples.rate > 0) speech::WriteWav(folder / file, samples);
    OrderedJson entry = {{"n", count},
                         {"file", samples.rate > 0 ? file : ""},
                         {"text", utterance.text},
                         {"language", utterance.language},
                         {"voice", speech::VoiceOf(utterance.language)},
                         {"seconds", samples.rate > 0 ? static_cast<double>(samples.mono.size()) / samples.rate : 0.0}};
    std::ofstream list(folder / kListFile, std::ios::app);
    // Without the replace handler, text that isn't valid UTF-8 would make dump throw; the -1 keeps
    // the entry on one line.
    list << entry.dump(-1, ' ', false, OrderedJson::error_handler_t::replace) << '\n';
    if (!list) Log::Error("--voice-out: " + (folder / kListFile).string() + " can't be written");
}

}  // namespace dovra
