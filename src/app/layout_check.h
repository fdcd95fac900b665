#pragma once
// The layout half of `dovra check`: the tour's states in every language the content ships,
// each read from its draw list at 1080×1920 (nothing is drawn to pixels), and the rigs'
// faces. Reported as errors of kind "layout" at the file and line the fault comes from (a
// language table, a story line, a chapter title, an actor name, a screen file). The rules
// are in docs/writing-content.md.
#include <string>
#include <vector>

#include "story/content_check.h"

namespace dovra {

struct DrawList;
class Fonts;

// A fault of one state's draw list; `path` is the object it is about.
struct LayoutFault {
    std::string path;
    std::string message;
};

// The faults a player would see in this draw list: texts that don't fit their box, texts or
// buttons that collide, buttons off-screen, covered or too small, sprites that would draw
// the missing-picture placeholder.
std::vector<LayoutFault> FindLayoutFaults(const DrawList& list, Fonts& fonts);

// Rigs of the cast whose face lacks a layer for one of the nine emotions.
void CheckRigFaces(CheckReport& report);

// The rigs on chapter 1's story screen, each emotion shown in turn: each face part drawn in
// some emotion must be drawn in every one.
void CheckFacesOnStage(CheckReport& report);

// Walks the tour and adds every layout fault, once per file, line and message.
void CheckLayout(CheckReport& report);

}  // namespace dovra
