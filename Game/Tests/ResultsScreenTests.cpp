// The two level-complete screens on the HUD's bench: live prefabs with real
// kit panels, the level session and timer in scripted states, clips and
// item models served by the resource stand-in, the sequence read off the
// panels' transitions on the game clock.
#include <iterator>
#include <string>
#include "Game/Core/LevelSession.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameAliases.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/MenuScreens.h"
#include "Game/Menus/ResultsScreens.h"
#include "Game/Tests/HudBench.h"
#include "ScriptAPI/RenderingClasses.h"

namespace GameTest::ResultsScreenTests
{
namespace
{
namespace N = GameNames;
using Strings = std::vector<std::string>;

// Each test calls StartTimedLevel, sets the time origin and triggers the sequence, then compares
// RunAndNote's list with the expected one. A note reads name@seconds since the origin, rounded to
// tenths by default, so a list pins down both the order and the timing of the steps.
class TimeResultsTest : public HudBench
{
protected:
    // Swapping with an empty temporary frees the vector's buffer along with its clips. A plain
    // clear() may keep the capacity until the fixture's destructor, which runs only after this
    // TearDown.
    void TearDown() override
    {
        // Memory of the engine's allocators goes back before they do.
        std::vector<Ref<E::AudioClip>>().swap(m_StarClips);
        HudBench::TearDown();
    }
    // A bonus level with its timer; stars owned and new as given.
    void StartTimedLevel(std::vector<bool> owned, std::vector<bool> fresh)
    {
        m_Session = StartLevel(std::string(N::kFirstSpecialArea) + "_1");
        Script([&] { m_Timer = LevelTimer::get_instance(); });
        Frame();
        // The star flags go into the timer before the screen component exists, so the screen finds
        // them set when it wakes. Both vectors are indexed unchecked and need three entries.
        Script([&] {
            for (int32_t k = 0; k < 3; ++k)
            {
                (*m_Timer->get_StarsOwned())[k] = owned[k];
                (*m_Timer->get_NewStars())[k] = fresh[k];
            }
        });
        m_Hud = MakeHudStandIn();
        m_Fanfare = MakeClip("Fanfare", 0.1F);
        // One clip per star lets RunAndNote count the plays of each star on its own.
        for (int32_t k = 0; k < 3; ++k)
            m_StarClips.push_back(MakeClip(("Star" + std::to_string(k)).c_str(), 0.1F));
        FakeSceneLoads::Get().resources[N::kFanfareResource] = IdOf(m_Fanfare);
        FakeSceneLoads::Get().resources[N::kStarClipResource0] = IdOf(m_StarClips[0]);
        FakeSceneLoads::Get().resources[N::kStarClipResource1] = IdOf(m_StarClips[1]);
        FakeSceneLoads::Get().resources[N::kStarClipResource2] = IdOf(m_StarClips[2]);
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("TimeResults"));
            // The holder stays inactive while the component is added and its prefab fields are
            // filled. On an active holder the screen would wake with empty fields.
            holder->SetActive(false);
            m_Screen = holder->AddComponent<TimeResultsScreen>();
            Ref<E::GameObject> results = LivePrefab("Results", true);
            Ref<E::GameObject> group = ChildOf(results, N::kResultsGroupChild, E::Vector3{0, 0, 0});
            // The anchors lie one unit apart, far more than StarInSlot's tolerance of 0.001, so a
            // star in a neighbouring slot can't pass for one in its own.
            ChildOf(group, N::kStarAnchor0, E::Vector3{-1, 1, 0});
            ChildOf(group, N::kStarAnchor1, E::Vector3{0, 1, 0});
            ChildOf(group, N::kStarAnchor2, E::Vector3{1, 1, 0});
            m_Screen->resultsPanelPrefab = results;
            m_Screen->backdropPanelPrefab = LivePrefab("Backdrop", true);
            m_Screen->buttonBarPrefab = LivePrefab("Bar", true);
            m_Screen->centreButtonPrefab = LivePrefab("Centre");
            m_Screen->leftButtonPrefab = LivePrefab("Left");
            m_Screen->rightButtonPrefab = LivePrefab("Right");
            m_Screen->starPrefab = LivePrefab("Star");
            m_Screen->timeUpPanelPrefab = LivePrefab("TimeUp", true);
            m_Screen->firstPlayHintPrefab = LivePrefab("Hint");
            // This wakes the screen, so it has to follow the last prefab assignment.
            holder->SetActive(true);
        });
        Frame();
        // The watched objects are the screen's own panels, not the prefabs assigned above, so they
        // are read only once the screen has woken and run a frame.
        Watch(ScriptValue([&] { return m_Screen->backdropPanel; }), "backdrop");
        Watch(ScriptValue([&] { return m_Screen->resultsPanel; }), "results");
        Watch(ScriptValue([&] { return m_Screen->buttonBarPanel; }), "bar");
        Watch(ScriptValue([&] { return m_Screen->timeUpPanel; }), "timeUp");
    }
    // Runs the clock for `seconds`, noting star reveals, clips and the flag.
    Strings RunAndNote(float seconds)
    {
        Strings notes;
        // Stars already in place count as revealed from the start, so an owned star gives no note.
        std::vector<bool> revealed = {StarInSlot(0), StarInSlot(1), StarInSlot(2)};
        int32_t fanfares = 0;
        bool shown = false;
        // The half added before the cast rounds to the nearest frame, so a quotient that falls
        // just under a whole number loses none: 3.5 s gives 175 frames.
        const int frames = static_cast<int>(seconds / 0.02F + 0.5F);
        for (int f = 0; f < frames; ++f)
        {
            Frame();
            for (const std::string& started : Started())
                notes.push_back(started);
            for (int32_t k = 0; k < 3; ++k)
                if (!revealed[k] && StarInSlot(k))
                {
                    revealed[k] = true;
                    // The suffix appears only if the star's clip has played exactly once by the
                    // frame of the reveal. A missing, late or doubled clip changes the string and
                    // fails the comparison.
                    notes.push_back("star" + std::to_string(k) + "@" + Since() +
                                    (FakeAudioSources::Get().PlaysOf(IdOf(m_StarClips[k])) == 1 ? " with its clip" : ""));
                }
            // PlaysOf is a running total, so the loop adds one note for each play not noted yet. A
            // fanfare started twice would show up as two notes.
            const int32_t now = FakeAudioSources::Get().PlaysOf(IdOf(m_Fanfare));
            for (; fanfares < now; ++fanfares)
                notes.push_back("fanfare@" + Since());
            // Only the first frame that sees the flag set is noted; a later change back would not
            // show in the list.
            if (!shown && ScriptValue([&] { return m_Hud->get_ResultsShown(); }))
            {
                shown = true;
                notes.push_back("resultsShown@" + Since());
            }
        }
        return notes;
    }
    // Compares world positions, so the result holds wherever the results panel is at the time. All
    // three stars must exist, the ones not owned too, because RunAndNote asks for every slot.
    bool StarInSlot(int32_t k)
    {
        return ScriptValue([&] {
            return E::Vector3::DistanceBetween((*m_Screen->stars)[k]->get_transform()->get_position(),
                                        (*m_Screen->starAnchors)[k]->get_position()) < 0.001F;
        });
    }
    void Complete()
    {
        // The origin is set before the level completes, so the steps started by the completion
        // itself read 0.0.
        MarkOrigin();
        Script([&] { m_Session->CompleteLevel(); });
    }

    Ref<LevelSession> m_Session;
    Ref<LevelTimer> m_Timer;
    Ref<HudRoot> m_Hud;
    Ref<TimeResultsScreen> m_Screen;
    Ref<E::AudioClip> m_Fanfare;
    // Indexed by star slot. StartTimedLevel appends to it, so the indices match only if it is
    // called once per test.
    std::vector<Ref<E::AudioClip>> m_StarClips;
};

