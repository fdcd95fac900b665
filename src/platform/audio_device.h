#pragma once
// Makes the headless audio players audible through the sound card (SDL2_mixer). Without a
// device (a container, CI, SDL_AUDIODRIVER=dummy) it says once on stderr that sound is off
// and the same code goes on with the headless players alone.
namespace dovra {

class AudioDevice {
public:
    // True when a sound card was opened.
    static bool Open();
    static void Close();
    static bool IsOpen();
    // Follows every live player: starts, stops, loops and volumes. Called once a frame.
    static void Sync();
};

}  // namespace dovra
