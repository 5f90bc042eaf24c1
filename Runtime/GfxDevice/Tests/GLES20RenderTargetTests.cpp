/*
 * Checks how the OpenGL ES 2.0 device switches, clears, discards, copies and destroys render
 * targets, and how it recovers when the shell asks for a rebuild. The tests drive m_Device and
 * judge it by replaced entries in the GL function tables, by GL queries and by pixels read back.
 * SetRenderTargets is expected only to note the wanted set; GL sees it when a clear, a draw or a
 * capture needs it, so a test has to make such a call before it looks at the binding. Surfaces
 * have no owner here, so tests destroy their own, as a rule after going back to the back buffer.
 */
#include <GLES2/gl2.h>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"

using namespace GLES20TestSupport;

namespace
{
// Records the framebuffers bound and made, passing each call on.
class FramebufferCallRecorder
{
public:
    // Only one recorder may live at a time. A second one would copy the first one's lambdas into
    // the shared Real(), and those lambdas would then call themselves without end.
    FramebufferCallRecorder()
    {
        GLESFunctions& gl = GetGL();
        // The table is copied before an entry is replaced, so Real() holds the functions that were
        // there and the lambdas have something to pass calls on to.
        Real() = gl;
        Instance() = this;
        // The lambdas capture nothing, as a plain function pointer needs, and so reach the
        // recorder through the static Instance(). Binding name 0 is recorded like any other.
        gl.BindFramebuffer = [](GLenum target, GLuint name) {
            Instance()->m_Bound.push_back(name);
            Real().BindFramebuffer(target, name);
        };
        gl.GenFramebuffers = [](GLsizei count, GLuint* names) {
            // Adds the number of names asked for, not the number of calls: one call for 3
            // framebuffers adds 3.
            Instance()->m_Made += count;
            Real().GenFramebuffers(count, names);
        };
    }
    ~FramebufferCallRecorder()
    {
        // Puts back the whole table, so a change made to any other entry while the recorder lived
        // is undone as well.
        GetGL() = Real();
        Instance() = nullptr;
    }
    // A copy's destructor would restore the table and clear Instance() while the first recorder
    // was still in use.
    FramebufferCallRecorder(const FramebufferCallRecorder&) = delete;
    FramebufferCallRecorder& operator=(const FramebufferCallRecorder&) = delete;

    const std::vector<GLuint>& Bound() const { return m_Bound; }
    int Made() const { return m_Made; }

private:
    // Returns a reference to the pointer, so that the constructor and destructor can assign it.
    static FramebufferCallRecorder*& Instance()
    {
        static FramebufferCallRecorder* instance = nullptr;
        return instance;
    }
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }
    std::vector<GLuint> m_Bound;
    int m_Made = 0;
};

GLint BoundFramebuffer()
{
    // GL has no negative framebuffer names, so a query that writes nothing cannot be taken for
    // framebuffer 0.
    GLint bound = -1;
    GetGL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return bound;
}

// The attachments glDiscardFramebufferEXT was last given.
std::vector<GLenum>& Discarded()
{
    // Static because the lambda that fills it captures nothing. It outlives a test, which is why
    // InterceptDiscards empties it.
    static std::vector<GLenum> discarded;
    return discarded;
}

class GLES20RenderTargetTest : public GfxDeviceGLES20Test
{
protected:
    static constexpr int kTargetSize = 16;

    // A colour and a depth surface used as a pair. It has no destructor, so a test that makes one
    // must destroy both surfaces through the device.
    struct Target
    {
        RenderSurfaceHandle color = nullptr;
        RenderSurfaceHandle depth = nullptr;
    };

