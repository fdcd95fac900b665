// Phone bubbles, the message list and call views, moments on the story screen and the
// gallery's reached rows.
#include "playback_fixture.h"

#include "app/story_session.h"
#include "i18n/language_manager.h"
#include "platform/effects.h"
#include "platform/screen_loader.h"
#include "platform/text.h"
#include "playback/moment_controler.h"
#include "playback/phone.h"
#include "shell/moments_gallery.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

// Hangs a phone panel under the story screen's Talk node and sends messages through the text box
// and the action dispatcher, so the path from line to bubble is tested as a whole.
class PhoneTest : public PlaybackWorld {
protected:
    Node* bubbles = nullptr;
    PhoneSMSConversation* phone = nullptr;
    // A member and not a local of Say, because the text box is given its address and is still used
    // after Say returns.
    Line line;

    // "Actor_Layla" with a phone: two bubble templates, a typing bubble last, two thumbs.
    void BuildPhone() {
        // A test may build twice: each call starts a new screen, and the pointers below are set
        // anew to its nodes.
        StartScreen();
        Node* panel = talk->CreateChild("Actor_Layla");
        Node* screen = panel->CreateChild("Phone");
        bubbles = screen->CreateChild("Bubbles");
        for (const char* name : {"MainSms", "OtherSms"}) {
            Node* t = bubbles->CreateChild(name);
            // The templates stay hidden and are only copied from. Their Bubble/Text nesting is
            // what the checks follow with Child(0)->Child(0).
            t->SetActive(false);
            t->CreateChild("Bubble")->CreateChild("Text")->AddComponent<Text>();
        }
        // Has to be the last child, because new bubbles are inserted just before whatever stands
        // last.
        bubbles->CreateChild("Typing");
        phone = screen->AddComponent<PhoneSMSConversation>();
        phone->mainSms = bubbles->FindChild("MainSms");
        phone->otherSms = bubbles->FindChild("OtherSms");
        phone->meThumbMain = screen->CreateChild("MeThumb");
        phone->meThumbOther = screen->CreateChild("OtherThumb");
    }
    // The action string carries the phone and the sender but not the message. The text comes from
    // the text box's line, so the line is set before the action runs.
    void Say(const std::string& text, const std::string& action) {
        line.textLine = text;
        box->SetLine(&line);
        actions->DoActionString(action);
    }
    // The bubbles shown, in order, as "template:text".
    std::vector<std::string> Bubbles() const {
        std::vector<std::string> out;
        for (const auto& child : bubbles->Children()) {
            // Passes over the templates and other hidden bubbles, and over the typing row, which
            // is on show but is no message.
            if (!child->ActiveSelf() || child->Name() == "Typing") continue;
            Node* text = child->Child(0)->Child(0);
            out.push_back(child->Name() + ":" + text->GetComponent<Text>()->text);
        }
        return out;
    }
};

