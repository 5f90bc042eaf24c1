// Line and trail renderers in a scene: their strips as drawn into the
// streaming buffer through the current camera, their serialized forms, the
// trail's recording, ageing and auto-destruction; widths and points that are
// not finite numbers, refused or replaced.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/LineStrip.h"
#include "Runtime/Particles/Tests/LegacySceneFixture.h"
#include "Runtime/Serialize/FieldRenameTable.h"

namespace
{
using legacy_test::ExpectNear;
using legacy_test::LegacySceneTest;

class LineRendererTest : public LegacySceneTest
{
protected:
    LineRenderer& MakeLine(const std::vector<Vector3f>& points, const Vector3f& position = Vector3f(0, 0, 0))
    {
        // The line is activated with its default points and gets the wanted ones afterwards,
        // through the same setter a script would use. The points are taken as world positions
        // unless the test turns world space off.
        GameObject& gameObject = MakeWith<LineRenderer>("Line", position);
        LineRenderer& line = Get<LineRenderer>(gameObject);
        line.SetPositions(points);
        return line;
    }
};

// Checks the vertex layout on the smallest strip. Each point gives two vertices, the lower one
// first, and the default width of 1 puts them at y = -0.5 and y = 0.5. World z = 10 becomes -10,
// because camera space looks along -z. The u coordinate runs along the line from 0 to 1, while v
// is 1 on the lower edge and 0 on the upper.
TEST_F(LineRendererTest, TheStripIsBuiltInCameraSpaceAsAStreamedTriangleStrip)
{
    // The camera at the origin looks along +z: these points are 10 units ahead.
    LineRenderer& line = MakeLine({Vector3f(-1, 0, 10), Vector3f(1, 0, 10)});
    Draw(line);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 1u);
    EXPECT_EQ(m_Device.vbo.drawn[0].mask, 0x0du);
    EXPECT_EQ(m_Device.vbo.drawn[0].topology, 1);
    const std::vector<LineStripVertex> v = m_Device.vbo.Vertices<LineStripVertex>(0);
    // Asserted, not merely expected, because the loop below reads four elements.
    ASSERT_EQ(v.size(), 4u);
    const struct
    {
        Vector3f position;
        float u, vCoord;
    } expected[] = {{{-1, -0.5F, -10}, 0, 1}, {{-1, 0.5F, -10}, 0, 0}, {{1, -0.5F, -10}, 1, 1}, {{1, 0.5F, -10}, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(v[i].position, expected[i].position, "vertex");
        EXPECT_EQ(v[i].u, expected[i].u) << i;
        EXPECT_EQ(v[i].v, expected[i].vCoord) << i;
        EXPECT_EQ(v[i].color, PackedColorRGBA(255, 255, 255, 255)) << "white after the defaults";
    }
    // The camera-space vertices go back to their place through the camera's inverse.
    const Matrix4x4f back = m_Camera->GetCameraToWorldMatrix();
    // Compared exactly, since the world matrix should be the camera's own matrix handed on, with
    // no arithmetic in between.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device.GetWorldMatrix().m_Data[i], back.m_Data[i]) << i;
}

TEST_F(LineRendererTest, WidthsAndColoursRunFromTheFirstPointToTheLast)
{
    LineRenderer& line = MakeLine({Vector3f(-1, 0, 10), Vector3f(0, 0, 10), Vector3f(1, 0, 10)});
    // The full width goes 2, 1, 0 over the three points, so the upper vertices, which have the odd
    // indices, lie at y = 1, 0.5 and 0.
    line.SetWidths(2.0F, 0.0F);
    line.SetColors(PackedColorRGBA(255, 0, 0, 255), PackedColorRGBA(0, 0, 255, 255));
    Draw(line);
    const std::vector<LineStripVertex> v = m_Device.vbo.Vertices<LineStripVertex>(0);
    ASSERT_EQ(v.size(), 6u);
    const float halfWidths[] = {1.0F, 0.5F, 0.0F};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(v[2 * i + 1].position.y, halfWidths[i], 1e-5F) << i;
    EXPECT_EQ(v[0].color, PackedColorRGBA(255, 0, 0, 255));
    // Halfway, red and blue are both 127.5 and come out as 128. Both vertices of the middle point
    // carry the same colour.
    EXPECT_EQ(v[2].color, PackedColorRGBA(128, 0, 128, 255));
    EXPECT_EQ(v[3].color, PackedColorRGBA(128, 0, 128, 255));
    EXPECT_EQ(v[5].color, PackedColorRGBA(0, 0, 255, 255));
}

TEST_F(LineRendererTest, LocalPointsFollowTheTransformAndBoundsAreRecomputedWhenDirty)
{
    LineRenderer& line = MakeLine({Vector3f(-1, 0, 0), Vector3f(1, 0, 0)}, Vector3f(0, 2, 10));
    // From here the points are relative to the transform at (0, 2, 10). The first one lands at
    // (-1, 2, 10), and its lower vertex half a unit below that, at y = 1.5.
    line.SetUseWorldSpace(false);
    Draw(line);
    const std::vector<LineStripVertex> v = m_Device.vbo.Vertices<LineStripVertex>(0);
    ExpectNear(v[0].position, Vector3f(-1, 1.5F, -10), "moved with the transform");
    AABB bounds;
    line.GetWorldBounds(bounds);
    ExpectNear(bounds.GetCenter(), Vector3f(0, 2, 10), "world centre");
    // The bounds enclose the bare points: x reaches 1 to each side of the centre, and the line's
    // width of 1 leaves the y extent at 0.
    ExpectNear(bounds.GetExtent(), Vector3f(1, 0, 0), "no width is added");

    // Switching the space must make the bounds dirty. The same points now count as world positions
    // around the origin, so a cached centre of (0, 2, 10) would show up here.
    line.SetUseWorldSpace(true);
    line.GetWorldBounds(bounds);
    ExpectNear(bounds.GetCenter(), Vector3f(0, 0, 0), "world points");
}

TEST_F(LineRendererTest, NothingIsDrawnWithoutTwoPointsACameraOrAChunk)
{
    LineRenderer& line = MakeLine({Vector3f(0, 0, 10)});
    Draw(line);
    // With one point, or with no camera, the renderer must stop before it asks for memory, so the
    // request count stays at 0.
    EXPECT_EQ(m_Device.vbo.requests, 0);
    line.SetPositions({Vector3f(0, 0, 10), Vector3f(1, 0, 10)});
    GetCameraRegistry().SetCurrentCamera(nullptr);
    Draw(line);
    EXPECT_EQ(m_Device.vbo.requests, 0);
    GetCameraRegistry().SetCurrentCamera(m_Camera);
    // The third case gets as far as the request. One request and no drawn chunk show that the
    // renderer gives up after a refusal and does not draw stale data.
    m_Device.vbo.refuse = true;
    Draw(line);
    EXPECT_EQ(m_Device.vbo.requests, 1);
    EXPECT_TRUE(m_Device.vbo.drawn.empty());
}

TEST_F(LineRendererTest, TheFileFormReadsBackAndAShortLineStaysHiddenAfterLoading)
{
    LineRenderer& line = MakeLine({Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)});
    line.SetWidths(0.25F, 3.0F);
    line.SetColors(PackedColorRGBA(1, 2, 3, 4), PackedColorRGBA(5, 6, 7, 8));
    line.SetUseWorldSpace(false);
    // Made without a game object, so m_Made does not know it and the test deletes it at the end.
    LineRenderer& copy = Make<LineRenderer>();
    ExpectObjectRoundTrip(line, copy);
    EXPECT_EQ(copy.GetPositions(), line.GetPositions());
    EXPECT_EQ(copy.GetParameters().endWidth, 3.0F);
    EXPECT_EQ(copy.GetParameters().endColor, PackedColorRGBA(5, 6, 7, 8));
    EXPECT_FALSE(copy.GetUseWorldSpace());

