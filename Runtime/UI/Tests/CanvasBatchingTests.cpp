// Canvas batching: depths from overlaps (touching counts), the sort that
// brings equal materials together, batches and their split into meshes of
// at most 65535 vertices, the canvas-space vertices with their colours in
// gamma and linear space, and the quad indices.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/UI/CanvasBatching.h"

namespace
{
// The default of 4 vertices is one quad. The vertex pointer is not set here, which is enough for
// depths, sorting and batching; tests that write vertices have to set it themselves.
CanvasElement CanvasBatchElement(int32_t material, int32_t texture, const Rectf& rect, int32_t order,
                                 int32_t vertexCount = 4)
{
    CanvasElement element;
    element.materialId = material;
    element.textureId = texture;
    element.canvasRect = rect;
    element.order = order;
    element.vertexCount = vertexCount;
    return element;
}

std::vector<int32_t> CanvasBatchVertexCounts(const std::vector<int32_t>& counts)
{
    return counts;
}

// The mesh groups for batches of the given vertex counts.
std::vector<CanvasMeshGroup> CanvasBatchPlan(const std::vector<int32_t>& counts)
{
    std::vector<CanvasBatch> batches;
    for (int32_t count : counts)
    {
        // The batches carry a vertex count and no elements, so the planned meshes follow from the
        // counts and their order.
        CanvasBatch batch;
        batch.vertexCount = count;
        batches.push_back(batch);
    }
    std::vector<CanvasMeshGroup> meshes;
    PlanCanvasMeshes(batches, meshes);
    return meshes;
}
} // namespace

TEST(CanvasBatchingTest, TouchingRectanglesOverlapAndSeparateOnesDoNot)
{
    // Covers 0 to 10 on both axes. Each touching pair is tried in both argument orders, so a test
    // that is strict on one side alone would fail.
    const Rectf left(0, 0, 10, 10);
    EXPECT_TRUE(CanvasRectsOverlap(left, Rectf(10, 0, 5, 5))) << "right edge on left edge";
    EXPECT_TRUE(CanvasRectsOverlap(Rectf(10, 0, 5, 5), left)) << "left edge on right edge";
    EXPECT_TRUE(CanvasRectsOverlap(left, Rectf(0, 10, 5, 5))) << "top edge on bottom edge";
    EXPECT_TRUE(CanvasRectsOverlap(Rectf(0, 10, 5, 5), left)) << "bottom edge on top edge";
    EXPECT_FALSE(CanvasRectsOverlap(left, Rectf(10.001F, 0, 5, 5)));
    // Spans -6 to -1 in y, a full unit below the rectangle.
    EXPECT_FALSE(CanvasRectsOverlap(left, Rectf(0, -6, 5, 5)));
}

TEST(CanvasBatchingTest, ImagesSeparatedByANonOverlappingTextBatchTogether)
{
    const CanvasElement elements[] = {
        CanvasBatchElement(1, 7, Rectf(0, 0, 10, 10), 0),
        CanvasBatchElement(2, 8, Rectf(100, 0, 10, 10), 1),
        CanvasBatchElement(1, 7, Rectf(200, 0, 10, 10), 2),
    };
    std::vector<int32_t> depths;
    ComputeCanvasElementDepths(elements, 3, depths);
    // The text spans 100 to 110 in x and touches neither image, so nothing has to be drawn above
    // anything else and all three share depth 0.
    EXPECT_EQ(depths, (std::vector<int32_t>{0, 0, 0}));
    std::vector<const CanvasElement*> sorted;
    SortCanvasElements(elements, 3, depths, sorted);
    // At equal depth the sort may move the later image ahead of the text to stand beside its
    // equal. The result holds pointers into `elements`, which therefore has to outlive the sorted
    // list and the batches built from it.
    EXPECT_EQ(sorted, (std::vector<const CanvasElement*>{&elements[0], &elements[2], &elements[1]}));
    std::vector<CanvasBatch> batches;
    BuildCanvasBatches(sorted, batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].elementCount, 2u);
    // Two quads of 4 vertices each.
    EXPECT_EQ(batches[0].vertexCount, 8);
    EXPECT_EQ(batches[1].elementCount, 1u);
}