TEST_F(PhoneTest, MessagesPileUpAsBubblesOneLineLate) {
    BuildPhone();
    // The second part picks the panel, "Actor_Layla", and the third names the sender.
    Say("Hi!", "SMSConversation_Layla_Me");
    EXPECT_TRUE(Bubbles().empty());  // the first message is still being typed
    EXPECT_TRUE(phone->meThumbMain->ActiveSelf());
    EXPECT_FALSE(phone->meThumbOther->ActiveSelf());
    // Each call puts up the message of the call before it. This one shows "Hi!", the next shows
    // "Hello, ****", and the fourth finds the empty text waiting and adds nothing. "Still there?"
    // is then the one being typed, so four calls leave two bubbles.
    Say("Hello, **** [formatted]", "SMSConversation_Layla_Layla");
    Say("", "SMSConversation_Layla_Me");
    Say("Still there?", "SMSConversation_Layla_Layla");  // the empty message makes no bubble
    // The thumbs follow the sender of the message being typed: meThumbMain for Me, meThumbOther
    // for Layla.
    EXPECT_FALSE(phone->meThumbMain->ActiveSelf());
    EXPECT_TRUE(phone->meThumbOther->ActiveSelf());
    // "Main" is the phone's owner, so Layla's message uses MainSms and the player's uses OtherSms.
    EXPECT_EQ(Bubbles(), (std::vector<std::string>{"OtherSms:Hi!", "MainSms:Hello, **** [formatted]"}));
    EXPECT_EQ(bubbles->Children().back()->Name(), "Typing");  // new bubbles go before the last child
    EXPECT_EQ(phone->mainActor, "Layla");
    // What the terminal player shows: who sent each bubble, in order, names put in.
    Session::Current().globals.strMyName = "Ana";
    using Bubble = std::pair<std::string, std::string>;
    EXPECT_EQ(ReadStage().phone, (std::vector<Bubble>{{"Ana", "Hi!"}, {"Layla", "Hello, Ana [formatted]"}}));

    // "Off" counts in all three spellings, whoever the sender is. The text sent with it must not
    // replace the message that is waiting.
    for (const char* off : {"SMSConversation_OFF_Me", "SMSConversation_Off_Me", "SMSConversation_off_Layla"})
        Say("ignored", off);
    EXPECT_EQ(phone->prevMessage, "Still there?");
    Log::ClearCapture();
    Say("x", "SMSConversation_Nobody_Me");
    EXPECT_TRUE(Log::HasError("Nema PhoneSMSConversation u Canvas/Panel/Talk/Actor_Nobody"));
}

// The phone as the story screen lays it out: bubbles in a rectangle, a typing row last.
TEST_F(PhoneTest, BubblesStackUpwardsInsideThePhoneWithoutOverlap) {
    // Has no line breaks or digits of its own; the checks below rely on both.
    const std::string longText = "The old keepers hid things up high, out of the tide's reach. Call me if you find it.";
    for (const std::string& rtl : {std::string("_usa"), std::string("_ar")}) {
        SCOPED_TRACE(rtl);
        LanguageManager::chosenLanguage = rtl;
        BuildPhone();
        // Positions are measured from the container's centre, so its edges lie at 273 either side
        // and 415 above and below. Those are the limits used further down, with 0.01 of slack for
        // rounding in the width.
        bubbles->Rect().size = {546, 830};
        Node* typing = bubbles->FindChild("Typing");
        typing->Rect().size = {546, 60};
        // Fixed here because the height expected of the long bubble is worked out from this size.
        for (Node* t : {phone->mainSms, phone->otherSms}) t->Child(0)->Child(0)->GetComponent<Text>()->fontSize = 30;
        Say("Morning!", "SMSConversation_Layla_Layla");
        Say("News travels fast.", "SMSConversation_Layla_Me");
        Say(longText, "SMSConversation_Layla_Layla");
        // With bubbles one message late, this one is still being typed and the three before it are
        // on show.
        Say("Deal.", "SMSConversation_Layla_Me");
        // Three bubbles, oldest on top, each inside the container and above the typing row.
        std::vector<Node*> shown;
        for (const auto& child : bubbles->Children())
            if (child->ActiveSelf() && child->Name() != "Typing") shown.push_back(child.get());
        ASSERT_EQ(shown.size(), 3u);
        // The typing row's centre plus half its height gives its upper edge, the floor for the
        // newest bubble.
        float typingTop = typing->localPosition.y + typing->Rect().size.y / 2;
        float above = typingTop;
        // Goes from the newest bubble up to the oldest, here 2, 1, 0. The index is unsigned, so it
        // is compared before it is lowered; a test for i >= 0 would not end.
        for (size_t i = shown.size(); i-- > 0;) {
            const Vec2 size = shown[i]->Rect().size;
            const float x = shown[i]->localPosition.x, y = shown[i]->localPosition.y;
            EXPECT_GE(y - size.y / 2, above) << i;  // above the newer one, not over it
            EXPECT_LE(y + size.y / 2, 415) << i;
            EXPECT_LE(std::abs(x) + size.x / 2, 273.01f) << i;
            above = y + size.y / 2;
        }
        // The long message wraps into several lines, all within its bubble.
        Text* text = shown[2]->Child(0)->Child(0)->GetComponent<Text>();
        // More than one break means three lines or more, which is where the least height of 3 * 30
        // = 90 below comes from.
        EXPECT_GT(std::count(text->text.begin(), text->text.end(), '\n'), 1);
        // Turning the breaks back into spaces must give the message again, so a break takes the
        // place of a space and no word is cut.
        EXPECT_EQ(ReplaceAll(text->text, "\n", " "), longText);
        EXPECT_GE(shown[2]->Rect().size.y, 3 * 30.f);
        // The owner's messages on the reading start's side, the player's on the other.
        const bool ownerLeft = rtl == "_usa";
        // The first bubble is Layla's and the second the player's; a negative x is the left half.
        EXPECT_EQ(shown[0]->localPosition.x < 0, ownerLeft);
        EXPECT_EQ(shown[1]->localPosition.x < 0, !ownerLeft);
        EXPECT_EQ(phone->Messages().size(), 3u);
        // The stored sender is the name from the action, not the player's chosen name.
        EXPECT_EQ(phone->Messages()[1].sender, "Me");

        // A long exchange: the oldest bubbles leave the top, the newest stays lowest.
        for (int i = 0; i < 8; ++i) Say(longText + " " + std::to_string(i), "SMSConversation_Layla_Layla");
        shown.clear();
        for (const auto& child : bubbles->Children())
            if (child->ActiveSelf() && child->Name() != "Typing") shown.push_back(child.get());
        ASSERT_FALSE(shown.empty());
        // Messages keeps what has scrolled away: the first three, "Deal." and the long ones
        // numbered 0 to 6 make 11, and fewer bubbles than that fit.
        EXPECT_LT(shown.size(), phone->Messages().size());
        // Eight more were sent, 0 to 7. Number 7 is still being typed, so the lowest bubble must
        // be number 6.
        EXPECT_NE(shown.back()->Child(0)->Child(0)->GetComponent<Text>()->text.find("6"), std::string::npos);
        EXPECT_LE(shown.front()->localPosition.y + shown.front()->Rect().size.y / 2, 415);
    }
}