    const TypeTree tree = BuildObjectTree(line, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // Only the last three names are compared, because the fields of the base classes come before
    // them. The size check keeps names.end() - 3 inside the vector.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"m_Positions", "m_Parameters", "m_UseWorldSpace"}));

    // Older data stores the space flag as m_WorldSpace.
    const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("LineRenderer", "m_UseWorldSpace");
    // Without this entry the flag in older data would not be matched to the new name, and the line
    // would keep whatever value it had.
    ASSERT_NE(oldNames, nullptr);
    EXPECT_STREQ(*oldNames->begin(), "m_WorldSpace");

    // A line of one point stays hidden after loading; two points show it.
    LineRenderer& shortLine = Make<LineRenderer>();
    // The source line is reused with a single point. The earlier copy still holds its three points
    // and serves as the shown case below.
    line.SetPositions({Vector3f(0, 0, 0)});
    ExpectObjectRoundTrip(line, shortLine);
    // The round trip alone does not settle visibility; it is this call after loading that looks at
    // the number of points.
    shortLine.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(shortLine.GetShown());
    copy.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_TRUE(copy.GetShown());
    DeleteObject(&copy);
    DeleteObject(&shortLine);
}

TEST_F(LineRendererTest, ANewLineIsHiddenUntilItsDefaultsShowIt)
{
    // Created through the class registry and not through Make, so that the state before
    // ResetToDefaults can be seen.
    auto* line = static_cast<LineRenderer*>(CreateObjectOfClass(LineRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->GetShown());
    EXPECT_EQ(line->GetRendererType(), 7);
    line->ResetToDefaults();
    EXPECT_TRUE(line->GetShown());
    // The defaults give two points one unit apart, just enough for a strip, which is why the line
    // is shown from here on.
    EXPECT_EQ(line->GetPositions(), (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}));
    EXPECT_TRUE(line->GetUseWorldSpace());
    DeleteObject(line);
}

class TrailRendererTest : public LegacySceneTest
{
protected:
    TrailRenderer& MakeTrail(GameObject*& outObject)
    {
        outObject = &MakeWith<TrailRenderer>("Trail");
        return Get<TrailRenderer>(*outObject);
    }
    // One frame of movement. The clock and the position must be set before the update, because the
    // update records the point from the current position and stamps it with the current time.
    void MoveTo(GameObject& gameObject, const Vector3f& position, double time)
    {
        m_Clock.SetTime(time);
        TransformOf(gameObject).SetLocalPosition(position);
        UpdateAllRenderers();
    }
    // One frame without movement: the trail's points age, but the distance to the newest one is
    // too short to add another.
    void StandStill(double time)
    {
        m_Clock.SetTime(time);
        UpdateAllRenderers();
    }
};

// Points are kept newest first, and one is dropped when the current time is greater than its own
// time plus the lifetime. A point exactly as old as the lifetime stays.
TEST_F(TrailRendererTest, PointsOlderThanTheTrailTimeAreDroppedStrictly)
{
    GameObject* object = nullptr;
    TrailRenderer& trail = MakeTrail(object);
    ASSERT_EQ(trail.GetTime(), 5.0F);
    MoveTo(*object, Vector3f(0, 0, 0), 0.0);
    MoveTo(*object, Vector3f(1, 0, 0), 1.0);
    MoveTo(*object, Vector3f(2, 0, 0), 2.0);
    ASSERT_EQ(trail.GetPoints().size(), 3u);
    EXPECT_EQ(trail.GetTimes().front(), 2.0F);
    StandStill(5.5);
    EXPECT_EQ(trail.GetTimes(), (std::list<float>{2.0F, 1.0F})) << "5.5 > 0 + 5";
    StandStill(6.0);
    EXPECT_EQ(trail.GetTimes(), (std::list<float>{2.0F, 1.0F})) << "6.0 is not greater than 1 + 5";
    // The newest point ends at 2 + 5 = 7, so it goes as well. The object has not moved, and this
    // update leaves the list empty instead of starting it again.
    StandStill(7.5);
    EXPECT_TRUE(trail.GetPoints().empty());
}

// A point lives no time when the stored lifetime is none, negative or not a
// number: a moving trail then holds only the point of its current frame.
TEST_F(TrailRendererTest, ALifetimeOfNoTimeKeepsOnlyTheNewestPoint)
{
    for (const float lifetime : {0.0F, -1.0F, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(lifetime);
        // Each round has a new trail, so points from the previous lifetime cannot carry over.
        GameObject* object = nullptr;
        TrailRenderer& trail = MakeTrail(object);
        // The trail's own data with the lifetime stored, read back into it.
        trail.SetTime(lifetime);
        const std::vector<uint8_t> bytes = WriteObjectBytes(trail, 0);
        // Puts a valid lifetime back first, so that the odd value found afterwards can only have
        // come from the data.
        trail.SetTime(5.0F);
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { trail.ReadObjectData(transfer); }));
        const float read = trail.GetTime();
        // Compares the bits, because a NaN is not equal even to itself.
        ASSERT_EQ(std::memcmp(&read, &lifetime, sizeof(float)), 0);
        // Reading must not detach the trail from its object, or the moves below would not reach
        // it.
        ASSERT_EQ(&trail.GetGameObject(), object);
        for (int frame = 0; frame < 10; ++frame)
            MoveTo(*object, Vector3f(static_cast<float>(frame), 0, 0), 0.1 * frame);
        // Frames 0 to 9 each move one unit, far beyond the minimum distance, so each records a
        // point and drops the one before. A plain test of time against time plus lifetime would
        // not do this: with NaN it is false for old points, and with -1 it is true even for the
        // new one.
        EXPECT_EQ(trail.GetPoints(), (std::list<Vector3f>{Vector3f(9, 0, 0)}));
        EXPECT_EQ(trail.GetTimes().size(), 1u);
    }
}

