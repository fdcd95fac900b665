// The test screen: a character model loaded directly, its buttons driving the rig.
#include <map>
#include <set>

#include "actors/actor_control.h"
#include "platform/effects.h"
#include "platform/widgets.h"
#include "shell_fixture.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

class TestCharacter : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
        Session::Current().general.strMyLanguage = "_usa";
        Session::Current().globals.isFirstSceneLoaded = true;
        Open("TestCharacter");
    }
    static void Tap(const std::string& path) {
        TapResult r = TapButton(path);
        ASSERT_TRUE(r.Pressed()) << path << " " << r.Reason();
        Engine::Step();
    }
    static std::string Mesh(const std::string& part) {
        return At("Actors/Me/" + part)->GetComponent<SpriteMeshPart>()->MeshName();
    }
};

TEST_F(TestCharacter, ButtonsShowEmotionsTalkingOutfitsAndHair) {
    // Loaded on its own, the screen reads the story book it needs.
    ASSERT_NE(Session::Current().globals.storyBook, nullptr);
    // The rig shown at first answers the emotion buttons at once.
    ActorControl* me = At("Actors/Me")->GetComponent<ActorControl>();
    Tap("Canvas/Emo_Sad");
    EXPECT_EQ(me->emoToChange, GlobalEnum::ActorEmotion::Sad);
    Tap("Canvas/ButtonMe");
    ASSERT_EQ(ActorControl::tempTestActor, me);

    Tap("Canvas/Emo_Joy");
    EXPECT_EQ(me->emoToChange, GlobalEnum::ActorEmotion::Joy);

    Tap("Canvas/ButtonTalk");
    Engine::StepSeconds(1);
    EXPECT_FLOAT_EQ(me->GetLayerWeight("Talk"), 1);
    EXPECT_EQ(At("Canvas/ButtonTalk")->GetComponent<Image>()->color,
              (Color{0xe7 / 255.f, 0x6f / 255.f, 0x51 / 255.f, 1}));
    Tap("Canvas/ButtonTalk");
    Engine::StepSeconds(1);
    EXPECT_FLOAT_EQ(me->GetLayerWeight("Talk"), 0);

    // The outfit button walks the rig's outfit list from its first entry.
    for (size_t i = 0; i < me->dress.size() + 1; ++i) {
        Tap("Canvas/ButtonOutfit");
        EXPECT_THAT(Mesh("Me_Dress"), ::testing::HasSubstr("Dress_" + me->dress[i % me->dress.size()] + "/"));
    }
    const std::string hair = Mesh("Head/HairBack");
    Tap("Canvas/ButtonHair");
    EXPECT_NE(Mesh("Head/HairBack"), hair);
    EXPECT_TRUE(Messages(LogLevel::Error).empty()) << Messages(LogLevel::Error)[0];

    // Another rig takes the stage; the first leaves it.
    Tap("Canvas/ButtonMira");
    EXPECT_TRUE(At("Actors/Mira")->ActiveSelf());
    EXPECT_FALSE(At("Actors/Me")->ActiveSelf());
    Tap("Canvas/ButtonBack");
    EXPECT_EQ(ScreenManager::CurrentScreenName(), "MainMenu");
}

// The face parts a player sees now, by kind ("Brows", "Eyes", "Mouth": an emotion's mouth
// under "Head/Mouth" or a talking one "Talk_*"), each with its drawn opacity.
struct Feature {
    std::string name;
    float alpha;
};
std::map<std::string, std::vector<Feature>> VisibleFace(Node* rig) {
    std::map<std::string, std::vector<Feature>> face;
    Node* head = rig->FindChild("Head");
    Node* mouthGroup = head ? head->FindChild("Mouth") : nullptr;
    auto look = [&](Node* part, bool inMouthGroup) {
        auto* r = part->GetComponent<Renderer>();
        if (!r || !part->ActiveInHierarchy()) return;
        float alpha = r->color.a * r->materialColor.a;
        if (inMouthGroup && (mouthGroup->localScale.x == 0 || mouthGroup->localScale.y == 0)) alpha = 0;
        if (alpha <= 0.01f) return;
        const std::string& name = part->Name();
        std::string kind = name.rfind("Talk_", 0) == 0 ? "Mouth" : name.substr(0, name.find('_'));
        if (kind == "Brows" || kind == "Eyes" || kind == "Mouth") face[kind].push_back({name, alpha});
    };
    if (!head) return face;
    for (const auto& part : head->Children()) look(part.get(), false);
    if (mouthGroup)
        for (const auto& part : mouthGroup->Children()) look(part.get(), true);
    return face;
}