    Target MakeTarget()
    {
        Target target;
        target.color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kTargetSize, kTargetSize, 1, 0,
                                                          kTexDim2D, 0, 0);
        // An empty TextureID asks for depth without a texture; the depth format test expects such
        // a surface to have a renderbuffer. Format 2 is the one that test expects to hold stencil
        // too.
        target.depth = m_Device->CreateRenderDepthSurface(TextureID(), kTargetSize, kTargetSize, 1, kTexDim2D, 2, 0);
        // ASSERT_NE returns without a value and so cannot stand in a function that returns one. A
        // failed creation is reported here, but the null handle still goes back to the test.
        EXPECT_NE(target.color, nullptr);
        EXPECT_NE(target.depth, nullptr);
        return target;
    }
    // Makes the set pending. Follow it with Clear, BeforeDrawCall or ReadPixel before asking GL
    // what is bound.
    void Use(const Target& target) { m_Device->SetRenderTargets(1, &target.color, target.depth, 0, -1); }
    void UseBackBuffer()
    {
        RenderSurfaceHandle color = m_Device->GetBackBufferColorSurface();
        m_Device->SetRenderTargets(1, &color, m_Device->GetBackBufferDepthSurface(), 0, -1);
    }
    // Reads from whichever target is set at the time, so choose the target first. The four bytes
    // are compared as red, green, blue and alpha.
    std::vector<uint8_t> ReadPixel(int x, int y)
    {
        std::vector<uint8_t> pixel(4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(x, y, 1, 1, pixel.data()));
        return pixel;
    }
    // Call this once in a test: a second call would save the lambda as the real function, and
    // TearDown would leave it in the table.
    void InterceptDiscards()
    {
        GLExtensionTable* table = GetCurrentGLExtensionTable();
        ASSERT_NE(table, nullptr);
        m_RealDiscard = table->discardFramebuffer;
        // The call is recorded but not passed on to the driver. The old colours are therefore not
        // thrown away by GL, and a black pixel read later has to come from a clear.
        table->discardFramebuffer = [](GLenum, GLsizei count, const GLenum* attachments) {
            Discarded().assign(attachments, attachments + count);
        };
        Discarded().clear();
    }
    void TearDown() override
    {
        // m_RealDiscard is still null in a test that intercepted nothing, and the table is then
        // left alone. The entry goes back before the base class tears down.
        if (GLExtensionTable* table = GetCurrentGLExtensionTable(); table != nullptr && m_RealDiscard != nullptr)
            table->discardFramebuffer = m_RealDiscard;
        GfxDeviceGLES20Test::TearDown();
    }

    PFNGLDISCARDFRAMEBUFFEREXTPROC m_RealDiscard = nullptr;
};
} // namespace

TEST_F(GLES20RenderTargetTest, TheFirstDrawOfAFrameClearsTheDisplayToBlackFarDepthAndStencilZero)
{
    GLESFunctions& gl = GetGL();
    // These values differ from the expected ones and are set directly in GL, so black, 1.0 and 0
    // can be found below only if the device set them itself.
    gl.ClearColor(1.0F, 0.0F, 1.0F, 0.5F);
    gl.ClearDepthf(0.25F);
    gl.ClearStencil(7);
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    GLStateCallCounter counter;
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(counter.Get().clear, 1);
    EXPECT_EQ(counter.Get().lastClearBits, static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                                                     GL_STENCIL_BUFFER_BIT));
    // The results start at values the checks reject, alpha 0, depth 0 and stencil -1, so a query
    // that writes nothing fails the test.
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_EQ(std::vector<float>(color, color + 4), (std::vector<float>{0.0F, 0.0F, 0.0F, 1.0F}));
    GLfloat depth = 0.0F;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 1.0F);
    GLint stencil = -1;
    gl.GetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(stencil, 0);
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(m_Platform->Framebuffer())) << "the display, as handed in";

    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(counter.Get().clear, 1) << "the back buffer is cleared once per frame";
    m_Device->EndFrame();
}