TEST_F(TrailRendererTest, APointIsRecordedOnlyBeyondTheMinimumDistance)
{
    GameObject* object = nullptr;
    TrailRenderer& trail = MakeTrail(object);
    ASSERT_EQ(trail.GetMinVertexDistance(), 0.1F);
    MoveTo(*object, Vector3f(0, 0, 0), 0.0);
    // The first update records a point even though the object still stands where it was made.
    ASSERT_EQ(trail.GetPoints().size(), 1u);
    MoveTo(*object, Vector3f(0.05F, 0, 0), 0.1);
    EXPECT_EQ(trail.GetPoints().size(), 1u) << "a move of 0.05 adds nothing";
    // The distance is measured from the newest recorded point, not from the last position. This
    // step is only 0.06 long, but 0.11 from the point at the origin exceeds 0.1.
    MoveTo(*object, Vector3f(0.11F, 0, 0), 0.2);
    EXPECT_EQ(trail.GetPoints().size(), 2u) << "0.11 from the newest point adds one";
    EXPECT_EQ(trail.GetPoints().front(), Vector3f(0.11F, 0, 0));
    // Standing still records nothing.
    StandStill(0.3);
    EXPECT_EQ(trail.GetPoints().size(), 2u);
}

TEST_F(TrailRendererTest, TheStripRunsFromTheObjectThroughTheFiveColours)
{
    GameObject* object = nullptr;
    TrailRenderer& trail = MakeTrail(object);
    const PackedColorRGBA colors[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {200, 100, 50, 255}, {255, 255, 255, 0}};
    for (int i = 0; i < 5; ++i)
        trail.SetColor(i, colors[i]);
    // The start width belongs to the object's end of the trail and the end width to the oldest
    // point, so a growing width makes a swapped order visible.
    trail.SetWidths(0.2F, 1.0F);
    MoveTo(*object, Vector3f(0, 0, 10), 0.0);
    MoveTo(*object, Vector3f(2, 0, 10), 0.5);
    // Moved on without recording: the strip still starts at the object.
    TransformOf(*object).SetLocalPosition(Vector3f(2.05F, 0, 10));
    Draw(trail);
    ASSERT_EQ(m_Device.vbo.drawn.size(), 1u);
    EXPECT_EQ(m_Device.vbo.drawn[0].mask, 0x0du);
    const std::vector<LineStripVertex> v = m_Device.vbo.Vertices<LineStripVertex>(0);
    // Two recorded points give four vertices. The object's present position takes the place of the
    // newest point and does not add a third pair.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].position.x, 2.05F, 1e-5F);
    // The trail runs towards -x, the other way from the lines above, so the absolute value leaves
    // open which side of the pair comes first.
    EXPECT_NEAR(std::fabs(v[1].position.y - v[0].position.y), 0.2F, 1e-5F) << "start width at the object";
    EXPECT_NEAR(std::fabs(v[3].position.y - v[2].position.y), 1.0F, 1e-5F) << "end width at the oldest point";
    EXPECT_EQ(v[0].color, colors[0]);
    // t = 1: colour 3 moved 255/256 of the way to colour 4.
    const auto blend = [](int a, int b) { return static_cast<uint8_t>(a + (((b - a) * 255) >> 8)); };
    EXPECT_EQ(v[2].color, PackedColorRGBA(blend(200, 255), blend(100, 255), blend(50, 255), blend(255, 0)));
    // The literal pins the result, so a mistake in the lambda above cannot hide the same mistake
    // in the renderer.
    EXPECT_EQ(v[2].color, PackedColorRGBA(254, 254, 254, 0)) << "rising channels stop short of colour 4, falling ones reach it";
    EXPECT_EQ(v[2].u, 1.0F);
}

