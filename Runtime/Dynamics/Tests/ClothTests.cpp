// Cloth components on the real kit: the shared settings' range checks and
// kit calls, the prepared arrays (welding, seams, missing normals), the
// shared noise, the interactive cloth's tearing switches and pausing, the
// cloth scene pool, and a flag hanging from a box in a scene file loaded
// through the PersistentManager and stepped by the fixed steps.
#include <cmath>
#include <limits>
#include <functional>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Dynamics/Cloth/ClothRenderer.h"
#include "Runtime/Dynamics/Cloth/InteractiveCloth.h"
#include "Runtime/Dynamics/Cloth/SkinnedCloth.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// An (n + 1) x (n + 1) sheet `size` wide hanging down from its top edge at
// `top` (local), in the plane of x and y. With `seam`, the last vertex is
// given once more with other texture coordinates and used by the last triangle.
void FillClothSheet(Mesh& mesh, int n, float size, bool withNormals, bool seam, const Vector3f& top)
{
    std::vector<Vector3f> points, normalsIn;
    std::vector<Vector2f> uv;
    // The distance between neighbouring vertices: a sheet 1 wide with n = 2 has a step of 0.5.
    const float step = size / static_cast<float>(n);
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
        {
            // Vertices run row by row from the top edge, so vertex r * (n + 1) + c lies in row r
            // and column c. With n = 2 and size 1, x takes -0.5, 0 and 0.5 and y takes 0, -0.5 and
            // -1 relative to `top`. Tests rely on this order when they take the first n + 1
            // positions for the top edge.
            points.push_back(top + Vector3f(c * step - size * 0.5F, -r * step, 0));
            normalsIn.push_back(Vector3f(0, 0, -1));
            uv.push_back(Vector2f(c / static_cast<float>(n), r / static_cast<float>(n)));
        }
    std::vector<uint32_t> triangles;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            // The corners of one quad: a and b on its upper edge, d and e below them. For the
            // first quad with n = 2 they are 0, 1, 3 and 4, which gives the triangles (0, 3, 1)
            // and (1, 3, 4).
            const uint32_t a = r * (n + 1) + c, b = a + 1, d = a + n + 1, e = d + 1;
            triangles.insert(triangles.end(), {a, d, b, b, d, e});
        }
    if (seam)
    {
        // The copy has the position and normal of the last vertex, so welding can join the two,
        // while its texture coordinates keep them apart for drawing. With n = 2 the copy is vertex
        // 9 beside vertex 8, and just the final index of the list moves from 8 to 9. The copy must
        // be used by a triangle, or the seam would not show in what is drawn.
        const uint32_t last = static_cast<uint32_t>(points.size() - 1);
        points.push_back(points[last]);
        normalsIn.push_back(normalsIn[last]);
        uv.push_back(Vector2f(5, 5));
        triangles.back() = static_cast<uint32_t>(points.size() - 1);
    }
    mesh.SetVertices(points.data(), points.size());
    // Left out on request, so that a test can reach the path where the cloth warns about missing
    // normals.
    if (withNormals)
        mesh.SetNormals(normalsIn.data(), normalsIn.size());
    mesh.SetUv(0, uv.data(), uv.size());
    EXPECT_TRUE(mesh.SetTriangles(triangles.data(), triangles.size(), 0));
}

// ClothTest::SetUp calls this ahead of the base fixture's SetUp, so the callbacks of the cloth and
// renderer classes are registered by the time the base sets up.
void RegisterClothClassesForTest()
{
    Cloth::RegisterClassCallbacks();
    InteractiveCloth::RegisterClassCallbacks();
    SkinnedCloth::RegisterClassCallbacks();
    Renderer::RegisterClassCallbacks();
    SkinnedMeshRenderer::RegisterClassCallbacks();
    ClothRenderer::RegisterClassCallbacks();
}

// The base of the cloth tests. It puts a fake clock in place of real time, with fixed steps of
// 0.02 s and frames of 1/60 s, and seeds the shared cloth noise afresh, so that a result depends
// neither on the machine's speed nor on which tests ran before.
class ClothTest : public PhysicsFileTest
{
protected:
    void SetUp() override
    {
        RegisterClothClassesForTest();
        PhysicsFileTest::SetUp();
        m_Clock.SetFixedDeltaTime(0.02F);
        m_Clock.SetDeltaTime(1.0F / 60.0F);
        m_Clock.SetFrameInverseDelta(60.0F);
        // The time source is a pointer to a member of this fixture, so TearDown has to take it out
        // again before the fixture goes.
        SetTimeSource(&m_Clock);
        // The noise generator is shared by the cloths, so draws made in an earlier test would
        // otherwise shift the numbers this test sees.
        Cloth::ResetRandomState();
    }
    void TearDown() override
    {
        RemoveTimeSource(&m_Clock);
        PhysicsFileTest::TearDown();
    }

    // Makes a new mesh at each call, so a test that destroys or changes one sheet leaves those of
    // its other cloths alone.
    static Mesh& MakeClothSheet(int n, float size, bool withNormals, bool seam, const Vector3f& top = Vector3f(0, 0, 0))
    {
        Mesh& mesh = Make<Mesh>();
        FillClothSheet(mesh, n, size, withNormals, seam, top);
        return mesh;
    }

    // The mesh has to be set before AwakeAfterLoad, since waking is what cooks it and makes the
    // kit cloth. Tests that need a pressure, a tear factor or an attachment in place when the
    // cloth is first made build the component by hand instead. At the default place, a sheet's top
    // edge lies at y = 5 in the world.
    InteractiveCloth& MakeCloth(Mesh& mesh, const Vector3f& at = Vector3f(0, 5, 0))
    {
        InteractiveCloth& cloth = AddComponent<InteractiveCloth>(MakeObject("Cloth", at));
        cloth.SetMesh(mesh.GetInstanceID());
        cloth.AwakeAfterLoad(kAwakeFromCode);
        return cloth;
    }

    // One fixed step in the order the tests count on: the behaviours' fixed update first, where a
    // cloth can hand its settings to the kit, then the physics hook that simulates. The fixed time
    // moves on by 0.02 only afterwards, so both parts see the time at which the step began. The
    // flag is lowered again because LateUpdate tests run outside a fixed step.
    void FixedStep()
    {
        m_Clock.SetInFixedStep(true);
        GetFixedBehaviourManager().Update();
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
        m_Clock.SetFixedTime(m_Clock.GetFixedTime() + 0.02);
        m_Clock.SetInFixedStep(false);
    }

    FakeTimeManager m_Clock;
};

// Runs out-of-range values through the shared setters and checks three things for each: the value
// kept, the message logged once, and, after the table, what the kit was given.
TEST_F(ClothTest, SettersClampLogAndReachTheKit)
{
    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(3, 1.0F, true, false));
    PhysicsKitCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(kit, nullptr);
    // A bending stiffness above 0 both raises the kit's bending flag and passes the number on.
    cloth.SetBendingStiffness(0.5F);
    EXPECT_NE(kit->GetFlags() & kKitClothBending, 0u);
    EXPECT_FLOAT_EQ(kit->GetBendingStiffness(), 0.5F);

    // A setter and getter pair as member pointers, the value put in, the value read back, and the
    // message expected.
    struct Case
    {
        void (Cloth::*set)(float);
        float (Cloth::*get)() const;
        float value, stored;
        const char* message;
    };
    // The rows show the order of the checks. An infinite stretching stiffness meets the upper
    // bound and becomes 1, while thickness has no upper bound, so infinity gets as far as the
    // finite check and becomes 0. Thickness and stretching stiffness of exactly 0 are kept but
    // still logged, since their lower bound excludes 0. The rows act on one cloth in turn, so the
    // kit checks after the loop see the last thickness, 0, and the bending stiffness clamped to 1.
    const Case cases[] = {
        {&Cloth::SetThickness, &Cloth::GetThickness, 0.0F, 0.0F, "value must be greater than 0"},
        {&Cloth::SetBendingStiffness, &Cloth::GetBendingStiffness, 1.5F, 1.0F, "value must be smaller than or equal to 1"},
        {&Cloth::SetDamping, &Cloth::GetDamping, -1.0F, 0.0F, "value must be greater than or equal to 0"},
        {&Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 0.0F, 0.0F, "value must be greater than 0"},
        {&Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, std::numeric_limits<float>::infinity(), 1.0F,
         "value must be smaller than or equal to 1"},
        {&Cloth::SetThickness, &Cloth::GetThickness, std::numeric_limits<float>::infinity(), 0.0F,
         "value must be a finite number"},
    };
    for (const Case& c : cases)
    {
        // Several rows share a message, so the log is emptied before each for the count of 1 to
        // hold.
        m_Log.Clear();
        (cloth.*c.set)(c.value);
        EXPECT_FLOAT_EQ((cloth.*c.get)(), c.stored) << c.message;
        EXPECT_EQ(CountLogged(c.message), 1) << c.message;
    }
    EXPECT_FLOAT_EQ(kit->GetThickness(), 0.0F) << "thickness 0 is passed as it is";
    EXPECT_FLOAT_EQ(kit->GetSelfCollisionThickness(), 0.0F);
    EXPECT_FLOAT_EQ(kit->GetBendingStiffness(), 1.0F);

    // Bending 0 switches the flag off and leaves the kit's stiffness alone.
    cloth.SetBendingStiffness(0.0F);
    EXPECT_EQ(kit->GetFlags() & kKitClothBending, 0u);
    EXPECT_FLOAT_EQ(kit->GetBendingStiffness(), 1.0F);
    cloth.SetUseGravity(false);
    EXPECT_EQ(kit->GetFlags() & kKitClothGravity, 0u);
    cloth.SetSelfCollision(true);
    EXPECT_NE(kit->GetFlags() & kKitClothSelfCollision, 0u);
}

