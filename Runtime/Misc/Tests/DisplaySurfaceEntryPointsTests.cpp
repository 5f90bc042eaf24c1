// The engine's side of the shell's display surfaces: records made and
// updated through the device of the API the shell names, the back buffer,
// the rendering size after a rebuild, the lower-resolution blit, and the
// cameras a disconnected screen takes back to the back buffer.
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/TestSupport/FakeCameraServices.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalFrames.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfacesGLES20.h"
#include "Runtime/GfxDevice/opengles30/GLES30FormatTables.h"
#include "Runtime/GfxDevice/opengles30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Misc/CameraTargetAccess.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/LowerResBlitTexture.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"
#include "Runtime/Misc/Tests/ComponentRulesTestSupport.h"

using engine_test::FakeGfxDevice;

namespace
{
// What the blit's draw saw: the texture's state and the window rectangle at
// the moment of drawing.
struct BlitObservation
{
    // Counts draws, so a test can tell a skipped blit from one that drew. The other fields hold
    // only the latest draw's values.
    int calls = 0;
    int dataWidth = 0, dataHeight = 0;
    float texelX = 0, texelY = 0;
    uint64_t nativeTarget = 0;
    float windowRect[4] = {};
};
// One record is shared by the observer and the tests, so SetUp clears it. A reference taken from
// here keeps showing later draws.
BlitObservation& Observed()
{
    static BlitObservation s_Observed;
    return s_Observed;
}
// Installed as the material blitter, so it runs in place of the real draw. It copies the values at
// once because the blit puts the window rectangle back afterwards, and a test looking later would
// miss the one used for drawing.
void ObserveBlit(LowerResBlitTexture& texture)
{
    BlitObservation& seen = Observed();
    ++seen.calls;
    seen.dataWidth = texture.GetDataWidth();
    seen.dataHeight = texture.GetDataHeight();
    seen.texelX = texture.GetTexelSizeX();
    seen.texelY = texture.GetTexelSizeY();
    // The texture carries only an engine id, so the native name is read through the map, as bound
    // at the time of the draw.
    seen.nativeTarget = TextureIdMap::Lookup(texture.GetTextureID());
    GetCameraRegistryPtr()->GetWindowRect(seen.windowRect[0], seen.windowRect[1], seen.windowRect[2],
                                          seen.windowRect[3]);
}

// The camera code's side of a camera's target, kept per camera.
std::map<Camera*, std::pair<RenderSurfaceHandle, RenderSurfaceHandle>>& CameraTargets()
{
    // Keyed by the camera's address. TearDown empties the map so that a later test's camera at a
    // reused address does not inherit a target.
    static std::map<Camera*, std::pair<RenderSurfaceHandle, RenderSurfaceHandle>> s_Targets;
    return s_Targets;
}
// A camera with no entry reports null for both surfaces, which is how a camera on the back buffer
// looks to the engine.
void GetTargets(Camera& camera, RenderSurfaceHandle* color, RenderSurfaceHandle* depth)
{
    auto found = CameraTargets().find(&camera);
    *color = found != CameraTargets().end() ? found->second.first : nullptr;
    *depth = found != CameraTargets().end() ? found->second.second : nullptr;
}
// Stores a null pair instead of erasing the entry, so even a camera that had no entry gets one.
// The disconnect test relies on this: a count of zero shows that the camera was never cleared.
void ClearTarget(Camera& camera)
{
    CameraTargets()[&camera] = {nullptr, nullptr};
}
// Handed to the engine by address, so it has to outlive the tests that install it.
const CameraTargetAccess kCameraTargets{&GetTargets, &ClearTarget};

// Gives each test the player's classes, a fake device, a screen manager and a camera registry,
// with the blit and the camera targets routed to the recorders above.
class DisplaySurfacesTest : public ComponentRulesSupport::PlayerClassesTest
{
protected:
    // The base class goes first because the tests create game objects from its registered classes.
    // The shell is reset before the device and managers are set up, so they start from its default
    // state.
    void SetUp() override
    {
        ComponentRulesSupport::PlayerClassesTest::SetUp();
        FakeShell::Instance().Reset();
        SetActiveGfxDevice(&m_Device);
        CreateScreenManager();
        CreateCameraRegistry();
        SetMaterialBlitter(&ObserveBlit);
        SetCameraTargetAccess(&kCameraTargets);
        Observed() = BlitObservation();
    }
    // Undoes SetUp roughly backwards: the hooks go first, then the managers, then the device,
    // which must be taken away before the fixture's member is destroyed.
    void TearDown() override
    {
        SetCameraTargetAccess(nullptr);
        SetMaterialBlitter(nullptr);
        CameraTargets().clear();
        DestroyCameraRegistry();
        DestroyScreenManager();
        SetActiveGfxDevice(nullptr);
        FakeShell::Instance().Reset();
        ComponentRulesSupport::PlayerClassesTest::TearDown();
    }