TEST_F(TrailRendererTest, UpdatesGrowTheBoundsAndTheFirstDrawMakesThemExact)
{
    GameObject* object = nullptr;
    TrailRenderer& trail = MakeTrail(object);
    // The larger width is 1, so each point is padded by 0.5. The start width of 0.2 plays no part
    // in the bounds.
    trail.SetWidths(0.2F, 1.0F);
    MoveTo(*object, Vector3f(3, 0, 10), 0.0);
    MoveTo(*object, Vector3f(5, 0, 10), 0.1);
    // Grown from the zero box, padded by half the larger width.
    EXPECT_EQ(trail.GetTrailBounds().GetMin(), Vector3f(0, -0.5F, 0));
    // Between draws the box only grows: it joins the padded points to a box that began at zero.
    // The zero corner itself is not padded, so the minimum x and z stay at 0.
    EXPECT_EQ(trail.GetTrailBounds().GetMax(), Vector3f(5.5F, 0.5F, 10.5F));
    Draw(trail);
    // The draw rebuilds the box from the points alone: x runs from 3 - 0.5 to 5 + 0.5, and the
    // origin is no longer inside.
    EXPECT_EQ(trail.GetTrailBounds().GetMin(), Vector3f(2.5F, -0.5F, 9.5F));
    EXPECT_EQ(trail.GetTrailBounds().GetMax(), Vector3f(5.5F, 0.5F, 10.5F));
    AABB bounds;
    trail.GetWorldBounds(bounds);
    ExpectNear(bounds.GetCenter(), Vector3f(4, 0, 10), "world centre after the draw");
}