// Takes in the kit's reports while cooking runs without the physics manager's sink.
class QuietCookingSink final : public PhysicsKitErrorSink
{
public:
    void ReportError(int, const char*, const char*, int) override {}
    int ReportAssertionViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

// Closes cooking so that the wake inside MakeCloth cannot cook its mesh. The cloth component must
// survive this: it logs one error, has no kit cloth, and goes on accepting settings and steps.
TEST_F(ClothTest, ACookingFailureIsLoggedAndLeavesTheClothWithoutAKitCloth)
{
    ClosePhysicsKitCooking();
    m_Log.Clear();
    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    EXPECT_EQ(CountLogged("Failed cooking cloth"), 1);
    EXPECT_EQ(cloth.GetKitCloth(), nullptr);
    // Without a kit cloth the settings are still kept, and the steps do nothing.
    cloth.SetBendingStiffness(0.5F);
    EXPECT_FLOAT_EQ(cloth.GetBendingStiffness(), 0.5F);
    FixedStep();
    EXPECT_EQ(cloth.GetKitCloth(), nullptr);
    // Cooking back for the physics end, which closes it.
    static QuietCookingSink s_Sink;
    // The sink is static because cooking goes on holding it after this test body has returned, up
    // to the close at the physics end. A local sink would be gone by then.
    ASSERT_TRUE(InitPhysicsKitCooking(&s_Sink));
}

// Compares three sheets of 2 x 2 quads: a plain one, one with a seam, and one without normals. The
// counts follow from 3 x 3 = 9 grid vertices, plus one copy for the seam.
TEST_F(ClothTest, PreparedArraysWeldKeepCopiesOnlyForSeamsAndBuildZeroNormals)
{
    InteractiveCloth& plain = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    // No two of the nine vertices share a place, so welding joins nothing and neither a remap nor
    // separate render vertices are kept.
    EXPECT_EQ(plain.simVertexCount, 9u);
    EXPECT_FALSE(plain.HasRenderCopies());
    EXPECT_TRUE(plain.vertexRemap.empty());
    EXPECT_EQ(plain.renderVertexCount, 9u);
    EXPECT_EQ(plain.positions.size(), 9u) << "tear factor 0: arrays of the welded size";
    EXPECT_TRUE(plain.parentIndices.empty());
    EXPECT_EQ(plain.GetKitCloth()->GetFlags() & kKitClothTearable, 0u);
    EXPECT_TRUE(plain.GetKitCloth()->GetClothMesh()->IsTearable()) << "cooked tearable all the same";
    // Vertex 0 is on the top edge, local y = 0, and the object stands at y = 5, so the prepared
    // positions already include the object's transform.
    EXPECT_NEAR(plain.positions[0].y, 5.0F, 1e-5F) << "in world space";

    InteractiveCloth& seamed = MakeCloth(MakeClothSheet(2, 1.0F, true, true));
    EXPECT_EQ(seamed.simVertexCount, 9u);
    EXPECT_TRUE(seamed.HasRenderCopies());
    // The remap has an entry for each of the ten mesh vertices and gives its simulated vertex:
    // mesh vertex 9, the seam's copy, shares simulated vertex 8.
    ASSERT_EQ(seamed.vertexRemap.size(), 10u);
    EXPECT_EQ(seamed.vertexRemap[9], 8u);
    EXPECT_EQ(seamed.renderVertexCount, 10u);
    // Texture coordinates are indexed by render vertex, not by simulated vertex, so entry 9 still
    // has the copy's own (5, 5).
    EXPECT_FLOAT_EQ(seamed.uv0[9].x, 5.0F);

    m_Log.Clear();
    InteractiveCloth& bare = MakeCloth(MakeClothSheet(2, 1.0F, false, false));
    // Missing normals bring a message but do not stop the cloth from being made.
    EXPECT_EQ(CountLogged("Cloth simulation requires normals!"), 1);
    ASSERT_NE(bare.GetKitCloth(), nullptr);
    // The sum of squares must equal 0 exactly. This also catches unset or NaN normals, as a NaN
    // never compares equal.
    for (const Vector3f& n : bare.normals)
        EXPECT_EQ(n.x * n.x + n.y * n.y + n.z * n.z, 0.0F);
}

// The warning about missing normals is logged while the cloth is being made from the mesh, and the
// handler destroys that mesh at this very point. Both ways into the making are tried: waking, and
// a change of density on a cloth that exists already.
TEST_F(ClothTest, AMeshALogHandlerDestroysWhileTheClothIsMadeFromItLeavesTheClothWithoutAKitCloth)
{
    for (const bool remade : {false, true})
    {
        SCOPED_TRACE(remade ? "remade for a new density" : "made as it wakes");
        Mesh& bare = MakeClothSheet(2, 1.0F, false, false);
        // Taken while the mesh is alive. After the handler has run, the reference `bare` dangles
        // and just the id may be used to ask whether the mesh still exists.
        const InstanceID bareId = bare.GetInstanceID();
        TestSupport::LogReaction reaction(kLogKindWarning, "requires normals",
                                          [&bare] { DestroyObjectImmediate(&bare); });
        InteractiveCloth* cloth = nullptr;
        if (remade)
        {
            // This first sheet has normals, so it gives no warning and the handler stays idle
            // until the remake.
            cloth = &MakeCloth(MakeClothSheet(2, 1.0F, true, false));
            ASSERT_NE(cloth->GetKitCloth(), nullptr);
            cloth->SetMesh(bareId);
            // A density the kit cloth does not have makes the cloth anew, and by then its mesh is
            // the one without normals.
            cloth->SetDensity(cloth->GetDensity() * 2.0F);
        }
        else
            cloth = &MakeCloth(bare);
        EXPECT_EQ(ObjectFromInstanceId(bareId), nullptr) << "the handler destroyed the mesh";
        EXPECT_EQ(cloth->GetKitCloth(), nullptr);
        // The making must end with nothing prepared: a count left above 0 would describe arrays
        // taken from a mesh that is gone.
        EXPECT_EQ(cloth->simVertexCount, 0u);
        // The component is still there and takes part in the step, so the step has to pass over
        // its missing kit cloth.
        FixedStep();
        EXPECT_EQ(cloth->GetKitCloth(), nullptr);
    }
}

// A setter that logs the value it clamps may run a log handler that destroys
// the cloth; nothing is stored into it afterwards. (Shows under
// AddressSanitizer.)
TEST_F(ClothTest, AClothALogHandlerDestroysAtASettersMessageIsNotWrittenTo)
{
    // Each row breaks a limit of its setter, for example -1 for thickness or 2 for friction, so
    // that the setter logs. The two acceleration rows capture `infinity`, and a lambda with a
    // capture does not convert to a plain function pointer, hence std::function.
    const float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        std::function<void(InteractiveCloth&)> set;
    } cases[] = {
        {"thickness", [](InteractiveCloth& c) { c.SetThickness(-1.0F); }},
        {"bending", [](InteractiveCloth& c) { c.SetBendingStiffness(2.0F); }},
        {"stretching", [](InteractiveCloth& c) { c.SetStretchingStiffness(2.0F); }},
        {"damping", [](InteractiveCloth& c) { c.SetDamping(-0.5F); }},
        {"external acceleration", [=](InteractiveCloth& c) { c.SetExternalAcceleration(Vector3f(infinity, 0, 0)); }},
        {"random acceleration", [=](InteractiveCloth& c) { c.SetRandomAcceleration(Vector3f(0, infinity, 0)); }},
        {"friction", [](InteractiveCloth& c) { c.SetFriction(2.0F); }},
        {"density", [](InteractiveCloth& c) { c.SetDensity(0.0F); }},
        {"pressure", [](InteractiveCloth& c) { c.SetPressure(-1.0F); }},
        {"collision response", [](InteractiveCloth& c) { c.SetCollisionResponse(-1.0F); }},
        {"tear factor", [](InteractiveCloth& c) { c.SetTearFactor(-1.0F); }},
        {"attachment tear factor", [](InteractiveCloth& c) { c.SetAttachmentTearFactor(-1.0F); }},
        {"attachment response", [](InteractiveCloth& c) { c.SetAttachmentResponse(2.0F); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row needs its own cloth, because the handler destroys the one it is given.
        InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
        ASSERT_NE(cloth.GetKitCloth(), nullptr);
        // The id is read before the setter runs. Once `c.set` returns, `cloth` is a dangling
        // reference, and the lookup by id is what remains to show that it is gone.
        const InstanceID id = cloth.GetInstanceID();
        TestSupport::LogReaction reaction(kLogKindError, "", [&cloth] { DestroyObjectImmediate(&cloth); });
        c.set(cloth);
        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
        // The step would reach the destroyed cloth if it were still registered for the fixed
        // update.
        FixedStep();
    }
}

// Follows the shared noise draw by draw. Each fixed step of this one cloth takes three numbers,
// also when its random acceleration is 0, so the sequence does not depend on the settings.
TEST_F(ClothTest, NoiseDrawsThreeNumbersPerStepAndRepeatsAfterALevelLoad)
{
    // The seeded generator's first draws, worked by hand from the recurrence.
    ClothNoise reference{1u, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu};
    // Six numbers cover two steps: entries 0 to 2 go to the first step and 3 to 5 to the second.
    std::vector<uint32_t> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back(reference.Draw());

    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    cloth.SetExternalAcceleration(Vector3f(1, 2, 3));
    // Seeding comes after the cloth is made, so that the counting starts from the seed whatever
    // the making may have drawn.
    Cloth::ResetRandomState();
    FixedStep();
    // With no random acceleration the kit gets the external one exactly, and three draws went.
    EXPECT_EQ(cloth.GetKitCloth()->GetExternalAcceleration(), Vector3f(1, 2, 3));
    // A copy of the state, so that looking at it does not advance the shared generator.
    ClothNoise after = GetClothNoise();
    ClothNoise check{1u, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu};
    for (int i = 0; i < 3; ++i)
        check.Draw();
    // Compares the whole state byte by byte with a generator that drew three times. Two draws or
    // four would leave other words in it.
    EXPECT_EQ(std::memcmp(&after, &check, sizeof(after)), 0);

    cloth.SetRandomAcceleration(Vector3f(4, 4, 4));
    FixedStep();
    // Taking away the constant part (1, 2, 3) leaves the random part of the second step.
    const Vector3f a = cloth.GetKitCloth()->GetExternalAcceleration() - Vector3f(1, 2, 3);
    float scale;
    // The factor is built from its bits because it must be this exact float. It lies just above 2
    // to the power -23, so the largest 23-bit number, 0x7FFFFF, comes out at about 1.
    const uint32_t bits = 0x34000001u;
    std::memcpy(&scale, &bits, sizeof(scale));
    // Entry 3 is the first draw of the second step and belongs to x. Its low 23 bits become a
    // fraction u from 0 to about 1.
    const float u = static_cast<float>(expected[3] & 0x7FFFFFu) * scale;
    // Blends from +4 to -4 as u grows: u = 0 gives 4, u = 0.5 gives 0 and u = 1 gives -4, so the
    // random part is spread evenly around zero.
    EXPECT_FLOAT_EQ(a.x, 4.0F * (1.0F - u) - 4.0F * u);

    // A level load seeds the shared generator again.
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Invoke();
    // Six numbers had been drawn by now, so the first number of the sequence can return only if
    // the event put the seed back.
    EXPECT_EQ(GetClothNoise().Draw(), expected[0]);
}

// Going from tear factor 0 to a positive one needs other arrays and another kit flag, so the cloth
// is made again. Going from one positive factor to another just passes the number on and keeps the
// kit cloth, along with the state of its simulation.
TEST_F(ClothTest, TearFactorSwitchesRebuildOnlyWhenTearabilityChanges)
{
    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    PhysicsKitCloth* first = cloth.GetKitCloth();
    ASSERT_NE(first, nullptr);
    cloth.SetTearFactor(0.3F);
    PhysicsKitCloth* tearable = cloth.GetKitCloth();
    ASSERT_NE(tearable, nullptr);
    EXPECT_NE(tearable->GetFlags() & kKitClothTearable, 0u);
    // The kit counts from 1, so it gets 1 plus the component's factor: 0.3 becomes 1.3, and 0.6
    // below becomes 1.6.
    EXPECT_FLOAT_EQ(tearable->GetTearFactor(), 1.3F);
    // A tearable cloth needs room for vertices that tearing adds, so the nine positions become 18.
    // The parent indices, which say what each new vertex was torn from, have the same length.
    EXPECT_EQ(cloth.positions.size(), 18u) << "doubled arrays";
    EXPECT_EQ(cloth.parentIndices.size(), 18u);
    cloth.SetTearFactor(0.6F);
    EXPECT_EQ(cloth.GetKitCloth(), tearable) << "no new cloth";
    EXPECT_FLOAT_EQ(tearable->GetTearFactor(), 1.6F);
    EXPECT_EQ(cloth.positions.size(), 18u);
}

// Covers two ways for a cloth to be paused by its own enabled switch: turned off while running,
// and already off when it wakes from a file.
TEST_F(ClothTest, PausingSetsStaticAndNoCollisionAndALoadedDisabledClothSleeps)
{
    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    PhysicsKitCloth* kit = cloth.GetKitCloth();
    kit->PutToSleep(); // asleep already: pausing still marks it
    cloth.SetEnabled(false);
    // The mask must equal both flags together, so having just one of them set does not pass.
    EXPECT_EQ(kit->GetFlags() & (kKitClothStatic | kKitClothDisableCollision), kKitClothStatic | kKitClothDisableCollision);
    cloth.SetEnabled(true);
    EXPECT_EQ(kit->GetFlags() & (kKitClothStatic | kKitClothDisableCollision), 0u);

    // Built by hand because the cloth must be disabled before it wakes. The kit cloth is made all
    // the same, but it is put to sleep and the pause counted as the cloth's own.
    InteractiveCloth& loaded = AddComponent<InteractiveCloth>(MakeObject("Loaded", Vector3f(3, 5, 0)));
    loaded.SetMesh(MakeClothSheet(2, 1.0F, true, false).GetInstanceID());
    loaded.SetEnabled(false);
    loaded.AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_NE(loaded.GetKitCloth(), nullptr);
    EXPECT_TRUE(loaded.GetKitCloth()->IsSleeping());
    EXPECT_TRUE(loaded.IsPausedBySelf());
    loaded.SetEnabled(true);
    EXPECT_FALSE(loaded.GetKitCloth()->IsSleeping());
    // Enabling wakes the kit cloth with a fresh wake counter, so it does not fall asleep again at
    // once.
    EXPECT_FLOAT_EQ(loaded.GetKitCloth()->GetWakeCounter(), 0.39999998F);
}

// Walks the manager's pool of cloth scenes through picking, filling, a tie and release. Cloths are
// put into the scenes directly through the kit, so that the load of each scene is known exactly.
TEST_F(ClothTest, ClothScenesArePickedByLoadAndEmptyOnesGoAtTheNextClothStep)
{
    // A reference to the manager's own list, so the slots filled by later picks show up here
    // without asking again.
    const std::vector<PhysicsKitScene*>& slots = m_Manager->GetClothScenes();
    ASSERT_FALSE(slots.empty());
    PhysicsKitScene* first = m_Manager->PickClothScene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, slots[0]);
    EXPECT_EQ(m_Manager->PickClothScene(), first) << "a scene without cloths is taken at once";
    // With a single slot there is no second scene to choose, and the rest of the test has nothing
    // to compare.
    if (slots.size() < 2)
        return;
    // Give the first scene a cloth: the next pick makes and takes the second slot.
    InteractiveCloth& donor = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    // The description borrows the donor's cooked mesh, so the donor has to stay alive as long as
    // the two cloths made from it.
    PhysicsKitClothDesc desc;
    desc.clothMesh = donor.GetKitCloth()->GetClothMesh();
    // The kit writes the simulated positions here, one for each of the nine vertices. The buffer
    // must outlive the cloths that point to it, which are released further down.
    std::vector<Vector3f> buffer(9);
    desc.meshData.verticesPosBegin = buffer.data();
    desc.meshData.maxVertices = 9;
    PhysicsKitCloth* big = first->CreateCloth(desc);
    ASSERT_NE(big, nullptr);
    // The first scene now holds nine particles and the second slot holds none, so the lighter
    // second slot is taken.
    PhysicsKitScene* second = m_Manager->PickClothScene();
    EXPECT_EQ(second, slots[1]);
    PhysicsKitCloth* same = second->CreateCloth(desc);
    // Both hold 9 particles: ties keep the earlier slot, unless a later slot is empty.
    PhysicsKitScene* third = m_Manager->PickClothScene();
    if (slots.size() > 2)
    {
        // The first two scenes are level at nine particles each, and an empty third slot beats
        // both.
        EXPECT_EQ(third, slots[2]);
    }
    // The cloths go through the scenes that made them, and before the cloth step, because just
    // scenes without a cloth are given up there.
    first->ReleaseCloth(*big);
    second->ReleaseCloth(*same);
    // Scenes whose last cloth went are released at the next cloth step.
    CallModuleLoopHook(GetModuleLoopHooks().clothStep);
    // The donor is still alive at this point, so its kit cloth is not counted in any scene of the
    // pool.
    for (PhysicsKitScene* slot : m_Manager->GetClothScenes())
        EXPECT_EQ(slot, nullptr);
}

// Tears a pressurised cloth under a strong pull and follows what changes: the kit's pressure flag,
// the vertex counts and the render data of the new vertices. The settings and the attachment are
// put in before the wake, so the kit cloth has them from the start.
TEST_F(ClothTest, ATornClothLosesItsPressureForGoodAndAttachmentsKeepTheirFlags)
{
    GameObject& bar = MakeObject("Bar", Vector3f(0, 5, 0));
    BoxCollider& box = AddComponent<BoxCollider>(bar);
    // The box reaches from y = 4.95 to 5.05, and the cloth's thickness of 0.05 widens that to 4.9.
    // The sheet's rows are 0.25 apart, at 5, 4.75 and so on, so just the top row of five vertices
    // is attached.
    box.SetSize(Vector3f(2.0F, 0.1F, 0.4F));
    InteractiveCloth& cloth = AddComponent<InteractiveCloth>(MakeObject("Cloth", Vector3f(0, 5, 0)));
    cloth.SetMesh(MakeClothSheet(4, 1.0F, true, false).GetInstanceID());
    cloth.SetPressure(2.0F);
    cloth.SetTearFactor(0.1F);
    cloth.SetThickness(0.05F);
    ClothAttachment attachment;
    // The attachment names its collider by instance id. It must be in the list before
    // AwakeAfterLoad, where the kit cloth is attached to the box's shape.
    attachment.m_Collider.SetInstanceID(box.GetInstanceID());
    attachment.m_Tearable = true;
    attachment.m_TwoWayInteraction = true;
    cloth.GetAttachedColliders().push_back(attachment);
    cloth.AwakeAfterLoad(kAwakeFromCode);
    PhysicsKitCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(kit, nullptr);
    // Both switches of the attachment must arrive at the kit for this very shape.
    EXPECT_EQ(kit->GetAttachmentFlags(*box.GetShape()), kKitClothAttachmentTwoWay | kKitClothAttachmentTearable);
    EXPECT_NE(kit->GetFlags() & kKitClothPressure, 0u);
    EXPECT_FLOAT_EQ(kit->GetAttachmentTearFactor(), 1.5F);
    // The attachment holds while the cloth tears below it.
    cloth.SetAttachmentTearFactor(100.0F);
    // A pull of 400 downward stretches the sheet between the held top row and its free part until
    // it tears.
    cloth.SetExternalAcceleration(Vector3f(0, -400.0F, 0));
    // Stops at the first step that tears, or after 30 steps at the latest, so that a cloth which
    // never tears fails at the assertion and does not loop on.
    for (int step = 0; step < 30 && !cloth.IsTorn(); ++step)
        FixedStep();
    ASSERT_TRUE(cloth.IsTorn()) << cloth.currentVertexCount << " vertices";
    for (uint32_t v = 0; v < cloth.currentVertexCount; ++v)
        ASSERT_TRUE(std::isfinite(cloth.positions[v].y)) << "pressure on an open sheet stays finite, vertex " << v;
    // The sheet began with 5 x 5 = 25 vertices, and each tear adds at least one.
    EXPECT_GT(cloth.currentVertexCount, 25u);
    // A torn sheet no longer encloses a volume, so the pressure flag is cleared, and the setter
    // below must not raise it again. The component still keeps the new number, 3, for its getter.
    EXPECT_EQ(kit->GetFlags() & kKitClothPressure, 0u);
    cloth.SetPressure(3.0F);
    EXPECT_EQ(kit->GetFlags() & kKitClothPressure, 0u) << "never again";
    EXPECT_FLOAT_EQ(cloth.GetPressure(), 3.0F);
    // The renderer side takes the torn vertices in: each shows its parent's texture coordinates.
    const uint32_t before = cloth.simVertexCount;
    cloth.ProcessSimulatedMesh();
    // Without a seam, simulated and render vertices are the same set, so the two counts must agree
    // after the tear as well.
    EXPECT_EQ(cloth.renderVertexCount, cloth.simVertexCount);
    for (uint32_t v = before; v < cloth.simVertexCount; ++v)
        EXPECT_EQ(cloth.uv0[v].x, cloth.uv0[cloth.parentIndices[v]].x) << v;
}

// A density is fixed when the kit cloth is made, so a new one costs a new cloth and the loss of
// its motion. That is why an equal density must leave the cloth alone.
TEST_F(ClothTest, ADensityTheKitAlreadyHasKeepsTheClothAndAnotherRecreatesIt)
{
    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    PhysicsKitCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(kit, nullptr);
    const float density = kit->GetDensity();
    cloth.SetDensity(density);
    EXPECT_EQ(cloth.GetKitCloth(), kit) << "the same density keeps the kit cloth";
    cloth.SetDensity(density * 2.0F);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    // The density is what shows the new cloth. The pointers could not prove it, as a new kit cloth
    // may be given the address of the old one.
    EXPECT_FLOAT_EQ(cloth.GetKitCloth()->GetDensity(), density * 2.0F);
    m_Log.Clear();
    cloth.SetDensity(0.0F);
    EXPECT_EQ(CountLogged("value must be greater than 0"), 1);
    // As with thickness, 0 is logged as out of range but still kept.
    EXPECT_FLOAT_EQ(cloth.GetDensity(), 0.0F);
}

// Plays the kit's part by hand: it writes one torn vertex into the arrays and lets
// ProcessSimulatedMesh carry it over. With a seam, simulated and render numbers differ, and mixing
// them up would draw the wrong vertex.
TEST_F(ClothTest, TearingASeamedClothRewritesItsRenderTrianglesInRenderVertices)
{
    InteractiveCloth& cloth = AddComponent<InteractiveCloth>(MakeObject("Cloth", Vector3f(0, 5, 0)));
    cloth.SetMesh(MakeClothSheet(2, 1.0F, true, true).GetInstanceID());
    // A positive tear factor before the wake gives the arrays their double length, so that entry
    // 9, the first past the nine vertices, exists to be written.
    cloth.SetTearFactor(0.5F);
    cloth.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_TRUE(cloth.HasRenderCopies());
    ASSERT_EQ(cloth.simVertexCount, 9u);
    // Ten: nine welded vertices and the seam's copy.
    const uint32_t renderBefore = cloth.renderVertexCount;
    // What the kit writes when vertex 4 tears off triangle 0's second corner (a, d, b = 0, 3, 1).
    const uint16_t torn = static_cast<uint16_t>(cloth.simVertexCount);
    cloth.positions[torn] = Vector3f(7, 7, 7);
    // The parent must be read from the index list before the next line replaces it, or the torn
    // vertex would become its own parent.
    cloth.parentIndices[torn] = cloth.indices[1];
    cloth.indices[1] = torn;
    // One vertex more, ten in all, but as many indices as before: a tear gives corners new
    // vertices and adds no triangles.
    cloth.currentVertexCount = 10;
    cloth.currentIndexCount = cloth.simIndexCount;
    cloth.ProcessSimulatedMesh();
    EXPECT_EQ(cloth.renderVertexCount, renderBefore + 1);
    // The torn vertex is simulated vertex 9 but render vertex 10, because render vertex 9 is
    // already the seam's copy. Writing the simulated number here would draw that copy instead.
    EXPECT_EQ(cloth.renderIndices[1], renderBefore) << "the new render vertex, not a stale one or 0";
    EXPECT_EQ(cloth.renderPositions[renderBefore], Vector3f(7, 7, 7));
    // An index at or past the count would make the draw read outside the render vertices.
    for (uint32_t i = 0; i < cloth.renderIndexCount; ++i)
        EXPECT_LT(cloth.renderIndices[i], cloth.renderVertexCount) << i;
}

// Adds a null graphics device to the cloth fixture, so that renderers can make, fill and draw
// their buffers, and the tests can read back what was stored. The device is a member, and the one
// that was active before is put back at the end.
class ClothRendererTest : public ClothTest
{
protected:
    void SetUp() override
    {
        ClothTest::SetUp();
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The renderers give their buffers back to the device before it goes; a
        // skinned cloth goes first, as its renderer may not leave while it needs it.
        for (ClassID renderers : {SkinnedCloth::kClassID, ClothRenderer::kClassID, SkinnedMeshRenderer::kClassID})
        {
            // The objects are collected first and destroyed afterwards, so the search is over
            // before any of them goes.
            std::vector<Object*> found;
            FindAllObjectsOfClass(renderers, &found, false);
            for (Object* renderer : found)
                DestroyObjectImmediate(renderer);
        }
        ClothTest::TearDown();
        // Comes last, so the null device is still the active one while the base fixture destroys
        // what remains.
        SetActiveGfxDevice(m_Previous);
    }
    // Puts the renderer on the cloth's own game object, where it looks for the cloth. The cloth
    // must therefore exist before this is called.
    ClothRenderer& RendererFor(InteractiveCloth& cloth)
    {
        ClothRenderer& renderer = AddComponent<ClothRenderer>(cloth.GetGameObject());
        renderer.AwakeAfterLoad(kAwakeFromCode);
        return renderer;
    }
    NullGfxDevice m_Device;
    GfxDevice* m_Previous = nullptr;
};

// Bit i of the mask stands for channel i, and the channels lie in that order within each vertex:
// position, normal, colour, first and second texture coordinates, tangent. The byte offsets are
// the running sums of the channels in use.
TEST_F(ClothRendererTest, OneInterleavedStreamHoldsTheChannelsInBitOrder)
{
    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    ClothRenderer& renderer = RendererFor(cloth);
    auto* vbo = static_cast<NullVBO*>(renderer.GetVertexBuffer());
    ASSERT_NE(vbo, nullptr);
    // A shader asking for uv1 on a mesh without it: drawn without, the bit noted.
    renderer.UploadChannels(1 | 2 | 4 | 8 | 16);
    EXPECT_EQ(renderer.GetMissingChannels(), 16u);
    EXPECT_EQ(renderer.GetBufferChannels(), 1u | 2u | 4u | 8u);
    // The four channels take 36 bytes. Colour begins after position and normal at 24, and the
    // first texture coordinates follow its 4 bytes at 28.
    EXPECT_EQ(vbo->GetStream(0).stride, 12 + 12 + 4 + 8);
    EXPECT_EQ(vbo->GetChannel(kShaderChannelColor).offset, 24);
    EXPECT_EQ(vbo->GetChannel(kShaderChannelTexCoord0).offset, 28);
    uint32_t colour;
    std::memcpy(&colour, vbo->GetStreamData(0) + 24, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu) << "a cloth without colours is white";
    Vector3f first;
    std::memcpy(&first, vbo->GetStreamData(0), 12);
    // The buffer holds the cloth's world-space positions unchanged.
    EXPECT_EQ(first, cloth.positions[0]);

    // Every channel present: 12, 12, 4, 8, 8 and 16 bytes.
    const size_t n = cloth.positions.size();
    // The added arrays need one entry per vertex, as the interleaving reads them side by side with
    // the positions.
    cloth.uv1.assign(n, Vector2f(0.25F, 0.5F));
    cloth.tangents.assign(n, Vector4f(1, 0, 0, -1));
    renderer.UploadChannels(63);
    EXPECT_EQ(renderer.GetMissingChannels(), 0u);
    EXPECT_EQ(vbo->GetStream(0).stride, 60);
    // Each offset is the one before plus that channel's size: 28 + 8 = 36 and 36 + 8 = 44. The
    // tangent's 16 bytes then end at the stride of 60.
    const int offsets[] = {0, 12, 24, 28, 36, 44};
    for (int channel = 0; channel < 6; ++channel)
        EXPECT_EQ(vbo->GetChannel(channel).offset, offsets[channel]) << channel;
    float w;
    // The fourth float of the first vertex's tangent, 12 bytes into the channel at 44. The sign
    // must survive, or the tangent space would be mirrored.
    std::memcpy(&w, vbo->GetStreamData(0) + 44 + 12, 4);
    EXPECT_EQ(w, -1.0F);
}

// Two separate rules of the renderer: a draw uses the counts of its own upload, and the bounds
// enclose the simulated vertices in world space.
TEST_F(ClothRendererTest, DrawsTheIndexCountItUploadedAndKeepsItsBoundsAroundTheCloth)
{
    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    ClothRenderer& renderer = RendererFor(cloth);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    // The simulated count runs ahead of what was uploaded: the draw keeps to the upload.
    renderer.Render(0, channels);
    auto* vbo = static_cast<NullVBO*>(renderer.GetVertexBuffer());
    const uint32_t uploaded = cloth.renderIndexCount;
    // Pretends that the simulation has gone on to three more indices since the upload. A draw with
    // this count would read past the end of the index buffer.
    cloth.simIndexCount = uploaded + 3;
    renderer.Render(0, channels);
    EXPECT_EQ(vbo->GetLastDrawnIndices().size(), uploaded);

    // Twenty steps of 0.02 s give the free sheet 0.4 s to fall, enough to show bounds that stayed
    // at the starting place.
    for (int step = 0; step < 20; ++step)
        FixedStep();
    renderer.RefreshTransformAndBounds();
    const AABB& bounds = renderer.GetClothBounds();
    for (uint32_t i = 0; i < cloth.simVertexCount; ++i)
    {
        const Vector3f d = cloth.positions[i] - bounds.GetCenter();
        EXPECT_LE(std::fabs(d.x), bounds.GetExtent().x + 1e-4F);
        EXPECT_LE(std::fabs(d.y), bounds.GetExtent().y + 1e-4F);
    }
    EXPECT_LT(bounds.GetCenter().y, 5.0F) << "the bounds followed the falling cloth";
    // The vertices are already in world space. Any other matrix would apply the object's position
    // of (0, 5, 0) a second time.
    const Matrix4x4f& world = renderer.GetTransformInfo().worldMatrix;
    const Matrix4x4f identity = Matrix4x4f::Identity();
    EXPECT_EQ(std::memcmp(&world, &identity, sizeof(world)), 0) << "drawn with the identity";
    // Local bounds: the world box seen from the object at (0, 5, 0).
    EXPECT_NEAR(renderer.GetTransformInfo().localAABB.GetCenter().y, bounds.GetCenter().y - 5.0F, 1e-4F);
}

// A seam on the first vertex: its render copy comes second, and the last
// welded vertex (the far corner) is drawn past the simulated count.
TEST_F(ClothRendererTest, TheBoundsHoldEveryDrawnVertexOfASeamedCloth)
{
    // Mesh vertices 0 and 1 share a place but not their texture coordinates, so five mesh vertices
    // weld to four. The far corner is mesh vertex 4 but simulated vertex 3.
    Mesh& mesh = Make<Mesh>();
    const Vector3f points[] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}};
    const Vector2f uv[] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {1, 1}};
    const std::vector<Vector3f> normalsIn(5, Vector3f(0, 0, -1));
    mesh.SetVertices(points, 5);
    mesh.SetNormals(normalsIn.data(), 5);
    mesh.SetUv(0, uv, 5);
    const uint32_t triangles[] = {0, 2, 3, 2, 4, 3, 1, 2, 4};
    ASSERT_TRUE(mesh.SetTriangles(triangles, 9, 0));
    InteractiveCloth& cloth = MakeCloth(mesh);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    ASSERT_TRUE(cloth.HasRenderCopies());
    ASSERT_EQ(cloth.simVertexCount, 4u);
    ASSERT_EQ(cloth.renderVertexCount, 5u);
    ClothRenderer& renderer = RendererFor(cloth);
    renderer.RefreshTransformAndBounds();
    const AABB& bounds = renderer.GetClothBounds();
    // Runs to the render count of 5. Stopping at the simulated count of 4 would leave out render
    // vertex 4, the far corner, which is just the vertex that bounds built from too few vertices
    // would miss.
    for (uint32_t i = 0; i < cloth.renderVertexCount; ++i)
    {
        const Vector3f d = cloth.RenderPositionSource()[i] - bounds.GetCenter();
        EXPECT_LE(std::fabs(d.x), bounds.GetExtent().x + 1e-4F) << i;
        EXPECT_LE(std::fabs(d.y), bounds.GetExtent().y + 1e-4F) << i;
    }
    EXPECT_NEAR(bounds.GetMax().x, 2.0F, 1e-4F);
    EXPECT_NEAR(bounds.GetMax().y, 7.0F, 1e-4F) << "the far corner, at (2, 2) above the object at (0, 5, 0)";
    EXPECT_EQ(renderer.GetTransformInfo().worldAABB.GetCenter(), bounds.GetCenter()) << "what culling sees";
}

