#include "playback/action_manager.h"

#include "platform/registry.h"

namespace dovra {

void ActionManager::Awake() {}
void ActionManager::Start() {}
void ActionManager::DoAction(const ActionStory&) {}
void ActionManager::DoActionString(std::string actionString) { DoAction(ActionStory(actionString)); }

DOVRA_COMPONENT(ActionManager, "ActionManager")
    .Op("DoAction", &ActionManager::DoActionString);

}  // namespace dovra
