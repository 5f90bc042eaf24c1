#pragma once
// The fixtures of the GUI drawing tests: the built-in file the writer makes
// with its shaders and default font found by file name, the real OpenGL ES
// devices with a read-back, the headless device whose chunks show what was
// drawn, and a GUI state with a visible rect for style drawing.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/TestSupport/BuiltinResourcesFixture.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextLayoutCache.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace builtin_test
{
// The built-in file written and its shaders found by file name, as the
// graphics start-up finds them.
class GUITextureDrawFixture : public BuiltinResourcesFixture
{
protected:
    void SetUp() override
    {
        BuiltinResourcesFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteBuiltinResourcesFile(BuiltinFilePath()));
        m_Log.emplace();
        Shader::SetBuiltinResourceFinder(&FindBuiltinResource);
        SetBuiltinFontFinder(&FindBuiltinResource);
        Teolin::PropertySheet::InitGlobals();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Made)
            DestroyGameObjectHierarchyImmediate(*gameObject);
        m_Made.clear();
        // Device objects go while their device is there.
        TestSupport::DestroyAllObjectsOfClasses({kTexture2D, kMaterial, Shader::kClassID});
        GUITexture::CleanupClass();
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        Shader::SetBuiltinResourceFinder(nullptr);
        SetBuiltinFontFinder(nullptr);
        StopDevice();
        BuiltinResourcesFixture::TearDown();
    }
    virtual void StopDevice() {}

    // The objects of a scene file, loaded and woken as a level load does;
    // empty (with a failure) when the file does not load.
    std::vector<InstanceID> LoadSceneFile(const std::string& file)
    {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        EXPECT_FALSE(m_Manager->LoadFileOnLoadingThread(file, pathIds, ids, -1, true, nullptr)) << file;
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Manager->ExtractIntegrationQueue(queue);
        m_Manager->AwakeIntegrationQueue(queue);
        return ids;
    }

    // A w x h RGBA texture, point filtered and clamped, its texels from `texel(x, y)`.
    template<class Texel>
    Texture2D& MakeTexture(int width, int height, Texel texel)
    {
        auto* texture = static_cast<Texture2D*>(CreateObjectOfClass(kTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        EXPECT_TRUE(texture->InitTexture(width, height, RGBA32, 0, 1));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const std::vector<uint8_t> rgba = texel(x, y);
                std::memcpy(texture->GetRawImageData() + (y * width + x) * 4, rgba.data(), 4);
            }
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->UpdateImageData();
        return *texture;
    }
    // A texture element centred at viewport (0.5, 0.5), no scale, the given inset.
    GUITexture& MakeElement(Texture2D& texture, const Rectf& inset)
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags("GUI Texture", false, 0, {"Transform"});
        m_Made.push_back(&gameObject);
        Transform* transform = gameObject.GetTransform();
        transform->SetLocalPosition(Vector3f(0.5F, 0.5F, 0));
        transform->SetLocalScale(Vector3f(0, 0, 1));
        auto* element = static_cast<GUITexture*>(AddComponent(gameObject, GUITexture::kClassID, nullptr, nullptr));
        element->SetTexture(PPtr<Texture>(&texture));
        element->SetPixelInset(inset);
        gameObject.Activate();
        // This engine has no script messages registered: adding says so.
        m_Log.emplace();
        return *element;
    }

    std::vector<GameObject*> m_Made;
};

inline std::vector<uint8_t> GUIDrawWhite(int, int)
{
    return {255, 255, 255, 255};
}

