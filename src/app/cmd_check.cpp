// `dovra check`: the content validator authors run before shipping.
#include "app/commands.h"

namespace dovra {

void AddCheckCommand(CLI::App&, CommandContext&) {}

}  // namespace dovra
