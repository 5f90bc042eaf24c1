// Which fixture pairs the contact filter lets touch: body kinds and sensors,
// disabled colliders, and the settings' layer matrix (entry of A, bit of B).
#include <cstring>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Physics2D/ContactFilter2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Asks the contact filter directly whether two fixtures may touch and compares the answers with a
// table. Each side gets a bare library body and fixture, which supply body type and sensor flag,
// and a collider component reached through the fixture's user data, which supplies enabled state
// and layer. The world is never stepped, so nothing but the filter decides.
struct Side
{
    b2BodyType type;
    bool sensor;
    bool enabled;
    int layer;
};

struct FilterCase
{
    const char* name;
    Side a;
    Side b;
    bool collide;
};

constexpr Side kDynamic{b2_dynamicBody, false, true, 0};
constexpr Side kKinematic{b2_kinematicBody, false, true, 0};
constexpr Side kStatic{b2_staticBody, false, true, 0};
constexpr Side kKinematicSensor{b2_kinematicBody, true, true, 0};
constexpr Side kDisabled{b2_dynamicBody, false, false, 0};
constexpr Side kLayer3{b2_dynamicBody, false, true, 3};
constexpr Side kLayer5{b2_dynamicBody, false, true, 5};

// A pair needs a dynamic body or a sensor, so a kinematic sensor meets a static body while a
// kinematic solid does not. The last two cases swap the same layers and expect opposite answers,
// because only the first side's entry is read.
const FilterCase kCases[] = {
    {"dynamic with static", kDynamic, kStatic, true},
    {"dynamic with kinematic", kDynamic, kKinematic, true},
    {"kinematic with kinematic", kKinematic, kKinematic, false},
    {"kinematic with static", kKinematic, kStatic, false},
    {"kinematic sensor with static", kKinematicSensor, kStatic, true},
    {"a disabled collider", kDisabled, kDynamic, false},
    {"layer 3 with 5: entry 3 lacks bit 5", kLayer3, kLayer5, false},
    {"layer 5 with 3: entry 5 keeps bit 3", kLayer5, kLayer3, true},
};
} // namespace

TEST_F(Physics2DTest, TheContactFilterAnswersByBodyKindEnabledStateAndLayers)
{
    std::vector<uint32_t> matrix(32, 0xFFFFFFFFu);
    // One direction only is cleared: entry 3 loses bit 5 while entry 5 keeps bit 3.
    matrix[3] &= ~(1u << 5);
    // Loaded the way data would bring it.
    std::vector<uint8_t> bytes = WriteObjectBody(*m_Settings);
    std::memcpy(bytes.data() + bytes.size() - 32 * 4, matrix.data(), 32 * 4);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { m_Settings->ReadObjectData(transfer); }));

    ContactFilter2D filter;
    int index = 0;
    for (const FilterCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        b2Fixture* fixtures[2] = {};
        const Side sides[2] = {c.a, c.b};
        for (int i = 0; i < 2; ++i)
        {
            GameObject& gameObject = MakeGameObject("Side");
            gameObject.SetLayer(sides[i].layer);
            BoxCollider2D& collider = AddComponent<BoxCollider2D>(gameObject);
            collider.SetEnabled(sides[i].enabled);
            b2BodyDef definition;
            definition.type = sides[i].type;
            // Bodies stand 10 apart with circles of radius 0.5, so no answer can stem from an
            // actual overlap.
            definition.position.Set(static_cast<float>(index++) * 10.0f, 0.0f);
            b2Body* body = World().CreateBody(&definition);
            b2CircleShape circle;
            circle.m_radius = 0.5f;
            b2FixtureDef fixture;
            // A local circle will do here, since Box2D clones the shape when it creates the
            // fixture.
            fixture.shape = &circle;
            fixture.isSensor = sides[i].sensor;
            fixture.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
            fixtures[i] = body->CreateFixture(&fixture);
        }
        EXPECT_EQ(filter.ShouldCollide(fixtures[0], fixtures[1]), c.collide);
    }
}
