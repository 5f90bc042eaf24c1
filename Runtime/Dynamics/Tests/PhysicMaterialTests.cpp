// Physic materials and the kit's fixed materials of the main scene.
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Serialize/FieldRenameTable.h"

namespace
{
// Reads what the kit itself holds at an index, not what the engine's material believes. The index
// must exist in the scene, since the result is dereferenced unchecked.
PhysicsKitMaterialDesc KitMaterialAt(uint16_t index)
{
    PhysicsKitMaterialDesc desc;
    GetMainPhysicsScene()->GetMaterialFromIndex(index)->SaveToDesc(desc);
    return desc;
}

// Reads through the material's own kit pointer. If there is none, the expectation fails and a
// default-constructed description comes back, so the calling test goes on to its other checks
// instead of crashing.
PhysicsKitMaterialDesc KitMaterialOf(const PhysicMaterial& material)
{
    PhysicsKitMaterialDesc desc;
    EXPECT_NE(material.GetKitMaterial(), nullptr);
    if (material.GetKitMaterial() != nullptr)
        material.GetKitMaterial()->SaveToDesc(desc);
    return desc;
}
} // namespace

class PhysicMaterialTest : public PhysicsTest
{
protected:
    // Sets both frictions to the same value and then wakes the material, which is the step that
    // gives it its kit material and index. The values have to be in place before that.
    PhysicMaterial& NewMaterial(const char* name, float friction)
    {
        PhysicMaterial& material = Make<PhysicMaterial>();
        material.SetName(name);
        material.SetDynamicFriction(friction);
        material.SetStaticFriction(friction);
        material.AwakeAfterLoad(kAwakeLoadedFromFile);
        return material;
    }
};

TEST_F(PhysicMaterialTest, TheSceneHasTheDefaultFrictionlessAndFrictionDisabledMaterials)
{
    // The scene is born with three materials: the default at 0, one with zero friction at 1 and
    // one with friction switched off at 2. The last two share a dynamic friction of 0 and are told
    // apart by their flags.
    const PhysicsKitMaterialDesc standard = KitMaterialAt(0);
    EXPECT_FLOAT_EQ(standard.dynamicFriction, 0.6F);
    EXPECT_FLOAT_EQ(standard.staticFriction, 0.6F);
    EXPECT_FLOAT_EQ(standard.restitution, 0.0F);
    const PhysicsKitMaterialDesc frictionless = KitMaterialAt(1);
    EXPECT_EQ(frictionless.dynamicFriction, 0.0F);
    EXPECT_EQ(frictionless.staticFriction, 0.0F);
    EXPECT_EQ(frictionless.flags, 0u);
    const PhysicsKitMaterialDesc frictionDisabled = KitMaterialAt(2);
    EXPECT_EQ(frictionDisabled.dynamicFriction, 0.0F);
    EXPECT_EQ(frictionDisabled.flags, static_cast<uint32_t>(kKitMaterialDisableFriction));
    // The first material of the project comes after them.
    EXPECT_EQ(NewMaterial("First", 0.3F).GetMaterialIndex(), 3);
}

TEST_F(PhysicMaterialTest, TheManagersDefaultMaterialIsCopiedIntoIndexZeroAndFollowed)
{
    // This material has index 3 of its own; as the manager's default its values are copied to
    // index 0 as well, so one change has to reach two kit materials.
    PhysicMaterial& material = NewMaterial("Ice", 0.05F);
    m_Manager->SetDefaultMaterial(material.GetInstanceID());
    m_Manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FLOAT_EQ(KitMaterialAt(0).dynamicFriction, 0.05F);
    // Changing the default material changes index 0 as well.
    material.SetDynamicFriction(0.2F);
    // Waking it a second time updates the kit material it already has, and the copy at index 0
    // with it.
    material.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_FLOAT_EQ(KitMaterialAt(0).dynamicFriction, 0.2F);
    EXPECT_EQ(material.GetMaterialIndex(), 3) << "reloading keeps the index";
}

TEST_F(PhysicMaterialTest, BouncinessIsClampedIntoTheUnitRange)
{
    // One value above the range, one below and one inside it; the last shows that a usable value
    // passes through unchanged.
    const struct
    {
        float bounciness;
        float restitution;
    } cases[] = {{1.5F, 1.0F}, {-0.2F, 0.0F}, {0.25F, 0.25F}};
    for (const auto& c : cases)
    {
        PhysicMaterial& material = Make<PhysicMaterial>();
        material.SetBounciness(c.bounciness);
        material.AwakeAfterLoad(kAwakeLoadedFromFile);
        EXPECT_EQ(KitMaterialOf(material).restitution, c.restitution) << c.bounciness;
    }
}

