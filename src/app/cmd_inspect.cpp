// `dovra inspect`: print the story book, a scene or the next-scene decision as JSON.
#include "app/commands.h"

namespace dovra {

void AddInspectCommand(CLI::App&, CommandContext&) {}

}  // namespace dovra
