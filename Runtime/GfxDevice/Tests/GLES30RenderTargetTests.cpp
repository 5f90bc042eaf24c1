// Render surfaces and framebuffer objects of the OpenGL ES 3.0 device on a
// real ES 3.0 context: caching, multisampled renderbuffers and their blit
// resolves, depth-stencil attachment, discards and surface destruction.
#include "Runtime/GfxDevice/Tests/GLES30CallLog.h"
#include "Runtime/GfxDevice/Tests/GLES30DeviceFixture.h"

using namespace GLES30TestSupport;

namespace
{
// Asks for a plain depth texture to compare against. Without it a depth surface gets the packed
// format with stencil, as the depth format test shows.
const uint32_t kShadowMapFlag = 1U << 3;

class GLES30RenderTargetTest : public GfxDeviceGLES30Test
{
protected:
    // Destroys what Keep has collected while the device still exists. A slot that a test has
    // already destroyed holds null by then.
    void TearDown() override
    {
        for (RenderSurfaceHandle& surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        GfxDeviceGLES30Test::TearDown();
    }
    // The reference points into the vector and may dangle after the next surface is kept. Color
    // and Depth therefore return copies, and a test that needs the slot itself takes it from
    // m_Surfaces when it has made all its surfaces.
    RenderSurfaceHandle& Keep(RenderSurfaceHandle surface)
    {
        m_Surfaces.push_back(surface);
        return m_Surfaces.back();
    }
    RenderSurfaceHandle Color(int size, int samples = 1, bool texture = true, int dimension = kTexDim2D, int format = 0)
    {
        return Keep(m_Device->CreateRenderColorSurface(texture ? m_Device->CreateTextureID() : TextureID(), size, size,
                                                       samples, 0, dimension, format, 0));
    }
    // Depth format 1 is 16 bits and 2 is 24 bits, but only with the shadow map flag; otherwise
    // both become 24 bits of depth with 8 of stencil. Format 0 has no depth.
    RenderSurfaceHandle Depth(int size, int depthFormat = 2, int samples = 1, uint32_t flags = 0, bool texture = true)
    {
        return Keep(m_Device->CreateRenderDepthSurface(texture ? m_Device->CreateTextureID() : TextureID(), size, size,
                                                       samples, kTexDim2D, depthFormat, flags));
    }
    // Goes through SetRenderTargets like any other switch, so it counts as a render target change.
    void BindBackBuffer()
    {
        RenderSurfaceHandle color = m_Device->GetBackBufferColorSurface();
        m_Device->SetRenderTargets(1, &color, m_Device->GetBackBufferDepthSurface(), 0, 0);
    }
    // Asks the driver rather than the device, so that a test can compare the real binding with the
    // one the device tracks.
    GLint BoundFramebuffer()
    {
        GLint bound = 0;
        GetGL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        return bound;
    }

    std::vector<RenderSurfaceHandle> m_Surfaces;
};
} // namespace

TEST_F(GLES30RenderTargetTest, TheSameSetTwiceBindsOneCachedFramebufferAndCountsOneChange)
{
    RenderSurfaceHandle color = Color(32);
    RenderSurfaceHandle depth = Depth(32);
    GLES30CallLog log;
    // A baseline is taken because setting up the fixture may already have changed targets.
    const int changes = m_Device->GetStats().renderTargetChanges;
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_EQ(log.Count("GenFramebuffers"), 1);
    // The second call names the targets already in use, so it neither counts nor makes anything.
    EXPECT_EQ(m_Device->GetStats().renderTargetChanges, changes + 1);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(GetGL().CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Away and back: the object is found again, not made.
    BindBackBuffer();
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_EQ(log.Count("GenFramebuffers"), 1);
    // One change for the first bind, one for the back buffer and one for the return: three in all,
    // with still only one GenFramebuffers.
    EXPECT_EQ(m_Device->GetStats().renderTargetChanges, changes + 3);
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(m_Device->GetBoundFramebuffer()->GetName()));
}

TEST_F(GLES30RenderTargetTest, FourSamplesWithoutRenderToTextureGiveARenderbufferOfTheClampedCount)
{
    ASSERT_FALSE(GetGraphicsCaps().hasMultisampleRenderToTexture) << "llvmpipe has no multisampled render-to-texture";
    const int maximum = GetGraphicsCaps().maxSamples;
    ASSERT_GE(maximum, 4);
    // The second pass pretends the driver stops at 2 samples, which forces the clamp even where
    // the real maximum is higher.
    for (int limit : {maximum, 2})
    {
        // The caps are shared state that surface creation reads, so the real maximum is put back
        // after the loop, before further surfaces are made.
        GetGraphicsCaps().maxSamples = limit;
        GLES30CallLog log;
        // A texture id is passed, yet the surface has to become a renderbuffer, because without
        // render-to-texture support a 2D texture cannot hold the samples.
        RenderSurfaceHandle color = Color(32, 4);
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(ToSurfaceGLES30(color)->GetType(), kSurfaceRenderbuffer);
        EXPECT_EQ(color->samples, std::min(4, limit));
        ASSERT_EQ(log.Named("RenderbufferStorageMultisample").size(), 1u);
        // Argument 1 is the sample count handed to GL and 2 the internal format. The driver has to
        // be given the same clamped count as the surface reports: 4 in the first pass, 2 in the
        // second.
        EXPECT_EQ(log.Named("RenderbufferStorageMultisample")[0].args[1], std::min(4, limit));
        EXPECT_EQ(log.Named("RenderbufferStorageMultisample")[0].args[2], GL_RGBA8);
    }
    GetGraphicsCaps().maxSamples = maximum;
    // One sample with a texture id: a texture surface.
    EXPECT_EQ(ToSurfaceGLES30(Color(32, 1))->GetType(), kSurfaceTexture2D);
    // Without a texture id even a single-sampled surface is a renderbuffer.
    EXPECT_EQ(ToSurfaceGLES30(Color(32, 1, false))->GetType(), kSurfaceRenderbuffer);
    EXPECT_EQ(ToSurfaceGLES30(Color(16, 1, true, kTexDimCube))->GetType(), kSurfaceTextureCube);
    // A 3D colour surface is refused with a null handle, so it is not put through Keep.
    EXPECT_EQ(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 0, kTexDim3D, 0, 0), nullptr);
}