TEST(CanvasBatchingTest, AnOverlappingOtherMaterialDrawsAfterEveryDepthZeroElement)
{
    // Image, text over it, then a later image of the first material elsewhere.
    const CanvasElement elements[] = {
        CanvasBatchElement(1, 7, Rectf(0, 0, 10, 10), 0),
        CanvasBatchElement(2, 8, Rectf(5, 5, 10, 10), 1),
        CanvasBatchElement(1, 7, Rectf(200, 0, 10, 10), 2),
        CanvasBatchElement(0, 7, Rectf(0, 0, 10, 10), 3),
        CanvasBatchElement(1, 7, Rectf(0, 0, 10, 10), 4, 0),
    };
    std::vector<int32_t> depths;
    ComputeCanvasElementDepths(elements, 5, depths);
    // No material or no vertices: not drawn.
    EXPECT_EQ(depths, (std::vector<int32_t>{0, 1, 0, -1, -1}));
    std::vector<const CanvasElement*> sorted;
    SortCanvasElements(elements, 5, depths, sorted);
    // Depth outranks the given order: the image with order 2 comes before the text with order 1.
    // Elements of depth -1 are missing from the list.
    EXPECT_EQ(sorted, (std::vector<const CanvasElement*>{&elements[0], &elements[2], &elements[1]}));
}

TEST(CanvasBatchingTest, BlocksOfSixteenFindOverlapsFarBack)
{
    // An element in the third block overlaps only the very first one.
    std::vector<CanvasElement> elements;
    elements.push_back(CanvasBatchElement(1, 0, Rectf(0, 0, 10, 10), 0));
    // This row lies at y 500 to 510 with gaps of 90 between neighbours, so it overlaps neither
    // itself nor the elements near the origin.
    for (int i = 1; i < 40; ++i)
        elements.push_back(CanvasBatchElement(1, 0, Rectf(100.0F * i, 500, 10, 10), i));
    elements.push_back(CanvasBatchElement(2, 0, Rectf(5, 5, 1, 1), 40));
    // An element without vertices (not a number as its rect) changes nothing.
    CanvasElement empty = CanvasBatchElement(1, 0, Rectf(NAN, NAN, NAN, NAN), 41, 0);
    // Placed second, in the same block of sixteen as the first element, whose overlap must still
    // be found. The insertion moves the last element to index 41, which is in the third block (32
    // to 47).
    elements.insert(elements.begin() + 1, empty);
    std::vector<int32_t> depths;
    ComputeCanvasElementDepths(elements.data(), elements.size(), depths);
    // One above the first element's 0: their materials differ and the small rectangle at (5, 5)
    // lies inside the first.
    EXPECT_EQ(depths.back(), 1);
    EXPECT_EQ(depths[1], -1);
}

TEST(CanvasBatchingTest, BatchesSplitIntoMeshesAtTheVertexLimit)
{
    // A batch that would take the group past 65535 starts a new one: 40000 + 30000 is split, 30000
    // + 30000 is not. This also holds while the group is still empty, so a first batch of 70000
    // leaves an empty group (0, 0) ahead of its own, and the 100 and 200 after it share the next.
    // No batches at all still give one empty group.
    const struct
    {
        std::vector<int32_t> batches;
        // Index of the first batch, then the number of batches.
        std::vector<std::pair<size_t, size_t>> meshes;
    } cases[] = {
        {{40000, 30000}, {{0, 1}, {1, 1}}},
        {{30000, 30000}, {{0, 2}}},
        {{70000, 100, 200}, {{0, 0}, {0, 1}, {1, 2}}},
        {{80000}, {{0, 0}, {0, 1}}},
        {{}, {{0, 0}}},
    };
    for (const auto& entry : cases)
    {
        const std::vector<CanvasMeshGroup> meshes = CanvasBatchPlan(CanvasBatchVertexCounts(entry.batches));
        // Fatal on a mismatch, because the loop below indexes the expected list by the actual
        // size.
        ASSERT_EQ(meshes.size(), entry.meshes.size()) << entry.batches.size();
        for (size_t i = 0; i < meshes.size(); ++i)
        {
            EXPECT_EQ(meshes[i].firstBatch, entry.meshes[i].first) << i;
            EXPECT_EQ(meshes[i].batchCount, entry.meshes[i].second) << i;
        }
    }
}