    // For Metal records only; the conversion's result is dereferenced without a check.
    static MetalRenderSurface& Record(RenderSurfaceBase* surface) { return *AsMetalSurface(surface); }

    FakeGfxDevice m_Device;
};
} // namespace

// Creates, updates and destroys a colour and a depth record for each API id, checking the fields
// after every step.
TEST_F(DisplaySurfacesTest, RecordsAreMadeByTheDeviceOfTheApiAndUpdatedInPlace)
{
    // API ids 1 and 2 are the OpenGL ES 2.0 device's, every other one the 3.0 device's.
    const struct
    {
        int32_t api;
        // Which device's rules to expect, 2 or 3. Ids 0 and 7 show that an unknown id falls to the
        // 3.0 device.
        int32_t device;
    } cases[] = {{1, 2}, {2, 2}, {3, 3}, {0, 3}, {7, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.api);
        // Compared again after creation and after destruction, so a record made by the Metal
        // device by mistake would show as a changed count.
        const int before = MetalDisplaySurfaceCount();
        // Wraps texture 17 with no renderbuffer and asks for four samples. The null record means a
        // new one is made.
        RenderSurfaceBase* color = EngineCreateColorSurfaceGLES(c.api, nullptr, 17, 0, 320, 480, 1, 4, 1);
        ASSERT_NE(color, nullptr);
        // Each OpenGL ES device makes its own records (the Metal device
        // counts none of them); the 2.0 device's sample count stays within
        // the capabilities.
        const bool gles30 = c.device == 3;
        if (gles30)
        {
            EXPECT_EQ(ToSurfaceGLES30(color)->GetType(), kSurfaceTexture2D) << "wraps the shell's texture";
            EXPECT_EQ(ToSurfaceGLES30(color)->GetInternalFormat(), RenderTextureFormatToGLInternalFormat(0));
        }
        EXPECT_TRUE(color->colorSurface);
        EXPECT_EQ(color->width, 320);
        EXPECT_EQ(color->height, 480);
        // Four samples were asked for: the 3.0 record keeps 4, while the 2.0 record comes down to
        // 1.
        EXPECT_EQ(color->samples, gles30 ? 4 : 1);
        EXPECT_EQ(color->format, 0) << "32-bit colour";
        EXPECT_TRUE(color->backBuffer);
        ASSERT_TRUE(color->texture.IsValid());
        EXPECT_EQ(TextureIdMap::Lookup(color->texture), 17u);

        // An update keeps the record and its texture id, and maps the new name.
        const TextureID id = color->texture;
        // Passing an existing record updates it and returns the same pointer, so pointers held
        // elsewhere stay valid.
        EXPECT_EQ(EngineCreateColorSurfaceGLES(c.api, color, 23, 0, 160, 240, 0, 1, 0), color);
        EXPECT_EQ(color->texture, id);
        // Only the mapping moves, from 17 to 23. Whatever holds the texture id reaches the new
        // texture without being told.
        EXPECT_EQ(TextureIdMap::Lookup(id), 23u);
        EXPECT_EQ(color->format, 4) << "16-bit colour is 5-6-5";
        if (gles30)
        {
            EXPECT_EQ(ToSurfaceGLES30(color)->GetInternalFormat(), RenderTextureFormatToGLInternalFormat(4));
        }
        EXPECT_EQ(color->width, 160);
        EXPECT_FALSE(color->backBuffer);

        // The depth record is built on renderbuffer 9 and has no texture, the reverse of the
        // colour record above.
        RenderSurfaceBase* depth = EngineCreateDepthSurfaceGLES(c.api, nullptr, 0, 9, 320, 480, 1, 1, 1);
        EXPECT_FALSE(depth->colorSurface);
        EXPECT_EQ(depth->renderbuffer, 9u);
        EXPECT_EQ(depth->format, 2) << "24-bit depth";
        if (gles30)
        {
            EXPECT_TRUE(ToSurfaceGLES30(depth)->HasStencil()) << "the display depth is packed with stencil";
        }
        EXPECT_EQ(EngineCreateDepthSurfaceGLES(c.api, depth, 0, 9, 320, 480, 0, 1, 1), depth);
        EXPECT_EQ(depth->format, 1);
        EXPECT_EQ(depth->renderbuffer, 9u);
        EXPECT_EQ(MetalDisplaySurfaceCount(), before);

        // Destroying a null record must be accepted for both kinds.
        EngineDestroyColorSurfaceGLES(c.api, nullptr);
        EngineDestroyDepthSurfaceGLES(c.api, nullptr);
        EngineDestroyColorSurfaceGLES(c.api, color);
        EngineDestroyDepthSurfaceGLES(c.api, depth);
        EXPECT_EQ(MetalDisplaySurfaceCount(), before);
    }
}

