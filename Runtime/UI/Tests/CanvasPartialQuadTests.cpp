// A renderer whose vertex count is not a whole number of quads: its trailing
// partial quad is left out of the batched mesh with a warning, so the quads
// of the elements after it, in its batch or the next, keep their own vertices.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/UI/Tests/CanvasRendererTestSupport.h"

namespace
{
using PartialQuadCorners = std::vector<Vector3f>;

// Batches elements with a broken vertex count next to a sound one and compares the quads the
// meshes really draw with the expected corners. DrawnQuads reads those corners through the index
// buffers, so a wrong vertex offset shows up as wrong corners and not just as a wrong count.
// Warnings picks the warnings out of a log capture, which must be alive before UpdateBatches runs.
class CanvasPartialQuadTest : public canvastest::CanvasRendererSceneTest
{
protected:
    // The corners of every quad the canvas's batched meshes draw (the first
    // three indices and the fifth of its two triangles), ordered by their
    // first corner's x.
    static std::vector<PartialQuadCorners> DrawnQuads(const Canvas& canvas)
    {
        std::vector<PartialQuadCorners> quads;
        for (const auto& entry : canvas.GetBatchedMeshes())
        {
            const Mesh* mesh = entry.second.mesh;
            if (mesh == nullptr || mesh->GetVertexCount() == 0)
                continue;
            StridedPointer<Vector3f> positions = mesh->GetVertexData().ChannelPointer<Vector3f>(kShaderChannelVertex);
            for (size_t subMesh = 0; subMesh < mesh->GetSubMeshCount(); ++subMesh)
            {
                std::vector<uint32_t> indices;
                mesh->GetSubMeshTriangles(indices, static_cast<int>(subMesh));
                // Six indices make one quad. Writing the bound as i + 5 < size, not as size - 5,
                // keeps it from wrapping round when the list is empty.
                for (size_t i = 0; i + 5 < indices.size(); i += 6)
                {
                    // The second triangle shares two corners with the first; its middle index, i +
                    // 4, is the one new corner.
                    quads.push_back({positions[indices[i]], positions[indices[i + 1]], positions[indices[i + 2]],
                                     positions[indices[i + 4]]});
                }
            }
        }
        // The meshes are visited in the container's order, which need not run from left to right.
        // The tests place their elements at different x, so sorting gives one fixed order.
        std::sort(quads.begin(), quads.end(),
                  [](const PartialQuadCorners& a, const PartialQuadCorners& b) { return a[0].x < b[0].x; });
        return quads;
    }
    static PartialQuadCorners CornersOf(const std::vector<UIVertex>& quad)
    {
        PartialQuadCorners corners;
        for (const UIVertex& vertex : quad)
            corners.push_back(vertex.position);
        return corners;
    }
    static std::vector<std::string> Warnings(const TestSupport::LogCapture& log)
    {
        std::vector<std::string> warnings;
        for (const TestSupport::LoggedEntry& entry : log.Entries())
        {
            if (entry.mode == kLogModeWarning)
                warnings.push_back(entry.message);
        }
        return warnings;
    }
};
} // namespace

TEST_F(CanvasPartialQuadTest, ATrailingPartialQuadIsDroppedWithAWarningAndLaterElementsKeepTheirVertices)
{
    // 6, 5 and 7 vertices hold one whole quad and 2, 1 or 3 left over; 3 vertices hold no whole
    // quad at all.
    const struct
    {
        int firstVertexCount;
        bool sameMaterial; // one batch, else the second element starts the next batch
    } cases[] = {{6, true}, {5, true}, {7, true}, {3, true}, {6, false}, {3, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.firstVertexCount << " vertices first, same material " << c.sameMaterial);
        Material& material = MakeUIMaterial("UI");
        Material& other = MakeUIMaterial("Other");
        Canvas& canvas = MakeCanvas("Canvas");
        std::vector<UIVertex> first = Quad(0, 0, 10, 10);
        // Growing appends default vertices, which the loop below moves; shrinking to 3 cuts off
        // the last corner.
        first.resize(static_cast<size_t>(c.firstVertexCount));
        // The leftovers go to (100, 100), far from both quads, so a drawn one would stand out.
        // With 3 vertices the loop does not run.
        for (size_t v = 4; v < first.size(); ++v)
            first[v].position = Vector3f(100, 100, 0);
        const std::vector<UIVertex> second = Quad(30, 0, 10, 10);
        MakeRenderer("First", TransformOf(canvas), first, &material);
        MakeRenderer("Second", TransformOf(canvas), second, c.sameMaterial ? &material : &other);

        const TestSupport::LogCapture log;
        ASSERT_TRUE(canvas.UpdateBatches());
        std::vector<PartialQuadCorners> expected;
        // Expected quads are listed by x as DrawnQuads sorts them: the first at 0, if it has a
        // whole quad, then the second at 30.
        if (c.firstVertexCount >= 4)
            expected.push_back(CornersOf(Quad(0, 0, 10, 10)));
        expected.push_back(CornersOf(second));
        EXPECT_EQ(DrawnQuads(canvas), expected);
        const std::string warning = "Canvas element vertex count " + std::to_string(c.firstVertexCount) +
                                    " is not a multiple of 4: its trailing partial quad is not drawn";
        EXPECT_EQ(Warnings(log), std::vector<std::string>{warning});
        EXPECT_EQ(log.Errors(), std::vector<std::string>{});
        // Each case starts from an empty scene, and the default shader is mapped again for the
        // next case's materials.
        DestroySceneObjects();
        MapDefaultShader();
    }
}

