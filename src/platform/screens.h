#pragma once
// Screen changes. Screens are registered, in order, in "Dovra/Screens/ScreenList" (a JSON
// list of names; position 0 is the first screen of a run). A load replaces the current
// screen at the end of a frame; objects moved to the persistent scene survive it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

// A pending screen load. progress runs 0..0.9 while the screen loads (over a few frames);
// with allowSceneActivation false it stops at 0.9 until allowed, then becomes 1 when the
// screen is made current at the end of that frame.
struct ScreenLoadOperation {
    std::string name;
    float progress = 0;
    bool allowSceneActivation = true;
    bool isDone = false;
    bool failed = false;  // isDone with no screen made current; see ScreenManager::LastLoadError
};

class ScreenManager {
public:
    // Registered names in order (read once from the list file).
    static const std::vector<std::string>& ScreenNames();
    static int PositionOf(std::string_view name);  // -1 when not registered

    // Replaces the current screen with `name` at the end of the current frame.
    static void LoadScreen(std::string_view name);
    // Loads the screen at a registration position over a few frames. nullptr (and one error
    // line) for a position that names no screen.
    static std::shared_ptr<ScreenLoadOperation> LoadScreenAsync(int position);
    static std::shared_ptr<ScreenLoadOperation> LoadScreenAsync(std::string_view name);

    static std::string CurrentScreenName();  // "" before the first screen

    // Called after each load: with the screen's name and true once its objects are created
    // (before any starts), or false when it failed (LastLoadError says why).
    using LoadedCallback = std::function<void(const std::string& name, bool loaded)>;
    static int OnScreenLoaded(LoadedCallback callback);  // returns an id for Unsubscribe
    static void Unsubscribe(int id);
    static const std::string& LastLoadError();

    // Releases unused resources (sprite sheets). Parsed screen content is kept for the run.
    static void ReleaseUnusedResources();

    // Frames an asynchronous load takes before it reaches 0.9.
    static inline int loadingFrames = 3;

    // Back to process start: no pending loads, no listeners, list read again.
    static void Reset();
};

}  // namespace dovra