// Scripts written without spaces break between letters; others between words.
TEST(BubbleWrap, BreaksWhereTheScriptAllows) {
    // Filled by each call with the width of its widest line, so it has to be checked before the
    // next call.
    float widest = 0;
    // The text has no spaces, so breaking at spaces alone would leave one line. Its 22 characters,
    // counted as 30 wide each, come to 660 and need three lines of 300.
    auto ja = WrapForBubble("古い灯台守は大切なものを高い所に隠したんだ。", 300, 30, widest);
    EXPECT_EQ(ja.size(), 3u);
    EXPECT_LE(widest, 300);
    auto en = WrapForBubble("Faster than my buns sell. Try the cliffs.", 300, 30, widest);
    EXPECT_GT(en.size(), 1u);
    EXPECT_LE(widest, 300);
    EXPECT_EQ(Join(en, " "), "Faster than my buns sell. Try the cliffs.");  // broken between words only
    EXPECT_EQ(WrapForBubble("Hi", 300, 30, widest), std::vector<std::string>{"Hi"});
}

TEST_F(PhoneTest, MessageListScrollsToTheLastAndCallViewSwitches) {
    BuildPhone();
    Node* list = talk->CreateChild("Messages");
    auto* sms = list->AddComponent<SMSManager>();
    sms->messageApp = list->CreateChild("Content");
    sms->meMessage = list->CreateChild("Me");
    sms->otherMessage = list->CreateChild("Other");
    sms->messageAppView = list->AddComponent<ScrollView>();
    // Starts at the top (1), so that the 0 found later must come from adding messages.
    sms->messageAppView->SetVerticalNormalizedPosition(1);
    // True copies the player's row and false the other's; the copy keeps the template's name,
    // which is how the first row is recognised.
    sms->AddMessage(true);
    sms->AddMessage(false);
    ASSERT_EQ(sms->messages.size(), 2u);
    EXPECT_EQ(sms->messageApp->ChildCount(), 2u);
    EXPECT_EQ(sms->messageApp->Child(0)->Name(), "Me");
    // The scroll position is checked two frames after the rows are added, not straight away.
    Engine::StepFrames(2);
    EXPECT_FLOAT_EQ(sms->messageAppView->VerticalNormalizedPosition(), 0);
    sms->DeleteConversation();
    // The removed rows are counted after a step, which gives their nodes time to go.
    Engine::Step();
    EXPECT_TRUE(sms->messages.empty());
    EXPECT_EQ(sms->messageApp->ChildCount(), 0u);

    auto* call = list->AddComponent<PhoneManager>();
    call->inCallPhone = list->CreateChild("InCall");
    call->callPhone = list->CreateChild("Ringing");
    // Exactly one of the two views is on show. Running true and then false makes both of them
    // switch on and off.
    for (bool talking : {true, false}) {
        call->InCall(talking);
        EXPECT_EQ(call->inCallPhone->ActiveSelf(), talking);
        EXPECT_EQ(call->callPhone->ActiveSelf(), !talking);
    }
}

