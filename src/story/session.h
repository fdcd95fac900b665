#pragma once
// One story being played: the story book, the player's state and the flags the screens pass
// each other. Everything that lasts while one story runs lives in a Session, so a new Session
// starts exactly where a freshly started program does.
//
// For now one session is current for the whole process (Session::Current); the screens and
// components reach it from there. It is the one process-wide pointer to story state; passing
// the session down through the screen loader's context would retire it.
#include "story/global_variables.h"

namespace dovra {

class Session {
public:
    // The story book, the player's names and outfit, screen-flow flags and branching.
    GlobalVariables globals;

    // The session every screen and tool works with.
    static Session& Current();
    // Replaces the current session's state with a fresh session's (the story book and
    // catalogues dropped, the player's state at its start values).
    static void StartNew();
};

}  // namespace dovra