TEST_F(TimeResultsTest, OwnedStarsSitInTheirSlotsAndNewOnesComeOneAfterAnother)
{
    StartTimedLevel({true, false, false}, {false, true, true});
    EXPECT_TRUE(StarInSlot(0)) << "owned before this run";
    EXPECT_FALSE(StarInSlot(1));
    EXPECT_FALSE(StarInSlot(2));
    // Everything waits under the HUD's UI root.
    Ref<E::Transform> root = ScriptValue([&] { return m_Hud->get_UiRoot(); });
    EXPECT_EQ(ScriptValue([&] { return m_Screen->resultsPanel->get_transform()->get_parentTransform(); }).Get(), root.Get());
    // Before completion the panel is parked at a height of 100; the "results:0" note marks the
    // start of its move.
    EXPECT_EQ(ScriptValue([&] { return m_Screen->resultsPanel->get_transform()->get_position(); }).y, 100.0F);

    Complete();
    // The panel comes at 1.5, each new star 0.6 after the step before it (2.1 and 2.7), and the
    // bar 0.5 after the last star (3.2). Star 0 was in its slot already, so it takes no time and
    // leaves no note.
    EXPECT_EQ(RunAndNote(3.5F), (Strings{"backdrop:0@0.0", "fanfare@0.0", "results:0@1.5", "star1@2.1 with its clip",
                                          "star2@2.7 with its clip", "bar:0@3.2", "resultsShown@3.2"}));
}

