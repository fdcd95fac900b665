#include "actors/actor_control.h"

#include "platform/animator.h"
#include "platform/registry.h"

namespace dovra {

ActorControl::ActorControl(const ActorControl& other)
    : Component(other), speed(other.speed), singleLayer(other.singleLayer), singleLayerSpeed(other.singleLayerSpeed) {}
ActorControl::~ActorControl() {
    if (tempTestActor == this) tempTestActor = nullptr;
}
void ActorControl::Awake() {}
void ActorControl::Start() {}
bool ActorControl::ChangeEmotion(std::string) { return false; }
void ActorControl::Talk(bool) {}
void ActorControl::ResetLocalPosition() {}
void ActorControl::SetLayerWeight(const std::string&, float) {}
float ActorControl::GetLayerWeight(const std::string&) const { return 0; }
void ActorControl::SetTestActor() {}
void ActorControl::SetTestMe() {}
void ActorControl::SetTestOndrael() {}
void ActorControl::SetTestEmo(Node*) {}
void ActorControl::TestTalk(Node*) {}
void ActorControl::RefreshTalk() {}
void ActorControl::SetTestHairType() {}
std::string ActorControl::CleanName() const { return GetNode() ? GetNode()->Name() : std::string(); }

DOVRA_COMPONENT(ActorControl, "ActorControl")
    .Op("ChangeEmotion", &ActorControl::ChangeEmotion)
    .Op("Talk", &ActorControl::Talk)
    .Op("ResetLocalPosition", &ActorControl::ResetLocalPosition)
    .Op("SetTestActor", &ActorControl::SetTestActor)
    .Op("SetTestMe", &ActorControl::SetTestMe)
    .Op("SetTestOndrael", &ActorControl::SetTestOndrael)
    .Op("SetTestEmo", &ActorControl::SetTestEmo)
    .Op("TestTalk", &ActorControl::TestTalk)
    .Op("RefreshTalk", &ActorControl::RefreshTalk)
    .Op("SetTestHairType", &ActorControl::SetTestHairType)
    .Field("anim", &ActorControl::anim)
    .Field("speed", &ActorControl::speed);

}  // namespace dovra