TEST_F(GLES20RenderTargetTest, TwoTargetSetsWithoutADrawBindOnlyTheSecond)
{
    Target first = MakeTarget();
    Target second = MakeTarget();
    m_Device->SetViewport(GfxIntRect{0, 0, kTargetSize, kTargetSize});
    const int changesBefore = m_Device->GetStats().renderTargetChanges;
    {
        FramebufferCallRecorder recorder;
        // Three calls make two changes: to the first set, then to the second; the third call names
        // the set already pending.
        Use(first);
        Use(second);
        Use(second);
        EXPECT_TRUE(recorder.Bound().empty()) << "setting targets binds nothing";
        EXPECT_EQ(m_Device->GetStats().renderTargetChanges, changesBefore + 2) << "an unchanged set is no change";
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(1), second.color);
        EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), second.depth);

        // This is the first call that needs the targets, so the second set gets its framebuffer
        // here. The first set was replaced before anything used it and never gets one.
        m_Device->Clear(1, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        EXPECT_EQ(recorder.Made(), 1) << "only the second set got a framebuffer";
        // Must stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_FALSE(recorder.Bound().empty());
        // The same framebuffer may be bound more than once; what must not appear is another name,
        // which would mean that the first set or the back buffer was bound on the way.
        for (GLuint name : recorder.Bound())
            EXPECT_EQ(name, recorder.Bound().front());
        EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(recorder.Bound().front()));
        EXPECT_NE(recorder.Bound().front(), m_Platform->Framebuffer());
    }
    EXPECT_EQ(ReadPixel(4, 4), (std::vector<uint8_t>{255, 0, 0, 255}));

    // Binding the same set again reuses its framebuffer.
    UseBackBuffer();
    {
        FramebufferCallRecorder recorder;
        Use(second);
        m_Device->BeforeDrawCall(false);
        EXPECT_EQ(recorder.Made(), 0);
    }
    EXPECT_EQ(ReadPixel(4, 4), (std::vector<uint8_t>{255, 0, 0, 255})) << "contents kept";

    // Leaving the set first keeps both pairs inactive; destroying the active colour surface would
    // log a warning and switch targets.
    UseBackBuffer();
    // Pointers are used so that the device nulls the handles in the Targets themselves, not in
    // copies.
    for (Target* target : {&first, &second})
    {
        m_Device->DestroyRenderSurface(target->color);
        m_Device->DestroyRenderSurface(target->depth);
        EXPECT_EQ(target->color, nullptr);
    }
}

TEST_F(GLES20RenderTargetTest, DiscardedContentsAreThrownAwayWhenLeftAndClearedWhenBoundAgain)
{
    if (!GetGraphicsCaps().hasDiscardFramebuffer)
        GTEST_SKIP() << "the driver cannot discard";
    InterceptDiscards();
    Target target = MakeTarget();
    m_Device->SetViewport(GfxIntRect{0, 0, kTargetSize, kTargetSize});
    Use(target);
    m_Device->Clear(1, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
    EXPECT_EQ(ReadPixel(2, 2), (std::vector<uint8_t>{0, 255, 0, 255}));

    m_Device->DiscardContents(target.color);
    UseBackBuffer();
    // Nothing has been drawn since UseBackBuffer, so the discard must be issued by the time the
    // set changes, not at the next draw. Depth is not in the list because only the colour surface
    // was discarded.
    EXPECT_EQ(Discarded(), std::vector<GLenum>{GL_COLOR_ATTACHMENT0});

    Use(target);
    // Flags 0 ask for no buffer to be cleared, so the white given here must not show up. The call
    // serves to bring the set into GL, where the device's own clear leaves black with alpha 255.
    m_Device->Clear(0, ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F), 1.0F, 0);
    EXPECT_EQ(ReadPixel(2, 2), (std::vector<uint8_t>{0, 0, 0, 255})) << "cleared when bound again";

    UseBackBuffer();
    m_Device->DestroyRenderSurface(target.color);
    m_Device->DestroyRenderSurface(target.depth);
}