TEST_F(DisplaySurfacesTest, TheBackBufferPairIsMarkedAndBecomesTheDevicesBackBuffer)
{
    RenderSurfaceBase* color = EngineCreateColorSurfaceGLES(3, nullptr, 0, 5, 64, 32, 1, 1, 0);
    RenderSurfaceBase* depth = EngineCreateDepthSurfaceGLES(3, nullptr, 0, 6, 64, 32, 1, 1, 0);
    // Registers framebuffer 12 for the pair before the pair is made the back buffer, since the
    // back buffer is then expected to wrap that name.
    EngineBindFramebufferGLES(3, color, depth, 12);
    EngineSetBackbufferGLES(3, color, depth);
    EXPECT_TRUE(color->backBuffer);
    EXPECT_TRUE(depth->backBuffer);
    // The OpenGL ES 3.0 device renders its back buffer into the framebuffer
    // the shell registered for the pair.
    const FramebufferObjectGLES30* backBuffer = GetBackBufferFramebufferGLES30();
    ASSERT_NE(backBuffer, nullptr);
    EXPECT_EQ(backBuffer->GetName(), 12u);
    EXPECT_TRUE(backBuffer->IsWrapped()) << "the shell's framebuffer, not one of the device's";
    EXPECT_EQ(backBuffer->GetKey().colors[0], color);
    EXPECT_EQ(backBuffer->GetKey().depth, depth);
    // The colour record alone is enough to find the registered framebuffer.
    EXPECT_EQ(FindDisplayFramebufferGLES30(color), 12u);
    EngineDestroyColorSurfaceGLES(3, color);
    EngineDestroyDepthSurfaceGLES(3, depth);
}