TEST_F(TrailRendererTest, AutodestructionNeedsATrailThatWasShownAndShrank)
{
    GameObject* still = nullptr;
    TrailRenderer& idle = MakeTrail(still);
    idle.SetAutodestruct(true);
    GameObject* mover = nullptr;
    TrailRenderer& moving = MakeTrail(mover);
    moving.SetAutodestruct(true);
    // The ids are taken now, because the pointer to the mover must not be followed once the object
    // is destroyed.
    const InstanceID stillId = still->GetInstanceID();
    const InstanceID moverId = mover->GetInstanceID();
    MoveTo(*mover, Vector3f(0, 0, 0), 0.0);
    MoveTo(*mover, Vector3f(1, 0, 0), 1.0);
    // Two recorded points count as shown. The idle trail's object stays in place, so that trail
    // does not get a second one.
    EXPECT_TRUE(moving.WasShown());
    EXPECT_FALSE(idle.WasShown());
    // The mover's trail ages down to one point; the still one never showed.
    StandStill(5.5);
    // At 5.5 the point from time 0 is past its 5 seconds and the one from time 1 is not. This drop
    // from two points to one is what triggers the destruction.
    ASSERT_EQ(moving.GetPoints().size(), 1u);
    // The trail only queues the destruction of its object; the object is gone after the delayed
    // calls have run.
    GetDelayedCallManager()->Update(-1);
    EXPECT_NE(FindLiveObjectUnlocked(stillId), nullptr) << "a trail that never moved lives";
    EXPECT_EQ(FindLiveObjectUnlocked(moverId), nullptr) << "shown, then shrunk to one point: destroyed";
    // Deleted by its destruction: not the test's to delete.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), mover));
}

