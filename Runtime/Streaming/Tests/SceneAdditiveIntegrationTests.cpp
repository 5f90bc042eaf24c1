// An additive scene load: the added scene's lightmaps join the active ones,
// its renderers and terrains are shifted to match, and its LightmapSettings
// goes away.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Streaming/SceneIntegration.h"
#include "Runtime/Streaming/Tests/SceneIntegrationTestSupport.h"

using namespace scene_integration_test;

namespace
{
// Runs MergeAdditiveLightmaps over awake queues filled by hand, with the active LightmapSettings
// already in its manager slot, and checks what the merge leaves behind: renderer indices, lightmap
// count, mode, log entries and which objects still live. The offset expected everywhere is the
// number of active lightmaps before the append. One test goes through IntegrateAdditiveScene
// instead, with objects that are not yet registered, and two others call AppendLightmaps and
// LightmapsModeName directly. The warning text below is compared as a whole, so it must match the
// logged message to the letter.
const char* const kModeMismatch =
    "The loaded level has a different lightmaps mode than the current one. Current: Single Lightmaps. "
    "Loaded: RNM. Will use: Single Lightmaps.";

// Adds helpers that create live objects and also put them in the queue, since the merge is handed
// nothing but the queue. Being live already, they let the merge run without the registering step
// of a full integration.
class AdditiveScene : public SceneIntegrationFixture
{
protected:
    // The added scene's renderers, one per starting lightmap index.
    std::vector<MeshRenderer*> AddRenderers(AwakeAfterLoadQueue& queue, const std::vector<int>& indices)
    {
        // Kept in the order of the given indices, so that IndicesOf can be compared with an
        // expected list position by position.
        std::vector<MeshRenderer*> renderers;
        for (int index : indices)
        {
            GameObject& gameObject = MakeGameObject("Added");
            MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
            renderer.SetLightmapIndex(index);
            queue.Add(gameObject);
            queue.Add(renderer);
            renderers.push_back(&renderer);
        }
        return renderers;
    }

    // Reads through the stored pointers after the merge, which holds only because the renderers
    // survive it; the loaded LightmapSettings does not and has to be checked by id.
    static std::vector<int> IndicesOf(const std::vector<MeshRenderer*>& renderers)
    {
        std::vector<int> indices;
        for (MeshRenderer* renderer : renderers)
            indices.push_back(renderer->GetLightmapIndex());
        return indices;
    }

    // Only the behaviour is queued, not its game object. The script id is what tells a terrain
    // from any other behaviour, so the same helper also builds the one that must hear nothing.
    DurnexBehaviour& AddTerrain(AwakeAfterLoadQueue& queue, InstanceID script)
    {
        GameObject& gameObject = MakeGameObject("Terrain");
        DurnexBehaviour& behaviour = AddComponent<DurnexBehaviour>(gameObject);
        behaviour.SetScript(script);
        queue.Add(behaviour);
        return behaviour;
    }
};

// startIndices and shiftedIndices pair up by position and need equal lengths, because the whole
// vectors are compared.
struct MergeCase
{
    const char* name;
    int activeCount;
    int addedCount;
    std::vector<int> startIndices;
    std::vector<int> shiftedIndices;
    int mergedCount;
};

// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const MergeCase& merge, std::ostream* out)
{
    *out << merge.name;
}

class AdditiveLightmapMerge : public AdditiveScene, public ::testing::WithParamInterface<MergeCase>
{
};

TEST_P(AdditiveLightmapMerge, ShiftsTheLightmappedRenderersAndAppendsTheLightmaps)
{
    const MergeCase& merge = GetParam();
    LightmapSettings& active = MakeActiveLightmapSettings(merge.activeCount, kSingleLightmapsMode);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings& added = Make<LightmapSettings>();
    added.SetLightmaps(std::vector<LightmapData>(static_cast<size_t>(merge.addedCount)));
    added.SetLightmapsMode(kSingleLightmapsMode);
    // Taken before the merge because the merge destroys these settings; afterwards the reference
    // dangles and only the id may be used.
    const InstanceID addedId = added.GetInstanceID();
    queue.Add(added);
    const std::vector<MeshRenderer*> renderers = AddRenderers(queue, merge.startIndices);

    MergeAdditiveLightmaps(queue);

    // The size, mode and slot checks further down show that the active settings were extended in
    // place rather than replaced by the loaded ones.
    EXPECT_EQ(IndicesOf(renderers), merge.shiftedIndices);
    EXPECT_EQ(static_cast<int>(active.GetLightmaps().size()), merge.mergedCount);
    EXPECT_EQ(active.GetLightmapsMode(), kSingleLightmapsMode);
    EXPECT_FALSE(Alive(addedId));
    EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), &active);
    EXPECT_TRUE(Warnings().empty());
}