// Going out of sight adds one reason to the cloth's pause count and puts the kit cloth to sleep.
// Coming back takes that reason away, and at 0 the cloth wakes.
TEST_F(ClothRendererTest, InvisibilityPausesTheClothAndAMissingClothIsReportedOnce)
{
    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    ClothRenderer& renderer = RendererFor(cloth);
    renderer.BecameInvisible();
    EXPECT_EQ(cloth.GetPauseCount(), 1);
    EXPECT_TRUE(cloth.GetKitCloth()->IsSleeping());
    renderer.BecameVisible();
    EXPECT_EQ(cloth.GetPauseCount(), 0);
    EXPECT_FALSE(cloth.GetKitCloth()->IsSleeping());

    // A renderer on an object without a cloth. Two draws and one update of the bounds each find it
    // missing, yet a single message may result, or it would fill the log every frame.
    ClothRenderer& lonely = AddComponent<ClothRenderer>(MakeObject("Lonely"));
    lonely.AwakeAfterLoad(kAwakeFromCode);
    m_Log.Clear();
    ChannelAssigns channels;
    lonely.Render(0, channels);
    lonely.Render(0, channels);
    lonely.RefreshTransformAndBounds();
    EXPECT_EQ(CountLogged("ClothRenderer requires an InteractiveCloth"), 1);
}

