// Blit on the recording device: the full-screen quad at z 0.1 with its
// texture coordinates (flipped for a flipped source, scaled to the data of
// a partly filled allocation), all passes or one, the refused pass, the
// source as "_MainTex" and the destination made current.
#include <gtest/gtest.h>
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Camera/Tests/CameraTargetTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
// A texture whose data fills part of its allocation.
class PartialTexture : public Texture
{
    ORVEL_OBJECT_CLASS(PartialTexture, Texture, 203)
public:
    PartialTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<PartialTexture>(&ProduceObject<PartialTexture>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    // A member rather than a constant, because the tests switch between the partly filled kind and
    // a plain 2D one.
    int GetDimension() const override { return dimension; }
    // 48 of 64 columns and 24 of 32 rows hold data, so both axes scale by 0.75.
    int GetDataWidth() const override { return 48; }
    int GetDataHeight() const override { return 24; }
    int GetGLWidth() const override { return 64; }
    int GetGLHeight() const override { return 32; }
    // Negative for a texture sampled upside down.
    void SetTexelHeight(float height) { SetTexelSize(1.0F / 64.0F, height); }
    int dimension = kBlitPartialAllocationDimension;
};

// Two passes, so that drawing one pass and drawing all of them give different quad counts.
const char kTwoPassBlitShader[] = "Shader \"Two\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                                  " SubShader { Pass { ZTest Always } Pass { ZTest Always } } }";

class BlitTest : public CameraTargetTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraTargetTest::RegisterExtraClassCallbacks();
        PartialTexture::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // These textures are destroyed before the base fixture tears down. The list is collected
        // first, so destroying them does not disturb the search.
        std::vector<Object*> textures;
        FindAllObjectsOfClass(PartialTexture::kClassID, &textures, false);
        for (Object* texture : textures)
            DestroyObjectImmediate(texture);
        CameraTargetTest::TearDown();
    }
    size_t QuadCount()
    {
        // A full-screen quad opens one immediate-mode block, so counting the recorded begin calls
        // counts quads. The count runs from the last time m_Calls was cleared.
        return std::count(m_Device->m_Calls.begin(), m_Device->m_Calls.end(), "ImmediateBegin 2");
    }
    Material& TwoPassMaterial() { return *Material::CreateWithShader(&MakeShader(kTwoPassBlitShader), 0); }
};

