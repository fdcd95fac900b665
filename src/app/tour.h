#pragma once
// The tour: every state of the app a player can reach, one after the other, headless. Each
// listed screen as it opens and each panel one tap away on it, then every line of every
// scene of every chapter (a choice with its answers up, each answer's branch walked), in
// each language asked for. `dovra tour` draws each state into a picture; `dovra check`'s
// layout check reads each state's draw list. The walk uses a preference store in memory,
// so it never touches a data folder.
#include <functional>
#include <string>
#include <vector>

namespace dovra {

struct TourState {
    std::string language;  // "_usa"
    std::string screen;    // the screen shown
    std::string panel;     // the label of the button tapped on the screen as it opened ("" for none)
    std::string panelObject;  // that button's object name, for file names ("OptionsBtn")
    int chapter = 0;       // from 1; 0 off the story
    std::string scene;
    int line = 0;     // the line's place in the scene as `dovra shot --line` counts it (from 1)
    int answer = 0;   // the answer taken at every choice on the walk that reached the line
    bool question = false;  // the line is a choice's question, its answers up

    // "chapter 1 · scene_2 · line 6 · _usa", "MainMenu · Options · _ar".
    std::string Name() const;
    // A file name without its extension: "usa-c1-scene_2-l006", "ar-MainMenu-OptionsBtn".
    std::string FileStem() const;
};

struct TourOptions {
    std::vector<std::string> languages;  // empty: every language the content ships
    double settle = 0.5;                 // story seconds for animations after a state is readable
    // The length of one engine frame during the walk (0: the engine's own, 1/60 s). Longer
    // frames reach each settled state in fewer steps; the animations end where they would.
    float frame = 0;
    // Story lines only in the languages whose story has its own text (the others show the
    // English text under their own labels; their chapter titles are still visited).
    bool storyOnlyWhereTranslated = false;
    // The reading text size the story lines are shown at (0 normal, 1 large, 2 largest),
    // and whether to walk the story lines alone (the screens don't change with it).
    int textSize = 0;
    bool storyOnly = false;
};

// The languages the content ships: those with a language table, in the accepted list.
std::vector<std::string> ShippedLanguages();

// Walks the states, calling `visit` with each on screen, and `progress` after each step of
// the walk (a screen or a scene in one language) with the steps done and the steps in all.
// The number of states visited.
size_t WalkTour(const TourOptions& options, const std::function<void(const TourState&)>& visit,
                const std::function<void(size_t done, size_t total)>& progress = {});

}  // namespace dovra
