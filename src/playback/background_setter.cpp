#include "playback/background_setter.h"

#include "platform/registry.h"

namespace dovra {

void BackgroundSetter::Start() {}
void BackgroundSetter::LoadBackground(std::string) {}
void BackgroundSetter::SetActorHolderPosition(std::string) {}

DOVRA_COMPONENT(BackgroundSetter, "BackgroundSetter")
    .Op("LoadBackground", &BackgroundSetter::LoadBackground)
    .Op("SetActorHolderPosition", &BackgroundSetter::SetActorHolderPosition)
    .Field("mainBackgroundHolder", &BackgroundSetter::mainBackgroundHolder)
    .Field("mainActorHolder", &BackgroundSetter::mainActorHolder);

}  // namespace dovra