TEST_F(DisplaySurfacesTest, AfterARebuildTheEngineRendersAtTheColourRecordsSize)
{
    // The call after a rebuild takes no API argument, so the shell's selection decides which
    // device receives the pair.
    FakeShell::Instance().SetSelectedRenderingAPI(2);
    // Starts from a size unlike the records' 480 by 320, so the values checked below can only have
    // come from the colour record.
    SetIOSSurfaceSizeAndOrientation(640, 1136, 1);
    RenderSurfaceBase* color = EngineCreateColorSurfaceGLES(2, nullptr, 3, 0, 480, 320, 1, 1, 1);
    RenderSurfaceBase* depth = EngineCreateDepthSurfaceGLES(2, nullptr, 0, 4, 480, 320, 1, 1, 1);
    EngineSetRenderSurfacesAfterRecreate(color, depth);
    // OpenGL ES 2.0: the device's back-buffer records take the pair.
    const RenderSurfaceBase* backBuffer = GetActiveColorSurfaceGLES20();
    ASSERT_NE(backBuffer, nullptr);
    EXPECT_TRUE(backBuffer->backBuffer);
    EXPECT_EQ(backBuffer->width, 480);
    EXPECT_EQ(TextureIdMap::Lookup(backBuffer->texture), 3u);
    EXPECT_EQ(GetIOSScreenState().screenWidth, 480);
    EXPECT_EQ(GetIOSScreenState().screenHeight, 320);
    float rect[4];
    GetCameraRegistryPtr()->GetWindowRect(rect[0], rect[1], rect[2], rect[3]);
    EXPECT_EQ(rect[2], 480.0F);
    EXPECT_EQ(rect[3], 320.0F);

    // Metal: the pair becomes the back buffer.
    FakeShell::Instance().SetSelectedRenderingAPI(4);
    const DisplaySurfaceDescription description{256, 128, 1, 1};
    RenderSurfaceBase* metalColor = EngineCreateEmptySurfaceMTL(nullptr, 1, &description);
    // A null depth record is accepted; the size comes from the colour record alone.
    EngineSetRenderSurfacesAfterRecreate(metalColor, nullptr);
    EXPECT_EQ(GetMetalFrameState().backBufferColor.width, 256) << "the back-buffer record took the pair's";
    EXPECT_EQ(GetMetalFrameState().backBufferColor.flags, 64u);
    EXPECT_EQ(GetIOSScreenState().screenWidth, 256);
    EngineDestroySurfaceMTL(metalColor);
    EngineDestroyColorSurfaceGLES(2, color);
    EngineDestroyDepthSurfaceGLES(2, depth);
}

