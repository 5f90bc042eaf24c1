// The physics settings' solver iteration count as every new body gets it,
// and the skin width as the kit's solver takes it: the settings read from a
// file, a body made under them.
#include <cstring>
#include <vector>
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace rigidbody_solver_iterations_tests
{
// Where the written settings hold their solver iteration count: right after
// the skin width, which the kit holds.
size_t SolverIterationsOffset(const std::vector<uint8_t>& bytes, float skinWidth, int32_t count)
{
    // Steps through the bytes four at a time, as both values lie on four-byte boundaries, and
    // stops while a whole pair of eight bytes still fits.
    for (size_t i = 0; i + 8 <= bytes.size(); i += 4)
    {
        float skin;
        int32_t iterations;
        std::memcpy(&skin, bytes.data() + i, 4);
        std::memcpy(&iterations, bytes.data() + i + 4, 4);
        // Both neighbours must match, since either value alone could turn up elsewhere in the
        // settings. The float is compared exactly because it was written from the same value.
        if (skin == skinWidth && iterations == count)
            return i + 4;
    }
    // Zero can mean "not found", because the count follows a four-byte skin width and so is never
    // at an offset below 4.
    return 0;
}
} // namespace rigidbody_solver_iterations_tests

TEST_F(PhysicsFileTest, EveryNewBodyGetsTheSettingsSolverIterationCountAndTheKitTheirSkinWidth)
{
    using rigidbody_solver_iterations_tests::SolverIterationsOffset;
    // What the file stores, and the count a new body is expected to end up with.
    struct Case
    {
        int32_t stored;
        uint32_t given;
        float skinWidth;
    };
    // The last case stores 500 and expects 100, the upper limit. Each case has its own skin width,
    // so a value left over from the case before can't pass.
    const Case cases[] = {{1, 1, 0.05F}, {20, 20, 0.01F}, {500, 100, 0.02F}};
    // The skin width belongs to the kit as a whole and loading settings overwrites it, so it is
    // kept here and put back after the loop.
    const float skinBefore = GetPhysicsSDK()->GetParameter(kKitParameterSkinWidth);
    int32_t pathId = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        std::vector<uint8_t> bytes = WriteObjectBody(*m_Manager);
        // The skin width to search for is read anew each time: in the second case the kit already
        // holds 0.05 from the first.
        const size_t offset =
            SolverIterationsOffset(bytes, GetPhysicsSDK()->GetParameter(kKitParameterSkinWidth), m_Manager->GetSolverIterationCount());
        ASSERT_NE(offset, 0u) << "the iteration count was not found";
        std::memcpy(bytes.data() + offset, &c.stored, 4);
        // The skin width sits in the four bytes just before the count.
        std::memcpy(bytes.data() + offset - 4, &c.skinWidth, 4);
        SerializedFileWriter writer;
        writer.AddObject(pathId, PhysicsManager::kClassID, bytes);
        // Each case gets its own file name and object id, so no load can return the settings of an
        // earlier case.
        const std::string file = "settings" + std::to_string(pathId) + ".assets";
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(file)));
        PhysicsManager* settings = Load<PhysicsManager>(file.c_str(), pathId);
        ++pathId;
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->GetSolverIterationCount(), static_cast<int32_t>(c.given));
        // Loading alone hands the skin width to the kit; the settings aren't the current manager
        // yet.
        EXPECT_EQ(GetPhysicsSDK()->GetParameter(kKitParameterSkinWidth), c.skinWidth);

        // A body takes its iteration count from the manager in this slot when its actor is made,
        // so the loaded settings are put in only while the body is added, then swapped out again.
        SetManagerInContext(kPhysicsManagerSlot, settings);
        GameObject& object = MakeObject("Body", Vector3f(0, 5, 0));
        Rigidbody& body = AddComponent<Rigidbody>(object);
        AddComponent<BoxCollider>(object);
        SetManagerInContext(kPhysicsManagerSlot, m_Manager);
        ASSERT_NE(body.GetActor(), nullptr);
        PhysicsKitBodyDesc desc;
        // Reads the count from the actor itself and not from the settings.
        ASSERT_TRUE(body.GetActor()->SaveBodyDesc(desc));
        EXPECT_EQ(desc.solverIterationCount, c.given);
    }
    GetPhysicsSDK()->SetParameter(kKitParameterSkinWidth, skinBefore);
}