// A direction too short to point anywhere, or one that is not finite (said
// so), means no anisotropy; a long finite one is normalised even when its
// float squares would overflow.
TEST_F(PhysicMaterialTest, AShortOrBrokenFrictionDirectionMeansNoAnisotropyAndALongOneIsNormalised)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const char* const message = "PhysicMaterial frictionDirection2 must be a finite vector; no anisotropy is used.";
    // (0, 3, 4) has length 5 and gives (0, 0.6, 0.8). The same direction at length 3e38 still fits
    // a float, but its squares do not, so a plain sum of squares would become infinite. The vector
    // of length 0.05 is dropped silently; only the non-finite ones are logged.
    const struct
    {
        Vector3f direction;
        Vector3f kitDirection;
        bool anisotropic;
        bool logged;
    } cases[] = {
        {Vector3f(0, 0.05F, 0), Vector3f(0, 0, 0), false, false},
        {Vector3f(0, 3, 4), Vector3f(0, 0.6F, 0.8F), true, false},
        {Vector3f(0, 1.8e38F, 2.4e38F), Vector3f(0, 0.6F, 0.8F), true, false},
        {Vector3f(inf, 0, 0), Vector3f(0, 0, 0), false, true},
        {Vector3f(0, nan, 1), Vector3f(0, 0, 0), false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction.x << ", " << c.direction.y << ", " << c.direction.z);
        // Two rows expect the same message, so each starts from an empty log.
        m_Log.Clear();
        PhysicMaterial& material = Make<PhysicMaterial>();
        material.SetFrictionDirection2(c.direction);
        material.AwakeAfterLoad(kAwakeLoadedFromFile);
        const PhysicsKitMaterialDesc desc = KitMaterialOf(material);
        EXPECT_FLOAT_EQ(desc.directionOfAnisotropy.x, c.kitDirection.x);
        EXPECT_FLOAT_EQ(desc.directionOfAnisotropy.y, c.kitDirection.y);
        EXPECT_FLOAT_EQ(desc.directionOfAnisotropy.z, c.kitDirection.z);
        // The flag has to agree with the direction: a zero direction with the flag still set would
        // count as anisotropic.
        EXPECT_EQ((material.GetKitMaterial()->GetFlags() & kKitMaterialAnisotropic) != 0, c.anisotropic);
        EXPECT_EQ(CountLogged(message), c.logged ? 1 : 0);
    }
}

TEST_F(PhysicMaterialTest, TheFormerNameOfBouncinessIsRecorded)
{
    // The table is looked up by the current name and yields the old ones, so asking for the old
    // spelling finds nothing.
    const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("PhysicMaterial", "bouncyness");
    EXPECT_EQ(oldNames, nullptr);
    oldNames = FindRenamedFieldOldNames("PhysicMaterial", "bounciness");
    ASSERT_NE(oldNames, nullptr);
    EXPECT_STREQ(*oldNames->begin(), "bouncyness");
}

TEST_F(PhysicMaterialTest, AMaterialRefusedAtItsFirstCreationStandsForTheDefaultOne)
{
    PhysicMaterial& material = Make<PhysicMaterial>();
    // A combine mode the kit does not accept, so waking the material creates nothing in the scene.
    material.SetFrictionCombine(7);
    material.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(material.GetKitMaterial(), nullptr);
    EXPECT_EQ(material.GetMaterialIndex(), 0);
    // A collider naming it gets the default material, not an index the kit lacks.
    GameObject& object = MakeObject("Box");
    BoxCollider& box = AddComponent<BoxCollider>(object);
    box.SetMaterial(material.GetInstanceID());
    ASSERT_NE(box.GetShape(), nullptr);
    // The collider still gets a shape; it just uses the default material.
    EXPECT_EQ(box.GetShape()->GetMaterial(), 0);
}