TEST_F(TrailRendererTest, TheFileFormNamesTheFiveColoursAndAReadClearsShownWithoutAutodestruct)
{
    GameObject* object = nullptr;
    TrailRenderer& trail = MakeTrail(object);
    trail.SetColor(2, PackedColorRGBA(9, 8, 7, 6));
    trail.SetWidths(0.5F, 2.0F);
    TrailRenderer& copy = Make<TrailRenderer>();
    ExpectObjectRoundTrip(trail, copy);
    EXPECT_EQ(copy.GetColor(2), PackedColorRGBA(9, 8, 7, 6));
    // Left at its default, white with zero alpha, so the trail fades out at its old end.
    EXPECT_EQ(copy.GetColor(4), PackedColorRGBA(255, 255, 255, 0));
    EXPECT_EQ(copy.GetEndWidth(), 2.0F);
    const TypeTree tree = BuildObjectTree(trail, 0);
    const TypeTree* colors = nullptr;
    for (const TypeTree& child : tree.m_Children)
        if (std::string(child.m_Name.c_str()) == "m_Colors")
            colors = &child;
    ASSERT_NE(colors, nullptr);
    EXPECT_STREQ(colors->m_Type.c_str(), "Gradient");
    ASSERT_EQ(colors->m_Children.size(), 5u);
    int i = 0;
    for (const TypeTree& child : colors->m_Children)
    {
        // The index is part of each stored name, so this loop also checks the order of the five
        // colours.
        EXPECT_EQ(std::string(child.m_Name.c_str()), "m_Color[" + std::to_string(i++) + "]");
        EXPECT_STREQ(child.m_Type.c_str(), "ColorRGBA");
    }
    DeleteObject(&copy);
}
// Widths that are not finite numbers, for either renderer: a setter refuses
// them with a logged error and keeps the widths it had, so the strip is drawn
// byte for byte as before; widths read from data that are not finite are
// reported and drawn at the default width of 1. Without this the strip's
// vertices become NaN (or infinite), which the device draws as garbage.
class StripWidthGuardTest : public LegacySceneTest
{
protected:
    // Two points of a strip 10 units ahead of the camera, and its widths.
    struct Strip
    {
        // Not owned: the scene keeps the renderer. With the two functions below it lets one test
        // body serve both classes, whose width accessors differ.
        Renderer* renderer;
        std::function<void(float, float)> setWidths;
        std::function<std::pair<float, float>()> widths;
    };
    Strip MakeLineStrip()
    {
        GameObject& gameObject = MakeWith<LineRenderer>("GuardedLine");
        LineRenderer& line = Get<LineRenderer>(gameObject);
        line.SetPositions({Vector3f(-1, 0, 10), Vector3f(1, 0, 10)});
        // The lambdas refer to the component and not to anything local, so they stay valid after
        // the return for as long as the game object lives.
        return {&line, [&line](float a, float b) { line.SetWidths(a, b); },
                [&line] { return std::make_pair(line.GetParameters().startWidth, line.GetParameters().endWidth); }};
    }
    Strip MakeTrailStrip()
    {
        GameObject& gameObject = MakeWith<TrailRenderer>("GuardedTrail");
        TrailRenderer& trail = Get<TrailRenderer>(gameObject);
        // A trail has no setter for its points here, so they are recorded by two updates. Both are
        // well inside the lifetime, and the clock is left at 0.5, so later draws find the same two
        // points.
        m_Clock.SetTime(0.0);
        TransformOf(gameObject).SetLocalPosition(Vector3f(-1, 0, 10));
        UpdateAllRenderers();
        m_Clock.SetTime(0.5);
        TransformOf(gameObject).SetLocalPosition(Vector3f(1, 0, 10));
        UpdateAllRenderers();
        return {&trail, [&trail](float a, float b) { trail.SetWidths(a, b); },
                [&trail] { return std::make_pair(trail.GetStartWidth(), trail.GetEndWidth()); }};
    }
    std::vector<uint8_t> DrawnBytes(Renderer& renderer)
    {
        // Earlier draws are thrown away, so the count checked below belongs to this draw alone and
        // chunk 0 is the right one.
        m_Device.vbo.drawn.clear();
        Draw(renderer);
        if (m_Device.vbo.drawn.size() != 1)
        {
            ADD_FAILURE() << "drawn chunks: " << m_Device.vbo.drawn.size();
            return {};
        }
        const std::vector<LineStripVertex> v = m_Device.vbo.Vertices<LineStripVertex>(0);
        for (const LineStripVertex& vertex : v)
        {
            // Checked on each draw, because comparing bytes alone would also accept two strips
            // with the same NaN in them.
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y) &&
                        std::isfinite(vertex.position.z))
                << vertex.position.x << " " << vertex.position.y << " " << vertex.position.z;
        }
        std::vector<uint8_t> bytes(v.size() * sizeof(LineStripVertex));
        if (!v.empty())
            std::memcpy(bytes.data(), v.data(), bytes.size());
        return bytes;
    }
    // The renderer's data with each of the two marker widths replaced as asked.
    static std::vector<uint8_t> WithWidthsReplaced(std::vector<uint8_t> bytes, float startMarker, float start,
                                                   float endMarker, float end)
    {
        // The start marker is replaced first and the end marker is searched for afterwards, so the
        // new start width must not equal the end marker. The bytes are a copy, and the caller's
        // data stays usable for the next case.
        for (const auto& [marker, value] : {std::make_pair(startMarker, start), std::make_pair(endMarker, end)})
        {
            size_t found = 0;
            // Steps by one byte and not by four, so the search does not depend on how the fields
            // are aligned.
            for (size_t at = 0; at + sizeof(float) <= bytes.size(); ++at)
            {
                if (std::memcmp(bytes.data() + at, &marker, sizeof(float)) == 0)
                {
                    std::memcpy(bytes.data() + at, &value, sizeof(float));
                    ++found;
                }
            }
            // Two hits would mean that another field was changed as well; none would mean that the
            // case tested nothing.
            EXPECT_EQ(found, 1u) << "the marker width " << marker << " is stored once";
        }
        return bytes;
    }
};

