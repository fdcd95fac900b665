// The dressing side of the actor control on a small rig: outfits by part, hair pieces, the
// saved avatar, hood and wedding scenes, unknown catalogue ids, and the per-scene dress
// rules of the knights and the armoured player.
#include "../story/story_fixture.h"
#include "actors/actor_control.h"
#include "editor/color_hsv_to_rgbe.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "playback/action_manager.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

inline const std::filesystem::path kDressFixture = std::filesystem::path(DOVRA_FIXTURES) / "dress";

// A one-chapter, one-scene story over the dress content. A test fills the saved avatar and the
// scene's flags first and then calls LoadStage, because the rig reads them when it is created.
class Dressing : public StoryWorld {
protected:
    StoryScene* scene = nullptr;

    void SetUp() override {
        StoryWorld::SetUp();
        // The content root and an empty story book are in place before the catalogue is read.
        Resources::SetContentRoot(kDressFixture);
        Session::Current().globals.storyBook = std::make_unique<StoryBook>();
        Parser::ReadEditorCharacter();
        StoryChapter chapter;
        chapter.listStoryScene.emplace_back();
        Session::Current().globals.storyBook->listChapter.push_back(std::move(chapter));
        Session::Current().globals.storyBook->numberOfStoryChapter = 1;
        // Points into the vectors, so it is taken after the chapter has been moved in and holds as
        // long as neither list grows or is replaced.
        scene = &Session::Current().globals.storyBook->listChapter[0].listStoryScene[0];
        scene->nameScene = "scene_1";
    }
    // A reference into the session's story book: writing through it changes what the next created
    // rig puts on, not a rig that already stands.
    MyAvatarParameter& Saved() { return Session::Current().globals.storyBook->myAvatarParameterMe; }
    void LoadStage() {
        ScreenManager::LoadScreen("scene_Template");
        Engine::Step();
        // A failed ASSERT here leaves this helper but not the calling test, which goes on to look
        // for nodes on a screen that did not load.
        ASSERT_EQ(ScreenManager::CurrentScreenName(), "scene_Template") << ScreenManager::LastLoadError();
    }
    static Node* At(const std::string& path) { return Engine::Find(path); }
    // Looked up anew on each call, since a pointer kept by a test would dangle after a reload.
    // Nothing is checked for null here, in Part or in Mesh, so the path must exist.
    static ActorControl& Me() { return *At("Actors/Me/Me")->GetComponent<ActorControl>(); }
    static SpriteMeshPart& Part(const std::string& path) { return *At(path)->GetComponent<SpriteMeshPart>(); }
    static std::string Mesh(const std::string& path) { return Part(path).MeshName(); }
    // Returns the missing-mesh lines in log order, so a test can compare the whole list and catch
    // an unexpected extra one.
    static std::vector<std::string> MeshLines() {
        std::vector<std::string> out;
        for (const auto& line : Log::Captured())
            if (line.message.starts_with("MESH is null for ")) out.push_back(line.message);
        return out;
    }
};

TEST_F(Dressing, OutfitDressesEveryPartInOrderAndLeavesMissingOnesEmpty) {
    LoadStage();
    Log::ClearCapture();
    Me().SetClothes("Dresses", "Wedding");
    // The path is built from the kind, the outfit and the part: "Dresses", "Wedding" and "DanglyL"
    // give Dresses/Dress_Wedding/Me_Wedding_DanglyL.
    EXPECT_EQ(Mesh("Actors/Me/Me/Me_DanglyL"), "Dovra/Outfits/Dresses/Dress_Wedding/Me_Wedding_DanglyL");
    EXPECT_EQ(Mesh("Actors/Me/Me/Me_CapeBGD"), "Dovra/Outfits/Dresses/Dress_Wedding/Me_Wedding_CapeBGD");
    EXPECT_EQ(MeshLines(),
              std::vector<std::string>{"MESH is null for Dovra/Outfits/Dresses/Dress_Wedding/Me_Wedding_Veil."});
    EXPECT_EQ(Mesh("Actors/Me/Me/Me_Veil"), "");
    EXPECT_TRUE(At("Actors/Me/Me/Me_Veil")->ActiveSelf()) << "an empty part is still made active";
    EXPECT_FALSE(At("Actors/Me/Me/Me_Hood")->ActiveSelf()) << "hood parts only in hood scenes";

    // A rig without a part: one error line for it, the others are dressed.
    DestroyNodeImmediate(At("Actors/Me/Me/Me_Torso"));
    // Cleared again so that the error count below covers the Blue outfit alone.
    Log::ClearCapture();
    Me().SetClothes("Dresses", "Blue");
    EXPECT_TRUE(Log::HasError("SetClothesPart( Torso, Blue)"));
    EXPECT_EQ(Errors().size(), 1u);
    // The dress is in place although the Torso part failed, so one broken part does not end the
    // walk over the others.
    EXPECT_EQ(Mesh("Actors/Me/Me/Me_Dress"), "Dovra/Outfits/Dresses/Dress_Blue/Me_Blue_Dress");
}

