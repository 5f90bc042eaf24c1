// The physics stand-in keeps the rules the kit relies on, through the
// script calls the kit makes.
#include "ScriptAPI/Physics.h"
#include "TouchUI/Tests/KitHarness.h"

namespace kit_test
{
namespace
{
class FakeRayCastPhysicsTest : public KitHarness
{
protected:
    // The ray starts at z -100 and runs along +z, so a hit's distance is the z of the box's near
    // face plus 100.
    OrvelEngine::Ray Down(float x, float y) { return OrvelEngine::Ray::Make({x, y, -100.0F}, {0, 0, 1}); }
};

TEST_F(FakeRayCastPhysicsTest, RaycastThroughTheScriptCallFindsTheNearestHitOnTheMaskedLayers)
{
    FakeBoxCollider& front = AddPlainCollider("front", 0, 0, 10, 10, 0.0F);
    FakeBoxCollider& back = AddPlainCollider("back", 0, 0, 10, 10, 20.0F);
    back.layer = 3;
    OrvelEngine::RaycastHit hit{};
    const float infinite = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(OrvelEngine::Physics::Raycast(Down(0, 0), hit, infinite, -1));
    EXPECT_EQ(hit.m_Collider.Get(), front.AsCollider());
    // The box is centred on z 0 and its near face lies at -0.5, hence 99.5. The 50 unit ray below
    // ends before reaching it.
    EXPECT_FLOAT_EQ(hit.m_Distance, 99.5F);
    // The mask has one bit per layer. Bit 3 alone leaves out the front box, so the ray passes
    // through it to the one behind.
    ASSERT_TRUE(OrvelEngine::Physics::Raycast(Down(0, 0), hit, infinite, 1 << 3));
    EXPECT_EQ(hit.m_Collider.Get(), back.AsCollider());
    EXPECT_FALSE(OrvelEngine::Physics::Raycast(Down(0, 0), hit, 50.0F, -1)); // short ray
    EXPECT_FALSE(OrvelEngine::Physics::Raycast(Down(50, 0), hit, infinite, -1));
    OrvelEngine::RaycastHit hits[4];
    // Unlike the single cast, this counts both boxes along the ray; the array of four has room to
    // spare.
    EXPECT_EQ(RaycastAll(Down(0, 0), infinite, -1, hits, 4), 2);
}

TEST_F(FakeRayCastPhysicsTest, ZeroSizeBoxesAreNeverHitThinAndNegativeBoxesAndTriggersAre)
{
    struct Case
    {
        OrvelEngine::Vector3 size;
        bool trigger;
        bool hit;
    };
    const Case cases[] = {
        {{0, 0, 0}, false, false},
        {{10, 10, 0.001F}, false, true},
        {{-10, -10, -1}, false, true},
        {{10, 10, 1}, true, true},
    };
    for (const Case& c : cases)
    {
        m_Physics = std::make_unique<FakeRayCastPhysics>();
        FakeBoxCollider& box = m_Physics->AddBox("box", {0, 0, 0}, c.size);
        box.isTrigger = c.trigger;
        OrvelEngine::RaycastHit hit{};
        EXPECT_EQ(OrvelEngine::Physics::Raycast(Down(1, 1), hit, std::numeric_limits<float>::infinity(), -1), c.hit);
    }
}
} // namespace
} // namespace kit_test