// The call screen's state labels come from the bundled screen-text tables, the caller by name.
TEST_F(PhoneTest, CallScreenLabelsFollowTheScreenLanguage) {
    // The expected labels stand in the bundled tables, so the content root is moved there before
    // RefreshTexts reads them.
    Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
    struct Case {
        const char* language;
        const char* ringing;
        const char* inCall;
    };
    for (const Case& c : {Case{"_usa", "Calling…", "In call"}, Case{"_ja", "着信中…", "通話中"},
                          Case{"_ar", "يتصل…", "في مكالمة"}, Case{"_de", "Ruft an…", "Im Gespräch"}}) {
        SCOPED_TRACE(c.language);
        LanguageManager::chosenLanguage = c.language;
        // Choosing a language doesn't load its texts; without this call the labels would be
        // checked against the tables of the round before.
        ASSERT_TRUE(LanguageManager::RefreshTexts());
        StartScreen();
        Node* phone = talk->CreateChild("Actor_Layla_Call");
        // Kept off while the components and labels are put together, so nothing starts before its
        // fields are set. Switching the panel on further down lets them run.
        phone->SetActive(false);
        phone->AddComponent<ActorNameForPhones>()->actorName = "Layla";
        auto* call = phone->AddComponent<PhoneManager>();
        call->callPhone = phone->CreateChild("Ringing");
        call->inCallPhone = phone->CreateChild("InCall");
        Text* ringing = call->callPhone->CreateChild("Text")->AddComponent<Text>();
        Text* inCall = call->inCallPhone->CreateChild("Text")->AddComponent<Text>();
        call->callerName = phone->CreateChild("Name")->AddComponent<Text>();
        phone->SetActive(true);
        Engine::Step();
        // Both labels are checked, whichever of the two views is on show.
        EXPECT_EQ(ringing->text, c.ringing);
        EXPECT_EQ(inCall->text, c.inCall);
        EXPECT_EQ(call->callerName->text, "Layla");
    }
}

// Gives the controller two small moments, A and B, written as prefab files that share one
// animator, so the tests don't depend on the bundled art.
class MomentTest : public PlaybackWorld {
protected:
    MomentControler* moments = nullptr;
    Node* holder = nullptr;

