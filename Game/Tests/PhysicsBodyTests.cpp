// The bodies of enemies, drops and projectiles over the real 2D physics: the
// start snap, gravity with the ground probe, turning, jumping, the pause,
// the stun and the tilt along the flight direction.
#include <cmath>
#include "Game/TestSupport/BodyStepper.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace GameTest::PhysicsBodyTests
{
namespace
{
// Settings for one test body. The defaults give a 1 by 1 box at the origin, without gravity,
// facing right and with a graphics child, so a test names just what it varies. The tests fill it
// with designated initializers, which C++ accepts in declaration order alone, so moving a field
// breaks their calls.
struct PhysicsBodySetup
{
    float x = 0.0F;
    float y = 0.0F;
    float width = 1.0F;
    float height = 1.0F;
    float scaleY = 1.0F;
    bool useGravity = false;
    float gravity = 0.0F;
    bool snapToGround = false;
    bool withGraphics = true;
    bool startFacingRight = true;
    bool active = true;
};

class PhysicsBodyTest : public LevelFrameTest
{
protected:
    // Handles to the parts a test looks at. The graphics handle stays null when the setup asks for
    // no graphics child.
    struct Made
    {
        Ref<BodyStepper> body;
        Ref<MessageLog> log;
        Ref<E::Transform> graphics;
    };

    // A body as a scene stores it, woken with its settings in place; a
    // message log beside it hears what it sends to its own object.
    static Made MakePhysicsBody(const PhysicsBodySetup& setup)
    {
        Made made;
        InScript([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Walker"));
            // Switched off before the components go on, because adding a component to an active
            // object wakes it at once. The body would then read its box, child and flags before
            // the lines below had set them.
            holder->SetActive(false);
            holder->set_layer(kBodyLayer);
            holder->get_transform()->set_position(E::Vector3{setup.x, setup.y, 0.0F});
            holder->get_transform()->set_localScale(E::Vector3{1.0F, setup.scaleY, 1.0F});
            holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{setup.width, setup.height});
            if (setup.withGraphics)
            {
                Ref<E::GameObject> child = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
                // Passing false keeps the child's local pose, so it sits at the holder's place and
                // takes over its scale instead of staying at the world origin.
                child->get_transform()->SetParent(holder->get_transform(), false);
                made.graphics = child->get_transform();
            }
            made.body = holder->AddComponent<BodyStepper>();
            made.body->groundMask = E::LayerMask{kSolidMask};
            made.body->useGravity = setup.useGravity;
            made.body->gravity = setup.gravity;
            made.body->snapToGround = setup.snapToGround;
            made.body->startFacingRight = setup.startFacingRight;
            made.body->active = setup.active;
            made.log = holder->AddComponent<MessageLog>();
            // Waking happens here, so anything the body reads on waking has to be assigned above
            // this line.
            holder->SetActive(true);
        });
        return made;
    }

    static E::Vector3 PositionOf(const Ref<E::Component>& component)
    {
        E::Vector3 position{};
        Script([&] { position = component->get_transform()->get_position(); });
        return position;
    }

    // Picks the stun notices out of the log in the order they came: true when a stun begins, false
    // when it ends. Comparing the whole list therefore checks both the count and the order.
    static std::vector<bool> StunnedMessages(const Ref<MessageLog>& log)
    {
        std::vector<bool> values;
        for (const MessageLog::Entry& entry : log->Entries())
            if (entry.name == GameNames::kOnStunned)
                values.push_back(Durnex::Unbox<bool>(entry.argument));
        return values;
    }
};

TEST_F(PhysicsBodyTest, WakingTakesTheScaledBoxAndTheGraphicsChildAndStartSetsTheFacing)
{
    const Made made = MakePhysicsBody({.x = 0, .y = 5, .width = 2.0F, .height = 1.0F, .scaleY = 3.0F, .startFacingRight = false});
    // The half sizes are the box size times the scale, halved: 2 * 1 / 2 = 1.0 across and 1 * 3 /
    // 2 = 1.5 up.
    EXPECT_FLOAT_EQ(made.body->halfWidth, 1.0F);
    EXPECT_FLOAT_EQ(made.body->halfHeight, 1.5F);
    EXPECT_TRUE(made.body->graphics);
    // The facing is chosen at the start, which comes with the first frame and not with waking.
    Frame();
    EXPECT_EQ(made.body->facing, -1) << "no facing was set, the start flag chose left";
    Script([&] { EXPECT_NEAR(made.graphics->get_localEulerAngles().y, 180.0F, 1e-3F); });
}

TEST_F(PhysicsBodyTest, TheStartSnapPutsABodyWithoutGravityOnTheGroundOrAtHalfHeightWhenNothingIsNear)
{
    MakeBox("Platform", 0, 0.5F, 10, 1, kSolidLayer); // top at 1.0
    struct Case
    {
        float startY;
        bool snap;
        bool gravity;
        float expectedY;
    };
    // The expected heights are those of the body's centre. Standing on the platform gives the top
    // at 1.0 plus the half height 0.5, so 1.5, without the 0.01 clearance a falling body comes to
    // rest with. A missed probe gives 0 + 0.5, even though that lies inside the platform.
    const Case cases[] = {
        {3.0F, true, false, 1.5F},   // 2 units above the platform: stands on it
        {8.0F, true, false, 0.5F},   // 7 above: the missed probe reads as y = 0
        {3.0F, false, false, 3.0F},  // no snap asked for
        {3.0F, true, true, 3.0F},    // gravity bodies fall instead of snapping
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.startY << " snap " << c.snap << " gravity " << c.gravity);
        // A gravity of zero keeps the last case still, so a changed height there could come from
        // nothing but the snap.
        const Made made = MakePhysicsBody({.x = 0, .y = c.startY, .useGravity = c.gravity, .gravity = 0.0F, .snapToGround = c.snap});
        EXPECT_NEAR(PositionOf(made.body).y, c.expectedY, 1e-4F);
    }
}