// With three active lightmaps the offset is 3, so 0, 1 and 7 become 3, 4 and 10, while 254 and 255
// are not lightmap positions and stay as they are. With no active lightmaps the offset is 0, yet
// the two added ones are still appended. With nothing added, index 1 stays 1 although three
// lightmaps are active.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdditiveLightmapMerge,
    ::testing::Values(
        MergeCase{"IntoThreeLightmaps", 3, 2, {0, 1, 254, 255, 7}, {3, 4, 254, 255, 10}, 5},
        MergeCase{"IntoNoLightmapsShiftsNothingButAppends", 0, 2, {0, 1, 254, 255}, {0, 1, 254, 255}, 2},
        MergeCase{"AddedSceneWithoutLightmapsChangesNothing", 3, 0, {0, 1, 254, 255}, {0, 1, 254, 255}, 3}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// A differing mode does not stop the merge: the single added lightmap still joins the three active
// ones, giving 4, and index 0 still becomes 3. Comparing the full warning list also proves that it
// is logged exactly once.
TEST_F(AdditiveScene, ModeMismatchWarnsAndKeepsTheActiveMode)
{
    LightmapSettings& active = MakeActiveLightmapSettings(3, kSingleLightmapsMode);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings& added = Make<LightmapSettings>();
    added.SetLightmaps(std::vector<LightmapData>(1));
    added.SetLightmapsMode(kRNMLightmapsMode);
    queue.Add(added);
    const std::vector<MeshRenderer*> renderers = AddRenderers(queue, {0});

    MergeAdditiveLightmaps(queue);

    EXPECT_EQ(Warnings(), std::vector<std::string>{kModeMismatch});
    EXPECT_EQ(active.GetLightmapsMode(), kSingleLightmapsMode);
    EXPECT_EQ(active.GetLightmaps().size(), 4u);
    EXPECT_EQ(IndicesOf(renderers), std::vector<int>{3});
}

// One active lightmap plus the two of the first settings makes 3; merging the second as well would
// give 8. The second is also left alive, so the merge destroys just the settings it has used.
TEST_F(AdditiveScene, OnlyTheFirstQueuedLightmapSettingsIsMerged)
{
    LightmapSettings& active = MakeActiveLightmapSettings(1, kSingleLightmapsMode);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings& first = Make<LightmapSettings>();
    first.SetLightmaps(std::vector<LightmapData>(2));
    LightmapSettings& second = Make<LightmapSettings>();
    second.SetLightmaps(std::vector<LightmapData>(5));
    const InstanceID firstId = first.GetInstanceID();
    const InstanceID secondId = second.GetInstanceID();
    queue.Add(first);
    queue.Add(second);

    MergeAdditiveLightmaps(queue);

    EXPECT_EQ(active.GetLightmaps().size(), 3u);
    EXPECT_FALSE(Alive(firstId));
    EXPECT_TRUE(Alive(secondId));
}

// The terrain script exists here just as a row of the built-in file, and the behaviour refers to
// it by the instance id of that row. RecordLightmapShift notes each message that arrives.
TEST_F(AdditiveScene, TerrainScriptBehavioursAreToldTheShift)
{
    WriteBuiltinFile({{kTerrainScriptPathId, DurnexScript::kClassID}});
    const InstanceID terrainScript = RowInstanceId(kTerrainScriptPathId);
    MakeActiveLightmapSettings(3, kSingleLightmapsMode);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings& added = Make<LightmapSettings>();
    added.SetLightmaps(std::vector<LightmapData>(1));
    queue.Add(added);
    DurnexBehaviour& terrain = AddTerrain(queue, terrainScript);
    // Another script's behaviour hears nothing.
    DurnexScript& otherScript = Make<DurnexScript>();
    DurnexBehaviour& other = AddTerrain(queue, otherScript.GetInstanceID());
    // If the two behaviours ended up with the same script id, the comparison below could not tell
    // a filtered message from a broadcast one, so the test stops here.
    ASSERT_EQ(terrain.GetScriptId(), terrainScript);
    ASSERT_NE(other.GetScriptId(), terrainScript);

    MergeAdditiveLightmaps(queue);

    // The offset sent is 3, the count before the append, and not the 4 lightmaps there are
    // afterwards. A single entry also shows that the other behaviour received no message.
    const std::vector<std::pair<InstanceID, int>> expected = {{terrain.GetInstanceID(), 3}};
    EXPECT_EQ(LightmapShifts(), expected);
}

// With no active lightmaps the offset is 0, and then the message is left out altogether rather
// than sent with a zero.
TEST_F(AdditiveScene, NoShiftTellsTheTerrainsNothing)
{
    WriteBuiltinFile({{kTerrainScriptPathId, DurnexScript::kClassID}});
    MakeActiveLightmapSettings(0, kSingleLightmapsMode);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings& added = Make<LightmapSettings>();
    added.SetLightmaps(std::vector<LightmapData>(1));
    queue.Add(added);
    AddTerrain(queue, RowInstanceId(kTerrainScriptPathId));

    MergeAdditiveLightmaps(queue);

    EXPECT_TRUE(LightmapShifts().empty());
}

// MakeRead leaves objects outside the instance-id table, so this covers the registering as well as
// the merge. The renderer goes from 1 to 1 + 3 = 4, and 3 + 2 lightmaps make 5.
TEST_F(AdditiveScene, IntegrationRegistersWakesAndMergesWithoutTouchingTheSlots)
{
    LightmapSettings& active = MakeActiveLightmapSettings(3, kSingleLightmapsMode);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings& added = MakeRead<LightmapSettings>();
    added.SetLightmaps(std::vector<LightmapData>(2));
    const InstanceID addedId = added.GetInstanceID();
    MeshRenderer& renderer = MakeRead<MeshRenderer>();
    renderer.SetLightmapIndex(1);
    const InstanceID rendererId = renderer.GetInstanceID();
    queue.Add(added);
    queue.Add(renderer);
    // Without this precondition, finding the renderer after the integration would not prove that
    // the integration registered it.
    ASSERT_FALSE(Alive(rendererId));

    IntegrateAdditiveScene("level1", queue);

    EXPECT_EQ(FindLiveObject(rendererId), &renderer);
    EXPECT_EQ(renderer.GetLightmapIndex(), 4);
    EXPECT_FALSE(Alive(addedId));
    EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), &active);
    EXPECT_EQ(active.GetLightmaps().size(), 5u);
}