// Turning the option off does not give back a pause already taken. The renderer remembers it and
// releases it at the next BecameVisible, so that the count stays balanced and ends at 0, not at -1
// or stuck at 1.
TEST_F(ClothRendererTest, TurningThePauseOffWhileInvisibleKeepsThePauseUntilVisibleAgain)
{
    InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
    ClothRenderer& renderer = RendererFor(cloth);
    renderer.BecameInvisible();
    ASSERT_EQ(cloth.GetPauseCount(), 1);
    renderer.SetPauseWhenNotVisible(false);
    EXPECT_EQ(cloth.GetPauseCount(), 1);
    EXPECT_TRUE(cloth.GetKitCloth()->IsSleeping());
    renderer.BecameVisible();
    EXPECT_EQ(cloth.GetPauseCount(), 0);
    EXPECT_FALSE(cloth.GetKitCloth()->IsSleeping());
    // Off, going out of sight pauses nothing.
    renderer.BecameInvisible();
    EXPECT_EQ(cloth.GetPauseCount(), 0);
    EXPECT_FALSE(cloth.GetKitCloth()->IsSleeping());
}

// A renderer removed while out of sight takes its pause reason with it,
// whether its game object is active or not: the cloth runs again, and a
// renderer added later pauses and resumes it as before.
TEST_F(ClothRendererTest, ARendererRemovedWhileOutOfSightGivesItsPauseBack)
{
    for (const bool active : {true, false})
    {
        SCOPED_TRACE(active ? "active" : "inactive");
        InteractiveCloth& cloth = MakeCloth(MakeClothSheet(2, 1.0F, true, false));
        GameObject& owner = cloth.GetGameObject();
        ClothRenderer& renderer = RendererFor(cloth);
        renderer.BecameInvisible();
        ASSERT_EQ(cloth.GetPauseCount(), 1);
        ASSERT_TRUE(cloth.GetKitCloth()->IsSleeping());
        // In the inactive round the renderer is destroyed while its object is switched off, a path
        // on which the pause could easily be left behind.
        if (!active)
            owner.SetActive(false);
        DestroyObjectImmediate(&renderer);
        EXPECT_EQ(cloth.GetPauseCount(), 0);
        if (!active)
            owner.SetActive(true);
        // The kit cloth is asked for anew at each check, since switching the object off and on may
        // have replaced it.
        ASSERT_NE(cloth.GetKitCloth(), nullptr);
        EXPECT_FALSE(cloth.GetKitCloth()->IsSleeping());
        // Awake is not enough: with the static or the no-collision flag left on, the cloth would
        // still not move or collide properly.
        EXPECT_EQ(cloth.GetKitCloth()->GetFlags() & (kKitClothStatic | kKitClothDisableCollision), 0u);

        // A second renderer on the same cloth must start from a count of 0. A leftover reason
        // would keep the cloth asleep after BecameVisible.
        ClothRenderer& next = RendererFor(cloth);
        next.BecameInvisible();
        EXPECT_TRUE(cloth.GetKitCloth()->IsSleeping());
        next.BecameVisible();
        EXPECT_EQ(cloth.GetPauseCount(), 0);
        EXPECT_FALSE(cloth.GetKitCloth()->IsSleeping());
        // Takes the cloth and the new renderer along, so that the next round begins without them.
        DestroyObjectImmediate(&owner);
    }
}

