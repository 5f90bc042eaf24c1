// The editing hooks (destroying, the empty-chunk rule, progress) and the
// registry of tile systems the editing tools list.
#include <algorithm>
#include <vector>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/EngineServices.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/TestSupport/TileSceneFixture.h"
#include "TileMap/TileSystemRegistry.h"

namespace RegistryAndHooksTests
{
namespace
{
using namespace TileMapTest;

// Hooks that record what the runtime tells the tools.
class RecordingHooks : public EditorHooks
{
public:
    // Has no initialiser: the tests compare the counters with absolute numbers and count from zero
    // on an object fresh from Durnex::New.
    int32_t reorders;
    int32_t progressReports;
    bool ignoreAll;
    Ref<TileSystem> failOnceFor; // raises the first time it is asked about this one

    void OnListOrderChanged(Ref<TileSystem>) override { ++reorders; }
    bool IsIgnored(Ref<TileSystem> system) override
    {
        // The null test comes first so that an unset failOnceFor matches no system, not even a
        // null one.
        if (failOnceFor.Get() != nullptr && system.Get() == failOnceFor.Get())
        {
            // Cleared before raising, since nothing after the throw runs. The next question about
            // the same system then gets a normal answer, which lets a second GetAll succeed.
            failOnceFor = nullptr;
            Durnex::ThrowInvalidOperationException("a hook that fails");
        }
        return ignoreAll;
    }
    void ShowProgress(Ref<System::String>, Ref<System::String>, float) override { ++progressReports; }
    // Answers true so that a test can tell this hook's answer from the false given while progress
    // is off. It leaves progressReports alone.
    bool ShowCancelableProgress(Ref<System::String>, Ref<System::String>, float) override { return true; }
};

// Hooks that read the list again each time a system is renumbered, as a
// tools window showing the list does.
class ListReadingHooks : public EditorHooks
{
public:
    // Static because the hook object has nowhere else to report to; the list outlives each test,
    // so SetUp has to empty it.
    static std::vector<int32_t>& SeenCounts()
    {
        static std::vector<int32_t> s_Counts;
        return s_Counts;
    }
    // Calls GetAll from inside the GetAll that is renumbering, so the registry must allow re-entry
    // on the same thread.
    void OnListOrderChanged(Ref<TileSystem>) override { SeenCounts().push_back(TileSystemRegistry::GetAll()->get_Count()); }
};

class RegistryAndHooksTest : public TileSceneFixture
{
protected:
    void SetUp() override
    {
        TileSceneFixture::SetUp();
        // The script class stays registered after a test ends, so it is built only when an earlier
        // test has not already done so. It must exist before Durnex::New is called for it below.
        if (Durnex::ClassOf<RecordingHooks>() == nullptr)
            Durnex::ClassBuilder<RecordingHooks>(Durnex::FindOpenImage(kTileMapImageName), "Tests", "RecordingHooks")
                .Parent<EditorHooks>()
                .Build();
        if (Durnex::ClassOf<ListReadingHooks>() == nullptr)
            Durnex::ClassBuilder<ListReadingHooks>(Durnex::FindOpenImage(kTileMapImageName), "Tests", "ListReadingHooks")
                .Parent<EditorHooks>()
                .Build();
        ListReadingHooks::SeenCounts().clear();
        m_Hooks = Durnex::New<RecordingHooks>();
        EditorHooks::set_Current(m_Hooks);
    }
    Ref<RecordingHooks> m_Hooks;
};

TEST_F(RegistryAndHooksTest, TheDefaultHooksFollowTheSystemsSettingAndShowNoProgress)
{
    // Clearing the current hooks does not leave none: the getter still hands back a usable default
    // object.
    EditorHooks::set_Current(nullptr);
    Ref<EditorHooks> hooks = EditorHooks::get_Current();
    ASSERT_NE(hooks.Get(), nullptr);
    EXPECT_EQ(hooks->DestroyMode, 2);
    EXPECT_FALSE(EditorHooks::RegisterTileSystems);
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    // Mode 2 follows the system: its flag gives true here and false once it is cleared.
    EXPECT_TRUE(EditorHooks::ShouldDestroyEmptyChunks(system));
    system->DestroyEmptyChunks = false;
    EXPECT_FALSE(EditorHooks::ShouldDestroyEmptyChunks(system));
    // Mode 1 refuses whatever the system wants, so the flag is turned on to show that it is
    // overruled.
    hooks->DestroyMode = 1;
    system->DestroyEmptyChunks = true;
    EXPECT_FALSE(EditorHooks::ShouldDestroyEmptyChunks(system));
    hooks->DestroyMode = 0;
    // With the flag off, a true answer in mode 0 can come only from the play state.
    system->DestroyEmptyChunks = false;
    // Mode 0 destroys when not playing; the test's player is not playing.
    bool playing = true;
    Script([&] { playing = E::Application::get_isPlaying(); });
    EXPECT_EQ(EditorHooks::ShouldDestroyEmptyChunks(system), !playing);
}

TEST_F(RegistryAndHooksTest, ProgressReachesTheHooksOnlyWhileEnabled)
{
    EditorHooks::ProgressEnabled = false;
    EditorHooks::ReportProgress(S("t"), S("m"), 0.5F);
    // False although the recording hook would answer true: while progress is off the hook is not
    // asked.
    EXPECT_FALSE(EditorHooks::ReportCancelableProgress(S("t"), S("m"), 0.5F));
    EXPECT_EQ(m_Hooks->progressReports, 0);
    EditorHooks::ProgressEnabled = true;
    EditorHooks::ReportProgress(S("t"), S("m"), 0.5F);
    EXPECT_TRUE(EditorHooks::ReportCancelableProgress(S("t"), S("m"), 0.5F));
    // One and not two, because only the plain report is counted.
    EXPECT_EQ(m_Hooks->progressReports, 1);
}

TEST_F(RegistryAndHooksTest, DestroyingThroughTheHooksIgnoresNullAndDestroyedObjects)
{
    Ref<E::GameObject> doomed;
    Script([&] {
        doomed = Durnex::New<E::GameObject>(S("doomed"));
        EditorHooks::DestroyObject(nullptr);
        EditorHooks::DestroyObjectForEditor(nullptr);
        EditorHooks::DestroyObjectForEditor(doomed);
    });
    // Not in the editor: the deferred destroy.
    EXPECT_TRUE(doomed);
    Script([&] {
        // After this the reference still holds a pointer but tests false, so the next call covers
        // a destroyed object rather than a null one.
        E::Object::DestroyImmediate(doomed);
        EditorHooks::DestroyObject(doomed);
    });
    EXPECT_FALSE(doomed);
}

TEST_F(RegistryAndHooksTest, GetAllDropsDestroyedSystemsSortsByListOrderAndRenumbers)
{
    // Must be on before the systems are made; one made while it is off is not listed later.
    EditorHooks::RegisterTileSystems = true;
    Ref<TileSystem> a = MakeTileSystem("A");
    Ref<TileSystem> b = MakeTileSystem("B");
    Ref<TileSystem> c = MakeTileSystem("C");
    Ref<TileSystem> hidden = MakeTileSystem("Hidden");
    // Orders 7, 3 and 5 have gaps and do not follow creation order. Sorting gives B (3), C (5), A
    // (7), which become 0, 1 and 2.
    a->ListOrder = 7;
    b->ListOrder = 3;
    c->ListOrder = 5;
    Script([&] { hidden->set_hideFlags(E::HideFlags::HideAndDontSave); });
    Ref<System::Collections::Generic::List<Ref<TileSystem>>> all;
    Script([&] { all = TileSystemRegistry::GetAll(); });
    ASSERT_EQ(all->get_Count(), 3) << "hidden systems are known but not listed";
    EXPECT_EQ(all->get_Item(0).Get(), b.Get());
    EXPECT_EQ(all->get_Item(1).Get(), c.Get());
    EXPECT_EQ(all->get_Item(2).Get(), a.Get());
    EXPECT_EQ(b->ListOrder, 0);
    EXPECT_EQ(c->ListOrder, 1);
    EXPECT_EQ(a->ListOrder, 2);
    // All three listed numbers changed: 3 to 0, 5 to 1 and 7 to 2. The hidden system adds no call.
    EXPECT_EQ(m_Hooks->reorders, 3);
    EXPECT_TRUE(TileSystemRegistry::HasChanged());
    // Reset here so that the check at the end can be true only because of the destroyed system.
    TileSystemRegistry::ClearChanged();

    Script([&] { E::Object::DestroyImmediate(c->get_ownerGameObject()); });
    m_Hooks->reorders = 0;
    Script([&] { all = TileSystemRegistry::GetAll(); });
    ASSERT_EQ(all->get_Count(), 2);
    EXPECT_EQ(all->get_Item(0).Get(), b.Get());
    EXPECT_EQ(all->get_Item(1).Get(), a.Get());
    // B keeps 0 and A closes the gap left by C, going from 2 to 1, hence a single reorder call.
    EXPECT_EQ(a->ListOrder, 1);
    EXPECT_EQ(m_Hooks->reorders, 1) << "only the system whose number changed";
    EXPECT_TRUE(TileSystemRegistry::HasChanged()) << "the set lost a member";
}

// The registry's lock is taken again by the same thread, as the script
// runtime's lock allows; the hooks hear of renumbering once the list is whole.
TEST_F(RegistryAndHooksTest, AHookReadingTheListWhileItIsRenumberedSeesItWhole)
{
    Ref<ListReadingHooks> hooks;
    Script([&] { hooks = Durnex::New<ListReadingHooks>(); });
    EditorHooks::set_Current(hooks);
    EditorHooks::RegisterTileSystems = true;
    Ref<TileSystem> a = MakeTileSystem("A");
    Ref<TileSystem> b = MakeTileSystem("B");
    Ref<TileSystem> c = MakeTileSystem("C");
    a->ListOrder = 7;
    b->ListOrder = 3;
    c->ListOrder = 5;
    Ref<System::Collections::Generic::List<Ref<TileSystem>>> all;
    Script([&] { all = TileSystemRegistry::GetAll(); });
    // One entry per renumbered system, each seeing all three. A nested read that renumbered again
    // would add further entries.
    EXPECT_EQ(ListReadingHooks::SeenCounts(), (std::vector<int32_t>{3, 3, 3}));
    ASSERT_EQ(all->get_Count(), 3);
    EXPECT_EQ(all->get_Item(0).Get(), b.Get());
    EXPECT_EQ(all->get_Item(1).Get(), c.Get());
    EXPECT_EQ(all->get_Item(2).Get(), a.Get());
    EXPECT_EQ(a->ListOrder, 2);
}

TEST_F(RegistryAndHooksTest, SystemsTheHooksIgnoreOrMadeWithoutRegistrationAreNotListed)
{
    // Made before registration is switched on, and switching it on afterwards does not bring it
    // in.
    MakeTileSystem("Unregistered");
    EditorHooks::RegisterTileSystems = true;
    m_Hooks->ignoreAll = true;
    MakeTileSystem("Ignored");
    Ref<System::Collections::Generic::List<Ref<TileSystem>>> all;
    Script([&] { all = TileSystemRegistry::GetAll(); });
    EXPECT_EQ(all->get_Count(), 0);
    // An ignored system does not count as a change to the set either.
    EXPECT_FALSE(TileSystemRegistry::HasChanged());
}
// A hook that raises while the queue is taken loses the registry only the
// system it was asked about: the ones queued after it are listed next time.
TEST_F(RegistryAndHooksTest, AHookRaisingWhileTheQueueIsTakenKeepsTheSystemsAfterItQueued)
{
    EditorHooks::RegisterTileSystems = true;
    Ref<TileSystem> a = MakeTileSystem("A");
    Ref<TileSystem> failing = MakeTileSystem("Failing");
    Ref<TileSystem> c = MakeTileSystem("C");
    // Set once all three are waiting, so the failure falls in the middle of the queue, with A
    // before it and C after it.
    m_Hooks->failOnceFor = failing;
    EXPECT_EQ(RaisedName([] { TileSystemRegistry::GetAll(); }), "InvalidOperationException");
    // Shows that the registry still accepts new systems after a call that raised.
    Ref<TileSystem> d = MakeTileSystem("D");
    Ref<System::Collections::Generic::List<Ref<TileSystem>>> all;
    Script([&] { all = TileSystemRegistry::GetAll(); });
    std::vector<TileSystem*> listed;
    for (int32_t i = 0; i < all->get_Count(); ++i)
        listed.push_back(all->get_Item(i).Get());
    // Checks membership only, not order. The system the hook raised on is expected too, along with
    // those on either side of it.
    for (TileSystem* system : {a.Get(), failing.Get(), c.Get(), d.Get()})
        EXPECT_NE(std::find(listed.begin(), listed.end(), system), listed.end()) << Durnex::StringToUtf8(system->get_name());
    // Rules out duplicates: A, met before the failure, must not be listed a second time.
    EXPECT_EQ(listed.size(), 4U);
}
} // namespace
} // namespace RegistryAndHooksTests