TEST_F(DisplaySurfacesTest, MetalRecordsWrapTexturesAndFramesGoThroughTheDevice)
{
    MTLDevice* metal = new MTLDevice();
    MTLTexture* texture = metal->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 100, 50, false));
    MTLTexture* resolve = metal->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 100, 50, false));
    MTLCommandQueue* queue = metal->NewCommandQueue();
    FakeShell::Instance().SetMetalCommandQueue(queue);
    const int before = MetalDisplaySurfaceCount();
    // The third value asks for 9 samples, beyond the range, so the wrapped record ends up with 4.
    const DisplaySurfaceDescription description{100, 50, 9, 1};
    RenderSurfaceBase* color = EngineWrapColorTextureMTL(nullptr, texture, resolve, &description);
    EXPECT_EQ(color->samples, 4) << "clamped to 1-4";
    EXPECT_TRUE(color->colorSurface);
    EXPECT_EQ(TextureIdMap::Lookup(color->texture), reinterpret_cast<uintptr_t>(texture));
    EXPECT_EQ(Record(color).metalTexture, texture);
    EXPECT_EQ(Record(color).resolveTexture, resolve);
    // Made from the same description, yet it gets one sample and not the clamped 4.
    RenderSurfaceBase* empty = EngineCreateEmptySurfaceMTL(nullptr, 0, &description);
    EXPECT_EQ(empty->samples, 1);
    EXPECT_EQ(empty->flags, 64u);
    EXPECT_EQ(MetalDisplaySurfaceCount(), before + 2);

    EngineStartFrameMTL(color, empty, 7);
    EXPECT_EQ(GetMetalFrameState().backBufferColor.metalTexture, texture) << "the frame's back buffer";
    EXPECT_EQ(GetMetalFrameState().currentFrame.load(), 7);
    // Taking the buffer hands it to the caller, which is why the test releases it itself and a
    // second take gives null.
    MTLCommandBuffer* buffer = static_cast<MTLCommandBuffer*>(EngineTakeCommandBufferMTL());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Queue(), queue) << "made on the shell's queue";
    EXPECT_EQ(EngineTakeCommandBufferMTL(), nullptr) << "taken once";
    EngineEndFrameMTL(7);
    EXPECT_EQ(GetMetalFrameState().completedFrame.load(), 7);
    EngineSetDrawableTargetMTL(color, empty);
    EXPECT_EQ(GetMetalFrameState().targets.colors[0], AsMetalSurface(color));
    EXPECT_EQ(GetMetalFrameState().targets.depth, AsMetalSurface(empty));
    EngineDestroySurfaceMTL(color);
    EngineDestroySurfaceMTL(empty);
    EngineDestroySurfaceMTL(nullptr);
    EXPECT_EQ(MetalDisplaySurfaceCount(), before);
    EXPECT_EQ(GetMetalFrameState().targets.colors[0], nullptr) << "a destroyed record is no target";
    MetalRelease(buffer);
    // The back-buffer records hold the textures until they take others.
    MetalRenderSurface none;
    SetMetalBackBuffers(&none, &none);
    MetalRelease(texture);
    MetalRelease(resolve);
    EXPECT_EQ(metal->LiveTextures(), 0);
    // The shell lets go of the queue before it is released, so it is not left pointing at a freed
    // object.
    FakeShell::Instance().SetMetalCommandQueue(nullptr);
    MetalRelease(queue);
    MetalRelease(metal);
}

TEST_F(DisplaySurfacesTest, ALowerResolutionTargetIsScaledOntoTheScreenAndTheWindowRestored)
{
    // The window starts at the target's size, not the screen's, so a rectangle left at 320 by 480
    // would be caught.
    GetCameraRegistryPtr()->SetWindowRect(0.0F, 0.0F, 160.0F, 240.0F);
    EngineBlitToBackbufferGLES(42, 160, 240, 320, 480);
    const BlitObservation& seen = Observed();
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.dataWidth, 160);
    EXPECT_EQ(seen.dataHeight, 240);
    EXPECT_FLOAT_EQ(seen.texelX, 1.0F / 160.0F);
    EXPECT_FLOAT_EQ(seen.texelY, 1.0F / 240.0F);
    EXPECT_EQ(seen.nativeTarget, 42u);
    EXPECT_EQ(seen.windowRect[2], 320.0F) << "drawn over the whole screen";
    EXPECT_EQ(seen.windowRect[3], 480.0F);
    float rect[4];
    GetCameraRegistryPtr()->GetWindowRect(rect[0], rect[1], rect[2], rect[3]);
    EXPECT_EQ(rect[2], 160.0F);
    EXPECT_EQ(rect[3], 240.0F);

    // Metal flips the texel height, maps the texture and ends the encoder.
    int metalTarget = 0;
    EngineBlitToBackbufferMTL(&metalTarget, 100, 50, 200, 100);
    EXPECT_EQ(Observed().calls, 2);
    EXPECT_FLOAT_EQ(Observed().texelY, -1.0F / 50.0F);
    EXPECT_EQ(Observed().nativeTarget, reinterpret_cast<uintptr_t>(&metalTarget));
    EXPECT_NE(GetMetalFrameState().passState, kMetalPassOpen) << "no pass is left open";

    // A target of no size draws nothing (and divides by nothing).
    EngineBlitToBackbufferGLES(42, 0, 240, 320, 480);
    EXPECT_EQ(Observed().calls, 2);
    // The blit texture is one object for the screen manager's life.
    EXPECT_EQ(ScreenManager::Get()->GetLowerResBlitTexture(), ScreenManager::Get()->GetLowerResBlitTexture());
}