std::string Describe(const std::map<std::string, std::vector<Feature>>& face) {
    std::string s;
    for (const auto& [kind, parts] : face)
        for (const Feature& f : parts) s += f.name + "@" + std::to_string(f.alpha) + " ";
    return s;
}

// Every rig of the story, in every emotion and from every other one, shows exactly one set
// of brows, eyes and mouth at full opacity on every frame (no face without eyes, no two
// faces ghosted over each other), each drawn from a real sprite; talking cycles three mouths
// and shows one at a time.
TEST_F(TestCharacter, EveryRigShowsOneWholeFaceInEveryEmotionAndWhileTalking) {
    const std::vector<std::string> emotions{"Neutral",  "Joy",   "Sad",  "Angry", "Surprise",
                                            "Contempt", "Laugh", "Fear", "Cry"};
    auto oneWholeFace = [](Node* rig, const std::string& when) {
        auto face = VisibleFace(rig);
        for (const char* kind : {"Brows", "Eyes", "Mouth"}) {
            ASSERT_EQ(face[kind].size(), 1u) << rig->Name() << " " << when << ": " << kind << ": " << Describe(face);
            EXPECT_FLOAT_EQ(face[kind][0].alpha, 1) << rig->Name() << " " << when << ": " << Describe(face);
            auto* r = (face[kind][0].name.rfind("Mouth_", 0) == 0 ? rig->FindChild("Head")->FindChild("Mouth")
                                                                  : rig->FindChild("Head"))
                          ->FindChild(face[kind][0].name)
                          ->GetComponent<Renderer>();
            ASSERT_TRUE(r->sprite.has_value()) << face[kind][0].name;
            EXPECT_GT(r->sprite->rect.width, 0) << face[kind][0].name << " has no picture";
        }
    };
    int rigs = 0;
    for (const auto& [name, actor] : Session::Current().globals.storyBook->dicActorsData) {
        if (!actor.isAnima2D) continue;
        ++rigs;
        SCOPED_TRACE(name);
        for (const std::string& emotion : emotions) EXPECT_TRUE(actor.dicEmoParameter.contains(emotion)) << emotion;
        Tap("Canvas/Button" + name);
        Node* rig = At("Actors/" + name);
        ASSERT_NE(rig, nullptr) << "the test screen has no " << name;
        Engine::Step();
        oneWholeFace(rig, "at first");
        for (const std::string& from : emotions) {
            for (const std::string& to : emotions) {
                Tap("Canvas/Emo_" + from);
                Tap("Canvas/Emo_" + to);
                for (int frame = 0; frame < 20; ++frame, Engine::Step())
                    oneWholeFace(rig, from + " to " + to + ", frame " + std::to_string(frame));
            }
        }
        Tap("Canvas/ButtonTalk");
        std::set<std::string> mouths;
        for (int frame = 0; frame < 60; ++frame, Engine::Step()) {
            oneWholeFace(rig, "talking, frame " + std::to_string(frame));
            if (auto face = VisibleFace(rig); face["Mouth"].size() == 1) mouths.insert(face["Mouth"][0].name);
        }
        EXPECT_EQ(mouths.size(), 3u) << ::testing::PrintToString(mouths);
        Tap("Canvas/ButtonTalk");
    }
    EXPECT_GE(rigs, 2);
}

}  // namespace
}  // namespace dovra::testing