// A skinned cape: two quads of a mesh whose vertex 8 repeats vertex 2.
class SkinnedClothTest : public ClothRendererTest
{
protected:
    // Makes the renderer with nine mesh vertices that weld to eight, and a bone in an object of
    // its own. Tests can thus move the root through m_Bone without touching the cape's object. The
    // cloth is added later by ClothFor, when mesh and bones are in place.
    SkinnedMeshRenderer& MakeCape(const Vector3f& at = Vector3f(0, 0, 0))
    {
        Mesh& mesh = Make<Mesh>();
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {1, 1, 0}};
        const std::vector<Vector3f> normals(9, Vector3f(0, 0, 1));
        mesh.SetVertices(vertices, 9);
        mesh.SetNormals(normals.data(), 9);
        // The first quad uses vertex 8 in one triangle and vertex 2 in the other, so both the
        // original and its copy are drawn. The second quad, 4 to 7, shares no vertex with the
        // first.
        const uint32_t triangles[] = {0, 1, 8, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        mesh.SetTriangles(triangles, 12, 0);
        std::vector<BoneInfluence> skin(9);
        // The whole weight goes to one influence, so the skinned cape follows its single bone
        // rigidly and the expected positions are the mesh's own plus the bone's motion.
        for (BoneInfluence& influence : skin)
            influence.weight[0] = 1.0F;
        EXPECT_TRUE(mesh.SetBoneWeights(skin.data(), skin.size()));
        const Matrix4x4f poses[1];
        mesh.SetBindposes(poses, 1);
        GameObject& owner = MakeObject("Cape", at);
        m_Bone = &MakeObject("Root", at);
        SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(owner);
        renderer.SetMesh(&mesh);
        renderer.SetBones({PPtr<Transform>(&TransformOf(*m_Bone))});
        renderer.SetRootBone(&TransformOf(*m_Bone));
        renderer.AwakeAfterLoad(kAwakeInstantiated);
        return renderer;
    }
    SkinnedCloth& ClothFor(SkinnedMeshRenderer& renderer)
    {
        SkinnedCloth& cloth = AddComponent<SkinnedCloth>(renderer.GetGameObject());
        cloth.AwakeAfterLoad(kAwakeFromCode);
        return cloth;
    }
    // The late half of a frame: fade, world motion and settings for the kit. It does not simulate;
    // that happens in the cloth step hook, which some tests call afterwards.
    void LateFrame(SkinnedCloth& cloth)
    {
        m_Clock.SetInFixedStep(false);
        cloth.LateUpdate();
    }
    GameObject* m_Bone = nullptr;
};

// After enabling, the coefficients start at nothing and grow with a blend weight that reaches 1
// after 0.1 s. Without the fade, the cape would jump into its full freedom in one frame.
TEST_F(SkinnedClothTest, NewCoefficientsFadeInOverATenthOfASecond)
{
    SkinnedMeshRenderer& renderer = MakeCape();
    SkinnedCloth& cloth = ClothFor(renderer);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_NE(cloth.GetKitCloth()->GetFlags() & kKitClothDisableCollision, 0u);
    // One set of coefficients per simulated vertex: nine mesh vertices with one pair welded make
    // eight.
    ASSERT_EQ(cloth.GetCoefficients().size(), 8u);
    const ClothConstrainCoefficients& fresh = cloth.GetCoefficients()[0];
    EXPECT_EQ(fresh.maxDistance, 0.05F);
    EXPECT_EQ(fresh.maxDistanceBias, 0.0F);
    EXPECT_EQ(fresh.collisionSphereRadius, 0.5F);
    EXPECT_EQ(fresh.collisionSphereDistance, 0.0F);
    EXPECT_EQ(cloth.vertexRemap.size(), 9u) << "a skinned cloth always keeps its remap";
    EXPECT_EQ(cloth.vertexRemap[8], cloth.vertexRemap[2]);

    // Off and on again starts the fade from weight 0.
    cloth.SetEnabled(false);
    cloth.SetEnabled(true);
    EXPECT_EQ(cloth.GetBlendWeight(), 0.0F);
    m_Clock.SetFrameInverseDelta(50.0F); // 0.02 s frames: five to the full weight
    std::vector<PhysicsKitConstrainCoefficients> kit;
    for (int frame = 1; frame <= 5; ++frame)
    {
        LateFrame(cloth);
        cloth.GetKitCloth()->GetConstrainCoefficients(kit);
        if (frame < 5)
        {
            EXPECT_LT(cloth.GetBlendWeight(), 1.0F) << frame;
            // Each frame of 0.02 s adds 0.2 to the weight, so in frame 3 the kit holds 0.05 x 0.6
            // = 0.03.
            EXPECT_NEAR(kit[0].maxDistance, 0.05F * 0.2F * frame, 1e-6F) << frame;
        }
    }
    // Exactly 1, not nearly: five additions of 0.2 are held at the limit, so that the kit ends
    // with the unscaled distance.
    EXPECT_EQ(cloth.GetBlendWeight(), 1.0F);
    EXPECT_EQ(kit[0].maxDistance, 0.05F);
}

