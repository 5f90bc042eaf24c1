// Polygon colliders and 2D joints as data files give them: written by their
// own transfers, loaded through the PersistentManager, repaired on the way
// in; and a polygon collider added to a loaded sprite's game object, which
// takes the sprite's outline from the texture's alpha.
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TestSupport/FakeSpriteMeshGenerator.h"
#include "Runtime/Physics2D/TestSupport/FakeGameObjectLocalAABB.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/Tests/JointValuePlanting2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// Writes small scene files, loads them back whole and checks the colliders and joints that come
// out against numbers worked out from the values written. The fixture puts its own graphics device
// in place around the base fixture's set-up, so textures and sprites can live in the scenes. A
// test writes its file with WriteSpriteScene or with a SceneFileBuilder of its own, then calls
// LoadGameObject, which reads, integrates, wakes and unloads the file and hands back one game
// object by name. The sprite tests then add a collider to that object; the round-trip test reads
// the components already on it.
class PolygonJointFileTest : public Physics2DFileFixture
{
protected:
    // The sprite scenes hold textures, sprites and sprite renderers, so their classes are
    // registered here on top of the physics ones. The general class goes ahead of the special one:
    // Texture before Texture2D, Renderer before SpriteRenderer.
    void RegisterMoreClasses() override
    {
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        Sprite::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        SpriteRenderer::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        // The previous device has to be remembered before the next line replaces it, and the null
        // device has to be active before the base set-up runs.
        m_PreviousDevice = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        Physics2DFileFixture::SetUp();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The graphics objects go first, while the null device is still
        // the active one.
        TestSupport::DestroyAllObjectsOfClasses({SpriteRenderer::kClassID, Sprite::kClassID, Texture2D::kClassID});
        Texture2D::UploadPendingTextures();
        Physics2DFileFixture::TearDown();
        // Comes last, since the steps above may still use the device. m_Device is a member and
        // dies with the fixture, so the global pointer must not go on pointing at it.
        SetActiveGfxDevice(m_PreviousDevice);
    }

    // The whole file loaded as a level loads: read on the loading thread's
    // path, then integrated and woken on the main thread. The game object
    // at `pathId`.
    GameObject* LoadGameObject(const char* file, const char* name)
    {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        // A result other than zero counts as failure, and the null returned here stops the test at
        // its own ASSERT_NE.
        if (m_Files->LoadFileOnLoadingThread(file, pathIds, ids, -1, true, nullptr))
            return nullptr;
        // The queue takes over what the loading step left in the manager, so extraction has to
        // come between the load and the waking.
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile(file);
        // The list holds the IDs of components, sprites and textures too; the cast skips them, and
        // skips an ID with no object. The first game object with the name wins, so names should be
        // unique within a scene.
        for (InstanceID id : ids)
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceId(id)))
                if (std::string(gameObject->GetName()) == name)
                {
                    // EXPECT and not ASSERT, because a fatal assertion returns without a value and
                    // this method has to return a pointer.
                    EXPECT_TRUE(gameObject->IsActiveInHierarchy()) << name;
                    return gameObject;
                }
        return nullptr;
    }

    // A scene of one game object showing a sprite over a 32 x 32 readable
    // texture whose alpha comes from `alpha(x, y)`, 16 pixels per unit.
    template<class Alpha>
    void WriteSpriteScene(const char* file, Alpha alpha)
    {
        SceneFileBuilder scene;
        auto* texture = SceneFileBuilder::Make<Texture2D>();
        // A fatal assertion leaves only this helper. The test body goes on and has to check the
        // loaded object itself.
        ASSERT_TRUE(texture->InitTexture(32, 32, RGBA32, 0, 1));
        texture->SetIsReadable(true);
        uint8_t* texels = texture->GetRawImageData();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // RGBA32 takes four bytes a texel, row after row. Texel (4, 1) starts at byte (1 *
                // 32 + 4) * 4 = 144.
                uint8_t* texel = texels + (static_cast<size_t>(y) * 32 + x) * 4;
                // The colour is white throughout, so the outline can depend on the alpha alone.
                texel[0] = texel[1] = texel[2] = 255;
                texel[3] = alpha(x, y);
            }
        auto* sprite = SceneFileBuilder::Make<Sprite>();
        sprite->SetRect(Rectf(0.0f, 0.0f, 32.0f, 32.0f));
        // 32 pixels at 16 per unit make a sprite 2 units wide, from -1 to 1 around its centre. The
        // tests' coordinates rest on this.
        sprite->SetPixelsToUnits(16.0f);
        sprite->GetRenderData().texture = texture;
        GameObject& shown = scene.MakeGameObject("Shown");
        scene.AddComponent<SpriteRenderer>(shown).SetSprite(sprite->GetInstanceID());
        // The renderer refers to the sprite and the sprite to the texture, so both have to go into
        // the file as well for the references to lead anywhere after loading.
        scene.Add(scene.Keep(*sprite));
        scene.Add(scene.Keep(*texture));
        ASSERT_TRUE(scene.Write(m_Folder.File(file)));
    }

    NullGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
};

