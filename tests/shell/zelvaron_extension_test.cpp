// Sprite lookup by name and drawing layers for a whole tree.
#include "shell/zelvaron_extension.h"

#include "platform/effects.h"
#include "shell_fixture.h"

namespace dovra::testing {
namespace {

class Utilities : public ShellWorld {};

// Each lookup takes a sprite name and a texture path. A miss returns null and logs one error that
// names both.
TEST_F(Utilities, SpriteByNameOrOneErrorLine) {
    Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
    const Sprite* found = ZelvaronExtension::GetSpriteByNameFromResources("StormCliffs", "Dovra/Texture/mom_gallery");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "StormCliffs");
    EXPECT_TRUE(Messages(LogLevel::Error).empty());
    for (const char* name : {"null", "NoSuchSprite"}) {
        // The capture is cleared for each name, because the comparison below is with the complete
        // list of errors: a line left from the name before would make it fail. The text "null" is
        // looked up like other names and misses in the same way as "NoSuchSprite".
        Log::ClearCapture();
        EXPECT_EQ(ZelvaronExtension::GetSpriteByNameFromResources(name, "Dovra/Texture/mom_gallery"), nullptr);
        EXPECT_EQ(Messages(LogLevel::Error), std::vector<std::string>{std::string("Ne postoji Sprite sa imenom: ") +
                                                                      name + " , u tex : Dovra/Texture/mom_gallery"});
    }
}

TEST_F(Utilities, SortingLayerReachesEveryDrawingElementBelowTheRoot) {
    Node root("Root");
    auto* own = root.AddComponent<Renderer>();
    Node* particles = root.CreateChild("Sparks");
    auto* emitter = particles->AddComponent<ParticleSystem>();
    Node* arm = particles->CreateChild("Arm");
    auto* part = arm->AddComponent<SpriteMeshPart>();
    Node* both = root.CreateChild("Both");  // a renderer wins over particles on one object
    auto* bothRenderer = both->AddComponent<Renderer>();
    auto* bothParticles = both->AddComponent<ParticleSystem>();
    root.CreateChild("Empty")->CreateChild("Deep")->AddComponent<SpriteMeshPart>();

    // The single form touches just the given object, so the root's renderer still has its initial
    // "Default" here.
    ZelvaronExtension::SetSortingLayerSingle(arm, "Front");
    EXPECT_EQ(part->sortingLayerName, "Front");
    EXPECT_EQ(own->sortingLayerName, "Default");

    // The walk includes the root itself and goes on through objects that draw nothing: "Empty" has
    // no component, yet "Deep" below it must change.
    ZelvaronExtension::SetSortingLayerRoot(&root, "Stage");
    EXPECT_EQ(own->sortingLayerName, "Stage");
    EXPECT_EQ(emitter->sortingLayerName, "Stage");
    EXPECT_EQ(part->sortingLayerName, "Stage");
    EXPECT_EQ(bothRenderer->sortingLayerName, "Stage");
    EXPECT_EQ(bothParticles->sortingLayerName, "Default");
    EXPECT_EQ(root.Find("Empty/Deep")->GetComponent<SpriteMeshPart>()->sortingLayerName, "Stage");
}

}  // namespace
}  // namespace dovra::testing