TEST_F(TimeResultsTest, NoNewStarEndsWithTheBarAtTwoSeconds)
{
    StartTimedLevel({false, true, false}, {false, false, false});
    EXPECT_TRUE(StarInSlot(1));
    Complete();
    // With no star to reveal, the bar follows the panel by 0.5: 1.5 + 0.5 = 2.0. The star owned in
    // slot 1 adds no wait.
    EXPECT_EQ(RunAndNote(2.5F), (Strings{"backdrop:0@0.0", "fanfare@0.0", "results:0@1.5", "bar:0@2.0", "resultsShown@2.0"}));
}

TEST_F(TimeResultsTest, TimeUpBringsInTheBackdropAndTheTimeUpPanelOnly)
{
    StartTimedLevel({false, false, false}, {false, false, false});
    // The level isn't completed here, so Complete() is not used and the origin is set by hand
    // before the event is raised.
    MarkOrigin();
    Script([] { LevelTimer::TimeUp.Raise(); });
    EXPECT_EQ(RunAndNote(1.0F), (Strings{"backdrop:0@0.0", "timeUp:0@0.0"}));
    EXPECT_FALSE(ScriptValue([&] { return m_Hud->get_ResultsShown(); }));
}

TEST_F(TimeResultsTest, TheFirstPlayHintComesOnceAndWaitsForTheNextSave)
{
    StartTimedLevel({false, false, false}, {false, false, false});
    // The hint already appears while StartTimedLevel wakes the screen, so nothing has to be
    // completed. The key reads true although the default passed is 0, so it was stored, while the
    // save counter still stands at 0.
    EXPECT_EQ(LiveObjectsNamed(std::string("Hint") + N::kCloneSuffix).size(), 1U);
    EXPECT_TRUE(PrefsStore::GetBool(N::kFirstPlayHintKey, 0));
    EXPECT_EQ(PreferenceSaveCounter::Count(), 0);
}

// ---- Collection results -------------------------------------------------------------------

