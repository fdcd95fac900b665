// Operations called by name: the argument reaches the operation intact, and a name the kind
// doesn't have is one error line that says where.
#include <gtest/gtest.h>

#include "content_probes.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace dovra::testing {
namespace {

TEST(Registry, TextReachesAnOperationTakingAReference) {
    Scene scene("S");
    auto* probe = scene.CreateRoot("Canvas")->CreateChild("Probe")->AddComponent<Probe>();
    // Longer than any small-string buffer: a reference to a gone temporary would not hold it.
    const std::string text = "a text long enough to live on the heap, not in the string itself";
    EXPECT_TRUE(ComponentRegistry::Invoke(*probe, "Keep", OpArg::Text(text)));
    EXPECT_EQ(probe->label, text);
}

TEST(Registry, AnUnknownOperationIsOneErrorLineWithPathKindAndName) {
    Log::SetCapture(true);
    Log::ClearCapture();
    Scene scene("S");
    auto* probe = scene.CreateRoot("Canvas")->CreateChild("Probe")->AddComponent<Probe>();
    EXPECT_FALSE(ComponentRegistry::Invoke(*probe, "SetMeParameter", OpArg::Int(0)));
    EXPECT_EQ(Log::CountErrors(), 1);
    EXPECT_EQ(Log::LastError(), "Canvas/Probe: component Probe has no operation SetMeParameter");
    EXPECT_FALSE(ComponentRegistry::HasOp(*probe, "SetMeParameter"));
    EXPECT_TRUE(ComponentRegistry::HasOp(*probe, "Keep"));
    Log::ClearCapture();
}

}  // namespace
}  // namespace dovra::testing
