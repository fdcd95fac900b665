#pragma once
// Input and application state that front ends feed in: the device back key, pause and
// resume of the app, and the screen's size and sleep time-out.
#include <cstdint>

namespace dovra {

// Components that want to hear when the app goes to the background (true) or comes back
// (false) implement this.
class AppPauseListener {
public:
    virtual ~AppPauseListener() = default;
    virtual void OnApplicationPause(bool paused) = 0;
};

class AppInput {
public:
    // The back key went down. It reads as down until the end of the next frame the engine
    // runs (or of the running frame, when pressed during one).
    static void PressBack();
    static bool GetKeyDownEscape();
    // Clears the keys that went down; the engine loop does this at the end of a frame.
    static void EndFrame();
    static int BackPressCount();  // presses since Reset, for front ends and tests
    // A finger swept down the screen over nothing that scrolls. Reads as down as the back
    // key does.
    static void SwipeDown();
    static bool GetSwipeDown();
    // True while a button takes a tap (`Button::Press`); false while code runs a button's
    // click actions itself (`InvokeClick`): the handlers can tell the player's own taps.
    static bool InButtonPress();
    static void SetInButtonPress(bool on);

    // Going to the background and back. Every active, enabled component that implements
    // AppPauseListener, on the current screen and among the surviving objects, hears a
    // change; setting the state it already has tells nobody.
    static void SetPaused(bool paused);
    static bool IsPaused();

    // Back to process start: no key down, not paused, screen values at their defaults.
    static void Reset();
};

struct Screen {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
    // Seconds without input before the device dims, or one of the constants above.
    static inline int sleepTimeout = SystemSetting;
    // Size of the drawing surface in pixels (a phone held upright unless a front end says otherwise).
    static inline int width = 1080;
    static inline int height = 1920;
};

}  // namespace dovra