TEST(CanvasBatchingTest, AMeshOverTheLimitLogsAndGetsNoVertices)
{
    // Real vertex data stands behind the element, so the refusal can come from the count and not
    // from a missing pointer.
    std::vector<UIVertex> quadVertices(80000);
    CanvasElement element = CanvasBatchElement(1, 0, Rectf(0, 0, 1, 1), 0, 80000);
    element.vertices = quadVertices.data();
    const CanvasElement* sorted[] = {&element};
    CanvasBatch batch;
    batch.first = sorted;
    batch.elementCount = 1;
    batch.vertexCount = 80000;
    // Starts with three entries to show that a refused mesh empties the output instead of leaving
    // old vertices in it.
    std::vector<UIVertex> vertices(3);
    std::vector<CanvasBatchBounds> bounds;
    const EngineRunScope engine;
    const TestSupport::LogCapture log;
    EXPECT_FALSE(WriteCanvasMeshVertices(&batch, 1, 1.0F, false, vertices, bounds));
    EXPECT_TRUE(vertices.empty());
    // One error for the one oversized element; checked fatally because its text is read next.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "Canvas element contains more than 65535 vertices. This is not supported");
}

TEST(CanvasBatchingTest, VerticesAreTakenToCanvasSpaceAndColouredInGammaAndLinearSpace)
{
    UIVertex quad[4];
    for (int i = 0; i < 4; ++i)
    {
        quad[i].position = Vector3f(static_cast<float>(i), 1, 0);
        quad[i].color = PackedColorRGBA(128, 255, 0, 255);
    }
    CanvasElement element = CanvasBatchElement(1, 0, Rectf(0, 0, 4, 1), 0);
    element.vertices = quad;
    // Elements 12 and 13 of the matrix are its x and y translation, so the last vertex goes from
    // (3, 1) to (13, 21).
    element.toCanvas.m_Data[12] = 10;
    element.toCanvas.m_Data[13] = 20;
    element.groupAlpha = 0.5F;
    const CanvasElement* sorted[] = {&element};
    CanvasBatch batch;
    batch.first = sorted;
    batch.elementCount = 1;
    batch.vertexCount = 4;

    std::vector<UIVertex> vertices;
    std::vector<CanvasBatchBounds> bounds;
    ASSERT_TRUE(WriteCanvasMeshVertices(&batch, 1, 1.0F, false, vertices, bounds));
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[3].position, Vector3f(13, 21, 0));
    EXPECT_EQ(vertices[0].color.r, 128);
    // 255 x 0.5 = 127.5, rounded up to 128.
    EXPECT_EQ(vertices[0].color.a, 128) << "group alpha 0.5";
    // The bounds are those of the moved vertices: x runs from 10 to 13 and y is 21 throughout.
    EXPECT_EQ(bounds[0].min, Vector3f(10, 21, 0));
    EXPECT_EQ(bounds[0].max, Vector3f(13, 21, 0));

    // The same vectors are passed again, so the values read below must have replaced those of the
    // gamma run.
    ASSERT_TRUE(WriteCanvasMeshVertices(&batch, 1, 1.0F, true, vertices, bounds));
    // 128 / 255 is about 0.502, in linear space about 0.2158, and times 255 about 55.
    EXPECT_EQ(vertices[0].color.r, 55) << "byte 128 in linear space";
    EXPECT_EQ(vertices[0].color.g, 255);
    EXPECT_EQ(vertices[0].color.a, 128) << "alpha is never converted";

    // The canvas alpha is rounded to a byte first; NaN counts as 0.
    element.groupAlpha = 1.0F;
    // With the group alpha back at 1, the zero comes from the canvas alpha alone.
    ASSERT_TRUE(WriteCanvasMeshVertices(&batch, 1, NAN, false, vertices, bounds));
    EXPECT_EQ(vertices[0].color.a, 0);
    element.color = ColorRGBA(NAN, 1, 1, 1);
    ASSERT_TRUE(WriteCanvasMeshVertices(&batch, 1, 1.0F, false, vertices, bounds));
    EXPECT_EQ(vertices[0].color.r, 0) << "a NaN colour counts as 0";
}

TEST(CanvasBatchingTest, GammaToLinearKeepsItsThreeRanges)
{
    // Low values lie on the straight part of the curve, a plain division.
    EXPECT_FLOAT_EQ(CanvasGammaToLinear(0.04F), 0.04F / 12.92F);
    EXPECT_NEAR(CanvasGammaToLinear(128.0F / 255.0F), 0.2158F, 1e-4);
    EXPECT_FLOAT_EQ(CanvasGammaToLinear(1.0F), 1.0F);
    // The bare power gives about 5.28 here, while the formula with the offset would give about
    // 4.95, so the two can be told apart. At exactly 1 both yield 1.
    EXPECT_FLOAT_EQ(CanvasGammaToLinear(2.0F), std::pow(2.0F, 2.4F)) << "no offset at 1 and above";
    EXPECT_EQ(CanvasChannelToByte(NAN), 0);
    // Values above 1 are clamped to the largest byte, and 0.5 x 255 = 127.5 rounds up to 128.
    EXPECT_EQ(CanvasChannelToByte(2.0F), 255);
    EXPECT_EQ(CanvasChannelToByte(0.5F), 128);
}

