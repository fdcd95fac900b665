#pragma once
// One story being played: the story book, the player's state, the story settings and the
// flags the screens pass each other. Everything that lasts while one story runs lives in a
// Session, so a new Session starts exactly where a freshly started program does.
//
// For now one session is current for the whole process (Session::Current); the screens and
// components reach it from there, because the screen loader builds them with no context to
// carry a session. It is the one process-wide pointer to story state; passing the session
// down through the screen loader's context would retire it.
#include "story/general_global_variables.h"
#include "story/global_variables.h"
#include "story/story_flow.h"

namespace dovra {

class Session {
public:
    // The story book, the catalogues, the player's names and outfit, screen-flow flags and
    // branching.
    GlobalVariables globals;
    // The story language, game speed and menu delay.
    GeneralGlobalVariables general;

    // The story runner: the cursor walked line by line, choices, branching values stored.
    StoryFlow flow;

    // The test panel's chapter (0-based) whose scenes it lists; -1 until a panel first
    // starts.
    int32_t chapNum = -1;

    // The session every screen and tool works with.
    static Session& Current();
    // Replaces the current session's state with a fresh session's (the story book and
    // catalogues dropped, the player's state and the settings at their start values, the
    // runner with nothing shown, no listeners and no presenter).
    static void StartNew();
};

}  // namespace dovra