TEST_F(GLES20RenderTargetTest, DestroyingTheActiveRenderTextureWarnsOnceAndDrawsGoToTheBackBuffer)
{
    Target target = MakeTarget();
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    Use(target);
    m_Device->Clear(1, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    {
        TestSupport::LogCapture log;
        m_Device->DestroyRenderSurface(target.color);
        const char* warning = "RenderTexture warning: Destroying active render texture. Switching to main context.";
        EXPECT_EQ(log.Errors(), std::vector<std::string>{warning});
        // The set has already switched to the back buffer, so this surface is no longer active and
        // adds no second warning.
        m_Device->DestroyRenderSurface(target.depth);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{warning}) << "the depth surface left the set with it";
    }
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
    m_Device->Clear(1, ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(m_Platform->Framebuffer()));
    // This pixel lies outside the 16 by 16 target, so the blue has to come from the back buffer.
    EXPECT_EQ(ReadPixel(40, 40), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(GLES20RenderTargetTest, DepthFormatsAndUnsupportedColourFormats)
{
    // 24-bit depth on a driver with packed depth-stencil is one buffer for both.
    RenderSurfaceHandle packed = m_Device->CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D, 2, 0);
    RenderSurfaceHandle plain = m_Device->CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D, 1, 0);
    // The handles are dereferenced next, so a null one must end the test here.
    ASSERT_NE(packed, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(packed->renderbuffer, 0u);
    EXPECT_NE(plain->renderbuffer, 0u);
    RenderSurfaceHandle color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0);
    m_Device->SetRenderTargets(1, &color, packed, 0, -1);
    // Binds the new framebuffer; the attachment queries below ask about whatever is bound to
    // GL_FRAMEBUFFER.
    m_Device->BeforeDrawCall(false);
    GLint depthName = 0;
    GLint stencilName = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &depthName);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencilName);
    EXPECT_EQ(static_cast<GLuint>(depthName), packed->renderbuffer);
    EXPECT_EQ(static_cast<GLuint>(stencilName), packed->renderbuffer);
    EXPECT_EQ(GetGL().CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Format 8 has no ES 2.0 target.
    EXPECT_EQ(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 8, 0), nullptr);
    UseBackBuffer();
    for (RenderSurfaceHandle* surface : {&color, &packed, &plain})
        m_Device->DestroyRenderSurface(*surface);
}

TEST_F(GLES20RenderTargetTest, RecoveryAsksTheShellAndARebuildForgetsTheGLObjects)
{
    // Static so that the hook, which captures nothing, can read them and the test can change its
    // answers after the hook is installed.
    static bool s_Rebuild = false;
    static bool s_Answers = true;
    // Starts from the hooks in place, so the other entries keep working when the set is installed
    // again.
    PlatformGLESHooks hooks = GetPlatformGLESHooks();
    hooks.checkFramebufferRebuild = [](bool* rebuild) {
        *rebuild = s_Rebuild;
        return s_Answers;
    };
    SetPlatformGLESHooks(hooks);

    VBO* vbo = m_Device->CreateVBO();
    std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    data.streams[0].channelMask = 1U << kShaderChannelVertex;
    // Three 4-byte floats make one vertex of 12 bytes; the 9 floats are 36 bytes, which is the 3
    // vertices declared below.
    data.streams[0].stride = 12;
    data.buffer = reinterpret_cast<uint8_t*>(positions.data());
    data.bufferSize = static_cast<int32_t>(positions.size() * sizeof(float));
    data.vertexCount = 3;
    vbo->UpdateVertexData(data);
    ASSERT_FALSE(vbo->IsVertexBufferLost());

    // The hook's return value and its rebuild flag are tested apart. No answer makes recovery
    // fail, an answer without a rebuild succeeds and keeps the buffer, and an answer with a
    // rebuild succeeds and drops it.
    s_Answers = false;
    EXPECT_FALSE(m_Device->RecoverFromInvalidState());
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    s_Answers = true;
    s_Rebuild = false;
    EXPECT_TRUE(m_Device->RecoverFromInvalidState());
    EXPECT_FALSE(vbo->IsVertexBufferLost()) << "no rebuild: the GL objects stay";
    // Counted just before the rebuild, so the drop of one can only come from that recovery.
    const size_t trackedBefore = GetTrackedGpuAllocationCount();
    s_Rebuild = true;
    EXPECT_TRUE(m_Device->RecoverFromInvalidState());
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    EXPECT_EQ(GetTrackedGpuAllocationCount(), trackedBefore - 1) << "the lost buffer's memory record goes with it";
    // Losing the GL buffer does not end the VBO object, which still has to be deleted through the
    // device.
    m_Device->DeleteVBO(vbo);
}