// An 8-pixel-thick square ring: opaque from 4 to 28, clear from 12 to 20.
uint8_t Ring(int x, int y)
{
    // The upper ends are excluded: texels 4 to 27 are opaque, so the left band is texels 4 to 11.
    // In sprite units, (x - 16) / 16, the outer edge lies at 0.75 and the hole's edge at 0.25 on
    // either side of the centre.
    const bool outer = x >= 4 && x < 28 && y >= 4 && y < 28;
    const bool hole = x >= 12 && x < 20 && y >= 12 && y < 20;
    return outer && !hole ? 255 : 0;
}
} // namespace

TEST_F(PolygonJointFileTest, APolygonColliderAddedToALoadedSpriteTakesItsOutlineWithTheHole)
{
    WriteSpriteScene("level0", &Ring);
    GameObject* shown = LoadGameObject("level0", "Shown");
    ASSERT_NE(shown, nullptr);
    // The collider takes its outline from this renderer's sprite, so a renderer lost in loading
    // should show up here and not as a wrong path count.
    ASSERT_NE(shown->FindComponentExactClass(SpriteRenderer::kClassID), nullptr);
    PolygonCollider2D& collider = AddCollider<PolygonCollider2D>(*shown);

    // Outer outline and hole, in sprite units around the centre (16 px per unit).
    ASSERT_EQ(collider.GetPolygon().GetPathCount(), 2);
    // Which path is the hole is left open; both get the same checks. The limit of 1 is half the
    // sprite's 2 units.
    for (const OutlinePath& path : collider.GetPaths())
    {
        // A square needs four corners; the tracer may give more.
        ASSERT_GE(path.size(), 4u);
        for (const Vector2f& point : path)
        {
            EXPECT_LE(std::fabs(point.x), 1.0f);
            EXPECT_LE(std::fabs(point.y), 1.0f);
        }
    }
    ASSERT_FALSE(collider.GetFixtures().Empty());
    // The left band runs from -0.75 to -0.25, so -0.5 is its middle. Below, y = 0.55 is inside the
    // top band, and 0.95 is past the outer edge at 0.75.
    EXPECT_TRUE(collider.OverlapPoint(Vector2f(-0.5f, 0.0f))) << "on the ring";
    EXPECT_TRUE(collider.OverlapPoint(Vector2f(0.0f, 0.55f))) << "on the ring";
    EXPECT_FALSE(collider.OverlapPoint(Vector2f(0.0f, 0.0f))) << "in the hole";
    EXPECT_FALSE(collider.OverlapPoint(Vector2f(0.95f, 0.95f))) << "outside";
}

TEST_F(PolygonJointFileTest, TheResetAsksForAlpha200HolesAndDetailQuarter)
{
    WriteSpriteScene("level0", &Ring);
    GameObject* shown = LoadGameObject("level0", "Shown");
    ASSERT_NE(shown, nullptr);
    // The fake is in place only around AddCollider, after the scene is loaded, so the last request
    // is the one the collider made. The request is copied before the fake is removed.
    FakeSpriteMeshGenerator::Install();
    AddCollider<PolygonCollider2D>(*shown);
    const FakeSpriteMeshRequest request = FakeSpriteMeshGenerator::LastRequest();
    FakeSpriteMeshGenerator::Remove();
    // The outline service's order: threshold, hole flag, extrusion, mode, value.
    EXPECT_FLOAT_EQ(request.detail, 200.0f);
    // The fake's field names do not match what arrives in them: detail holds the alpha threshold
    // and alphaTolerance holds the hole flag.
    EXPECT_EQ(request.alphaTolerance, 1) << "holes kept";
    EXPECT_EQ(request.extrude, 1u);
    EXPECT_EQ(request.mode, 1);
    // A detail of 0.25 arrives as its complement, 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(request.holeValue, 0.75f) << "detail 0.25";
    EXPECT_EQ(request.width, 32);
}

