/*
 * Puts process-wide state back to its start in one fixed sequence: screens and engine objects
 * first, then caches, preferences and input, then the story statics, and the log last.
 */
#include "app/process_state.h"

#include "actors/actor_control.h"
#include "editor/color_hsv_to_rgbe.h"
#include "i18n/language_manager.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"
#include "playback/action_manager.h"
#include "sound/sound_manager.h"
#include "story/general_global_variables.h"
#include "story/session.h"

namespace dovra {

void ResetProcessState() {
    ScreenManager::Reset();
    Engine::Reset();  // destroys every screen object before the statics they point to
    ScreenLoader::Reset();
    // After Engine::Reset, so that no screen object is left that could still be using a
    // controller.
    ReleaseAnimatorControllers();
    Resources::Reset();
    Prefs::Close();
    AppInput::Reset();
    ResetDevice();
    AudioPlayer::ResetCounts();
    SoundManager::ResetForTests();
    Session::StartNew();
    LanguageManager::ResetForTests();
    ActorControl::tempTestActor = nullptr;
    ColorHSVtoRGBE::ResetForTests();
    ActionManager::ResetForTests();
    // Last, so that whatever the steps above may log is cleared as well.
    Log::Reset();
}

}  // namespace dovra