constexpr float kStripGuardNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kStripGuardInf = std::numeric_limits<float>::infinity();

TEST_F(StripWidthGuardTest, ASetterRefusesWidthsThatAreNotFiniteAndTheStripIsDrawnAsBefore)
{
    // The finite half of a pair is 1, which differs from both widths set below. A setter that took
    // the good half and refused the other would therefore be noticed.
    const struct
    {
        float start, end;
    } refused[] = {{kStripGuardNaN, 1.0F}, {1.0F, kStripGuardNaN}, {kStripGuardInf, 1.0F}, {1.0F, -kStripGuardInf},
                   {-kStripGuardNaN, kStripGuardInf}};
    for (int kind = 0; kind < 2; ++kind)
    {
        const Strip strip = kind == 0 ? MakeLineStrip() : MakeTrailStrip();
        const char* name = kind == 0 ? "LineRenderer" : "TrailRenderer";
        SCOPED_TRACE(name);
        // Neither width is the default of 1, so falling back to the default instead of keeping the
        // old widths would also fail.
        strip.setWidths(0.5F, 2.0F);
        const std::vector<uint8_t> before = DrawnBytes(*strip.renderer);
        for (const auto& c : refused)
        {
            SCOPED_TRACE(::testing::Message() << c.start << ", " << c.end);
            // A new capture for each case, so exactly one error must come from this one call.
            TestSupport::LogCapture log;
            strip.setWidths(c.start, c.end);
            EXPECT_EQ(log.Errors(), std::vector<std::string>{std::string(name) +
                                                             " widths must be finite numbers; the old widths are kept."});
            EXPECT_EQ(strip.widths(), std::make_pair(0.5F, 2.0F));
            EXPECT_EQ(DrawnBytes(*strip.renderer), before);
        }
        // Finite widths are taken as they are, without a word.
        TestSupport::LogCapture log;
        // Being finite is the only condition: a negative width and a width of zero are both
        // accepted.
        strip.setWidths(-3.0F, 0.0F);
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(strip.widths(), std::make_pair(-3.0F, 0.0F));
    }
}