TEST_F(PolygonJointFileTest, ATransparentSpriteFallsBackToAPentagonSizedByTheBounds)
{
    // Alpha 200 everywhere: at the threshold, so transparent.
    WriteSpriteScene("level0", [](int, int) { return static_cast<uint8_t>(200); });
    GameObject* shown = LoadGameObject("level0", "Shown");
    ASSERT_NE(shown, nullptr);
    FakeGameObjectLocalAABB bounds;
    // Centre (0.5, 0) and half-size (1, 2). The bounds have to be set before the collider is
    // added, since adding it builds the fallback shape.
    bounds.Set(*shown, AABB(Vector3f(0.5f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 0.0f)));
    PolygonCollider2D& collider = AddCollider<PolygonCollider2D>(*shown);
    ASSERT_EQ(collider.GetPolygon().GetPathCount(), 1);
    const OutlinePath& pentagon = collider.GetPolygon().GetPath(0);
    ASSERT_EQ(pentagon.size(), 5u);
    // The first point is the top of the pentagon: the centre's x, 0.5, and the centre's y plus the
    // half-height, 0 + 2 = 2.
    EXPECT_NEAR(pentagon[0].x, 0.5f, 1e-5f);
    EXPECT_NEAR(pentagon[0].y, 2.0f, 1e-5f);
    EXPECT_FALSE(collider.GetFixtures().Empty());
}