TEST_F(BlitTest, PassMinusOneDrawsEveryPassAndABadPassNone)
{
    Material& material = TwoPassMaterial();
    ASSERT_EQ(material.GetPassCount(), 2);
    RenderTexture& destination = MakeRenderTexture(32, 32);
    TestSupport::LogCapture log;
    // -1 draws both passes, while 0 and 1 draw one each. 2 lies just past the last pass and -2 is
    // negative without being the special value, so both are refused with one error.
    struct Case
    {
        int pass;
        size_t quads;
        bool error;
    } cases[] = {{-1, 2, false}, {0, 1, false}, {1, 1, false}, {2, 0, true}, {-2, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        m_Device->m_Calls.clear();
        // The log grows through all the cases, so each one compares against its own starting
        // count.
        const size_t errorsBefore = log.Errors().size();
        Blit(nullptr, &destination, &material, c.pass, kBlitSetRenderTarget);
        EXPECT_EQ(QuadCount(), c.quads);
        EXPECT_EQ(log.Errors().size() - errorsBefore, c.error ? 1u : 0u);
        if (c.error)
        {
            EXPECT_EQ(log.Errors().back(), "Invalid pass number for Graphics.Blit");
        }
        // Checked for the refused passes too: the destination is made current even when nothing is
        // drawn.
        EXPECT_EQ(GetCurrentRenderTexture(), &destination);
        EXPECT_FALSE(m_Device->IsInsideFrame()) << "the frame the blit opened is closed";
    }
}

TEST_F(BlitTest, TheQuadLiesAtDepthPointOneWithCoordinatesFlippedAndScaledForItsSource)
{
    Material& material = TwoPassMaterial();
    RenderTexture& upright = MakeRenderTexture(16, 16);
    ASSERT_TRUE(upright.Create());
    ASSERT_GT(upright.GetTexelSizeY(), 0.0F);
    PartialTexture& flipped = Make<PartialTexture>();
    // With the plain 2D kind only the flip applies, so flip and scale are tested apart as well as
    // together in partialFlipped.
    flipped.dimension = kTexDim2D;
    flipped.SetTexelHeight(-1.0F / 32.0F);
    PartialTexture& partial = Make<PartialTexture>();
    partial.SetTexelHeight(1.0F / 32.0F);
    PartialTexture& partialFlipped = Make<PartialTexture>();
    partialFlipped.SetTexelHeight(-1.0F / 32.0F);
    PartialTexture& whole = Make<PartialTexture>();
    // Its data also covers 48 by 24 of a 64 by 32 allocation, yet the full 0 to 1 range is
    // expected: the dimension decides on scaling, not the sizes alone.
    whole.dimension = kTexDim2D;

    typedef RecordingGfxDevice::Vertex V;
    // A flip replaces v with 1 - v, or with 0.75 - v once the coordinates are scaled. The first
    // corner has v = 0, so it gets 1 for the flipped source and 0.75 for the partial flipped one.
    struct Case
    {
        const char* name;
        Texture* source;
        std::vector<V> texCoords;
    } cases[] = {
        {"upright", &upright, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
        {"flipped", &flipped, {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
        {"partial", &partial, {{0, 0, 0}, {0, 0.75F, 0}, {0.75F, 0.75F, 0}, {0.75F, 0, 0}}},
        {"partial flipped", &partialFlipped, {{0, 0.75F, 0}, {0, 0, 0}, {0.75F, 0, 0}, {0.75F, 0.75F, 0}}},
        {"other kind", &whole, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
    };
    // The expected coordinates above list their corners in this same order, since the two are
    // compared index by index.
    const std::vector<V> corners = {{0, 0, 0.1F}, {0, 1, 0.1F}, {1, 1, 0.1F}, {1, 0, 0.1F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared by hand, so that exactly four coordinates, those of this case, are left to
        // compare.
        m_Device->m_ImmediateTexCoords.clear();
        Blit(c.source, nullptr, &material, 0, kBlitSetRenderTarget);
        EXPECT_EQ(material.GetTexture(FastPropertyName("_MainTex")), c.source);
        ASSERT_EQ(m_Device->m_DrawnImmediateVertices.size(), 4u);
        ASSERT_EQ(m_Device->m_ImmediateTexCoords.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(m_Device->m_DrawnImmediateVertices[i].x, corners[i].x);
            EXPECT_FLOAT_EQ(m_Device->m_DrawnImmediateVertices[i].y, corners[i].y);
            EXPECT_FLOAT_EQ(m_Device->m_DrawnImmediateVertices[i].z, corners[i].z);
            EXPECT_FLOAT_EQ(m_Device->m_ImmediateTexCoords[i].x, c.texCoords[i].x) << i;
            EXPECT_FLOAT_EQ(m_Device->m_ImmediateTexCoords[i].y, c.texCoords[i].y) << i;
        }
    }
}

TEST_F(BlitTest, TheDeviceMatricesComeBackAfterTheFullScreenQuad)
{
    Material& material = TwoPassMaterial();
    Matrix4x4f view, projection;
    // Six different factors, none of them 1, so that a lost matrix, a leftover identity or the two
    // swapped would all show.
    view.MakeScale(Vector3f(2.0F, 3.0F, 4.0F));
    projection.MakeScale(Vector3f(5.0F, 6.0F, 7.0F));
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetViewMatrix(view);
    Blit(nullptr, nullptr, &material, -1, 0);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(m_Device->GetViewMatrix()[i], view[i]) << i;
        EXPECT_EQ(m_Device->GetProjectionMatrix()[i], projection[i]) << i;
    }
}

TEST_F(BlitTest, BlitWithMaterialCopiesWithTheBlitCopyShaderKeptForLater)
{
    RenderTexture& source = MakeRenderTexture(16, 16);
    RenderTexture& destination = MakeRenderTexture(16, 16);
    // Without the shader this call draws nothing, and the later call still succeeds, so the
    // missing shader is not remembered as a lasting failure.
    BlitWithMaterial(&source, &destination);
    EXPECT_EQ(QuadCount(), 0u) << "no copy shader, nothing drawn";

    AddBlitCopyShader();
    BlitWithMaterial(&source, &destination);
    // The recorded calls were not cleared in between, so 1 is the total of both blits.
    EXPECT_EQ(QuadCount(), 1u);
    EXPECT_EQ(GetCurrentRenderTexture(), &destination);
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetShader()->GetParsedName(), "Hidden/BlitCopy");
    EXPECT_EQ(copy->GetHideFlags(), 13);
    EXPECT_EQ(copy->GetTexture(FastPropertyName("_MainTex")), &source);
    EXPECT_EQ(GetBlitCopyMaterial(), copy) << "made once and kept";
}
} // namespace
