#pragma once
// The web page's way in for screen readers and the keyboard (src/app/page_access_web.cpp,
// web/voice.js): the story's line, speaker and answers mirrored into the page's live region,
// every button on screen as a real page button, and self-voicing through the browser.
namespace dovra {

// Starts the mirror and self-voicing; the page's buttons follow the screen from then on.
void StartPageAccess();

}  // namespace dovra