class CollectionResultsTest : public HudBench
{
protected:
    // `sessionFirst`: the level session has started before the screen wakes.
    void StartCollectionLevel(std::vector<bool> foundBefore, bool sessionFirst = true)
    {
        // The keys name the same area and level as the scene "ThirdArea_2": a true at index 0 sets
        // Item_ThirdArea_L2_0 to 1. They are written before the session is fetched or started, so
        // both paths find them.
        for (int32_t i = 0; i < 3; ++i)
            if (foundBefore[i])
                PrefsStore::SetInt("Item_ThirdArea_L2_" + std::to_string(i), 1, false);
        if (sessionFirst)
            m_Session = StartLevel("ThirdArea_2");
        else
        {
            // StartLevel is left out on this path, and the method's first explicit Frame() comes
            // only after the screen has been activated.
            SetScene("ThirdArea_2");
            m_Session = ScriptValue([] { return LevelSession::get_instance(); });
        }
        m_Hud = MakeHudStandIn();
        m_ItemClip = MakeClip("ItemReveal", 0.1F);
        FakeSceneLoads::Get().resources[N::kItemClipResource] = IdOf(m_ItemClip);
        Script([&] {
            for (int32_t i = 0; i < 3; ++i)
            {
                Ref<E::GameObject> model = LivePrefab("Model" + std::to_string(i));
                Ref<E::MeshRenderer> renderer = ChildOf(model, "Mesh", E::Vector3{0, 0, 0})->AddComponent<E::MeshRenderer>();
                // Any order other than zero will do: it lets the layer and sorting test tell that
                // the screen reset the value and didn't just find it at zero.
                renderer->set_sortingOrder(7);
                // The resource name is built from the area, the level and the item index, and has
                // to agree with the scene "ThirdArea_2" for the screen to find its models.
                FakeSceneLoads::Get().resources[std::string(N::kItemPrefabPrefix) + "ThirdArea" + N::kItemPrefabLevelSeparator +
                                                "2" + N::kResultsItemInfix + std::to_string(i)] = IdOf(model);
            }
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("CollectionResults"));
            // Inactive until the prefab fields are filled, as in StartTimedLevel.
            holder->SetActive(false);
            m_Screen = holder->AddComponent<CollectionResultsScreen>();
            Ref<E::GameObject> results = LivePrefab("Results", true);
            Ref<E::GameObject> group = ChildOf(results, N::kResultsGroupChild, E::Vector3{0, 0, 0});
            ChildOf(group, N::kSecretAnchorChild, E::Vector3{2, 2, 0});
            ChildOf(group, N::kPanelAnchorChild, E::Vector3{0, -2, 0});
            ChildOf(group, N::kItemAnchor0, E::Vector3{-1, 0, 0});
            ChildOf(group, N::kItemAnchor1, E::Vector3{0, 0, 0});
            ChildOf(group, N::kItemAnchor2, E::Vector3{1, 0, 0});
            m_Screen->resultsPanelPrefab = results;
            m_Screen->backdropPanelPrefab = LivePrefab("Backdrop", true);
            m_Screen->secretFoundMarkerPrefab = LivePrefab("SecretFound");
            m_Screen->secretMissingMarkerPrefab = LivePrefab("SecretMissing");
            m_Screen->emptySlotMarkerPrefab = LivePrefab("Empty");
            m_Screen->itemFrameMarkerPrefab = LivePrefab("Frame");
            m_Screen->anchoredPanelPrefab = LivePrefab("Anchored", true);
            m_Screen->buttonBarPrefab = LivePrefab("Bar", true);
            m_Screen->centreButtonPrefab = LivePrefab("Centre");
            m_Screen->leftButtonPrefab = LivePrefab("Left");
            m_Screen->rightButtonPrefab = LivePrefab("Right");
            m_Screen->hintPanelPrefab = LivePrefab("Hint", true);
            holder->SetActive(true);
        });
        Frame();
        // The loop goes over pointers to members, so the five panel fields must share one type.
        // The init capture gives the lambda a plain copy, since C++17 does not let a lambda
        // capture a structured binding directly.
        for (auto [panel, name] : {std::pair{&CollectionResultsScreen::backdropPanel, "backdrop"},
                                   std::pair{&CollectionResultsScreen::resultsPanel, "results"},
                                   std::pair{&CollectionResultsScreen::anchoredPanel, "anchored"},
                                   std::pair{&CollectionResultsScreen::buttonBarPanel, "bar"},
                                   std::pair{&CollectionResultsScreen::hintPanel, "hint"}})
            Watch(ScriptValue([&, member = panel] { return (*m_Screen).*member; }), name);
    }
    bool InSlot(int32_t i)
    {
        return ScriptValue([&] {
            return E::Vector3::DistanceBetween((*m_Screen->itemModels)[i]->get_transform()->get_position(),
                                        (*m_Screen->itemAnchors)[i]->get_position()) < 0.001F;
        });
    }
    Strings RunAndNote(float seconds)
    {
        Strings notes;
        // Items found in earlier runs start as in place, so only those that arrive during the run
        // are noted.
        std::vector<bool> inSlot = {InSlot(0), InSlot(1), InSlot(2)};
        bool shown = false;
        const int frames = static_cast<int>(seconds / 0.02F + 0.5F);
        for (int f = 0; f < frames; ++f)
        {
            Frame();
            for (const std::string& started : Started())
                notes.push_back(started);
            for (int32_t i = 0; i < 3; ++i)
                if (!inSlot[i] && InSlot(i))
                {
                    inSlot[i] = true;
                    notes.push_back("item" + std::to_string(i) + "@" + Since());
                }
            if (!shown && ScriptValue([&] { return m_Hud->get_ResultsShown(); }))
            {
                shown = true;
                notes.push_back("resultsShown@" + Since());
            }
        }
        return notes;
    }
    void Complete()
    {
        MarkOrigin();
        // Raises the event directly instead of going through the session's CompleteLevel().
        // Whatever the test wants found has to be marked on the session beforehand.
        Script([&] { LevelSession::LevelCompleted.Raise(); });
    }

    Ref<LevelSession> m_Session;
    Ref<HudRoot> m_Hud;
    Ref<CollectionResultsScreen> m_Screen;
    Ref<E::AudioClip> m_ItemClip;
};