TEST_F(DisplaySurfacesTest, ADisconnectDetachesOnlyTheCamerasOfThatScreen)
{
    RenderSurfaceBase* goneColor = EngineCreateColorSurfaceGLES(2, nullptr, 0, 1, 64, 64, 1, 1, 1);
    RenderSurfaceBase* goneDepth = EngineCreateDepthSurfaceGLES(2, nullptr, 0, 2, 64, 64, 1, 1, 1);
    RenderSurfaceBase* otherColor = EngineCreateColorSurfaceGLES(2, nullptr, 0, 3, 64, 64, 1, 1, 1);
    RenderSurfaceBase* otherDepth = EngineCreateDepthSurfaceGLES(2, nullptr, 0, 4, 64, 64, 1, 1, 1);
    auto camera = [](const char* name) { return static_cast<Camera*>(CreateGameObjectWithComponents(name, {"Transform", "Camera"}).FindComponent(Camera::kClassID)); };
    Camera* onGoneScreen = camera("on gone screen");
    Camera* onGoneDepthOnly = camera("on gone depth");
    Camera* onOtherScreen = camera("on other screen");
    Camera* onBackBuffer = camera("on back buffer");
    ASSERT_NE(onGoneScreen, nullptr);
    CameraTargets()[onGoneScreen] = {goneColor, goneDepth};
    // Mixes another screen's colour with the lost screen's depth: a match on either surface is
    // enough, and both are then cleared.
    CameraTargets()[onGoneDepthOnly] = {otherColor, goneDepth};
    CameraTargets()[onOtherScreen] = {otherColor, otherDepth};

    EngineScreenDidDisconnect(goneColor, goneDepth);
    EXPECT_EQ(m_Device.m_Finishes, 1) << "waits for the GPU first";
    EXPECT_EQ(CameraTargets()[onGoneScreen], std::make_pair(RenderSurfaceHandle(), RenderSurfaceHandle()));
    EXPECT_EQ(CameraTargets()[onGoneDepthOnly], std::make_pair(RenderSurfaceHandle(), RenderSurfaceHandle()));
    EXPECT_EQ(CameraTargets()[onOtherScreen], std::make_pair(otherColor, otherDepth));
    EXPECT_EQ(CameraTargets().count(onBackBuffer), 0u) << "a camera on the back buffer is left alone";

    const InstanceID none = 0;
    EXPECT_EQ(ResolveCameraReference(&none), nullptr);
    const InstanceID id = onOtherScreen->GetInstanceID();
    ASSERT_LT(id, 0) << "made at run time";
    EXPECT_EQ(ResolveCameraReference(&id), onOtherScreen);
    // The id of a live object that is not a camera gives null, so the lookup checks the class as
    // well as the id.
    const InstanceID notACamera = onOtherScreen->GetGameObjectPtr()->GetInstanceID();
    EXPECT_EQ(ResolveCameraReference(&notACamera), nullptr);

    for (RenderSurfaceBase* surface : {goneColor, goneDepth, otherColor, otherDepth})
        EngineDestroyColorSurfaceGLES(2, surface);
}

TEST_F(DisplaySurfacesTest, KeyNamesAndJoystickButtonsGiveKeyCodes)
{
    // Each joystick has a block of 20 codes: 330 + 20 + 3 = 353 for button 3 of joystick 1.
    EXPECT_EQ(EngineKeyCodeFromName("joystick 1 button 3"), 330 + 20 * 1 + 3);
    EXPECT_EQ(EngineKeyCodeFromName("space"), 32);
    // Zero means no key, for an unknown name and for a null one alike.
    EXPECT_EQ(EngineKeyCodeFromName("no such key"), 0);
    EXPECT_EQ(EngineKeyCodeFromName(nullptr), 0);
}