// 250 + 10 = 260 exceeds 254, so only 254 - 250 = 4 lightmaps fit. The append is cut short, not
// refused, and reports it as an error and not as a warning.
TEST_F(AdditiveScene, AppendingStopsAtTheLightmapLimitWithAnError)
{
    LightmapSettings& active = MakeActiveLightmapSettings(250, kSingleLightmapsMode);
    active.AppendLightmaps(std::vector<LightmapData>(10));
    EXPECT_EQ(active.GetLightmaps().size(), 254u);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{
                              "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending "
                              "only 4 lightmaps. Objects that use lightmaps past that limit won't get proper "
                              "lightmaps."});
}

TEST_F(AdditiveScene, RenderersShiftedPastTheLimitAreLeftUnlightmapped)
{
    LightmapSettings& active = MakeActiveLightmapSettings(250, kSingleLightmapsMode);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    LightmapSettings& added = Make<LightmapSettings>();
    added.SetLightmaps(std::vector<LightmapData>(10));
    added.SetLightmapsMode(kSingleLightmapsMode);
    queue.Add(added);
    // 250 + 3 is the last lightmap appended; 250 + 4 would be the first one
    // cut off, and 250 + 10 would wrap onto lightmap 4.
    const std::vector<MeshRenderer*> renderers = AddRenderers(queue, {3, 4, 9});

    MergeAdditiveLightmaps(queue);

    // Index 3 lands on 253, the last valid position. Indices 4 and 9 would land on 254 and 259,
    // past the end, and both are set to 255 instead.
    EXPECT_EQ(IndicesOf(renderers), (std::vector<int>{253, 255, 255}));
    EXPECT_EQ(active.GetLightmaps().size(), 254u);
    EXPECT_TRUE(Warnings().empty());
    const std::vector<std::string> errors = Errors();
    // Matches the start of the message only, as its full text is checked by the append test above;
    // other errors would not change the count.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.rfind("Can't append 10 lightmaps", 0) == 0; }),
              1)
        << "the append's error about the limit";
}