TEST_F(PolygonJointFileTest, PathsAndJointsRoundTripAndAreRepairedOnTheWayIn)
{
    // Written from memory by the classes' own transfers.
    SceneFileBuilder scene;
    GameObject& holder = scene.MakeGameObject("Holder");
    auto& polygon = scene.AddComponent<PolygonCollider2D>(holder);
    // Both squares run anticlockwise. The inner one is a hole because it lies inside the outer
    // one, not because of its direction.
    OutlinePath outer, inner;
    for (const Vector2f& p : {Vector2f(-2, -2), Vector2f(2, -2), Vector2f(2, 2), Vector2f(-2, 2)})
        outer.PushBack(p);
    for (const Vector2f& p : {Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 1), Vector2f(-1, 1)})
        inner.PushBack(p);
    // The count comes first, so that paths 0 and 1 exist when they are set.
    polygon.SetPathCount(2);
    polygon.SetPath(0, outer);
    polygon.SetPath(1, inner);
    auto& body = scene.AddComponent<Rigidbody2D>(holder);
    GameObject& other = scene.MakeGameObject("Other", Vector3f(3.0f, 0.0f, 0.0f));
    auto& otherBody = scene.AddComponent<Rigidbody2D>(other);
    auto& distance = scene.AddComponent<DistanceJoint2D>(holder);
    // Stored values only data holds (the setters refuse or clamp them), put in
    // place of the markers the setters store first.
    distance.SetDistance(kPlantMark);
    // Below the smallest distance a joint keeps; it loads as 0.005.
    PlantJointValues(distance, {{kPlantMark, 0.001f}});
    distance.SetConnectedRigidBody(&otherBody);
    distance.SetCollideConnected(true);
    distance.SetAnchor(Vector2f(0.5f, -0.25f));
    auto& slider = scene.AddComponent<SliderJoint2D>(holder);
    // Three values are planted in one joint, so three different markers are needed. The lower
    // limit becomes 1, the upper -2, which is the wrong way round, and the angle no number.
    slider.SetLimits({0.1875f, kPlantMark});
    slider.SetAngle(0.8125f);
    PlantJointValues(slider, {{0.1875f, 1.0f}, {kPlantMark, -2.0f}, {0.8125f, kNaN}});
    auto& spring = scene.AddComponent<SpringJoint2D>(holder);
    spring.SetDampingRatio(kPlantMark);
    // Damping ratios end at 1, so 1.5 has to come back as 1.
    PlantJointValues(spring, {{kPlantMark, 1.5f}});
    auto& hinge = scene.AddComponent<HingeJoint2D>(holder);
    hinge.SetLimits({kPlantMark, 45.0f});
    // Only the lower limit is spoiled; the upper one, 45, has to come through unchanged.
    PlantJointValues(hinge, {{kPlantMark, kNaN}});
    hinge.SetUseLimits(true);
    auto& wheel = scene.AddComponent<WheelJoint2D>(holder);
    // Nothing is planted in the wheel joint. Its values are valid, so loading must not alter them
    // and its bytes can be compared whole.
    wheel.SetSuspension({0.25f, 3.0f, 60.0f});
    wheel.SetConnectedRigidBody(&otherBody);
    (void)body;
    // The bytes are taken from the objects in memory, to be compared with those of the loaded
    // ones.
    const std::vector<uint8_t> polygonBytes = WriteObjectBody(polygon);
    const std::vector<uint8_t> wheelBytes = WriteObjectBody(wheel);
    ASSERT_TRUE(scene.Write(m_Folder.File("level1")));

    GameObject* loaded = LoadGameObject("level1", "Holder");
    ASSERT_NE(loaded, nullptr);
    auto* loadedPolygon = static_cast<PolygonCollider2D*>(loaded->FindComponentExactClass(PolygonCollider2D::kClassID));
    ASSERT_NE(loadedPolygon, nullptr);
    ASSERT_EQ(loadedPolygon->GetPolygon().GetPathCount(), 2);
    // The third point of the second path, which shows that the order of paths and of points is
    // kept.
    EXPECT_EQ(loadedPolygon->GetPolygon().GetPath(1)[2], Vector2f(1, 1));
    EXPECT_EQ(WriteObjectBody(*loadedPolygon), polygonBytes) << "the paths round-trip";
    // x = -1.5 lies between the outer edge at -2 and the hole's edge at -1; the centre is in the
    // hole.
    EXPECT_TRUE(loadedPolygon->OverlapPoint(Vector2f(-1.5f, 0.0f)));
    EXPECT_FALSE(loadedPolygon->OverlapPoint(Vector2f(0.0f, 0.0f)));

    auto* loadedDistance = static_cast<DistanceJoint2D*>(loaded->FindComponentExactClass(DistanceJoint2D::kClassID));
    ASSERT_NE(loadedDistance, nullptr);
    EXPECT_FLOAT_EQ(loadedDistance->GetDistance(), 0.005f);
    EXPECT_TRUE(loadedDistance->GetCollideConnected());
    EXPECT_EQ(loadedDistance->GetAnchor(), Vector2f(0.5f, -0.25f));
    ASSERT_NE(loadedDistance->GetConnectedRigidBody(), nullptr);
    // The reference has to lead to the body loaded from the file; its game object is recognised by
    // name.
    EXPECT_STREQ(loadedDistance->GetConnectedRigidBody()->GetGameObjectPtr()->GetName(), "Other");
    ASSERT_NE(loadedDistance->GetJoint(), nullptr) << "a loaded joint is made when its scene wakes";
    // The flag has to reach the joint in the physics world, not only the component.
    EXPECT_TRUE(loadedDistance->GetJoint()->GetCollideConnected());

    auto* loadedSlider = static_cast<SliderJoint2D*>(loaded->FindComponentExactClass(SliderJoint2D::kClassID));
    ASSERT_NE(loadedSlider, nullptr);
    // The limits were stored as 1 and -2; the repaired upper one is no longer below 1.
    EXPECT_FLOAT_EQ(loadedSlider->GetLimits().m_UpperTranslation, 1.0f);
    // An angle that is no number becomes 0, as does the hinge's lower limit below.
    EXPECT_FLOAT_EQ(loadedSlider->GetAngle(), 0.0f);
    auto* loadedSpring = static_cast<SpringJoint2D*>(loaded->FindComponentExactClass(SpringJoint2D::kClassID));
    ASSERT_NE(loadedSpring, nullptr);
    EXPECT_FLOAT_EQ(loadedSpring->GetDampingRatio(), 1.0f);
    auto* loadedHinge = static_cast<HingeJoint2D*>(loaded->FindComponentExactClass(HingeJoint2D::kClassID));
    ASSERT_NE(loadedHinge, nullptr);
    EXPECT_FLOAT_EQ(loadedHinge->GetLimits().m_LowerAngle, 0.0f);
    EXPECT_FLOAT_EQ(loadedHinge->GetLimits().m_UpperAngle, 45.0f);
    auto* loadedWheel = static_cast<WheelJoint2D*>(loaded->FindComponentExactClass(WheelJoint2D::kClassID));
    ASSERT_NE(loadedWheel, nullptr);
    EXPECT_EQ(WriteObjectBody(*loadedWheel), wheelBytes);
    EXPECT_NE(loadedWheel->GetJoint(), nullptr);
    // One step of the world with the repaired joints in it; the test only asks that it runs
    // through.
    Step();
}