TEST_F(GLES30RenderTargetTest, DepthFormatsPickTheirInternalFormatAndPackedDepthAttachesAsDepthAndStencil)
{
    GLES30CallLog log;
    RenderSurfaceHandle packed = Depth(32, 1);
    EXPECT_EQ(ToSurfaceGLES30(packed)->GetInternalFormat(), static_cast<unsigned>(GL_DEPTH24_STENCIL8));
    RenderSurfaceHandle color = Color(32);
    m_Device->SetRenderTargets(1, &color, packed, 0, 0);
    std::vector<long long> attachments;
    // Argument 1 of FramebufferTexture2D is the attachment point. The packed texture is attached
    // twice, once for depth and once for stencil, instead of once at the combined point; the order
    // is compared too.
    for (const GLCall& call : log.Named("FramebufferTexture2D"))
        attachments.push_back(call.args[1]);
    EXPECT_EQ(attachments, (std::vector<long long>{GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}));
    EXPECT_EQ(GetGL().CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // The same formats 1 and 2 now keep their own depth size and carry no stencil.
    RenderSurfaceHandle shadow16 = Depth(32, 1, 1, kShadowMapFlag);
    RenderSurfaceHandle shadow24 = Depth(32, 2, 1, kShadowMapFlag);
    EXPECT_EQ(ToSurfaceGLES30(shadow16)->GetInternalFormat(), static_cast<unsigned>(GL_DEPTH_COMPONENT16));
    EXPECT_EQ(ToSurfaceGLES30(shadow24)->GetInternalFormat(), static_cast<unsigned>(GL_DEPTH_COMPONENT24));
    // Despite its name this holds the texture bound to GL_TEXTURE_2D. The parameter query below
    // reads whichever texture is bound, so this check makes sure that it is the shadow texture
    // made last.
    GLint compare = 0;
    GetGL().GetIntegerv(GL_TEXTURE_BINDING_2D, &compare);
    EXPECT_EQ(static_cast<uint64_t>(compare), TextureIdMap::Lookup(shadow24->texture));
    // The shadow texture compares against the reference.
    GLint mode = 0;
    auto getTexParameteriv = reinterpret_cast<PFNGLGETTEXPARAMETERIVPROC>(GetGLProcAddress("glGetTexParameteriv"));
    getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
    EXPECT_EQ(mode, GL_COMPARE_REF_TO_TEXTURE);

    RenderSurfaceHandle multisampledDepth = Depth(32, 2, 4);
    EXPECT_EQ(ToSurfaceGLES30(multisampledDepth)->GetType(), kSurfaceRenderbuffer);
    // No depth is still a valid request: it yields a placeholder surface of its own type, not
    // null.
    EXPECT_EQ(ToSurfaceGLES30(Depth(32, 0))->GetType(), kSurfaceDummy);
}

TEST_F(GLES30RenderTargetTest, AnIncompleteFramebufferIsReportedByNameAndStillUsed)
{
    struct Case
    {
        unsigned status;
        const char* name;
    };
    // The names leave out the GL_FRAMEBUFFER_ prefix, and a status that is not in the list still
    // gives a printable string.
    for (const Case& c : {Case{0x8CD5, "COMPLETE"}, Case{0x8CD6, "INCOMPLETE_ATTACHMENT"},
                          Case{0x8CD7, "INCOMPLETE_MISSING_ATTACHMENT"}, Case{0x8CD9, "INCOMPLETE_DIMENSIONS"},
                          Case{0x8CDD, "UNSUPPORTED"}, Case{0x1234, "unknown error"}})
        EXPECT_STREQ(FramebufferStatusNameGLES30(c.status), c.name);

    TestSupport::LogCapture capture;
    // A depth buffer in a colour slot cannot be drawn into.
    RenderSurfaceHandle depth = Depth(32, 2, 1, 0, false);
    // Being a depth renderbuffer passed in the colour array, it ends up at a colour attachment,
    // which GL reports as an incomplete attachment.
    m_Device->SetRenderTargets(1, &depth, nullptr, 0, 0);
    EXPECT_TRUE(capture.HasError("Framebuffer is not complete: INCOMPLETE_ATTACHMENT")) << capture.Errors().size();
    // The error is only logged. The device keeps the framebuffer and leaves it bound, so its state
    // and the driver's still agree.
    ASSERT_NE(m_Device->GetBoundFramebuffer(), nullptr);
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(m_Device->GetBoundFramebuffer()->GetName()));
}