TEST_F(GLES20RenderTargetTest, ADepthRenderTextureTakesNoColourAndANewTargetTakesTheColourMaskAgain)
{
    ASSERT_TRUE(GetGraphicsCaps().supportsRenderTextureFormat[1]) << "llvmpipe has depth textures";
    // Format 1 makes this a depth texture although it is created and bound as the colour surface.
    RenderSurfaceHandle depthTexture =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 1, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 8, 8, 1, kTexDim2D, 2, 0);
    ASSERT_NE(depthTexture, nullptr);
    ASSERT_NE(depth, nullptr);
    m_Device->SetRenderTargets(1, &depthTexture, depth, 0, -1);
    GfxBlendState blend;
    // 15 sets all four bits, 1 + 2 + 4 + 8, so a colour mask that lets nothing through has to come
    // from the target, not from the state.
    blend.renderTargetWriteMask = 15;
    const DeviceBlendState* state = m_Device->CreateBlendState(blend);
    {
        GLStateCallCounter counter;
        // 7 asks for colour as well as depth and stencil; the device has to drop the colour bit
        // for this target.
        m_Device->Clear(7, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        EXPECT_EQ(counter.Get().lastClearBits, static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))
            << "a depth target has no colour to clear";
        m_Device->SetBlendState(state, 0.0F);
        EXPECT_EQ(counter.Get().colorMask, 1) << "no colour writes into a depth target";
    }
    {
        GLStateCallCounter counter;
        UseBackBuffer();
        // The same state object is set again and only the target has changed. If the device
        // skipped it as unchanged, the mask of the depth target would stay in force and colour
        // writes would be lost.
        m_Device->SetBlendState(state, 0.0F);
        EXPECT_EQ(counter.Get().colorMask, 1) << "the back buffer takes the state's mask again";
        // Now neither state nor target has changed, so the count stays at 1.
        m_Device->SetBlendState(state, 0.0F);
        EXPECT_EQ(counter.Get().colorMask, 1);
    }
    m_Device->DestroyRenderSurface(depthTexture);
    m_Device->DestroyRenderSurface(depth);
}

namespace
{
// Reads one texel of a level of a 2D texture through a framebuffer of its own.
std::vector<uint8_t> ReadTextureLevel(GLuint texture, int level)
{
    GLESFunctions& gl = GetGL();
    // This function goes around the device, so it has to leave GL with the binding it found.
    GLint saved = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    // Filled with 7, a colour no test looks for, so a read that writes nothing cannot pass for the
    // red of a regenerated level.
    std::vector<uint8_t> texel(4, 7);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    // Bound back before the delete, because deleting the bound framebuffer would make GL fall back
    // to name 0.
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
    gl.DeleteFramebuffers(1, &framebuffer);
    return texel;
}
} // namespace