TEST_F(PolygonJointFileTest, TypeTreesNameTheFieldsAsTheFilesHoldThem)
{
    // Gives the top-level fields as "name:type" in the order of the tree, so one comparison covers
    // names, types and order. Nested fields are left out.
    const auto fieldsOf = [](Object& object) {
        TypeTree root;
        TypeTreeBuilder builder(root, kNoTransferOptions, &object, 4096);
        object.BuildObjectTypeTree(builder);
        std::vector<std::string> names;
        for (const TypeTree& child : root.m_Children)
            names.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
        return names;
    };
    PolygonCollider2D& polygon = Make<PolygonCollider2D>();
    const std::vector<std::string> polygonFields = fieldsOf(polygon);
    // back() on an empty vector is undefined, so this check has to be fatal.
    ASSERT_FALSE(polygonFields.empty());
    EXPECT_EQ(polygonFields.back(), "m_Poly:Polygon2D");
    SliderJoint2D& slider = Make<SliderJoint2D>();
    const std::vector<std::string> sliderFields = fieldsOf(slider);
    // Only the end of the list is compared. Fields ahead of m_CollideConnected are not checked
    // here.
    const std::vector<std::string> expectedTail = {"m_CollideConnected:bool", "m_ConnectedRigidBody:PPtr<Rigidbody2D>",
                                                   "m_Anchor:Vector2f", "m_ConnectedAnchor:Vector2f", "m_Angle:float",
                                                   "m_UseMotor:bool", "m_Motor:JointMotor2D", "m_UseLimits:bool",
                                                   "m_TranslationLimits:JointTranslationLimits2D"};
    // Without this, a shorter list would put the iterator below before begin().
    ASSERT_GE(sliderFields.size(), expectedTail.size());
    EXPECT_EQ(std::vector<std::string>(sliderFields.end() - expectedTail.size(), sliderFields.end()), expectedTail);
}

// An outline the sprite cannot give (pixels to units no number) is refused with an
// error, and a script log handler may destroy the collider's game object
// right there: the collider is not touched again.
TEST_F(PolygonJointFileTest, APolygonColliderDestroyedWhileItsOutlineIsReadIsLeftAlone)
{
    WriteSpriteScene("level0", &Ring);
    GameObject* shown = LoadGameObject("level0", "Shown");
    ASSERT_NE(shown, nullptr);
    auto* renderer = static_cast<SpriteRenderer*>(shown->FindComponentExactClass(SpriteRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->GetSprite(), nullptr);
    // Set on the live sprite after loading, so the file itself is ordinary and only the outline
    // meets the bad value.
    renderer->GetSprite()->SetPixelsToUnits(std::numeric_limits<float>::quiet_NaN());
    // The pointer dangles once the handler has run, so the later checks go by ID.
    const InstanceID shownId = shown->GetInstanceID();
    TestSupport::LogCapture log;
    // The object is looked up on each run: a second error after the destruction finds nothing and
    // does nothing.
    TestSupport::LogReaction handler(kLogKindError, "", [&] {
        if (GameObject* alive = dynamic_cast<GameObject*>(FindLiveObject(shownId)))
            DestroyObjectImmediate(alive);
    });
    // AddCollider hands back a reference to the new collider, and here none is left to refer to,
    // so the component is added by the plain call.
    std::string error;
    ::AddComponent(*shown, PolygonCollider2D::kClassID, nullptr, &error);
    EXPECT_TRUE(handler.Ran()) << "the outline was refused with an error";
    EXPECT_EQ(FindLiveObject(shownId), nullptr);
}