TEST_F(GLES30RenderTargetTest, DestroyingTheBoundColourSurfaceFallsBackToTheBackBufferAndDropsItsObjects)
{
    RenderSurfaceHandle color = Color(32);
    RenderSurfaceHandle depth = Depth(32);
    // A second depth surface gives the colour surface a second cached framebuffer. It is not bound
    // when the colour surface goes, yet it has to be dropped as well.
    RenderSurfaceHandle other = Depth(32);
    // Looked up now, since the surface must not be read once it is destroyed.
    const unsigned texture = static_cast<unsigned>(TextureIdMap::Lookup(color->texture));
    m_Device->SetRenderTargets(1, &color, other, 0, 0);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    const size_t cached = GetFramebufferCacheGLES30().FramebufferCount();
    GLES30CallLog log;
    // Slot 0 is the colour surface, the first one made. Destroying it through the slot sets the
    // slot to null, so TearDown does not destroy it a second time. The local copy keeps the old
    // pointer and is not used after this.
    RenderSurfaceHandle& kept = m_Surfaces[0];
    m_Device->DestroyRenderSurface(kept);
    EXPECT_EQ(kept, nullptr);
    // The back buffer takes over at once, because the framebuffer that was bound is being deleted.
    EXPECT_EQ(m_Device->GetBoundFramebuffer(), GetBackBufferFramebufferGLES30());
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(m_Platform->Framebuffer()));
    EXPECT_EQ(log.Count("DeleteFramebuffers"), 2);
    // Both framebuffers with the colour surface leave the cache: the one with other and the one
    // with depth.
    EXPECT_EQ(GetFramebufferCacheGLES30().FramebufferCount(), cached - 2);
    ASSERT_EQ(log.Named("DeleteTextures").size(), 1u);
    // Argument 0 is the count and 1 the first name.
    EXPECT_EQ(log.Named("DeleteTextures")[0].args[1], texture);
}