TEST(CanvasBatchingTest, QuadsAreIndexedAsTwoTrianglesAndPartialQuadsAreLeftOut)
{
    std::vector<uint16_t> indices;
    // Ten vertices hold two whole quads, hence 12 indices; vertices 8 and 9 stay unused.
    FillCanvasQuadIndices(10, indices);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    // 65532 is the largest multiple of four within the 65535 limit, giving 16383 quads. The size
    // also shows that the earlier indices were replaced and not added to.
    FillCanvasQuadIndices(65532, indices);
    ASSERT_EQ(indices.size(), 16383u * 6);
    // The last quad starts at 65528 and ends its indices with 65530, 65531, 65528, so the highest
    // one still fits 16 bits.
    EXPECT_EQ(indices[indices.size() - 2], 65531);
}

TEST(CanvasBatchingTest, ElementBoundsAreCentreAndExtentsAndZeroWithoutVertices)
{
    CanvasElement element;
    element.localMin = Vector3f(-2, 0, 0);
    element.localMax = Vector3f(4, 10, 0);
    element.vertexCount = 4;
    const AABB bounds = CanvasElementBounds(element);
    // The middle of -2 and 4 is 1, and the extent is half the size: 6 x 10 gives 3 x 5.
    EXPECT_EQ(bounds.GetCenter(), Vector3f(1, 5, 0));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(3, 5, 0));
    // The local corners are still set, so the zero bounds come from the missing vertices.
    element.vertexCount = 0;
    EXPECT_EQ(CanvasElementBounds(element), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_EQ(CanvasElementBounds(CanvasElement()), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))) << "empty bounds";
}

// Compares the rectangle with the box that TransformAABBCorners makes from the same corners. The
// placements add rotation about z with uneven scale, then rotation about three axes with a
// mirrored x, where the minimum and maximum corners change places.
TEST(CanvasBatchingTest, AnElementsRectIsTheBoxAroundItsTransformedCorners)
{
    const struct
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
    } placements[] = {
        {Vector3f(0, 0, 0), Quaternionf::Identity(), Vector3f(1, 1, 1)},
        {Vector3f(5, -3, 2), QuaternionFromEuler(Vector3f(0, 0, 0.5236F)), Vector3f(2, 0.5F, 1)},
        {Vector3f(-7, 4, 0), QuaternionFromEuler(Vector3f(0.7F, 0.4F, 1.2F)), Vector3f(-1, 3, 2)},
    };
    const Vector3f localMin(-4, 1, -1);
    const Vector3f localMax(6, 9, 3);
    for (const auto& placement : placements)
    {
        Matrix4x4f toCanvas;
        toCanvas.MakePositionRotationScale(placement.position, placement.rotation, placement.scale);
        // AABB takes centre and half size, here (1, 5, 1) and (5, 4, 2). Unmoved, that is the
        // rectangle (-4, 1, 10, 8).
        const AABB corners = TransformAABBCorners(AABB((localMin + localMax) * 0.5F, (localMax - localMin) * 0.5F), toCanvas);
        const Rectf rect = CanvasElementRectInCanvas(localMin, localMax, toCanvas);
        const Vector3f low = corners.GetCenter() - corners.GetExtent();
        EXPECT_NEAR(rect.x, low.x, 1e-4F);
        EXPECT_NEAR(rect.y, low.y, 1e-4F);
        EXPECT_NEAR(rect.width, 2.0F * corners.GetExtent().x, 1e-4F);
        EXPECT_NEAR(rect.height, 2.0F * corners.GetExtent().y, 1e-4F);
    }
    // A minimum above the maximum stands for bounds no point was added to. The infinities of
    // opposite sign meet in the sums and leave NaN instead of a huge rectangle that would overlap
    // everything.
    const Rectf empty = CanvasElementRectInCanvas(Vector3f(INFINITY, INFINITY, INFINITY),
                                                  Vector3f(-INFINITY, -INFINITY, -INFINITY), Matrix4x4f::Identity());
    EXPECT_TRUE(std::isnan(empty.x)) << "empty bounds give no usable rectangle";
}
