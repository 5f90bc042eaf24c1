/*
 * Checks what the device base does around the calls it passes on: it keeps the builtin shader
 * parameters in step with projection, view, world and light state, builds immediate shapes, links
 * VBOs into a list and shares equal state objects. Most of the checks drive a recording device and
 * then read its parameter block, or the logs m_Calls and m_DrawnImmediateVertices. The calls pile
 * up in their log, so a test that uses one device for several steps clears it in between. The last
 * test needs no device and calls the projection conversion directly.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"

TEST(GfxDeviceBase, ProjectionFlipNegatesOnceAndRestores)
{
    RecordingGfxDevice device;
    Matrix4x4f projection;
    projection.MakePerspective(60.0F, 1.5F, 0.3F, 100.0F);
    device.SetProjectionMatrix(projection);
    BuiltinShaderParams& block = device.GetBuiltinParamValues();
    // A copy, because block refers to the live values and the flip changes the matrix in place.
    const Matrix4x4f original = block.GetMatrix(kShaderMatProj);

    device.SetProjectionFlipped(true);
    // The repeated call must do nothing. If each call negated the matrix, two of them would cancel
    // out and the checks below would see the unflipped projection.
    device.SetProjectionFlipped(true);
    EXPECT_TRUE(device.IsProjectionFlipped());
    EXPECT_FLOAT_EQ(block.GetVector(kShaderVecProjectionParams).x, -1.0F);
    // The flip negates row 1, the one that yields clip-space y; element (0, 0) shows that x is
    // left alone.
    EXPECT_FLOAT_EQ(block.GetMatrix(kShaderMatProj).Get(1, 1), -original.Get(1, 1));
    EXPECT_FLOAT_EQ(block.GetMatrix(kShaderMatProj).Get(1, 3), -original.Get(1, 3));
    EXPECT_FLOAT_EQ(block.GetMatrix(kShaderMatProj).Get(0, 0), original.Get(0, 0));

    device.SetProjectionFlipped(false);
    EXPECT_FLOAT_EQ(block.GetVector(kShaderVecProjectionParams).x, 1.0F);
    // Compared exactly and not within a tolerance, since changing a float's sign twice loses
    // nothing.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block.GetMatrix(kShaderMatProj)[i], original[i]) << "element " << i;
}

TEST(GfxDeviceBase, WorldMatrixTypeSetsNormalizationAndWinding)
{
    struct Case
    {
        int type, normalization, odd;
    };
    // The low two bits of the type give the normalization and the next bit gives the odd flag: 6
    // is binary 110, so normalization 2 and odd 1.
    const Case cases[] = {{0, 0, 0}, {6, 2, 1}, {1, 1, 0}, {4, 0, 1}, {7, 3, 1}};
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        Matrix4x4f world;
        world.MakeTranslation(Vector3f(1, 2, 3));
        device.SetWorldMatrixAndType(world, c.type);
        // Must hold before the log is indexed. The device is new for each case, so the two entries
        // come from this one call, with the matrix set before the normalization.
        ASSERT_EQ(device.m_Calls.size(), 2u);
        EXPECT_EQ(device.m_Calls[0], "SetWorldMatrix");
        EXPECT_EQ(device.m_Calls[1], "SetNormalizationAndWinding " + std::to_string(c.normalization) + " " + std::to_string(c.odd));
        EXPECT_EQ(device.GetWorldMatrix().GetPosition().y, 2.0F);
    }
}

TEST(GfxDeviceBase, PointAndSpotLightParameters)
{
    RecordingGfxDevice device;
    Matrix4x4f view;
    // A pure translation, so it moves positions (w = 1) and leaves directions (w = 0) as they are:
    // the point light at z = 3 ends up at 3 - 10 = -7 in view space.
    view.MakeTranslation(Vector3f(0.0F, 0.0F, -10.0F));
    device.SetViewMatrix(view);
    BuiltinShaderParams& block = device.GetBuiltinParamValues();

    GfxVertexLight point;
    point.position = Vector4f(1.0F, 2.0F, 3.0F, 1.0F);
    point.color = ColorRGBA(0.5F, 0.25F, 1.0F, 1.0F);
    point.range = 4.0F;
    point.quadAtten = 0.3F;
    point.spotAngle = 0.0F;
    device.SetLight(2, point);
    EXPECT_EQ(block.GetVector(kShaderVecLightColor0 + 2), Vector4f(0.5F, 0.25F, 1.0F, 1.0F));
    EXPECT_EQ(block.GetVector(kShaderVecLightPosition0 + 2), Vector4f(1.0F, 2.0F, -7.0F, 1.0F));
    EXPECT_EQ(block.GetVector(kShaderVecSpotDirection0 + 2), Vector4f(0.0F, 0.0F, 1.0F, 0.0F));
    // A spot angle of 0 gives the fixed pair -1 and 1 in x and y. The quadratic attenuation
    // follows unchanged, then the squared range, 4 * 4 = 16.
    EXPECT_EQ(block.GetVector(kShaderVecLightAtten0 + 2), Vector4f(-1.0F, 1.0F, 0.3F, 16.0F));

    GfxVertexLight spot = point;
    spot.spotAngle = 60.0F;
    spot.spotDirection = Vector4f(0.0F, 0.0F, 1.0F, 0.0F);
    device.SetLight(3, spot);
    // The full cone angle in radians. For 60 degrees, x is the cosine of 30 degrees (0.866), and y
    // is 1 / (0.966 - 0.866), about 10.01, taken between a quarter and a half of the angle.
    const float a = 60.0F / 360.0F * 2.0F * 3.1415927F;
    const Vector4f atten = block.GetVector(kShaderVecLightAtten0 + 3);
    EXPECT_FLOAT_EQ(atten.x, std::cos(a / 2));
    EXPECT_FLOAT_EQ(atten.y, 1.0F / (std::cos(a / 4) - std::cos(a / 2)));
    EXPECT_EQ(block.GetVector(kShaderVecSpotDirection0 + 3), Vector4f(-0.0F, -0.0F, -1.0F, 0.0F));

    GfxVertexLight directional = point;
    directional.type = 1;
    directional.position = Vector4f(0.0F, 1.0F, 0.0F, 0.0F);
    device.SetLight(0, directional);
    // With type 1 the position field carries a direction and is stored negated; its w of 0 keeps
    // the view translation out of it.
    EXPECT_EQ(block.GetVector(kShaderVecLightPosition0), Vector4f(0.0F, -1.0F, 0.0F, 0.0F));
}

TEST(GfxDeviceBase, ImmediateShapes)
{
    RecordingGfxDevice device;
    device.ImmediateShape(kImmediateShapeCube, 1.0F, 2.0F, 3.0F, 0.5F);
    // Six faces of four corners. The size is half an edge, so each coordinate lies exactly 0.5
    // from the centre.
    ASSERT_EQ(device.m_DrawnImmediateVertices.size(), 24u);
    EXPECT_EQ(device.m_Calls.front(), "ImmediateBegin " + std::to_string(kPrimitiveQuads));
    for (const RecordingGfxDevice::Vertex& v : device.m_DrawnImmediateVertices)
    {
        EXPECT_FLOAT_EQ(std::fabs(v.x - 1.0F), 0.5F);
        EXPECT_FLOAT_EQ(std::fabs(v.y - 2.0F), 0.5F);
        EXPECT_FLOAT_EQ(std::fabs(v.z - 3.0F), 0.5F);
    }

    device.m_Calls.clear();
    device.ImmediateShape(kImmediateShapeSphere, 0.0F, 0.0F, 0.0F, 2.0F);
    // Twelve pentagons, each a fan of three triangles with three vertices: 12 * 3 * 3 = 108.
    ASSERT_EQ(device.m_DrawnImmediateVertices.size(), 108u);
    EXPECT_EQ(device.m_Calls.front(), "ImmediateBegin " + std::to_string(kPrimitiveTriangles));
    const float scale = 1.258408F * 2.0F;
    bool foundTopCorner = false, foundRingCorner = false;
    for (const RecordingGfxDevice::Vertex& v : device.m_DrawnImmediateVertices)
    {
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), scale, 1e-4F);
        foundTopCorner |= std::fabs(v.x / scale - 0.607F) < 1e-3F && std::fabs(v.y) < 1e-3F && std::fabs(v.z / scale - 0.795F) < 1e-3F;
        foundRingCorner |= std::fabs(v.x / scale - 0.188F) < 1e-3F && std::fabs(v.y / scale - 0.577F) < 1e-3F;
    }
    EXPECT_TRUE(foundTopCorner);
    EXPECT_TRUE(foundRingCorner);
    // Every fan triangle is a piece of a regular pentagon: its first two edges are
    // an edge of the solid (0.7136 at unit radius) or a diagonal (1.1547).
    for (size_t t = 0; t < 108; t += 3)
    {
        const RecordingGfxDevice::Vertex& a = device.m_DrawnImmediateVertices[t];
        const RecordingGfxDevice::Vertex& b = device.m_DrawnImmediateVertices[t + 1];
        const RecordingGfxDevice::Vertex& c = device.m_DrawnImmediateVertices[t + 2];
        // The first vertex is the one a fan shares, so bc is an edge of the solid in all three
        // triangles, while ab is an edge in the first and a diagonal in the next two.
        const float bc = std::sqrt((b.x - c.x) * (b.x - c.x) + (b.y - c.y) * (b.y - c.y) + (b.z - c.z) * (b.z - c.z));
        const float ab = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        EXPECT_NEAR(bc / scale, 0.7136F, 2e-3F) << "triangle " << t / 3;
        EXPECT_TRUE(std::fabs(ab / scale - 0.7136F) < 2e-3F || std::fabs(ab / scale - 1.1547F) < 2e-3F) << "triangle " << t / 3;
    }

    device.m_Calls.clear();
    // The sphere's vertices are still there, so without this the empty check below could not tell
    // that nothing was drawn.
    device.m_DrawnImmediateVertices.clear();
    TestSupport::LogCapture log;
    device.ImmediateShape(2, 0.0F, 0.0F, 0.0F, 1.0F);
    EXPECT_TRUE(log.HasError("Unknown ImmediateShape"));
    EXPECT_TRUE(device.m_Calls.empty());
    EXPECT_TRUE(device.m_DrawnImmediateVertices.empty());
}

TEST(GfxDeviceBase, VBOListLinksAtTheFrontAndWalks)
{
    class CountingVBO : public NullVBO
    {
    public:
        void MarkBuffersLost() override { ++lost; }
        void Recreate() override { ++recreated; }
        int lost = 0, recreated = 0;
    };
    ScopedRecordingGfxDevice device;
    CountingVBO a, b;
    device->LinkVBO(a);
    device->LinkVBO(b);
    // The VBO linked last comes first.
    EXPECT_EQ(device->GetVBOList().First()->GetOwner(), &b);
    MarkAllVBOsLost(*device);
    RecreateAllVBOs(*device);
    EXPECT_EQ(a.lost + b.lost, 2);
    EXPECT_EQ(a.recreated + b.recreated, 2);
    VBO* created = device->CreateVBO();
    // CreateVBO links the new object by itself, 2 + 1 = 3, and DeleteVBO takes it out again.
    EXPECT_EQ(device->GetVBOList().Count(), 3u);
    device->DeleteVBO(created);
    EXPECT_EQ(device->GetVBOList().Count(), 2u);
}

TEST(GfxDeviceBase, StateObjectsAreInterned)
{
    RecordingGfxDevice device;
    GfxBlendState blend;
    blend.srcBlend = kBlendSrcAlpha;
    // Equal descriptions must yield the same pointer, and one changed field a different one.
    DeviceBlendState* first = device.CreateBlendState(blend);
    EXPECT_EQ(device.CreateBlendState(blend), first);
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    EXPECT_NE(device.CreateBlendState(blend), first);
    GfxDepthState depth;
    EXPECT_EQ(device.CreateDepthState(depth), device.CreateDepthState(depth));
}

TEST(GfxDeviceBase, ProjectionForDeviceDepth)
{
    Matrix4x4f m;
    m.MakePerspective(60.0F, 1.0F, 1.0F, 10.0F);
    EXPECT_TRUE(CompareApproximately(GetProjectionForDeviceDepth(m, true, true), m, 1e-7F));
    const Matrix4x4f d = GetProjectionForDeviceDepth(m, false, true);
    EXPECT_FLOAT_EQ(d.Get(1, 1), -m.Get(1, 1));
    // Depth becomes 0.5 * z + 0.5 * w, which takes z = -w to 0 and leaves z = w at w, so a range
    // of -1 to 1 turns into 0 to 1.
    EXPECT_FLOAT_EQ(d.Get(2, 2), 0.5F * m.Get(2, 2) + 0.5F * m.Get(3, 2));
}