TEST_F(PhysicsBodyTest, AFallingBodyRestsOnTheGroundWithTheClearanceAndAWalkerKeepsNoVerticalSpeed)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer); // top at 0
    const Made made = MakePhysicsBody({.x = 0, .y = 3, .useGravity = true, .gravity = 20.0F});
    // At 20 units per second squared the body has dropped about 0.9 of its 2.49 units by now. It
    // lands after roughly 0.5 s, well within the next run.
    Run(0.3F);
    EXPECT_FALSE(made.body->grounded) << "still falling";
    EXPECT_LT(made.body->velocity.y, -1.0F);
    Run(1.0F);
    EXPECT_TRUE(made.body->grounded);
    // The resting centre is the ground top at 0 plus the half height 0.5 plus a clearance of 0.01.
    EXPECT_NEAR(PositionOf(made.body).y, 0.51F, 1e-4F);
    // groundY holds the height of the resting centre, not that of the ground's surface.
    EXPECT_NEAR(made.body->groundY, 0.51F, 1e-4F);

    // Walking on the ground: each clamp puts it back, the measured move has no height.
    made.body->SetVelocityX(3.0F);
    for (int i = 0; i < 10; ++i)
    {
        Frame();
        EXPECT_NEAR(made.body->velocity.y, 0.0F, 1e-3F);
        EXPECT_NEAR(made.body->velocity.x, 3.0F, 1e-3F);
    }
    // Ten frames at speed 3 cover 0.6, which means 0.02 s a frame. This number has to follow if
    // the bench's frame length changes.
    EXPECT_NEAR(PositionOf(made.body).x, 0.6F, 1e-3F);
}

// The counterpart of the walking case above. There the sideways move makes the body measure its
// velocity anew, which clears the fall speed. Here nothing moves, so gravity adds up to about -20
// * 0.5 = -10 while the clamp holds the height. Code that reads velocity.y on a grounded body must
// expect such values.
TEST_F(PhysicsBodyTest, ARestingBodyWithoutHorizontalSpeedKeepsAddingGravityYetStaysOnTheGround)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    const Made made = MakePhysicsBody({.x = 0, .y = 0.51F, .useGravity = true, .gravity = 20.0F});
    Run(0.5F);
    EXPECT_NEAR(PositionOf(made.body).y, 0.51F, 1e-4F);
    EXPECT_TRUE(made.body->grounded);
    EXPECT_LT(made.body->velocity.y, -5.0F) << "the position never changed, so the velocity was never measured";
}