// The cloth compares its root's place with that of the frame before and turns the difference into
// an acceleration against the motion, which makes a moving cape lag behind. It has two parts: one
// from the velocity and one from its change.
TEST_F(SkinnedClothTest, TheWorldMotionOfTheRootActsOnTheCloth)
{
    SkinnedMeshRenderer& renderer = MakeCape();
    SkinnedCloth& cloth = ClothFor(renderer);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    m_Clock.SetFrameInverseDelta(50.0F);
    // The first late frame takes in where the root stands, so that the motion below is measured
    // from there.
    LateFrame(cloth);
    EXPECT_EQ(cloth.GetLastAcceleration(), Vector3f(0, 0, 0)) << "standing still";
    // 2 units a second along +x: 0.04 a frame.
    Vector3f at(0, 0, 0);
    for (int frame = 0; frame < 3; ++frame)
    {
        at.x += 0.04F;
        TransformOf(*m_Bone).SetPosition(at);
        LateFrame(cloth);
        if (frame == 0)
        {
            // In the first moving frame the velocity goes from 0 to 0.04 x 50 = 2. The velocity
            // part gives -2 x 2 x 0.5 = -2, and the change part -2 x 50 = -100, together -102.
            // From the next frame on the velocity stays at 2, and the change part falls away.
            EXPECT_NEAR(cloth.GetLastAcceleration().x, -2.0F * 2.0F * 0.5F - 2.0F * 50.0F, 0.05F) << "the start of the motion";
        }
    }
    // Steady: only the velocity term, -v |v| x 0.5 = (-4 x 0.5, 0, 0).
    EXPECT_NEAR(cloth.GetLastAcceleration().x, -4.0F * 0.5F, 1e-2F);
    EXPECT_NEAR(cloth.GetKitCloth()->GetExternalAcceleration().x, -2.0F, 1e-2F);

    // A frame without time leaves the velocity terms out instead of making them infinite.
    m_Clock.SetFrameInverseDelta(std::numeric_limits<float>::infinity());
    // The root does move in this frame. Its distance times an infinite rate would be infinite, so
    // the zero result shows that the terms were left out and not merely that nothing moved.
    at.x += 0.04F;
    TransformOf(*m_Bone).SetPosition(at);
    LateFrame(cloth);
    EXPECT_EQ(cloth.GetLastAcceleration(), Vector3f(0, 0, 0));
}

// A scale read from a file that is not a finite number would make every
// frame's acceleration one the kit refuses; it becomes 0 when the cloth is made.
TEST_F(SkinnedClothTest, AWorldScaleThatIsNotFiniteIsRepairedAndTheCapeStillFollowsItsRoot)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        // The place of the scale within the written body, in bytes: 56 for the velocity scale and
        // 60 for the acceleration scale right after it.
        size_t offset; // after the Cloth fields: velocity scale, acceleration scale
        float value;
    } cases[] = {{56, nan}, {60, std::numeric_limits<float>::infinity()}, {60, nan}};
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        const std::string file = "cape" + std::to_string(fileIndex++) + ".assets";
        {
            SkinnedCloth& written = Make<SkinnedCloth>();
            // Two different numbers, so that reading the bytes back below proves which field lies
            // at each offset before it is overwritten.
            written.SetWorldVelocityScale(0.75F);
            written.SetWorldAccelerationScale(1.25F);
            std::vector<uint8_t> bytes = WriteObjectBody(written);
            ASSERT_GE(bytes.size(), c.offset + 4);
            float before;
            std::memcpy(&before, bytes.data() + c.offset, 4);
            ASSERT_EQ(before, c.offset == 56 ? 0.75F : 1.25F);
            // The bad value is written straight into the bytes, as the object is to meet it
            // through loading and not through a setter.
            std::memcpy(bytes.data() + c.offset, &c.value, 4);
            SerializedFileWriter writer;
            writer.AddObject(1, SkinnedCloth::kClassID, bytes);
            ASSERT_TRUE(writer.WriteFile(m_Folder.File(file)));
            DeleteObject(&written);
        }
        auto* cloth = Load<SkinnedCloth>(file.c_str(), 1);
        ASSERT_NE(cloth, nullptr) << c.offset;
        SkinnedMeshRenderer& renderer = MakeCape();
        m_Log.Clear();
        // Adding the loaded cloth to the cape's active object wakes it, and the repair runs before
        // the kit cloth is made from the settings.
        renderer.GetGameObject().AddComponentInternal(cloth);
        ASSERT_NE(cloth->GetKitCloth(), nullptr) << c.offset;
        EXPECT_EQ(CountLogged("value must be a finite number"), 1) << c.offset;
        EXPECT_EQ(c.offset == 56 ? cloth->GetWorldVelocityScale() : cloth->GetWorldAccelerationScale(), 0.0F);
        m_Clock.SetFrameInverseDelta(50.0F);
        // Takes in the root's starting place, so that the move of 0.04 after it counts as a
        // velocity of 2.
        LateFrame(*cloth);
        TransformOf(*m_Bone).SetPosition(Vector3f(0.04F, 0, 0));
        LateFrame(*cloth);
        // One scale is 0, but the other still acts. Without the velocity scale, the change part
        // gives -2 x 50 x 1.25 = -125; without the acceleration scale, the velocity part gives -4
        // x 0.75 = -3. Either way the pull is against the motion.
        EXPECT_LT(cloth->GetKitCloth()->GetExternalAcceleration().x, 0.0F) << c.offset << " the cape lags behind";
        EXPECT_EQ(CountLogged("not finite"), 0) << c.offset;
        // The next case loads another cloth and builds another cape, so this pair and its file go
        // first.
        DestroyObjectImmediate(&renderer.GetGameObject());
        m_Files->UnloadFile(file);
    }
}

// The renderer lends its skinned buffer through TakeSkinnedVertices, and WriteBackVertices writes
// the simulated places into the same memory. One simulated vertex may have to go to several mesh
// vertices.
TEST_F(SkinnedClothTest, WrittenBackVerticesReachEveryMeshVertexOfTheirSimulatedVertex)
{
    SkinnedMeshRenderer& renderer = MakeCape();
    SkinnedCloth& cloth = ClothFor(renderer);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    struct Skinned
    {
        Vector3f position, normal;
    };
    std::vector<Skinned> buffer(9);
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {1, 1, 0}};
    for (int i = 0; i < 9; ++i)
        buffer[i] = {vertices[i], Vector3f(0, 0, 1)};
    // The stride is that of the interleaved struct, and the missing tangents are passed as null.
    // The buffer must stay in place until the write-back, which takes no pointer of its own.
    cloth.TakeSkinnedVertices(&buffer[0].position, &buffer[0].normal, nullptr, sizeof(Skinned));
    // Stands for a result of the simulation. Mesh vertices 2 and 8 share this simulated vertex, so
    // both must end up at (9, 9, 9).
    cloth.positions[cloth.vertexRemap[2]] = Vector3f(9, 9, 9);
    cloth.WriteBackVertices();
    EXPECT_EQ(buffer[2].position, Vector3f(9, 9, 9));
    EXPECT_EQ(buffer[8].position, Vector3f(9, 9, 9)) << "the mesh vertex sharing it too";
}

// Runs the whole chain for 60 frames: late update, then the cloth step with skinning, simulation
// and write-back. The drawn vertices are compared with the skinned pose, which stays that of the
// mesh because the root does not move.
TEST_F(SkinnedClothTest, FedThroughTheClothHookTheCapeStaysWithinItsMaxDistances)
{
    SkinnedMeshRenderer& renderer = MakeCape();
    renderer.OnBecameVisibleHandler();
    SkinnedCloth& cloth = ClothFor(renderer);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    for (ClothConstrainCoefficients& c : cloth.GetCoefficients())
        c.maxDistance = 0.2F;
    // Restarts the fade, so the allowed distance grows from 0 to 0.2 over the first 0.1 s, and the
    // limit of 0.2 holds throughout.
    cloth.SetEnabled(false);
    cloth.SetEnabled(true);
    m_Clock.SetFrameInverseDelta(60.0F);
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {1, 1, 0}};
    bool moved = false;
    for (int frame = 0; frame < 60; ++frame)
    {
        // The late update comes first, since it hands the faded coefficients to the kit that the
        // step then uses.
        LateFrame(cloth);
        CallModuleLoopHook(GetModuleLoopHooks().clothStep);
        const std::vector<uint8_t>& skinned = renderer.GetSkinnedVertices();
        ASSERT_FALSE(skinned.empty());
        // The size of one skinned vertex, worked out from the nine in the buffer. The position is
        // its first field.
        const uint32_t stride = static_cast<uint32_t>(skinned.size() / 9);
        for (int v = 0; v < 9; ++v)
        {
            Vector3f p;
            std::memcpy(&p, skinned.data() + v * stride, sizeof(p));
            const Vector3f d = p - vertices[v];
            const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            EXPECT_LE(distance, 0.2F + 1e-4F) << "frame " << frame << " vertex " << v;
            // Guards against an empty success: a cape that never moved would pass the distance
            // check as well.
            moved |= distance > 0.01F;
        }
    }
    EXPECT_TRUE(moved) << "the cloth hangs away from the skinned pose within its reach";
    // The cape was put into the manager's cloth scene pool, in its first slot.
    EXPECT_EQ(m_Manager->GetClothScenes()[0], cloth.GetKitScene());
}

// A cape whose object is activated with its cloth disabled leaves the renderer to its own skinning, as disabling
// the cloth does: its sleeping cloth would otherwise hold the drawn cape where it first was while the root moves on.
TEST_F(SkinnedClothTest, ACapeActivatedWithItsClothDisabledLeavesTheRendererToItsSkinningUntilEnabled)
{
    SkinnedMeshRenderer& renderer = MakeCape();
    renderer.OnBecameVisibleHandler();
    SkinnedCloth& cloth = ClothFor(renderer);
    GameObject& owner = renderer.GetGameObject();
    // The order matters: the cloth is disabled while its object is inactive, so it is the
    // activation that finds it disabled. Disabling a running cloth would take another path.
    owner.SetActive(false);
    cloth.SetEnabled(false);
    owner.SetActive(true);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_TRUE(cloth.GetKitCloth()->IsSleeping());
    m_Clock.SetFrameInverseDelta(60.0F);
    for (int frame = 0; frame < 3; ++frame)
    {
        // The root moves on in each frame, so a cape still held by its sleeping cloth would
        // visibly stay behind.
        TransformOf(*m_Bone).SetPosition(Vector3f(float(frame), 0, 0));
        CallModuleLoopHook(GetModuleLoopHooks().clothStep);
        EXPECT_TRUE(renderer.GetSkinnedVertices().empty()) << "no cloth pass for a disabled cloth, frame " << frame;
    }
    cloth.SetEnabled(true);
    LateFrame(cloth);
    CallModuleLoopHook(GetModuleLoopHooks().clothStep);
    // Filled again once enabled, which also shows that the empty buffers above came from the
    // disabled cloth and not from a hook that does nothing.
    EXPECT_FALSE(renderer.GetSkinnedVertices().empty()) << "enabled, the cloth takes the skinned cape";
}