TEST_F(GLES30RenderTargetTest, DiscardsInvalidateAtOnceWhenBoundElseAtTheNextBindOnce)
{
    RenderSurfaceHandle color = Color(32);
    RenderSurfaceHandle depth = Depth(32);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    GLES30CallLog log;
    // The depth surface is bound, so the discard reaches GL right away. It was made without the
    // shadow flag and so has stencil too, which is why both are invalidated together.
    m_Device->DiscardContents(depth);
    ASSERT_EQ(log.Named("InvalidateFramebuffer").size(), 1u);
    EXPECT_EQ(log.Named("InvalidateFramebuffer")[0].args,
              (std::vector<long long>{GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT}));

    BindBackBuffer();
    log.Clear();
    // The surface is not part of the bound framebuffer now, and GL can only invalidate attachments
    // of a bound one. The request is kept in discardPending until the next bind.
    m_Device->DiscardContents(color);
    EXPECT_EQ(log.Count("InvalidateFramebuffer"), 0);
    EXPECT_TRUE(color->discardPending);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    ASSERT_EQ(log.Named("InvalidateFramebuffer").size(), 1u);
    EXPECT_EQ(log.Named("InvalidateFramebuffer")[0].args, (std::vector<long long>{GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0}));
    EXPECT_FALSE(color->discardPending);
    BindBackBuffer();
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    // The log has not been cleared since the pending discard ran, so a count of 1 means this
    // rebind added none. A second one would throw away what had been drawn in between.
    EXPECT_EQ(log.Count("InvalidateFramebuffer"), 1) << "once";
}

TEST_F(GLES30RenderTargetTest, AMultisampledTargetResolvesIntoATextureByABlit)
{
    // With no texture id the multisampled colour lives in a renderbuffer, which cannot be sampled;
    // its contents have to be resolved into the second surface.
    RenderSurfaceHandle multisampled = Color(32, 4, false);
    RenderSurfaceHandle resolved = Color(32);
    m_Device->SetRenderTargets(1, &multisampled, nullptr, 0, 0);
    m_Device->SetViewport(GfxIntRect{0, 0, 32, 32});
    m_Device->Clear(1, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    const float yellow[4] = {1, 1, 0, 1};
    ASSERT_NO_FATAL_FAILURE(UseSolidColor(yellow));
    m_Device->ImmediateBegin(2);
    m_Device->ImmediateVertex(-1, -1, 0);
    // The quad ends at the middle of the viewport, so x 0 to 15 turns yellow and the rest keeps
    // the black clear colour.
    m_Device->ImmediateVertex(0, -1, 0);
    m_Device->ImmediateVertex(0, 1, 0);
    m_Device->ImmediateVertex(-1, 1, 0);
    m_Device->ImmediateEnd();
    GLES30CallLog log;
    m_Device->ResolveColorSurface(multisampled, resolved);
    ASSERT_EQ(log.Named("BlitFramebuffer").size(), 1u);
    EXPECT_EQ(log.Named("BlitFramebuffer")[0].args,
              (std::vector<long long>{0, 0, 32, 32, 0, 0, 32, 32, GL_COLOR_BUFFER_BIT, GL_NEAREST}));
    // The resolve has to bring back the framebuffer the device had bound before it.
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(m_Device->GetBoundFramebuffer()->GetName()));

    // CaptureScreenshot reads the bound target, so the resolved texture is bound first. Pixel x 4
    // then lies in the yellow half and x 28 in the black one.
    m_Device->SetRenderTargets(1, &resolved, nullptr, 0, 0);
    std::vector<uint8_t> pixels(32 * 32 * 4);
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, 32, 32, pixels.data()));
    EXPECT_EQ(PixelAt(pixels, 4, 16, 32), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 28, 16, 32), (Pixel{0, 0, 0, 255}));
}