TEST_F(PhysicsBodyTest, TurnJumpAndSetY)
{
    const Made made = MakePhysicsBody({.x = 0, .y = 10});
    // Lets the start choose the facing first, so that the turns below begin from 1.
    Frame();
    Script([&] {
        made.body->gravity = 20.0F;
        made.body->SetVelocity(E::Vector2{3.0F, 1.0F});
        made.body->Turn();
        EXPECT_EQ(made.body->facing, -1);
        EXPECT_FLOAT_EQ(made.body->velocity.x, -3.0F);
        EXPECT_NEAR(made.graphics->get_localEulerAngles().y, 180.0F, 1e-3F);
        // From here the facing and the graphics disagree: the body faces right while its child
        // still shows 180 degrees.
        made.body->TurnQuietly();
        EXPECT_EQ(made.body->facing, 1);
        EXPECT_FLOAT_EQ(made.body->velocity.x, 3.0F);
        EXPECT_NEAR(made.graphics->get_localEulerAngles().y, 180.0F, 1e-3F) << "the quiet turn leaves the graphics";
        // With the flag off, Turn brings the facing to -1 and leaves the child at 180, so the two
        // agree again. The next Turn, with the flag on, takes them to 1 and 0 together.
        made.body->flipGraphics = false;
        made.body->Turn();
        EXPECT_NEAR(made.graphics->get_localEulerAngles().y, 180.0F, 1e-3F);
        made.body->flipGraphics = true;
        made.body->Turn();
        EXPECT_NEAR(made.graphics->get_localEulerAngles().y, 0.0F, 1e-3F);

        const float before = made.body->velocity.y;
        // The speed that just reaches a height h is sqrt(2 * g * h), here sqrt(2 * 20 * 2) =
        // sqrt(80), about 8.944.
        EXPECT_FLOAT_EQ(made.body->JumpSpeed(2.0F), std::sqrt(80.0F));
        EXPECT_FLOAT_EQ(made.body->velocity.y, before) << "JumpSpeed changes nothing";
        // A negative gravity must give the same jump. Without taking its size, the root of -80
        // would be NaN.
        made.body->gravity = -20.0F;
        made.body->Jump(2.0F);
        EXPECT_NEAR(made.body->velocity.y, 8.944272F, 1e-5F) << "the size of the gravity counts";
        made.body->SetY(4.0F);
    });
    EXPECT_FLOAT_EQ(PositionOf(made.body).y, 4.0F);
}

TEST_F(PhysicsBodyTest, AtTimeScaleZeroTheBodyNeitherMovesNorChangesSpeed)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    const Made made = MakePhysicsBody({.x = 0, .y = 3, .useGravity = true, .gravity = 20.0F});
    // Gives the body some fall speed first, so that the pause has a value on both axes to
    // preserve.
    Run(0.1F);
    made.body->SetVelocityX(2.0F);
    const E::Vector3 velocity = made.body->velocity;
    const E::Vector3 position = PositionOf(made.body);
    m_Time->ChangeTimeScale(0.0F);
    const int32_t stepsBefore = made.body->steps;
    Run(0.5F);
    EXPECT_GT(made.body->steps, stepsBefore) << "the owner still steps it";
    // Compared exactly, because a paused step must leave these values untouched. A velocity
    // measured as no distance over no time would be NaN and fail here as well.
    EXPECT_EQ(PositionOf(made.body).x, position.x);
    EXPECT_EQ(PositionOf(made.body).y, position.y);
    EXPECT_EQ(made.body->velocity.x, velocity.x);
    EXPECT_EQ(made.body->velocity.y, velocity.y);
    m_Time->ChangeTimeScale(1.0F);
    Frame();
    EXPECT_GT(PositionOf(made.body).x, position.x);
}

