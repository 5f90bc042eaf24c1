#pragma once
// The player's render step for GUI pixel tests: the real OpenGL ES 2.0
// device on a size x size surface with a camera registry over it, the
// built-in finders the graphics start-up installs, the global property
// sheet, and the delayed-call manager the player loop steps. RenderedFrame
// draws one frame into a cleared blue screen and reads it back (row 0 the
// bottom). Start once the built-in file is registered; Stop after the
// scene's objects went and before the engine stops: the device objects go
// while their device is there.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutCache.h"

class GUIFrameRenderer
{
public:
    // Fatal test failures when the device cannot be made: call it under
    // ASSERT_NO_FATAL_FAILURE.
    void Start(int size)
    {
        m_Size = size;
        m_Cameras.SetWindowRect(Rectf(0, 0, static_cast<float>(size), static_cast<float>(size)));
        SetCameraRegistryPtr(&m_Cameras);
        Shader::SetBuiltinResourceFinder(&FindBuiltinResource);
        SetBuiltinFontFinder(&FindBuiltinResource);
        Teolin::PropertySheet::InitGlobals();
        m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(m_DelayedCalls, nullptr);
        SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        m_Previous = GetActiveGfxDevice();
        ASSERT_NO_FATAL_FAILURE(m_ES2.Start(size));
        m_Started = true;
    }
    void Stop()
    {
        TextLayoutCache::Clear();
        GUIStyle::ForgetDefaultFonts();
        for (ClassID classId : {Texture2D::kClassID, Material::kClassID, Shader::kClassID, Font::kClassID})
        {
            std::vector<Object*> objects;
            FindAllObjectsOfClass(classId, &objects, false);
            for (Object* object : objects)
                DestroyObjectImmediate(object);
        }
        Teolin::PropertySheet::ReleaseGlobals();
        Shader::ForgetErrorShader();
        Shader::SetBuiltinResourceFinder(nullptr);
        SetBuiltinFontFinder(nullptr);
        if (m_Started)
            m_ES2.Stop(m_Previous);
        m_Started = false;
        SetCameraRegistryPtr(nullptr);
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
            m_DelayedCalls = nullptr;
        }
    }

    std::vector<uint8_t> RenderedFrame()
    {
        GfxDeviceGLES20& device = *m_ES2.Device();
        device.BeginFrame();
        device.SetViewport(GfxIntRect{0, 0, m_Size, m_Size});
        device.Clear(7, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
        RenderFrame(false);
        std::vector<uint8_t> pixels(static_cast<size_t>(m_Size) * static_cast<size_t>(m_Size) * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, m_Size, m_Size, pixels.data()));
        device.EndFrame();
        return pixels;
    }

private:
    int m_Size = 0;
    ES2DeviceScope m_ES2;
    CameraRegistry m_Cameras;
    Object* m_DelayedCalls = nullptr;
    GfxDevice* m_Previous = nullptr;
    bool m_Started = false;
};