TEST_F(CollectionResultsTest, NothingFoundRunsBackdropPanelAnchoredPanelAndBarOnTime)
{
    StartCollectionLevel({false, false, false});
    Complete();
    // The real times are 1.0, then 1.0 + 0.75 = 1.75 and 1.75 + 0.5 = 2.25, which the tenths show
    // as 1.8 and 2.3. Items not found add no wait.
    EXPECT_EQ(RunAndNote(2.6F), (Strings{"backdrop:0@0.0", "results:0@1.0", "anchored:0@1.8", "bar:0@2.3", "resultsShown@2.3"}));
}

// Each step waits its own time, to within the frame it lands in: the tenths
// above round 1.75 s and 1.8 s alike.
TEST_F(CollectionResultsTest, EachStepWaitsItsTimeToWithinAFrame)
{
    StartCollectionLevel({false, false, false});
    Script([&] { m_Session->MarkItemFound(1); });
    Complete();
    // Must come before the run, since the notes are formatted while it goes on.
    NoteHundredths();
    const Strings notes = RunAndNote(4.0F);
    struct Step
    {
        const char* name;
        double wait;
    };
    // backdrop, 1.0 panel, 0.75 item, 0.75 anchored panel, 0.5 bar.
    const Step steps[] = {{"backdrop:0", 0.0}, {"results:0", 1.0}, {"item1", 0.75}, {"anchored:0", 0.75}, {"bar:0", 0.5}};
    // The loop below indexes the notes, so a short list has to end the test here. More notes than
    // steps are fine, as the HUD flag adds one after the bar.
    ASSERT_GE(notes.size(), std::size(steps)) << ::testing::PrintToString(notes);
    double previous = 0.0;
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const size_t at = notes[i].find('@');
        ASSERT_NE(at, std::string::npos) << notes[i];
        EXPECT_EQ(notes[i].substr(0, at), steps[i].name);
        const double time = std::stod(notes[i].substr(at + 1));
        // Each wait is measured from the step before, so frame delays don't add up along the
        // sequence. The slack is 0.005 for rounding to hundredths, plus one 0.02 frame on the
        // upper side: a wait of 0.75 passes from 0.745 to 0.775.
        EXPECT_GE(time - previous, steps[i].wait - 0.005) << notes[i];
        EXPECT_LE(time - previous, steps[i].wait + 0.025) << notes[i];
        previous = time;
    }
}

TEST_F(CollectionResultsTest, ItemsFoundNowAndASecretAddThreeQuartersOfASecondEach)
{
    StartCollectionLevel({true, false, false});
    EXPECT_TRUE(InSlot(0)) << "found in an earlier run";
    EXPECT_FALSE(InSlot(2));
    // Marked after the screen has woken and before completion, so these count as finds of the
    // current run.
    Script([&] {
        m_Session->MarkItemFound(2);
        m_Session->set_SecretFound(true);
    });
    Complete();
    // Item 2 lands at 1.75. The secret takes the next 0.75 without a note of its own, so the
    // anchored panel comes at 3.25 and the bar at 3.75. Item 0 was in place before and is not
    // noted.
    EXPECT_EQ(RunAndNote(4.0F),
              (Strings{"backdrop:0@0.0", "results:0@1.0", "item2@1.8", "anchored:0@3.3", "bar:0@3.8", "resultsShown@3.8"}));
    // One play for the one new item: neither the item found earlier nor the secret uses this clip.
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(m_ItemClip)), 1);
    EXPECT_TRUE(ScriptValue([&] {
        return E::Vector3::DistanceBetween(m_Screen->secretFoundMarker->get_transform()->get_position(),
                                    m_Screen->secretAnchor->get_position()) < 0.001F;
    }));
}

