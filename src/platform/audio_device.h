#pragma once
// Makes the headless audio players audible through the sound card (SDL2_mixer). Without a
// device (a container, CI, SDL_AUDIODRIVER=dummy) it says once on stderr that sound is off
// and the same code goes on with the headless players alone.
namespace dovra {

class AudioDevice {
public:
    // Starts opening the sound card beside the caller (probing the sound servers can take
    // 100 ms, which the first line need not wait for); sounds are heard from the frame the
    // device is there. True when it is open already. When there is none, OffReason says
    // why; with sayOff the reason is said on stderr once the probe ends (else a front end
    // calls SayOff when it can be read).
    static bool Open(bool sayOff = true);
    // Waits for the probe Open started (a window opens its device before its first frame).
    static void WaitUntilProbed();
    static const char* OffReason();
    // "dovra: sound is off (REASON)" on stderr, once a run.
    static void SayOff();
    static void Close();
    // Stops every sound, the device staying open. The desktop mixer also frees the files it
    // read for them, so a file changed on disk since is read again when next played.
    static void UnloadSounds();
    static bool IsOpen();
    // Follows every live player: starts, stops, loops and volumes. Called once a frame.
    static void Sync();
};

}  // namespace dovra