// Real pixels on the ES 2.0 (2) and ES 3.0 (3) devices, every case an engine
// run of its own in one process: nothing an earlier run kept (property ids,
// clip texture, materials) may change what a later one draws.
class GUITexturePixelTest : public GUITextureDrawFixture, public ::testing::WithParamInterface<int>
{
protected:
    static constexpr int kSize = 128;
    void SetUp() override
    {
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        m_Previous = GetActiveGfxDevice();
        GUITextureDrawFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, GetParam()));
        m_Started = true;
    }
    void StopDevice() override
    {
        if (m_Started)
            m_Scope.Stop(m_Previous);
        m_Started = false;
        SetProgramBinaryCacheBaseFolder("");
    }
    // Clears to blue, runs `draw` under a pixel projection of the back buffer, reads back (row 0 the bottom).
    template<class Draw>
    std::vector<uint8_t> Frame(Draw draw)
    {
        GfxDeviceGLES20& device = *m_Scope.Device();
        device.SetViewport(GfxIntRect{0, 0, kSize, kSize});
        device.BeginFrame();
        device.Clear(7, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
        SetPixelOrthoProjection(Rectf(0, 0, kSize, kSize), device, true, false);
        draw();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        device.EndFrame();
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{});
        return pixels;
    }
    static std::vector<int> Rgb(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }
    // Pixels of `colour` exactly in [x0, x1) x [y0, y1) and blue elsewhere.
    static void ExpectCovered(const std::vector<uint8_t>& pixels, int x0, int y0, int x1, int y1, const std::vector<int>& colour)
    {
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                const std::vector<int> expected = inside ? colour : std::vector<int>{0, 0, 255};
                const std::vector<int> actual = Rgb(pixels, x, y);
                bool near = true;
                for (int c = 0; c < 3; ++c)
                    near = near && std::abs(actual[c] - expected[c]) <= 2;
                if (!near && ++wrong <= 4)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << actual[0] << " " << actual[1] << " " << actual[2];
            }
        EXPECT_EQ(wrong, 0);
    }

    TestSupport::TempDirectory m_CacheFolder{"orvel-gui-texture-draw"};
    GLESDeviceScope m_Scope;
    GfxDevice* m_Previous = nullptr;
    bool m_Started = false;
};

// Chunk sizes on the headless device.
class GUITextureChunkTest : public GUITextureDrawFixture
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        m_Null.emplace();
        GUITextureDrawFixture::SetUp();
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&*m_Null);
    }
    // The headless device states its own capabilities: the next device's
    // tests start from the ones before it.
    void StopDevice() override
    {
        SetActiveGfxDevice(m_Previous);
        m_Null.reset();
        GetGraphicsCaps() = m_SavedCaps;
    }
    NullDynamicVBO& Chunks() { return m_Null->GetNullDynamicVBO(); }

    GraphicsCapabilities m_SavedCaps;
    std::optional<NullGfxDevice> m_Null;
    GfxDevice* m_Previous = nullptr;
};

// A style's background on the headless device: the rect it covers, read
// from the chunk's corner vertices, and its colour.
class GUIStyleDrawTest : public GUITextureChunkTest
{
protected:
    void SetUp() override
    {
        GUITextureChunkTest::SetUp();
        if (HasFatalFailure())
            return;
        NativeEvent& event = m_GUI.GetCurrentEvent();
        m_GUI.clipState.BeginOnGUI(event);
        m_GUI.clipState.Push(event, Rectf(0, 0, 128, 128), Vector2f(0, 0), Vector2f(0, 0), true);
        m_Style.m_States[0].m_Background = MakeTexture(4, 4, GUIDrawWhite).GetInstanceID();
    }
    // (x0, y0, x1, y1) of the corners the style drawn into the rect leaves
    // in the chunk; all -1 when nothing was drawn.
    std::vector<float> Drawn(const Rectf& rect)
    {
        EmptyTheChunk();
        m_Style.Draw(m_GUI, rect, m_Content, false, false, false, false);
        return LastChunkCorners();
    }
    std::vector<float> LastChunkCorners()
    {
        if (Chunks().GetChunkVertexCount() == 0)
            return {-1, -1, -1, -1};
        const uint8_t* vertices = Chunks().GetChunkVertices();
        const uint32_t count = Chunks().GetChunkVertexCount();
        float x0 = 1e9F, y0 = 1e9F, x1 = -1e9F, y1 = -1e9F;
        for (uint32_t v = 0; v < count; ++v)
        {
            float xy[2];
            std::memcpy(xy, vertices + v * 24, 8);
            x0 = std::min(x0, xy[0]);
            y0 = std::min(y0, xy[1]);
            x1 = std::max(x1, xy[0]);
            y1 = std::max(y1, xy[1]);
        }
        std::memcpy(&m_LastColor, vertices + 12, 4);
        return {x0, y0, x1, y1};
    }

    // A draw that writes nothing leaves the chunk empty.
    void EmptyTheChunk()
    {
        void* unusedVertices = nullptr;
        void* unusedIndices = nullptr;
        Chunks().GetChunk(1, 0, 0, 0, &unusedVertices, &unusedIndices);
        Chunks().ReleaseChunk(0, 0);
    }

    GUIState m_GUI;
    GUIStyle m_Style;
    GUIContent m_Content;
    PackedColorRGBA m_LastColor;
};
} // namespace builtin_test
