// Render textures and image filters end to end on the real OpenGL ES 2.0
// device over a headless EGL context: one camera draws a green cube on red
// into a render texture, a second camera shows that texture on a quad over
// blue; then a C++ image filter on the second camera inverts the colours
// through Blit with its own material. The read-back holds exact colours.
// A supersized screenshot renders the frame again in shifted tiles: the
// frame after it matches one without, and the cameras are as before.
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <vector>
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/SupersampledCameras.h"
#include "Runtime/Camera/Tests/CameraPixelTargetSupport.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// One text serves both shader stages: the shared macro supplies the vertex part, and the block
// under FRAGMENT takes part only when that symbol is defined. The output is the bare _Color with
// no lighting, so the read-back can be compared for equality.
const char kUnlitColorShaderWithUV[] = "Shader \"Unlit/Color\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
                                       " SubShader { Pass { Cull Off\n"
                                       " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_PIXEL_TEST_VERTEX_PROGRAM
                                       "#ifdef FRAGMENT\n"
                                       "uniform lowp vec4 _Color;\n"
                                       "void main() { gl_FragColor = _Color; }\n"
                                       "#endif\n"
                                       "\" } }\n"
                                       "} } }";
// Writes the sampled texel unchanged, so whatever the off-screen camera left in the texture is
// what the probes on the quad read.
const char kUnlitTextureShader[] = "Shader \"Unlit/Texture\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                                   " SubShader { Pass { Cull Off\n"
                                   " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_PIXEL_TEST_VERTEX_PROGRAM
                                   "#ifdef FRAGMENT\n"
                                   "uniform sampler2D _MainTex;\n"
                                   "varying highp vec2 uv;\n"
                                   "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
                                   "#endif\n"
                                   "\" } }\n"
                                   "} } }";
// ZTest Always and ZWrite Off keep the pass independent of any depth the scene left behind. Alpha
// is written as 1.0 instead of being inverted, because an opaque 255 would otherwise become 0 and
// no longer match Complement.
const char kInvertShader[] = "Shader \"Test/Invert\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                             " SubShader { Pass { ZTest Always Cull Off ZWrite Off\n"
                             " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_PIXEL_TEST_VERTEX_PROGRAM
                             "#ifdef FRAGMENT\n"
                             "uniform sampler2D _MainTex;\n"
                             "varying highp vec2 uv;\n"
                             "void main() { gl_FragColor = vec4(vec3(1.0) - texture2D(_MainTex, uv).rgb, 1.0); }\n"
                             "#endif\n"
                             "\" } }\n"
                             "} } }";

// The cube and the quad both sit at the origin, so only their layers keep them apart. Each
// camera's culling mask holds one of these bits.
constexpr int kCubeLayer = 8;
constexpr int kQuadLayer = 9;
typedef std::array<uint8_t, 4> Pixel;
const Pixel kTargetRed = {255, 0, 0, 255}, kTargetGreen = {0, 255, 0, 255}, kTargetBlue = {0, 0, 255, 255};

// A filter callback receives just the behaviour and two textures, so its material has to reach it
// through this global. The test sets it before rendering, and TearDown clears it.
Material* s_InvertMaterial = nullptr;

// Runs as the image filter while the screen camera renders. The destination is handed on as it
// comes, null included, since null stands for the screen.
void InvertColours(Behaviour*, RenderTexture* source, RenderTexture* destination)
{
    Blit(source, destination, s_InvertMaterial, -1, kBlitSetRenderTarget);
}

class RenderTargetPixelTest : public CameraPixelTargetTest
{
protected:
    RenderTargetPixelTest() : CameraPixelTargetTest(2) {}
    void TearDown() override
    {
        // Cleared before the base class tears down, so the global does not outlast the material it
        // points to.
        s_InvertMaterial = nullptr;
        CameraPixelTargetTest::TearDown();
    }

    // Builds a new shader and material on each call, so setting a colour or texture on one result
    // does not affect another.
    Material& MaterialFor(const char* shaderText)
    {
        Material* material = Material::CreateWithShader(&MakeShader(shaderText), 0);
        EXPECT_NE(material, nullptr);
        return *material;
    }
    // The off-screen camera and its texture, and the screen camera looking
    // at the quad that shows it.
    Camera& BuildScene()
    {
        Material& green = MaterialFor(kUnlitColorShaderWithUV);
        green.SetColor(FastPropertyName("_Color"), ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
        MakeMeshRenderer(MakeCube(), green, Vector3f(0, 0, 0), kCubeLayer);

        // The scene's only link between the two cameras: this texture is the target of the first
        // and the _MainTex of the quad seen by the second.
        RenderTexture& texture = MakeRenderTexture(32, 32);
        Camera& offscreen = MakeCamera("Offscreen", 5.0F, Vector3f(0, 0, -10));
        offscreen.SetTargetTexture(&texture);
        offscreen.SetClearFlags(Camera::kClearSolidColor);
        offscreen.SetBackgroundColor(ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
        // Without this mask the off-screen camera would also draw the quad, which samples the very
        // texture being rendered into.
        offscreen.SetCullingMask(1U << kCubeLayer);

        Material& shown = MaterialFor(kUnlitTextureShader);
        shown.SetTexture(FastPropertyName("_MainTex"), &texture);
        MakeMeshRenderer(MakeQuad(), shown, Vector3f(0, 0, 0), kQuadLayer);
        Camera& screen = MakeCamera("Screen", 0.0F, Vector3f(0, 0, -10));
        // An orthographic view makes the quad's size on screen depend on the orthographic size
        // alone. The supersize test relies on this when it halves 1.0 to 0.5 to zoom in.
        screen.SetOrthographic(true);
        screen.SetOrthographicSize(1.0F);
        screen.SetClearFlags(Camera::kClearSolidColor);
        screen.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
        screen.SetCullingMask(1U << kQuadLayer);
        // Only the screen camera is returned, because the tests add filters to it or change its
        // projection. The off-screen one stays as built here.
        return screen;
    }
    // Reads one RGBA pixel from a tightly packed image with rows of kSize pixels. Pixel (2, 2)
    // starts at byte (2 * kSize + 2) * 4. There is no bounds check, so x and y must lie in 0 to
    // kSize - 1.
    static Pixel At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    // Mirrors the arithmetic of kInvertShader in bytes: blue {0, 0, 255, 255} becomes yellow {255,
    // 255, 0, 255}. Alpha is fixed at 255, as in the shader.
    static Pixel Complement(const Pixel& pixel)
    {
        return {static_cast<uint8_t>(255 - pixel[0]), static_cast<uint8_t>(255 - pixel[1]),
                static_cast<uint8_t>(255 - pixel[2]), 255};
    }
};

// Screen points: outside the quad, on the texture's background near the
// quad's corner, and at the quad's centre where the cube shows.
struct Probe
{
    int x, y;
    Pixel expected;
};
// The first two points mirror each other: 2 is two pixels in from the low edge, and kSize - 3 is
// two pixels in from the last index, kSize - 1. The inverting test reuses the table through
// Complement, so a new probe has to hold for both tests.
const Probe kProbes[] = {{2, 2, kTargetBlue},
                         {RenderTargetPixelTest::kSize - 3, RenderTargetPixelTest::kSize - 3, kTargetBlue},
                         {18, 18, kTargetRed},
                         {45, 45, kTargetRed},
                         {RenderTargetPixelTest::kSize / 2, RenderTargetPixelTest::kSize / 2, kTargetGreen}};

TEST_F(RenderTargetPixelTest, ACameraRendersIntoATextureThatASecondCameraShowsOnAQuad)
{
    ASSERT_TRUE(RenderTexturesSupported());
    BuildScene();
    const std::vector<uint8_t> pixels = RenderAndRead();
    for (const Probe& probe : kProbes)
        EXPECT_EQ(At(pixels, probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
}

TEST_F(RenderTargetPixelTest, AnInvertingImageFilterTurnsEveryColourIntoItsComplement)
{
    ASSERT_GT(GetGraphicsCaps().npotRenderTextures, 0);
    Camera& screen = BuildScene();
    // Must be set before RenderAndRead, since InvertColours reads the global only when the camera
    // runs its filters.
    s_InvertMaterial = &MaterialFor(kInvertShader);
    screen.AddImageFilter(Filter(AddFilterBehaviour(screen), &InvertColours));
    const std::vector<uint8_t> pixels = RenderAndRead();
    for (const Probe& probe : kProbes)
        EXPECT_EQ(At(pixels, probe.x, probe.y), Complement(probe.expected)) << probe.x << ", " << probe.y;
    // Temporary textures taken for the filter must all be back in the pool once the frame is done.
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
}
// What a supersized capture may touch, as the next frame sees it.
struct CapturedState
{
    // One camera's share of the snapshot. The matrix is held by value, so what the capture later
    // does to the camera cannot change it.
    struct CameraFields
    {
        Rectf viewport;
        // Tells whether the camera derives its projection from its own settings. The matrix alone
        // is not enough: a restored matrix left explicit would look equal now, yet ignore the next
        // change of orthographic size.
        bool implicitProjection;
        std::array<float, 16> projection;
        RenderTexture* currentTarget;
    };
    std::vector<CameraFields> cameras;
    InstanceID currentCamera;
    // One entry per texture, in the order of the list given to Take. Two snapshots compare
    // properly only if both were taken with the same lists.
    std::vector<float> mipBiases;
    int anisoMinimum, anisoMaximum;

    static CapturedState Take(const std::vector<Camera*>& cameras, const std::vector<Texture*>& textures)
    {
        CapturedState state;
        for (Camera* camera : cameras)
        {
            CameraFields fields{camera->GetNormalizedViewportRect(), camera->IsProjectionImplicit(), {},
                                camera->GetCurrentTargetTexture()};
            // The two pointers form one range of 16 floats only if both calls refer to the same
            // matrix object.
            std::copy(camera->GetProjectionMatrix().GetPtr(), camera->GetProjectionMatrix().GetPtr() + 16,
                      fields.projection.begin());
            state.cameras.push_back(fields);
        }
        state.currentCamera = GetCameraRegistry().GetCurrentCameraID();
        for (Texture* texture : textures)
            state.mipBiases.push_back(texture->GetSettings().m_MipBias);
        Texture::GetGlobalAnisoLimits(state.anisoMinimum, state.anisoMaximum);
        return state;
    }
    // Compares without tolerance, as the capture has to put back the saved values themselves and
    // not recompute something close.
    void ExpectEqual(const CapturedState& before) const
    {
        // Guards the indexing below. A failed ASSERT leaves only this function, and the calling
        // test carries on.
        ASSERT_EQ(cameras.size(), before.cameras.size());
        for (size_t i = 0; i < cameras.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "camera " << i);
            EXPECT_EQ(cameras[i].viewport, before.cameras[i].viewport);
            EXPECT_EQ(cameras[i].implicitProjection, before.cameras[i].implicitProjection);
            EXPECT_EQ(cameras[i].projection, before.cameras[i].projection);
            EXPECT_EQ(cameras[i].currentTarget, before.cameras[i].currentTarget);
        }
        EXPECT_EQ(currentCamera, before.currentCamera);
        EXPECT_EQ(mipBiases, before.mipBiases);
        EXPECT_EQ(anisoMinimum, before.anisoMinimum);
        EXPECT_EQ(anisoMaximum, before.anisoMaximum);
    }
};

// One row of the supersize test. The factor counts tiles along each side, so factor 3 renders the
// scene 9 times.
struct SupersizeCase
{
    const char* name;
    bool scriptProjection; // the screen camera's projection was set by a script
    int32_t superSize;
};
const SupersizeCase kSupersizeCases[] = {
    {"own projection, factor 2", false, 2}, {"own projection, factor 3", false, 3},
    {"projection set by script, factor 3", true, 3}};

// Runs each case twice, without and with a capture, and compares the frame that follows. The frame
// after the capture also zooms the camera, which reveals a projection left frozen as well as state
// left changed.
TEST_F(RenderTargetPixelTest, ASupersizedCaptureLeavesTheNextFrameAsAFrameWithoutIt)
{
    ASSERT_TRUE(RenderTexturesSupported());
    Camera& screen = BuildScene();
    Texture2D& mipped = Make<Texture2D>();
    ASSERT_TRUE(mipped.InitTexture(16, 16, RGBA32, kTexCreateMipMaps, 1));
    ASSERT_TRUE(mipped.HasMipMap());
    // A bias other than zero shows that the capture adds to the texture's own value, and that the
    // end restores that value and does not just reset it to zero.
    mipped.SetMipBias(0.25F);
    std::vector<Object*> objects;
    FindAllObjectsOfClass(Texture::kClassID, &objects, true);
    std::vector<Texture*> textures;
    for (Object* object : objects)
        textures.push_back(static_cast<Texture*>(object));
    const std::vector<Camera*> cameras = GetCameraRegistry().GetAllCameras();
    ASSERT_EQ(cameras.size(), 2U);
    // The limits are global to all textures, so they are saved here and put back at the end of the
    // test.
    int anisoMinimum = 0, anisoMaximum = 0;
    Texture::GetGlobalAnisoLimits(anisoMinimum, anisoMaximum);
    // Limits of 1 and 4 differ from each other and from the 16 expected during a capture, so both
    // the override and its undoing can be seen.
    Texture::SetGlobalAnisoLimits(1, 4);

    for (const SupersizeCase& testCase : kSupersizeCases)
    {
        SCOPED_TRACE(testCase.name);
        // Frame N, then frame N + 1 after the screen camera zooms in; once
        // with a capture at the end of frame N and once without.
        std::vector<uint8_t> nextFrame[2];
        // The pass without a capture goes first and gives the reference image in nextFrame[0].
        for (int captured = 0; captured < 2; ++captured)
        {
            // The previous pass left the size at 0.5 and perhaps an explicit matrix. Both are
            // undone so that each pass starts from the same view, and the reset has to come before
            // a scripted projection is set.
            screen.SetOrthographicSize(1.0F);
            screen.ResetProjectionMatrix();
            if (testCase.scriptProjection)
            {
                Matrix4x4f projection;
                projection.MakeOrthographic(-2.0F, 2.0F, -2.0F, 2.0F, 0.3F, 1000.0F);
                screen.SetProjectionMatrix(projection);
            }
            // The frame is opened and closed by hand, unlike in RenderAndRead, so that the capture
            // can run after the normal render but before EndFrame.
            m_GL->BeginFrame();
            RenderFrame();
            if (captured == 1)
            {
                const CapturedState before = CapturedState::Take(cameras, textures);
                SupersampledCameras tiles;
                tiles.Begin(GetCameraRegistry(), testCase.superSize);
                int anisoDuring[2] = {0, 0};
                Texture::GetGlobalAnisoLimits(anisoDuring[0], anisoDuring[1]);
                EXPECT_EQ(anisoDuring[0], 16);
                EXPECT_EQ(anisoDuring[1], 16);
                // The bias drops by 1 plus the base-2 logarithm of the factor. For factor 2 that
                // is 0.25 - 1 - 1 = -1.75, and for factor 3 about 0.25 - 1 - 1.585 = -2.335.
                EXPECT_FLOAT_EQ(mipped.GetSettings().m_MipBias,
                                0.25F - 1.0F - std::log2(static_cast<float>(testCase.superSize)));
                std::vector<uint8_t> tile(kSize * kSize * 4);
                for (int32_t row = 0; row < testCase.superSize; ++row)
                    for (int32_t column = 0; column < testCase.superSize; ++column)
                    {
                        // Each tile shows the whole view, slightly shifted, and is not a crop of
                        // it. That is why the centre pixel is expected to be green in every tile;
                        // the centre of a cropped quadrant would fall away from the cube.
                        tiles.ShiftProjections(column, row, testCase.superSize);
                        // Shifting makes the projection explicit even for a camera that had its
                        // own, so End has to bring back the implicit state too.
                        EXPECT_FALSE(screen.IsProjectionImplicit());
                        GetCameraRegistry().RenderScreenCameras();
                        EXPECT_TRUE(m_GL->CaptureScreenshot(0, 0, kSize, kSize, tile.data()));
                        EXPECT_EQ(At(tile, kSize / 2, kSize / 2), kTargetGreen) << column << ", " << row;
                    }
                // End must come before the second snapshot, which expects viewports, projections,
                // biases and limits to be restored already.
                tiles.End();
                CapturedState::Take(cameras, textures).ExpectEqual(before);
            }
            m_GL->EndFrame();
            // Takes effect only while the projection is implicit. In the scripted case the matrix
            // spanning -2 to 2 stays in force, so the corner remains blue.
            screen.SetOrthographicSize(0.5F);
            nextFrame[captured] = RenderAndRead();
        }
        // The zoom shows (the quad's texture fills the corner) unless a
        // script's projection holds the view.
        EXPECT_EQ(At(nextFrame[0], 2, 2), testCase.scriptProjection ? kTargetBlue : kTargetRed);
        // Compares every byte of the two frames. The plain == keeps a failure from printing both
        // whole buffers.
        EXPECT_TRUE(nextFrame[0] == nextFrame[1]);
    }
    Texture::SetGlobalAnisoLimits(anisoMinimum, anisoMaximum);
}

// A camera's target texture destroyed by a script while the camera renders:
// from its own "OnPreRender" or "OnPostRender", or by one of its filters. The
// rest of the render goes to the screen, nothing of the freed texture stays
// bound or reaches a later filter, and the frame completes. Plain globals:
// the test compares the freed texture's address, never reads it.
const char kCopyShader[] = "Shader \"Test/Copy\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                           " SubShader { Pass { ZTest Always Cull Off ZWrite Off\n"
                           " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_PIXEL_TEST_VERTEX_PROGRAM
                           "#ifdef FRAGMENT\n"
                           "uniform sampler2D _MainTex;\n"
                           "varying highp vec2 uv;\n"
                           "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
                           "#endif\n"
                           "\" } }\n"
                           "} } }";

struct DoomedTargetState
{
    // Looked up again at each use, so a destroyed texture yields null where a kept pointer would
    // dangle.
    InstanceID id = 0;
    const void* address = nullptr;
    Material* copy = nullptr;
    // Destinations in the order the filters ran, with null for the screen. They are kept as plain
    // addresses for comparison.
    std::vector<const void*> filterDestinations;
};

DoomedTargetState& DoomedTarget()
{
    static DoomedTargetState s_DoomedTarget;
    return s_DoomedTarget;
}

// Can be called repeatedly: once the texture is gone the lookup gives null and nothing happens.
// The callback test needs this, as its recorder hears the same message again in the second frame.
void DestroyDoomedTarget()
{
    if (Object* texture = ObjectFromInstanceId(DoomedTarget().id))
        DestroyObjectImmediate(texture);
}

void CopyToDestination(Behaviour*, RenderTexture* source, RenderTexture* destination)
{
    DoomedTarget().filterDestinations.push_back(destination);
    Blit(source, destination, DoomedTarget().copy, -1, kBlitSetRenderTarget);
}

// The copy comes first, so the blit still runs while the target exists. Only the filters after
// this one meet a destroyed target.
void CopyAndDestroyTarget(Behaviour* behaviour, RenderTexture* source, RenderTexture* destination)
{
    CopyToDestination(behaviour, source, destination);
    DestroyDoomedTarget();
}

class DestroyedTargetPixelTest : public RenderTargetPixelTest
{
protected:
    void TearDown() override
    {
        // Drops the id, the address, the material pointer and the recorded destinations, so the
        // next test does not start with them.
        DoomedTarget() = DoomedTargetState();
        RenderTargetPixelTest::TearDown();
    }
    // A camera clearing red into a texture of a quarter of the window.
    Camera& MakeTargetCamera()
    {
        // Half the window on each side gives a quarter of its area. A viewport left at the
        // texture's size would therefore miss part of the window, which ExpectAllRed would notice.
        RenderTexture& texture = MakeRenderTexture(kSize / 2, kSize / 2);
        Camera& camera = MakeCamera("Offscreen", 0.0F, Vector3f(0, 0, -10));
        camera.SetTargetTexture(&texture);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
        // Starts from a clean state for every camera made, which also clears the copy material. A
        // test that uses the filters must set that material after this call.
        DoomedTarget() = DoomedTargetState();
        DoomedTarget().id = texture.GetInstanceID();
        DoomedTarget().address = &texture;
        return camera;
    }
    // Checks that the object is gone, the camera is neither rendering nor holding a target, the
    // device has the old address in none of the checked slots, and no temporary texture is still
    // out.
    void ExpectNothingOfTheTargetLeft(const Camera& camera) const
    {
        EXPECT_EQ(ObjectFromInstanceId(DoomedTarget().id), nullptr) << "the script destroyed the target";
        EXPECT_EQ(camera.GetCurrentTargetTexture(), nullptr);
        EXPECT_FALSE(camera.IsRendering());
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(m_GL->GetActiveRenderTexture(i), DoomedTarget().address) << "slot " << i;
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
    }
    // The whole window, past the texture's quarter, shows the camera's clear.
    static void ExpectAllRed(const std::vector<uint8_t>& pixels)
    {
        const Probe probes[] = {{2, 2, kTargetRed}, {kSize - 3, kSize - 3, kTargetRed}, {kSize / 2, kSize / 2, kTargetRed}};
        for (const Probe& probe : probes)
            EXPECT_EQ(At(pixels, probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
    }
};

TEST_F(DestroyedTargetPixelTest, ATargetDestroyedInTheCamerasOwnCallbacksLeavesTheRestOfTheRenderOnTheScreen)
{
    ASSERT_TRUE(RenderTexturesSupported());
    for (const char* trigger : {"OnPreRender", "OnPostRender"})
    {
        SCOPED_TRACE(trigger);
        Camera& camera = MakeTargetCamera();
        // The lambda captures its own string by value, so the recorder does not depend on this
        // local variable.
        const std::string message = trigger;
        AddRecorder(camera).onMessage = [message](const std::string& heard) {
            if (heard == message)
                DestroyDoomedTarget();
        };
        // For "OnPostRender" the clear has already gone into the texture by the time it is
        // destroyed, so this first image is not checked for colour.
        const std::vector<uint8_t> pixels = RenderAndRead();
        ExpectNothingOfTheTargetLeft(camera);
        // Destroyed before the loop, the scene's clear reaches the screen.
        if (message == "OnPreRender")
            ExpectAllRed(pixels);
        // The next frame draws the camera on the screen.
        ExpectAllRed(RenderAndRead());
        ExpectNothingOfTheTargetLeft(camera);
        // Removes this round's camera and recorder, so the second trigger is tested with a single
        // camera.
        DeleteMadeObjects();
    }
}

TEST_F(DestroyedTargetPixelTest, AFilterThatDestroysTheTargetLeavesTheLaterFiltersWritingToTheScreen)
{
    ASSERT_GT(GetGraphicsCaps().npotRenderTextures, 0);
    Camera& camera = MakeTargetCamera();
    // Set after MakeTargetCamera, which resets the shared state, and before the render in which
    // the filters read it.
    DoomedTarget().copy = &MaterialFor(kCopyShader);
    // Order matters: the destroying filter is added first, so that the second one has to run
    // without the target.
    camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &CopyAndDestroyTarget));
    camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &CopyToDestination));
    const std::vector<uint8_t> pixels = RenderAndRead();
    // Stops the test before the two entries are indexed if a filter did not run.
    ASSERT_EQ(DoomedTarget().filterDestinations.size(), 2u);
    EXPECT_NE(DoomedTarget().filterDestinations[0], DoomedTarget().address) << "the first filter writes to a spare";
    EXPECT_EQ(DoomedTarget().filterDestinations[1], nullptr) << "the last filter writes to the screen";
    ExpectNothingOfTheTargetLeft(camera);
    // The red was cleared into the destroyed target, so seeing it across the window shows that
    // both copies carried the image through to the screen.
    ExpectAllRed(pixels);
}
} // namespace