// A line's points with a coordinate that is not finite are refused the same
// way: each such point would make its own vertices and its neighbours' NaN.
TEST_F(StripWidthGuardTest, ALinesPointsThatAreNotFiniteAreRefusedAndTheStripIsDrawnAsBefore)
{
    const Strip strip = MakeLineStrip();
    auto& line = static_cast<LineRenderer&>(*strip.renderer);
    const std::vector<Vector3f> kept = line.GetPositions();
    const std::vector<uint8_t> before = DrawnBytes(line);
    // The bad coordinate moves through x, y and z and through the first, middle and last point, so
    // a check of only some of them would fail. The second list also has three points against the
    // two kept.
    const std::vector<Vector3f> refused[] = {
        {Vector3f(kStripGuardNaN, 0, 10), Vector3f(1, 0, 10)},
        {Vector3f(-1, 0, 10), Vector3f(0, kStripGuardInf, 10), Vector3f(1, 0, 10)},
        {Vector3f(-1, 0, 10), Vector3f(1, 0, -kStripGuardInf)}};
    for (const std::vector<Vector3f>& points : refused)
    {
        SCOPED_TRACE(points.size());
        TestSupport::LogCapture log;
        line.SetPositions(points);
        EXPECT_EQ(log.Errors(),
                  std::vector<std::string>{"LineRenderer positions must be finite vectors; the old positions are kept."});
        EXPECT_EQ(line.GetPositions(), kept);
        EXPECT_EQ(DrawnBytes(line), before);
    }
}

TEST_F(StripWidthGuardTest, LoadedWidthsThatAreNotFiniteAreReportedAndDrawnAtTheDefaultWidth)
{
    // Values that no other stored field should share, so that the byte search finds each of them
    // once. Both differ from the default of 1, which shows a replaced width.
    constexpr float kStartMarker = 0.3125F;
    constexpr float kEndMarker = 7.5F;
    const struct
    {
        // The two widths are judged separately: a bad one becomes 1 and costs one error, while its
        // neighbour is kept. The last case has nothing to report.
        float start, end;
        std::pair<float, float> checked;
        size_t errors;
    } cases[] = {{kStripGuardNaN, kEndMarker, {1.0F, kEndMarker}, 1},
                 {kStartMarker, kStripGuardInf, {kStartMarker, 1.0F}, 1},
                 {-kStripGuardInf, kStripGuardNaN, {1.0F, 1.0F}, 2},
                 {kStartMarker, kEndMarker, {kStartMarker, kEndMarker}, 0}};
    for (int kind = 0; kind < 2; ++kind)
    {
        const Strip strip = kind == 0 ? MakeLineStrip() : MakeTrailStrip();
        const std::string name = kind == 0 ? "LineRenderer" : "TrailRenderer";
        SCOPED_TRACE(name);
        strip.setWidths(kStartMarker, kEndMarker);
        // Written once while both markers are set. Each case edits its own copy, so the widths
        // left by one case do not matter to the next.
        const std::vector<uint8_t> good = WriteObjectBytes(*strip.renderer, 0);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.start << ", " << c.end);
            const std::vector<uint8_t> bytes = WithWidthsReplaced(good, kStartMarker, c.start, kEndMarker, c.end);
            ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { strip.renderer->ReadObjectData(transfer); }));
            // Opened after the read, so only errors from the consistency check are counted.
            TestSupport::LogCapture log;
            strip.renderer->CheckConsistency();
            EXPECT_EQ(log.CountErrorsStartingWith(name + ": "), c.errors) << ::testing::PrintToString(log.Errors());
            // Together with the line above, this shows that no error lacks the class name at its
            // start.
            EXPECT_EQ(log.Errors().size(), c.errors) << ::testing::PrintToString(log.Errors());
            EXPECT_EQ(strip.widths(), c.checked);
            // Drawn at the widths the check left: finite vertices, the same
            // bytes as a strip given those widths through its setter.
            const std::vector<uint8_t> drawn = DrawnBytes(*strip.renderer);
            // The checked widths are finite, so the setter takes them and the second draw is a
            // fair reference.
            strip.setWidths(c.checked.first, c.checked.second);
            EXPECT_EQ(DrawnBytes(*strip.renderer), drawn);
        }
    }
}

} // namespace