TEST_F(PhysicsBodyTest, ASecondStunRestartsTheTimerAndOnlyOneEndFollows)
{
    MakeBox("Ground", 0, -0.5F, 40, 1, kSolidLayer);
    const Made made = MakePhysicsBody({.x = 0, .y = 4, .useGravity = true, .gravity = 20.0F});
    made.body->moveSpeed = 2.0F;
    Run(0.1F);
    // The height and fall speed at the moment of the stun: the first must hold during it, the
    // second must come back after it.
    const float heldY = PositionOf(made.body).y;
    const float heldVy = made.body->velocity.y;
    // The stun relay sends the message with seconds.
    Script([&] { made.body->SendMessage(S(GameNames::kStunMessage), Durnex::Box<float>(0.5F), E::SendMessageOptions::RequireReceiver); });
    EXPECT_TRUE(made.body->stunned);
    EXPECT_EQ(made.body->velocity.x, 0.0F);
    Run(0.3F);
    EXPECT_EQ(PositionOf(made.body).y, heldY) << "held in the air, no gravity";
    Script([&] {
        made.body->SetY(9.0F);
        made.body->Stun(0.5F);
    });
    EXPECT_EQ(PositionOf(made.body).y, heldY) << "SetY is ignored while stunned";
    // The first stun alone would have ended 0.5 s after it began, which is 0.2 s ago by now. The
    // second began at 0.3 s and so runs until 0.8 s.
    Run(0.4F);
    EXPECT_TRUE(made.body->stunned) << "0.7 s after the first stun, the second one still holds";
    // Both stuns announce themselves, though the second one found the body already stunned. The
    // single false comes when the restarted timer runs out.
    EXPECT_EQ(StunnedMessages(made.log), (std::vector<bool>{true, true}));
    Run(0.2F);
    EXPECT_FALSE(made.body->stunned);
    EXPECT_EQ(StunnedMessages(made.log), (std::vector<bool>{true, true, false}));
    // The sideways speed is rebuilt as moveSpeed times facing, 2 * 1, and not restored from before
    // the stun.
    EXPECT_FLOAT_EQ(made.body->velocity.x, 2.0F) << "walks on at its speed in its facing";
    EXPECT_LT(made.body->velocity.y, heldVy + 1e-3F) << "the vertical speed it had acts again";
    // Leaves time for a stray second end to show up, in case the first timer had survived the
    // restart.
    Run(1.0F);
    EXPECT_EQ(StunnedMessages(made.log).size(), 3U);
}

TEST_F(PhysicsBodyTest, AnInactiveBodyIgnoresTheStun)
{
    // This clears the body's own active flag. The game object is still switched on by the setup,
    // so the refusal has to come from the body.
    const Made made = MakePhysicsBody({.x = 0, .y = 4, .active = false});
    Frame();
    Script([&] { made.body->Stun(1.0F); });
    EXPECT_FALSE(made.body->stunned);
    EXPECT_TRUE(StunnedMessages(made.log).empty());
}

TEST_F(PhysicsBodyTest, AlignedBodiesTiltAlongTheirFlight)
{
    struct Case
    {
        float vx;
        float vy;
        int32_t facing;
        float expectedZ; // modulo 360
    };
    // The tilt is the slope seen in the facing direction, mirrored for a body that faces left. For
    // (-2, 2) facing left the slope is 45 degrees, mirrored to -45, which is 315, and not the
    // plain direction angle of 135.
    const Case cases[] = {
        {2.0F, 2.0F, 1, 45.0F},    // climbing right at 45°: −315
        {2.0F, -2.0F, 1, 315.0F},  // diving right
        {-2.0F, 2.0F, -1, 315.0F}, // climbing left, mirrored by the facing
        {3.0F, 0.0F, 1, 0.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vx << ", " << c.vy);
        DestroyScene();
        const Made made = MakePhysicsBody({.x = 0, .y = 50});
        made.body->alignToVelocity = true;
        // Set before the first frame, because the start picks a facing by its flag when none has
        // been set.
        made.body->facing = c.facing;
        Frame();
        made.body->SetVelocity(E::Vector2{c.vx, c.vy});
        Frame();
        float z = 0.0F;
        // The tilt is read from the body's own transform, whereas turning rotates the graphics
        // child.
        Script([&] { z = made.body->get_transform()->get_eulerDegrees().z; });
        // fmod keeps the sign of its first argument, so 360 is added and the remainder taken again
        // to land in 0 to 360. A z of -45.01 against 315 gives -360.01, then -0.01, then 359.99,
        // which is why values close to either end pass.
        const float wrapped = std::fmod(std::fmod(z - c.expectedZ, 360.0F) + 360.0F, 360.0F);
        EXPECT_TRUE(wrapped < 0.05F || wrapped > 359.95F) << "z " << z;
    }
}
} // namespace
} // namespace GameTest::PhysicsBodyTests