// Right after enabling, the simulated vertices are set to the skinned ones, so that the cape does
// not fly in from where it last was. Later calls just move the constraints, and the simulation has
// to follow by itself.
TEST_F(SkinnedClothTest, TheFirstVerticesAfterEnablingPlaceTheClothThenOnlyConstrainIt)
{
    SkinnedMeshRenderer& renderer = MakeCape();
    SkinnedCloth& cloth = ClothFor(renderer);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    PhysicsKitCloth& kit = *cloth.GetKitCloth();
    const uint32_t n = cloth.simVertexCount;
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {1, 1, 0}};
    // Feeds the cloth the mesh shifted by an offset. The vector goes when the lambda returns, so
    // WriteBackVertices, which writes into the lent memory, must not be called after it in this
    // test.
    auto take = [&](const Vector3f& offset) {
        std::vector<Vector3f> moved(9);
        for (int i = 0; i < 9; ++i)
            moved[i] = vertices[i] + offset;
        cloth.TakeSkinnedVertices(moved.data(), nullptr, nullptr, sizeof(Vector3f));
    };
    std::vector<Vector3f> simulated(n);
    take(Vector3f(5, 0, 0));
    kit.GetPositions(simulated.data(), sizeof(Vector3f));
    // Looked up through the remap, as the kit holds eight vertices for the nine of the mesh.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(simulated[cloth.vertexRemap[i]], vertices[i] + Vector3f(5, 0, 0)) << "placed, not swung in, " << i;
    // No step is run between the two calls, so any change of the kit's positions could come only
    // from the call itself. They must stay at the offset of 5.
    take(Vector3f(6, 0, 0));
    kit.GetPositions(simulated.data(), sizeof(Vector3f));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(simulated[cloth.vertexRemap[i]], vertices[i] + Vector3f(5, 0, 0)) << "later vertices only constrain, " << i;
    // Enabled again, the next vertices place it once more.
    cloth.SetEnabled(false);
    cloth.SetEnabled(true);
    take(Vector3f(7, 0, 0));
    kit.GetPositions(simulated.data(), sizeof(Vector3f));
    EXPECT_EQ(simulated[cloth.vertexRemap[0]], Vector3f(7, 0, 0));
}