// The append's error about the limit reaches a script log handler, which
// may destroy either settings: the merge goes on with what is left.
TEST_F(AdditiveScene, SettingsALogHandlerDestroysAtTheLimitErrorAreNotTouchedAgain)
{
    // Both passes share one fixture and one engine, so each builds its own pair of settings and
    // must leave none behind for the next.
    for (const bool destroyAdded : {true, false})
    {
        SCOPED_TRACE(destroyAdded ? "the loaded settings destroyed" : "the active settings destroyed");
        LightmapSettings& active = MakeActiveLightmapSettings(250, kSingleLightmapsMode);
        // Both ids are saved up front because either object may be gone once the merge returns.
        const InstanceID activeId = active.GetInstanceID();
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        LightmapSettings& added = Make<LightmapSettings>();
        added.SetLightmaps(std::vector<LightmapData>(10));
        added.SetLightmapsMode(kSingleLightmapsMode);
        const InstanceID addedId = added.GetInstanceID();
        queue.Add(added);
        {
            // Lives in an inner scope so that it is gone before the next pass. The lookup by id
            // keeps it from destroying an object that no longer exists.
            TestSupport::LogReaction handler(kLogKindError, "Can't append 10 lightmaps", [&] {
                if (Object* doomed = FindLiveObject(destroyAdded ? addedId : activeId))
                    DestroyObjectImmediate(doomed);
            });
            MergeAdditiveLightmaps(queue);
            // Had the error never reached the handler, nothing would have been destroyed in the
            // middle of the merge and the checks below would say little.
            EXPECT_TRUE(handler.Ran());
        }
        EXPECT_FALSE(Alive(addedId)) << "the loaded settings never stay";
        // The active settings survive just in the pass that destroys the loaded ones.
        EXPECT_EQ(Alive(activeId), destroyAdded);
        // After the first pass the active settings are still alive and are removed here; after the
        // second the lookup finds nothing.
        if (Object* left = FindLiveObject(activeId))
            DestroyObjectImmediate(left);
    }
}

// Needs no fixture, as it only maps numbers to names. Values outside the known modes, such as 4
// and -1, must yield "Unknown" and not a null pointer.
TEST(LightmapsModeNames, EachModeHasItsName)
{
    const std::pair<int, const char*> cases[] = {{kSingleLightmapsMode, "Single Lightmaps"},
                                                 {kDualLightmapsMode, "Dual Lightmaps"},
                                                 {kDirectionalLightmapsMode, "Directional Lightmaps"},
                                                 {kRNMLightmapsMode, "RNM"},
                                                 {4, "Unknown"},
                                                 {-1, "Unknown"}};
    for (const auto& [mode, name] : cases)
        EXPECT_STREQ(LightmapsModeName(mode), name) << mode;
}
} // namespace
