/*
 * Reports a failed name lookup as one error line for the header's templates.
 */
#include "story/global_enum.h"

#include "platform/log.h"

namespace dovra {

void GlobalEnum::LogUnknownName(std::string_view name) { Log::Error("GetEnumType :" + std::string(name) + "_"); }

}  // namespace dovra