    void SetUp() override {
        PlaybackWorld::SetUp();
        // Comes before the writes, so that they land in content belonging to this test.
        OwnContent();
        for (const char* name : {"A", "B"})
            Write(std::string("Dovra/Prefabs/Moments/") + name + ".json",
                  std::string(R"({"name": ")") + name +
                      R"(", "components": [{"kind": "Animator", "controller": "Dovra/Animators/M"}],
                      "children": [{"name": "skin", "tag": "skin", "components": [{"kind": "SpriteMeshPart", "fields": {"color": "#00000080"}}]}]})");
        // Both transitions start from any state, so a trigger works whatever the animator is
        // doing; without one it stays in "Show".
        Write("Dovra/Animators/M.json",
              R"({"parameters": [{"name": "Split", "type": "trigger"}, {"name": "Close", "type": "trigger"}],
            "layers": [{"name": "Base", "defaultState": "Show", "states": [{"name": "Show"}, {"name": "Split"}, {"name": "Closed"}],
              "transitions": [{"from": "any", "to": "Split", "conditions": [{"parameter": "Split"}]},
                              {"from": "any", "to": "Closed", "conditions": [{"parameter": "Close"}]}]}]})");
    }
    // Lays out the nodes before waking the canvas, so the controller finds the holder when it
    // wakes. Moving the scene into the engine moves ownership only, and the node pointers stay
    // good.
    void Build() {
        auto scene = std::make_unique<Scene>("scene_Template");
        Node* canvas = scene->CreateRoot("Canvas");
        holder = canvas->CreateChild("Panel")->CreateChild("Talk")->CreateChild("Moments");
        moments = canvas->AddComponent<MomentControler>();
        Engine::SetActiveScene(std::move(scene));
        AwakeTree(canvas);
        // ShowMoment's number is a position in this list, counted from 0: 0 is A and 1 is B.
        moments->listMomentName = {"A", "B"};
    }
    std::string Shown() { return moments->ShownMoment() ? moments->ShownMoment()->Name() : "none"; }
    std::string State() {
        return moments->ShownMoment() ? moments->ShownMoment()->GetComponent<Animator>()->GetCurrentStateName() : "";
    }
};

TEST_F(MomentTest, OnOffNumberAndSplit) {
    Build();
    moments->ShowMoment(1);
    EXPECT_EQ(Shown(), "B");
    moments->ShowMoment();  // "On": the moment last chosen by number
    EXPECT_EQ(Shown(), "B");
    // Showing a moment again replaces the one on show; a second child would mean they pile up.
    EXPECT_EQ(holder->ChildCount(), 1u);
    moments->ShowMoment(0);
    EXPECT_EQ(Shown(), "A");
    moments->ShowMoment(2);  // beyond the list: nothing changes
    EXPECT_EQ(Shown(), "A");
    EXPECT_EQ(holder->ChildCount(), 1u);

    moments->SetSplitTrigger("Split");
    // The trigger only moves the animator to its new state with the next step.
    Engine::Step();
    EXPECT_EQ(State(), "Split");
    // Taken before hiding, to check that the controller still holds the same animator while the
    // holder is off.
    Animator* shown = moments->ShownMoment()->GetComponent<Animator>();
    moments->HideMoment();
    EXPECT_FALSE(holder->ActiveSelf());
    EXPECT_EQ(moments->tempAnimator, shown);

    moments->ShowMoment();  // shown again after hiding, in the same scene
    // A again, so the refused 2 was not remembered as the last number; the last valid one was 0.
    EXPECT_EQ(Shown(), "A");
}

TEST_F(MomentTest, SkinIsTintedKeepingItsAlphaAndAMissingMomentIsOneError) {
    Build();
    moments->ShowMoment(0);
    auto* tint = moments->ShownMoment()->AddComponent<SetUpSkinForMomentCharacter>();
    tint->skinColor = {0.9f, 0.7f, 0.6f, 1};
    // Called by hand after the colour is set, since the component was added to a moment already on
    // show.
    tint->Start();
    Color c = moments->ShownMoment()->FindChild("skin")->GetComponent<SpriteMeshPart>()->color;
    EXPECT_FLOAT_EQ(c.r, 0.9f);
    // The prefab's alpha is hex 80, or 128 of 255, about 0.502. The tint's own alpha of 1 must not
    // take its place.
    EXPECT_NEAR(c.a, 0.5f, 0.01f);

    // Position 0 is valid, but no prefab has this name. The failure must leave nothing on show,
    // not even the moment shown before.
    moments->listMomentName = {"Gone"};
    Log::ClearCapture();
    moments->ShowMoment(0);
    EXPECT_EQ(Log::CountErrors(), 1);
    EXPECT_EQ(Shown(), "none");
}