// Calls each entry point of a cape that has no renderer. Each must return without touching the
// positions, and the message appears once for all of them.
TEST_F(SkinnedClothTest, WithoutASkinnedMeshRendererItIsReportedOnceAndDoesNothing)
{
    m_Log.Clear();
    SkinnedCloth& cloth = AddComponent<SkinnedCloth>(MakeObject("Bare"));
    cloth.AwakeAfterLoad(kAwakeFromCode);
    cloth.LateUpdate();
    const Vector3f p[3] = {};
    // 12 is the size of one Vector3f, so the three positions are tightly packed.
    cloth.TakeSkinnedVertices(p, nullptr, nullptr, 12);
    cloth.WriteBackVertices();
    EXPECT_EQ(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(CountLogged("SkinnedCloth requires a SkinnedMeshRenderer"), 1);
}

// The cloth step scales each cape's acceleration by the fixed step over the
// frame's (0.02 * 60 here): an acceleration of 3e38 leaves the float range
// there and the kit says so from inside the step. A log handler that destroys
// the cape or its game object at that message runs once the step is over, not
// while the step still walks the scene's cloths.
TEST_F(SkinnedClothTest, ALogHandlerDestroyingACapeAtAMessageFromInsideTheClothStepIsSafe)
{
    const char* const message = "setExternalAcceleration: the acceleration is not finite";
    for (const bool wholeObject : {false, true})
    {
        SCOPED_TRACE(wholeObject ? "game object destroyed" : "cape destroyed");
        SkinnedMeshRenderer& renderer = MakeCape();
        renderer.OnBecameVisibleHandler();
        SkinnedCloth& cloth = ClothFor(renderer);
        ASSERT_NE(cloth.GetKitCloth(), nullptr);
        // Kept from before the cape goes, because the scene can no longer be asked of a destroyed
        // cloth.
        PhysicsKitScene* scene = cloth.GetKitScene();
        ASSERT_NE(scene, nullptr);
        // A large but finite number, so the setter takes it. Multiplied by 0.02 x 60 = 1.2 within
        // the step it becomes 3.6e38, above the float's limit of about 3.4e38.
        cloth.SetExternalAcceleration(Vector3f(3e38F, 0, 0));
        GameObject& owner = cloth.GetGameObject();
        const InstanceID ownerId = owner.GetInstanceID();
        const InstanceID clothId = cloth.GetInstanceID();
        // Ahead of the cleared log, so that the messages counted below come from the step alone.
        LateFrame(cloth);
        m_Log.Clear();
        {
            // Captures by reference the objects it will destroy. The inner block ends the reaction
            // before the second step and before the clean-up of the owner.
            TestSupport::LogReaction reaction(kLogKindError, message, [&] {
                if (wholeObject)
                    DestroyObjectImmediate(&owner);
                else
                    DestroyObjectImmediate(&cloth);
            });
            CallModuleLoopHook(GetModuleLoopHooks().clothStep);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(CountLogged(message), 1);
        EXPECT_EQ(ObjectFromInstanceId(clothId), nullptr) << "the handler destroyed the cape";
        // Destroying the object takes the cape with it, but destroying the cape alone must leave
        // its object standing.
        EXPECT_EQ(ObjectFromInstanceId(ownerId) == nullptr, wholeObject);
        // Checked before the next step, because a scene without cloths is released there and this
        // pointer would then dangle.
        EXPECT_EQ(scene->GetClothCount(), 0u);
        // A second step must find no trace of the destroyed cape.
        CallModuleLoopHook(GetModuleLoopHooks().clothStep);
        if (Object* left = ObjectFromInstanceId(ownerId))
            DestroyObjectImmediate(left);
    }
}

// Loaded coefficients of a cape whose renderer has no mesh yet survive the
// frames before the cloth is made, and reach the kit once it is.
TEST_F(SkinnedClothTest, CoefficientsWaitForTheClothWhileTheRendererHasNoMesh)
{
    SkinnedMeshRenderer& renderer = MakeCape();
    Mesh* mesh = renderer.GetMesh();
    ASSERT_NE(mesh, nullptr);
    // Without a mesh, the wake below cannot make a kit cloth, which leaves the coefficients
    // waiting.
    renderer.SetMesh(nullptr);
    SkinnedCloth& cloth = AddComponent<SkinnedCloth>(renderer.GetGameObject());
    // Eight entries, to match the eight simulated vertices the mesh will have. The four numbers
    // all differ, so that a mix-up of fields would show.
    cloth.GetCoefficients().assign(8, ClothConstrainCoefficients{0.3F, 0.01F, 0.25F, 0.02F});
    cloth.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_EQ(cloth.GetKitCloth(), nullptr);
    m_Clock.SetFrameInverseDelta(50.0F);
    // Eight frames of 0.02 s last longer than the fade of 0.1 s, so a cloth that dropped or
    // replaced its coefficients at any point of it would be caught.
    for (int frame = 0; frame < 8; ++frame)
        LateFrame(cloth);
    ASSERT_EQ(cloth.GetCoefficients().size(), 8u) << "kept while there is no cloth";

    renderer.SetMesh(mesh);
    // Switching the object off and on makes the cloth try again, now with a mesh.
    renderer.GetGameObject().SetActive(false);
    renderer.GetGameObject().SetActive(true);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    // Lets the fade run out, so that the kit's values can be compared exactly with the unscaled
    // ones.
    for (int frame = 0; frame < 8; ++frame)
        LateFrame(cloth);
    std::vector<PhysicsKitConstrainCoefficients> kit;
    cloth.GetKitCloth()->GetConstrainCoefficients(kit);
    ASSERT_EQ(kit.size(), 8u);
    for (const PhysicsKitConstrainCoefficients& c : kit)
    {
        EXPECT_EQ(c.maxDistance, 0.3F);
        EXPECT_EQ(c.maxDistanceBias, 0.01F);
        EXPECT_EQ(c.collisionSphereRadius, 0.25F);
        EXPECT_EQ(c.collisionSphereDistance, 0.02F);
    }
}

// A flag: a sheet 2 wide hanging from its top edge, attached to a static box
// around that edge, written by our scene writer with its mesh, loaded and
// stepped by the fixed steps.
class ClothSceneFileTest : public ClothTest
{
protected:
    // Writes a cloth sheet of `cells` x `cells` quads to `file` as object 1
    // and loads it back through the persistent manager; null when it fails.
    Mesh* WriteAndLoadSheet(const std::string& file, int cells, float size, const char* name = nullptr)
    {
        Mesh& sheet = MakeClothSheet(cells, size, true, false);
        if (name != nullptr)
            sheet.SetName(name);
        SerializedFileWriter assets;
        assets.AddObject(1, sheet);
        const bool written = assets.WriteFile(m_Folder.File(file));
        // The original goes before the file is loaded, so the mesh handed back is the one read
        // from the file.
        DestroyObjectImmediate(&sheet);
        return written ? Load<Mesh>(file.c_str(), 1) : nullptr;
    }
};

TEST_F(ClothSceneFileTest, AFlagLoadedFromASceneFileHangsBelowItsBox)
{
    // Nine vertices a row, 0.25 apart, from y = 4 down to y = 2 once the flag hangs at the pole.
    Mesh* mesh = WriteAndLoadSheet("flag.assets", 8, 2.0F, "Flag");
    ASSERT_NE(mesh, nullptr);
    {
        SceneFileBuilder scene;
        GameObject& pole = scene.MakeGameObject("Pole", Vector3f(0, 4, 0));
        BoxCollider& box = scene.AddComponent<BoxCollider>(pole);
        box.SetSize(Vector3f(2.4F, 0.2F, 0.4F));
        GameObject& flag = scene.MakeGameObject("Flag", Vector3f(0, 4, 0));
        InteractiveCloth& cloth = scene.AddComponent<InteractiveCloth>(flag);
        // Refers to the mesh loaded from the other file. ReferToFile below tells the writer that
        // this id is object 1 of "flag.assets", so the scene stores a reference and not the mesh.
        cloth.SetMesh(mesh->GetInstanceID());
        ClothAttachment attachment;
        attachment.m_Collider.SetInstanceID(box.GetInstanceID());
        cloth.GetAttachedColliders().push_back(attachment);
        scene.ReferToFile("flag.assets", {{mesh->GetInstanceID(), 1}});
        ASSERT_TRUE(scene.Write(m_Folder.File("flag.scene")));
    }
    ASSERT_TRUE(LoadAndAwake("flag.scene"));

    std::vector<Object*> cloths;
    FindAllObjectsOfClass(InteractiveCloth::kClassID, &cloths, false);
    ASSERT_EQ(cloths.size(), 1u);
    auto* cloth = static_cast<InteractiveCloth*>(cloths[0]);
    ASSERT_NE(cloth->GetKitCloth(), nullptr) << "made when it woke";
    // The two top rows lie within the box grown by the cloth's thickness (0.2).
    EXPECT_EQ(cloth->GetKitCloth()->GetAttachedParticleCount(), 18u);
    // Four seconds of simulated time, enough for the flag to swing out and hang.
    for (int step = 0; step < 200; ++step)
        FixedStep();
    // Takes the last step's results over before the vertices are read.
    cloth->ProcessSimulatedMesh();
    float lowest = 1e9F;
    for (uint32_t i = 0; i < cloth->simVertexCount; ++i)
    {
        const Vector3f& p = cloth->positions[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
        lowest = std::min(lowest, p.y);
        EXPECT_LE(p.y, 4.0F + 1e-3F) << i;
    }
    // Unstretched, the flag ends at y = 2. The two limits leave it one unit of play either way:
    // above 3 it would have bunched up, and below 1 it would have torn loose or fallen.
    EXPECT_LT(lowest, 3.0F) << "the flag hangs below the box";
    EXPECT_GT(lowest, 1.0F) << "held by its top edge";
    // The first nine positions are the top row, which the box must hold where it was.
    for (uint32_t c = 0; c < 9; ++c)
        EXPECT_NEAR(cloth->positions[c].y, 4.0F, 1e-3F) << c;
    m_Files->UnloadFile("flag.scene");
}

// Settings out of range in a cloth's file are repaired, with the setters'
// messages, before the cloth is first made: the kit refuses a cloth described
// with one, and a non-finite acceleration at every step.
TEST_F(ClothSceneFileTest, SettingsOutOfRangeFromAFileAreRepairedBeforeTheClothIsMade)
{
    Mesh* mesh = WriteAndLoadSheet("sheet.assets", 4, 1.0F);
    ASSERT_NE(mesh, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    using Read = float (*)(const InteractiveCloth&);
    // Lambdas without captures, which convert to the plain function pointer type and so fit in the
    // table.
    const Read bending = [](const InteractiveCloth& c) { return c.GetBendingStiffness(); };
    const Read stretching = [](const InteractiveCloth& c) { return c.GetStretchingStiffness(); };
    const Read damping = [](const InteractiveCloth& c) { return c.GetDamping(); };
    const Read thickness = [](const InteractiveCloth& c) { return c.GetThickness(); };
    const Read externalY = [](const InteractiveCloth& c) { return c.GetExternalAcceleration().y; };
    const Read randomX = [](const InteractiveCloth& c) { return c.GetRandomAcceleration().x; };
    const Read pressure = [](const InteractiveCloth& c) { return c.GetPressure(); };
    const Read tearFactor = [](const InteractiveCloth& c) { return c.GetTearFactor(); };
    // Each row gives the offset of a float in the written body, how to read that setting, the bad
    // value to plant, the value expected after the repair and its message. A NaN fails the lower
    // bound check, so it gets that message, while infinity gets past it and is caught by the upper
    // bound or, where there is none, by the finite check.
    const struct
    {
        size_t offset; // in the cloth's body
        Read read;
        float value, kept;
        const char* message;
    } cases[] = {{12, bending, nan, 0.0F, "value must be greater than or equal to 0"},
                 {12, bending, 1.5F, 1.0F, "value must be smaller than or equal to 1"},
                 {16, stretching, infinity, 1.0F, "value must be smaller than or equal to 1"},
                 {20, damping, nan, 0.0F, "value must be greater than or equal to 0"},
                 {24, thickness, nan, 0.0F, "value must be greater than 0"},
                 {24, thickness, infinity, 0.0F, "value must be a finite number"},
                 {36, externalY, nan, 0.0F, "acceleration must be finite"},
                 {44, randomX, infinity, 0.0F, "acceleration must be finite"},
                 {72, pressure, infinity, 0.0F, "value must be a finite number"},
                 {88, tearFactor, infinity, 0.0F, "value must be a finite number"}};
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        const std::string file = "sheet" + std::to_string(fileIndex++) + ".scene";
        {
            SceneFileBuilder scene;
            GameObject& holder = scene.MakeGameObject("Sheet", Vector3f(0, 4, 0));
            auto* cloth = SceneFileBuilder::Make<InteractiveCloth>();
            holder.AddComponentInternal(cloth);
            cloth->SetMesh(mesh->GetInstanceID());
            // Distinct values where the cases write, so that the offsets are checked.
            cloth->SetBendingStiffness(0.25F);
            cloth->SetExternalAcceleration(Vector3f(1, 2, 3));
            cloth->SetRandomAcceleration(Vector3f(0.5F, 0.25F, 0.125F));
            cloth->SetPressure(0.75F);
            cloth->SetTearFactor(0.375F);
            scene.ReferToFile("sheet.assets", {{mesh->GetInstanceID(), 1}});
            PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
            // The scene has to be the reference mapper while the body is written, so that the mesh
            // id turns into a reference to the other file. The mapper from before is put back at
            // once, as it is shared by the whole program.
            SetPersistentReferenceMapper(&scene);
            std::vector<uint8_t> bytes = WriteObjectBody(*cloth);
            SetPersistentReferenceMapper(previous);
            ASSERT_GE(bytes.size(), c.offset + 4);
            float written;
            std::memcpy(&written, bytes.data() + c.offset, 4);
            // Proves that the offset belongs to the setting of this row before its bytes are
            // replaced: at 12, for example, the 0.25 set above must be found.
            ASSERT_EQ(written, c.read(*cloth)) << c.offset;
            std::memcpy(bytes.data() + c.offset, &c.value, 4);
            // The object goes into the scene with the changed bytes in place of what it would
            // write itself.
            scene.AddWithBody(*cloth, bytes);
            ASSERT_TRUE(scene.Write(m_Folder.File(file)));
        }
        m_Log.Clear();
        ASSERT_TRUE(LoadAndAwake(file));
        std::vector<Object*> cloths;
        FindAllObjectsOfClass(InteractiveCloth::kClassID, &cloths, false);
        ASSERT_EQ(cloths.size(), 1u) << c.offset << " " << c.value;
        auto& loaded = *static_cast<InteractiveCloth*>(cloths[0]);
        // The repair must come early enough for the kit to accept the description. A repair after
        // the making would leave the cloth without a kit cloth.
        EXPECT_NE(loaded.GetKitCloth(), nullptr) << c.offset << " " << c.value;
        EXPECT_EQ(c.read(loaded), c.kept) << c.offset << " " << c.value;
        EXPECT_EQ(CountLogged(c.message), 1) << c.offset << " " << c.value;
        // A bad acceleration would not stop the making but would be reported by the kit in a step,
        // so a few are run before the log is checked.
        for (int step = 0; step < 5; ++step)
            FixedStep();
        EXPECT_EQ(CountLogged("not finite"), 0) << c.offset << " " << c.value;
        m_Files->UnloadFile(file);
        // Unloading the file leaves the loaded objects in place. Without this, the next case would
        // find two cloths.
        DestroyObjectImmediate(&loaded.GetGameObject());
    }
}
// The repair of a loaded cloth's settings logs as it wakes; a log handler
// that destroys the cloth there ends its waking. (Shows under
// AddressSanitizer.)
TEST_F(ClothSceneFileTest, AClothALogHandlerDestroysWhileItsFileSettingsAreRepairedWakesNoFurther)
{
    Mesh* mesh = WriteAndLoadSheet("sheet.assets", 4, 1.0F);
    ASSERT_NE(mesh, nullptr);
    const float infinity = std::numeric_limits<float>::infinity();
    // Four settings that are checked at different points of the repair, so the cloth is destroyed
    // at an early message in one case and at a late one in another.
    const struct
    {
        size_t offset; // in the cloth's body
        float value;
        const char* name;
    } cases[] = {{12, 1.5F, "bending"}, {44, infinity, "random acceleration"}, {72, infinity, "pressure"},
                 {88, infinity, "tear factor"}};
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = "destroyed" + std::to_string(fileIndex++) + ".scene";
        {
            SceneFileBuilder scene;
            GameObject& holder = scene.MakeGameObject("Sheet", Vector3f(0, 4, 0));
            auto* cloth = SceneFileBuilder::Make<InteractiveCloth>();
            holder.AddComponentInternal(cloth);
            cloth->SetMesh(mesh->GetInstanceID());
            scene.ReferToFile("sheet.assets", {{mesh->GetInstanceID(), 1}});
            PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
            SetPersistentReferenceMapper(&scene);
            std::vector<uint8_t> bytes = WriteObjectBody(*cloth);
            SetPersistentReferenceMapper(previous);
            ASSERT_GE(bytes.size(), c.offset + 4);
            std::memcpy(bytes.data() + c.offset, &c.value, 4);
            scene.AddWithBody(*cloth, bytes);
            ASSERT_TRUE(scene.Write(m_Folder.File(file)));
        }
        {
            // The cloth does not exist until the scene is loaded, so the handler cannot capture it
            // and looks it up by class when the message arrives.
            TestSupport::LogReaction reaction(kLogKindError, "", [] {
                std::vector<Object*> cloths;
                FindAllObjectsOfClass(InteractiveCloth::kClassID, &cloths, false);
                for (Object* cloth : cloths)
                    DestroyObjectImmediate(cloth);
            });
            // Loading still counts as a success: a cloth that is destroyed as it wakes must not
            // break the waking of the rest of the scene.
            ASSERT_TRUE(LoadAndAwake(file));
            EXPECT_TRUE(reaction.Ran());
        }
        std::vector<Object*> left;
        FindAllObjectsOfClass(InteractiveCloth::kClassID, &left, false);
        EXPECT_TRUE(left.empty());
        // Would reach the cloth if its interrupted waking had still registered it for the steps.
        FixedStep();
        m_Files->UnloadFile(file);
        std::vector<Object*> holders;
        FindAllObjectsOfClass(GameObject::kClassID, &holders, false);
        for (Object* holder : holders)
        {
            // The handler took just the cloth, so its holder is left over. It is picked out by
            // name, so that game objects not made by this case stay.
            if (std::string(static_cast<GameObject*>(holder)->GetName()) == "Sheet")
                DestroyObjectImmediate(holder);
        }
    }
}
} // namespace