TEST_F(GLES30RenderTargetTest, CubeFacesAttachTheirOwnTarget)
{
    RenderSurfaceHandle cube = Color(16, 1, true, kTexDimCube);
    GLES30CallLog log;
    // The last argument is the cube face. GL numbers the faces +X, -X, +Y, -Y, +Z, -Z, so 2 is
    // positive Y.
    m_Device->SetRenderTargets(1, &cube, nullptr, 0, 2);
    ASSERT_EQ(log.Named("FramebufferTexture2D").size(), 1u);
    EXPECT_EQ(log.Named("FramebufferTexture2D")[0].args[2], GL_TEXTURE_CUBE_MAP_POSITIVE_Y);
    EXPECT_EQ(GetGL().CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    m_Device->SetRenderTargets(1, &cube, nullptr, 0, 9);
    // Face 9 is limited to 5, the last face, negative Z. The log still holds the first attachment,
    // hence back().
    EXPECT_EQ(log.Named("FramebufferTexture2D").back().args[2], GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) << "faces clamp to 5";
}

TEST_F(GLES30RenderTargetTest, ADisplayHandedInAgainLeavesTheDeviceNoFreedFramebuffer)
{
    // The shell hands its display in again (same records, or a rebuilt
    // framebuffer over them) while the device has the back buffer bound.
    struct Case
    {
        const char* name;
        bool rebuiltFramebuffer;
    };
    const Case cases[] = {{"colour record handed in again", false}, {"framebuffer rebuilt", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Platform->HandInDisplay();
        // Starts each case with the back buffer bound, the state in which replacing its
        // framebuffer could leave the device with a stale pointer.
        BindBackBuffer();
        RenderSurfaceHandle color = m_Platform->ColorSurface();
        RenderSurfaceHandle depth = m_Platform->DepthSurface();
        ASSERT_NE(GetBackBufferFramebufferGLES30(), nullptr);
        ASSERT_EQ(m_Device->GetBoundFramebuffer(), GetBackBufferFramebufferGLES30());
        GLuint rebuilt = 0;
        if (c.rebuiltFramebuffer)
        {
            // A new framebuffer name registered over the same colour and depth records replaces
            // only the object, not the surfaces.
            GetGL().GenFramebuffers(1, &rebuilt);
            RegisterDisplayFramebufferGLES30(color, depth, rebuilt);
        }
        else
        {
            // Handing in an existing record fills it again in place and returns the same handle,
            // so anyone holding that handle keeps a valid one.
            EXPECT_EQ(CreateDisplayColorSurfaceGLES30(color, 0, color->renderbuffer, kWidth, kHeight, true, 1, true),
                      color);
        }
        // The object the device had bound is gone with the old records.
        FramebufferObjectGLES30* bound = m_Device->GetBoundFramebuffer();
        // Only pointers are compared, nothing is read through them. The device may hold nothing or
        // the new back buffer, but no third object.
        EXPECT_TRUE(bound == nullptr || bound == GetBackBufferFramebufferGLES30());
        // The active surfaces have to follow the framebuffer: none while nothing is bound.
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), bound != nullptr ? color : nullptr);

        // The next hand-in and switch to the back buffer bind the display again.
        m_Platform->HandInDisplay();
        BindBackBuffer();
        EXPECT_EQ(m_Device->GetBoundFramebuffer(), GetBackBufferFramebufferGLES30());
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);
        // GL is back on the platform's own framebuffer, not on the rebuilt one.
        EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(m_Platform->Framebuffer()));
        // Deleted last, when the display has been registered and bound again. Deleting a
        // framebuffer that is still bound would make GL fall back to framebuffer 0.
        if (rebuilt != 0)
            GetGL().DeleteFramebuffers(1, &rebuilt);
    }
}