// With no actor left in it, the scene is thrown away and made again when the scene objects have
// been destroyed. The test follows what must survive that: the materials, the manager's settings
// and the three fixed materials.
TEST_F(PhysicMaterialTest, UnloadingTheLastSceneRebuildsTheSceneAndMaterialsKeepTheirFriction)
{
    PhysicMaterial& rubber = NewMaterial("Rubber", 0.9F);
    PhysicMaterial& ice = NewMaterial("Ice", 0.02F);
    ASSERT_EQ(rubber.GetMaterialIndex(), 3);
    ASSERT_EQ(ice.GetMaterialIndex(), 4);
    // A rebuild hands out indices anew: free index 3 first.
    DeleteObject(&rubber);
    // A mark on the old scene. A new one starts with null userData, so this tells them apart even
    // if the new scene lands at the same address.
    int marker = 0;
    MainScene().userData = &marker;
    m_Manager->SetGravity(Vector3f(0, -2, 0));

    GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Invoke();

    ASSERT_NE(GetMainPhysicsScene(), nullptr);
    EXPECT_EQ(MainScene().userData, nullptr) << "a new scene";
    // With rubber gone, ice is the first material handed to the new scene and moves from 4 to 3.
    // An index kept from before the rebuild would now point at the wrong material or at none.
    EXPECT_EQ(ice.GetMaterialIndex(), 3);
    EXPECT_FLOAT_EQ(KitMaterialOf(ice).dynamicFriction, 0.02F);
    EXPECT_EQ(MainScene().GetGravity(), Vector3f(0, -2, 0)) << "the manager's settings go back in";
    EXPECT_EQ(KitMaterialAt(2).flags, static_cast<uint32_t>(kKitMaterialDisableFriction));
}

TEST_F(PhysicMaterialTest, ASceneThatStillHoldsAnActorIsKept)
{
    // A collider without a body still puts a static actor into the scene, which is enough to
    // prevent the rebuild.
    GameObject& object = MakeObject("Static");
    AddComponent<BoxCollider>(object);
    int marker = 0;
    MainScene().userData = &marker;
    GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Invoke();
    EXPECT_EQ(MainScene().userData, &marker);
}

TEST_F(PhysicMaterialTest, AMaterialTheRebuiltSceneRefusesLogsAndFallsBackToTheDefault)
{
    PhysicMaterial& rubber = NewMaterial("Rubber", 0.9F);
    ASSERT_EQ(rubber.GetMaterialIndex(), 3);
    // Switched on only after rubber has its index, so the first creation succeeds and the one
    // during the rebuild fails. It is switched off again at once, so that later creations are not
    // refused too.
    SetPhysicsKitMaterialRefusal(true);
    GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Invoke();
    SetPhysicsKitMaterialRefusal(false);
    EXPECT_TRUE(m_Log.HasError("Invalid physics material Rubber"));
    // Index and kit pointer are both reset; the old pointer belonged to the scene that is gone.
    EXPECT_EQ(rubber.GetMaterialIndex(), 0);
    EXPECT_EQ(rubber.GetKitMaterial(), nullptr);
    GameObject& object = MakeObject("Box");
    BoxCollider& box = AddComponent<BoxCollider>(object);
    box.SetMaterial(rubber.GetInstanceID());
    EXPECT_EQ(box.GetShape()->GetMaterial(), 0);
}

// The rebuild walks the materials and logs each refusal, and a log handler may destroy materials
// in the middle of that walk. Two materials are needed: one being reported and one still to come.
TEST_F(PhysicMaterialTest, MaterialsALogHandlerDestroysWhileTheRebuiltSceneRefusesThemAreNotTouchedAgain)
{
    const struct
    {
        const char* destroyOn;
        // If both are destroyed at the kit's message, the engine has no material left to name and
        // logs 0 lines. If they are destroyed at the engine's first line, that line is already out
        // and the second material never gets one, which makes 1.
        int engineLines; // "Invalid physics material" lines of the rebuild
    } cases[] = {
        {"no material index left", 0}, // the kit's refusal, before the engine names the material
        {"Invalid physics material", 1}, // the engine's own line about the first of the two
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.destroyOn);
        PhysicMaterial& rubber = NewMaterial("Rubber", 0.9F);
        PhysicMaterial& ice = NewMaterial("Ice", 0.02F);
        // Taken while both objects exist: afterwards the references dangle, and an ID is the way
        // left to ask whether they are gone.
        const InstanceID ids[] = {rubber.GetInstanceID(), ice.GetInstanceID()};
        // The handler runs inside the logging call, that is, while the rebuild is still at work on
        // these materials.
        TestSupport::LogReaction reaction(kLogKindError, c.destroyOn, [&rubber, &ice] {
            DestroyObjectImmediate(&rubber);
            DestroyObjectImmediate(&ice);
        });
        m_Log.Clear();
        SetPhysicsKitMaterialRefusal(true);
        GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Invoke();
        SetPhysicsKitMaterialRefusal(false);
        for (InstanceID id : ids)
            EXPECT_EQ(ObjectFromInstanceId(id), nullptr) << "the handler destroyed both";
        EXPECT_EQ(CountLogged("Invalid physics material"), c.engineLines);
        EXPECT_NE(GetMainPhysicsScene(), nullptr);
    }
}