TEST_F(CanvasPartialQuadTest, AnUnchangedPartialQuadWarnsOnceAcrossRebuildsAndAgainForEachNewBadCount)
{
    Material& material = MakeUIMaterial("UI");
    Canvas& canvas = MakeCanvas("Canvas");
    // Extra vertices repeat the last corner, so they stay at x 10 or less and never sort after the
    // moving quad. With 8 vertices the second quad is flat but still whole, and it is drawn.
    const auto withCount = [](int vertexCount) {
        std::vector<UIVertex> vertices = Quad(0, 0, 10, 10);
        vertices.resize(static_cast<size_t>(vertexCount), vertices.back());
        return vertices;
    };
    CanvasRenderer& broken = MakeRenderer("Broken", TransformOf(canvas), withCount(6), &material);
    CanvasRenderer& moving = MakeRenderer("Moving", TransformOf(canvas), Quad(30, 0, 10, 10), &material);
    // Count 6 warns once, then stays quiet through two rebuilds. 7 warns as a new bad count, 8 is
    // whole and silent, and going back to 7 warns again although 7 was reported before.
    const struct
    {
        int vertexCount; // the broken element's count at this step; 0 leaves it as it was
        bool warns;
    } steps[] = {{0, true}, {0, false}, {0, false}, {7, true}, {0, false}, {8, false}, {7, true}, {0, false}};
    const TestSupport::LogCapture log;
    std::vector<std::string> expected;
    // Tracks the vertices the broken element holds now, so steps with 0 still know what to expect.
    int count = 6;
    for (size_t step = 0; step < sizeof(steps) / sizeof(steps[0]); ++step)
    {
        SCOPED_TRACE(testing::Message() << "step " << step << ", count " << steps[step].vertexCount);
        if (steps[step].vertexCount != 0)
        {
            // SetVertices is called only for a new count; in the other steps the canvas rebuilds
            // around an element nobody touched.
            count = steps[step].vertexCount;
            const std::vector<UIVertex> vertices = withCount(count);
            broken.SetVertices(vertices.data(), count);
        }
        // The other element moves every step: the canvas rebuilds its batches.
        const std::vector<UIVertex> movedQuad = Quad(30.0F + static_cast<float>(step), 0, 10, 10);
        moving.SetVertices(movedQuad.data(), static_cast<int>(movedQuad.size()));
        ASSERT_TRUE(canvas.UpdateBatches());
        const std::vector<PartialQuadCorners> quads = DrawnQuads(canvas);
        // 6 / 4 and 7 / 4 give 1 and 8 / 4 gives 2; the moving element adds one more.
        const size_t wholeQuads = static_cast<size_t>(count / 4);
        ASSERT_EQ(quads.size(), wholeQuads + 1);
        EXPECT_EQ(quads.back(), CornersOf(movedQuad));
        if (steps[step].warns)
        {
            expected.push_back("Canvas element vertex count " + std::to_string(count) +
                               " is not a multiple of 4: its trailing partial quad is not drawn");
        }
        // The capture spans all steps and the expected list only grows, so a repeated warning
        // fails at the step where it appears.
        EXPECT_EQ(Warnings(log), expected);
    }
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}