// The gallery: rows "1", "2", "3" and the variant "2#16#17b".
class GalleryTest : public StoryWorld {
protected:
    Node* scroll = nullptr;
    // The chain of nodes spells out the path that Rows looks up through kMomentsScrollPath. Both
    // children of a row start switched on, so the refresh has to turn one of them off.
    void BuildRows() {
        auto scene = std::make_unique<Scene>("MainMenu");
        scroll = scene->CreateRoot("Canvas")
                     ->CreateChild("Moments")
                     ->CreateChild("Holder_Chapters")
                     ->CreateChild("ChapterScroll")
                     ->CreateChild("Scroll");
        for (const char* name : {"1", "2", "3", "2#16#17b"}) {
            Node* row = scroll->CreateChild(name);
            row->CreateChild("DownloadBtn");
            row->CreateChild("Locked");
        }
        Engine::SetActiveScene(std::move(scene));
    }
    // Refreshes the rows first and then writes each as its name, "(hidden)" if it is off, and its
    // state. A row with both children on would read "reachedlocked" and fail the comparison.
    std::string Rows() {
        RefreshMomentRows(Engine::Find(kMomentsScrollPath));
        std::string out;
        for (const auto& row : scroll->Children())
            out += row->Name() + (row->ActiveSelf() ? "" : "(hidden)") + "=" +
                   (row->FindChild("DownloadBtn")->ActiveSelf() ? "reached" : "") +
                   (row->FindChild("Locked")->ActiveSelf() ? "locked" : "") + " ";
        return out;
    }
    // Replaces the story with chapters that have nothing but names. The current chapter is a
    // position counted from 0 and is set once the list is filled.
    void Book(std::vector<std::string> chapterNames, int current) {
        Session::Current().globals.storyBook = std::make_unique<StoryBook>();
        for (auto& name : chapterNames) {
            StoryChapter ch;
            ch.name = name;
            Session::Current().globals.storyBook->listChapter.push_back(std::move(ch));
        }
        Session::Current().globals.storyBook->SetCurrentChapter(current);
    }
};

TEST_F(GalleryTest, ReachedRowsFollowTheChapterAndTheBranch) {
    BuildRows();
    // Position 2 is chapter "3": the chapters before it are reached, and the current one is still
    // locked. The variant belongs to chapter 2 and so counts as reached, but stays hidden while
    // its branch hasn't been taken.
    Book({"1", "2", "3"}, 2);
    EXPECT_EQ(Rows(), "1=reached 2=reached 3=locked 2#16#17b(hidden)=reached ");
    // "2#16#17b" reads as chapter 2, scene 16, answer 17b: the row shows when the choice stored
    // for scene_16 is "17b".
    Prefs::SetString("NextScene_scene_16", "17b");
    EXPECT_EQ(Rows(), "1=reached 2=reached 3=locked 2#16#17b=reached ");
    // The answer is compared whole, so "17" doesn't bring up the row for "17b".
    Prefs::SetString("NextScene_scene_16", "17");
    // The current chapter's name is not a number here, and then even row 3, which comes after it,
    // counts as reached.
    Book({"1", "drama", "3"}, 1);
    EXPECT_EQ(Rows(), "1=reached 2=reached 3=reached 2#16#17b(hidden)=reached ");
    // In the first chapter nothing lies behind the player, so the variant is locked as well.
    Book({"1", "2", "3"}, 0);
    EXPECT_EQ(Rows(), "1=locked 2=locked 3=locked 2#16#17b(hidden)=locked ");
}

TEST_F(GalleryTest, TheReachedSetSurvivesARestart) {
    ASSERT_TRUE(Prefs::Open(temp / "data"));
    BuildBook();  // the fixture story: chapters "1" and "2"
    Session::Current().globals.SetChapterStory(1);
    Session::Current().globals.SaveCurrentProgress();
    Prefs::Close();
    // Drops the story held in memory, so that the progress found below has to come from the
    // reopened store.
    Session::Current().globals.storyBook.reset();

    ASSERT_TRUE(Prefs::Open(temp / "data"));
    // No chapter is chosen after this, unlike in the first half; the position must come back with
    // the saved progress.
    BuildBook();
    BuildRows();
    // The first 18 characters cover rows 1 and 2, the two chapters this story has.
    EXPECT_EQ(Rows().substr(0, 18), "1=reached 2=locked");
}

}  // namespace
}  // namespace dovra::testing