TEST_F(GLES20RenderTargetTest, MipMapsOfATargetRegenerateWhenAnotherSetIsBound)
{
    // Bits 1 and 7, 130 in all.
    const uint32_t mipsAndAutoRegeneration = (1U << 1) | (1U << 7);
    TextureID id = m_Device->CreateTextureID();
    RenderSurfaceHandle color =
        m_Device->CreateRenderColorSurface(id, kTargetSize, kTargetSize, 1, 0, kTexDim2D, 0, mipsAndAutoRegeneration);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), kTargetSize, kTargetSize, 1, kTexDim2D, 2, 0);
    ASSERT_NE(color, nullptr);
    // The raw GL calls need the GL name that the map holds for the device's ID.
    const GLuint name = static_cast<GLuint>(TextureIdMap::Lookup(id));
    m_Device->SetViewport(GfxIntRect{0, 0, kTargetSize, kTargetSize});
    m_Device->SetRenderTargets(1, &color, depth, 0, -1);
    m_Device->Clear(1, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    EXPECT_NE(ReadTextureLevel(name, 1), (std::vector<uint8_t>{255, 0, 0, 255})) << "not regenerated while drawn into";

    UseBackBuffer();
    EXPECT_NE(ReadTextureLevel(name, 1), (std::vector<uint8_t>{255, 0, 0, 255})) << "setting targets binds nothing";
    // Brings the back buffer into GL. Only at this point has the texture's set really been left,
    // and level 1 is expected to follow level 0.
    m_Device->BeforeDrawCall(false);
    // An exact comparison works because level 0 is red throughout, so averaging it down to 8 by 8
    // gives the same red.
    EXPECT_EQ(ReadTextureLevel(name, 1), (std::vector<uint8_t>{255, 0, 0, 255}));

    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(GLES20RenderTargetTest, GrabsCopyTheCurrentTargetAndResolvesWarnAboutWrongSurfaces)
{
    Target target = MakeTarget();
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    UseBackBuffer();
    // The pending set again: no change, and none counted.
    const int changes = m_Device->GetStats().renderTargetChanges;
    RenderSurfaceHandle backColor = m_Device->GetBackBufferColorSurface();
    EXPECT_FALSE(SetRenderTargetsGLES20(1, &backColor, m_Device->GetBackBufferDepthSurface(), 0, -1));
    EXPECT_EQ(m_Device->GetStats().renderTargetChanges, changes);
    m_Device->Clear(1, ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    // The target has not been drawn to or cleared, so the blue read from it below has to come from
    // this copy of the back buffer.
    m_Device->GrabIntoRenderTexture(target.color, target.depth, 0, 0, kTargetSize, kTargetSize);
    Use(target);
    m_Device->SetViewport(GfxIntRect{0, 0, kTargetSize, kTargetSize});
    // No clear or draw follows Use, so the capture itself must bring the pending set into GL.
    EXPECT_EQ(ReadPixel(3, 3), (std::vector<uint8_t>{0, 0, 255, 255}));

    {
        TestSupport::LogCapture log;
        // One surface is a depth surface, which gives the first message. The next call passes two
        // colour surfaces and gets the second message, though neither handle is null.
        m_Device->ResolveColorSurface(target.depth, target.color);
        m_Device->ResolveColorSurface(target.color, target.color);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"RenderTexture: Resolving non-color surfaces.",
                                                            "RenderTexture: Resolving NULL buffers."}));
    }
    UseBackBuffer();
    m_Device->DestroyRenderSurface(target.color);
    m_Device->DestroyRenderSurface(target.depth);
}

// A set GL reports incomplete keeps its framebuffer: binding it again makes
// no new one and logs nothing.
TEST_F(GLES20RenderTargetTest, AnIncompleteSetIsCachedAndBoundAgainUnchanged)
{
    TextureID id = m_Device->CreateTextureID();
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(id, kTargetSize, kTargetSize, 1, 0, kTexDim2D, 0, 0);
    ASSERT_NE(color, nullptr);
    // Storage of no size: the colour attachment is incomplete.
    GLESFunctions& gl = GetGL();
    // The storage is replaced directly in GL, so the device still takes the surface for 16 by 16.
    // InvalidateState then keeps it from relying on bindings these calls have changed.
    gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(TextureIdMap::Lookup(id)));
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    m_Device->InvalidateState();

    TestSupport::LogCapture log;
    GLuint made = 0;
    {
        FramebufferCallRecorder recorder;
        m_Device->SetRenderTargets(1, &color, nullptr, 0, -1);
        m_Device->BeforeDrawCall(false);
        ASSERT_EQ(recorder.Made(), 1);
        // Kept outside the block so that the second binding can be compared with this name.
        made = static_cast<GLuint>(BoundFramebuffer());
        // Confirms that the set really is incomplete; otherwise the test would show only that
        // complete sets are cached.
        EXPECT_NE(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    UseBackBuffer();
    // Makes GL really leave the incomplete set. After SetRenderTargets alone its framebuffer would
    // still be bound, and the next block would not show a return to it.
    m_Device->BeforeDrawCall(false);
    {
        FramebufferCallRecorder recorder;
        m_Device->SetRenderTargets(1, &color, nullptr, 0, -1);
        m_Device->BeforeDrawCall(false);
        EXPECT_EQ(recorder.Made(), 0) << "the cached framebuffer is used";
        EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(made));
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    UseBackBuffer();
    m_Device->DestroyRenderSurface(color);
}