TEST_F(Dressing, SavedAvatarGoesOnTheRigWhenItIsCreated) {
    Saved().hairTypeID = "0";
    // The first number of a saved colour is the hue as a fraction of a full turn: 0 is red, 1/3
    // green and 2/3 blue. The pair -1 and 0 stands for white.
    Saved().hairTypeColor = {0, 1};  // red
    Saved().clothesDressID = "0";
    Saved().clothesDressColor = {2.f / 3, 1};  // blue
    Saved().eyeColor = {1.f / 3, 1};           // green
    Saved().mouthColor = {-1, 0};              // white
    LoadStage();
    EXPECT_EQ(Mesh("Actors/Me/Me/Me_Dress"), "Dovra/Outfits/Dresses/Dress_Blue/Me_Blue_Dress");
    EXPECT_EQ(Part("Actors/Me/Me/Me_Dress").color, (Color{0, 0, 1, 1}));
    // Catalogue ids start at 0 and mesh numbers at 1: style "0" uses HairMe_Back1, style "1"
    // HairMe_Middle2.
    EXPECT_EQ(Mesh("Actors/Me/Me/HairBack"), "Dovra/Outfits/HairTypes/HairMe_Back1");
    EXPECT_EQ(Mesh("Actors/Me/Me/HairMiddle"), "") << "a style without a middle piece";
    EXPECT_EQ(Part("Actors/Me/Me/HairFront").color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(At("Actors/Me/Me/HairCrown")->ActiveSelf());
    // Eyes and mouth are tinted through the renderer's material colour, while dress and hair take
    // theirs on the mesh part.
    EXPECT_EQ(At("Actors/Me/Me/EyeLeft")->GetComponent<Renderer>()->materialColor, (Color{0, 1, 0, 1}));
    // The mouth's colour is opaque: its own alpha, the emotion's weight, stays what fades it.
    EXPECT_EQ(At("Actors/Me/Me/Mouth")->GetComponent<Renderer>()->materialColor, (Color{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(At("Actors/Me/Me/Mouth")->GetComponent<Renderer>()->color.a, 0.5f);

    // An untintable style shows white whatever colour is saved; no crown for it.
    Me().SetHairID("1");
    Me().SetHairColor({1, 1, 1, 1});
    EXPECT_FALSE(At("Actors/Me/Me/HairCrown")->ActiveSelf());
    EXPECT_EQ(Mesh("Actors/Me/Me/HairMiddle"), "Dovra/Outfits/HairTypes/HairMe_Middle2");
}

TEST_F(Dressing, UnknownCatalogueIdsKeepTheCurrentLook) {
    Saved().clothesDressID = "0";
    Saved().hairTypeID = "0";
    LoadStage();
    Log::ClearCapture();
    // A separate avatar handed straight to the rig; the saved one keeps its valid ids.
    MyAvatarParameter odd("Me");
    odd.clothesDressID = "99";
    odd.hairTypeID = "nope";
    Me().SetAvatarParameter(odd);
    // Both looks are checked, as an unknown outfit must not stop the hair from being handled, and
    // each leaves an error with its own id.
    EXPECT_EQ(Mesh("Actors/Me/Me/Me_Dress"), "Dovra/Outfits/Dresses/Dress_Blue/Me_Blue_Dress");
    EXPECT_EQ(Mesh("Actors/Me/Me/HairBack"), "Dovra/Outfits/HairTypes/HairMe_Back1");
    EXPECT_TRUE(Log::HasError("SetClothesID: no outfit \"99\" in the catalogue; the current outfit stays"));
    EXPECT_TRUE(Log::HasError("SetHair: no hair style \"nope\" in the catalogue; the current hair stays"));
}

TEST_F(Dressing, HoodAndWeddingScenesOverrideTheSavedOutfit) {
    struct Case {
        const char* scene;
        bool hood;
        const char* savedHair;
        const char* dress;  // mesh of Me_Dress
        const char* hairBack;
        bool hoodShown;
    };
    // The two scene_5 rows differ just in the saved hair: both get the hood's hair mesh, but the
    // colour follows the saved style. scene_88b forces the wedding dress and leaves the hair
    // alone. scene_89 is the plain case, where the saved dress goes on.
    for (auto c : {Case{"scene_5", true, "0", "Dress_Cape/Me_Cape_Dress", "HairHood_Back", true},
                   Case{"scene_5", true, "1", "Dress_Cape/Me_Cape_Dress", "HairHood_Back", true},
                   Case{"scene_88b", false, "0", "Dress_Wedding/Me_Wedding_Dress", "HairMe_Back1", false},
                   Case{"scene_89", false, "0", "Dress_Blue/Me_Blue_Dress", "HairMe_Back1", false}}) {
        SCOPED_TRACE(c.scene);
        scene->nameScene = c.scene;
        scene->isKapuljacaON = c.hood;
        Saved().clothesDressID = "0";
        Saved().hairTypeID = c.savedHair;
        Saved().hairTypeColor = {0, 1};
        LoadStage();
        EXPECT_EQ(Mesh("Actors/Me/Me/Me_Dress"), std::string("Dovra/Outfits/Dresses/") + c.dress);
        EXPECT_EQ(Mesh("Actors/Me/Me/HairBack"), std::string("Dovra/Outfits/HairTypes/") + c.hairBack);
        EXPECT_EQ(At("Actors/Me/Me/Me_Hood")->ActiveSelf(), c.hoodShown);
        if (c.hood) {  // "c6" takes the saved colour of a tintable style, "6" is white
            // Both hood rows have red saved. Style "0" can be tinted, so its hood hair is red;
            // style "1" cannot, so the same saved red gives white.
            EXPECT_EQ(Part("Actors/Me/Me/HairBack").color,
                      std::string(c.savedHair) == "0" ? (Color{1, 0, 0, 1}) : (Color{1, 1, 1, 1}));
        }
    }
}

TEST_F(Dressing, DressRulesFollowTheRigAndTheScene) {
    struct Case {
        const char* rig;
        const char* scene;
        const char* object;
        bool active;
    };
    // Christian in 59a and 59b, and Oliver in 56 and 57, show that the scene's name switches a
    // piece for the same rig.
    for (auto c : {Case{"Christian", "scene_59a", "KnightMeshes/KnightClothes_Sword", true},
                   Case{"Christian", "scene_59b", "KnightMeshes/KnightClothes_Sword", false},
                   Case{"Richard", "scene_88c", "KnightMeshes/KnightClothes_SwordBelt", true},
                   Case{"Oliver", "scene_56", "KnightMeshes/KnightClothes_Sword", false},
                   Case{"Oliver", "scene_56", "Hips/Spine1/Spine2/ShoulderR/OliverClothes_Bow", false},
                   Case{"Oliver", "scene_57", "Hips/Spine1/Spine2/ShoulderL/OliverClothes_Quiver", true}}) {
        SCOPED_TRACE(std::string(c.rig) + " in " + c.scene + ": " + c.object);
        // Named before the load and before the prefab is created, since the rules read the scene
        // at creation; a later change of name would not be seen by this rig.
        scene->nameScene = c.scene;
        LoadStage();
        Node* rig =
            ScreenLoader::InstantiatePrefab(std::string("Dovra/Prefabs/") + c.rig, At(std::string("Actors/") + c.rig));
        ASSERT_NE(rig, nullptr);
        // Read without stepping a frame, so the rules must have been applied by the time
        // InstantiatePrefab returns.
        EXPECT_EQ(rig->Find(c.object)->ActiveSelf(), c.active);
    }
    // The armoured player: helmet off when the scene says so; an ordinary "Me" rig in an
    // armour scene removes itself.
    scene->isMeArmor = true;
    // Both flags are set before the load; the scene's name is still that of the last row,
    // scene_57.
    scene->isMeArmorHelmetOff = true;
    LoadStage();
    Node* armor = ScreenLoader::InstantiatePrefab("Dovra/Prefabs/MeArmor", At("Actors/Me"));
    EXPECT_FALSE(armor->FindChild("Helmet")->ActiveSelf());
    // The helmet is off as soon as the prefab exists, but the ordinary rig's absence is checked a
    // frame later. The two rigs share a holder and differ by name, so each can be looked up
    // separately.
    Engine::Step();
    EXPECT_EQ(At("Actors/Me/Me"), nullptr);
    EXPECT_NE(At("Actors/Me/MeArmor"), nullptr);
}

TEST_F(Dressing, StoryActionDressesMeForTheWeddingOnly) {
    LoadStage();
    Node* app = Engine::ActiveScene()->AddRoot(std::make_unique<Node>("Aplikacija"));
    auto* actions = app->AddComponent<ActionManager>();
    // "Wedding" is the outfit's name, but the story action does not accept it; its word is
    // "WeddingDress", which puts on the outfit "Wedding".
    actions->DoActionString("ChangeClothes_Wedding");
    EXPECT_NE(Mesh("Actors/Me/Me/Me_Dress"), "Dovra/Outfits/Dresses/Dress_Wedding/Me_Wedding_Dress");
    actions->DoActionString("ChangeClothes_WeddingDress");
    EXPECT_EQ(Mesh("Actors/Me/Me/Me_Dress"), "Dovra/Outfits/Dresses/Dress_Wedding/Me_Wedding_Dress");
}

TEST_F(Dressing, BowOnlyOnMeAndStoredAsGiven) {
    LoadStage();
    Me().SetMeBowWepon("on");
    EXPECT_FALSE(At("Actors/Me/Me/SpriteMeshes/Body/SPRITE_Me_Weapon")->ActiveSelf());
    // The word is stored as it came, even though "on" leaves the bow hidden, so the stored value
    // does not tell whether the bow shows.
    EXPECT_EQ(Session::Current().globals.strWeponBowOnMe, "on");
    // The helmet is refused by the rig's name, and the refusal is an error line; the test goes on
    // normally.
    Me().SetHiroHelmet("On");
    EXPECT_TRUE(Log::HasError("Samo Hiro moze da nosi Helmet!"));
}

}  // namespace
}  // namespace dovra::testing