TEST_F(CollectionResultsTest, ItemsFoundBeforeSitInTheirSlotsEvenWhenTheScreenWakesBeforeTheSession)
{
    // Nothing is completed in this test: the item stored by the earlier run must be in its slot
    // from the wake-up and first frame alone.
    StartCollectionLevel({false, true, false}, false);
    EXPECT_FALSE(InSlot(0));
    EXPECT_TRUE(InSlot(1));
    EXPECT_FALSE(InSlot(2));
}

TEST_F(CollectionResultsTest, ItemModelsGoToLayerTwelveWithSortingOrderZero)
{
    StartCollectionLevel({false, false, false});
    for (int32_t i = 0; i < 3; ++i)
    {
        // The renderer sits on a child of the model, so the layer checked below is the child's.
        // Setting the layer on the model's root alone would not be enough.
        Ref<E::MeshRenderer> renderer =
            ScriptValue([&] { return (*m_Screen->itemModels)[i]->GetComponentInSelfOrChildren<E::MeshRenderer>(); });
        EXPECT_EQ(ScriptValue([&] { return renderer->get_sortingOrder(); }), 0) << i;
        EXPECT_EQ(ScriptValue([&] { return renderer->get_ownerGameObject()->get_layer(); }), N::kItemModelLayer) << i;
    }
}

TEST_F(CollectionResultsTest, TheShopHintComesFirstOnlyAboveFifteenHundredCoinsWithNothingBought)
{
    struct Case
    {
        int32_t coins, bought;
        bool hintKey, hint;
    };
    // Each of the first three cases misses exactly one condition: 1500 is not above the limit,
    // something was bought, or the hint was seen. Only the last meets all three.
    for (Case c : {Case{1500, 0, false, false}, Case{1501, 1, false, false}, Case{1501, 0, true, false}, Case{1501, 0, false, true}})
    {
        SCOPED_TRACE(std::to_string(c.coins) + " coins, " + std::to_string(c.bought) + " bought" + (c.hintKey ? ", hint seen" : ""));
        // Clears what the case before stored, the hint key included. The values are set before the
        // level starts, so they are in place when the screen wakes.
        PlayerPrefs::DeleteAll();
        PrefsStore::SetInt(N::kCoinsKey, c.coins, false);
        PrefsStore::SetInt(N::kUpgradesBoughtKey, c.bought, false);
        PrefsStore::SetBool(N::kResultsHintKey, c.hintKey, false);
        StartCollectionLevel({false, false, false});
        Complete();
        if (!c.hint)
        {
            EXPECT_EQ(RunAndNote(1.2F), (Strings{"backdrop:0@0.0", "results:0@1.0"}));
        }
        else
        {
            // The hint takes the place of the results at 1.0, and neither backdrop nor panel may
            // start in the second that follows.
            EXPECT_EQ(RunAndNote(2.0F), (Strings{"hint:0@1.0"})) << "the results wait for the hint's button";
            EXPECT_TRUE(PrefsStore::GetBool(N::kResultsHintKey, 0));
            EXPECT_EQ(PreferenceSaveCounter::Count(), 0) << "stored with the next save";
            // With a new origin the times count from the dismissal, and the sequence then runs as
            // it does without a hint: backdrop at 0.0, panel at 1.0.
            MarkOrigin();
            Script([] { ResultsHintPanel::Dismissed.Raise(); });
            EXPECT_EQ(RunAndNote(1.2F), (Strings{"backdrop:0@0.0", "results:0@1.0"}));
        }
        // Every case builds its own session, HUD and screen, so the scene and the game's static
        // state of the last one go first. The UI camera is made again for the next case.
        DestroyScene(false);
        ResetGameStatics();
        MakeUICamera();
    }
}
} // namespace
} // namespace GameTest::ResultsScreenTests
