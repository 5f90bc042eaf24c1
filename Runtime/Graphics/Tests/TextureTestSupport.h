/*
 * Gives texture tests a scene whose active device writes down what it is sent. Tests make objects
 * through NewTexture and NewSprite, act on them, then read the calls from m_Device and the
 * messages from m_Log. Much of the state involved is process-wide (the active device, the graphics
 * caps, the colour space query, the texture limits), so SetUp sets it and TearDown puts it back.
 * The device and the object list belong to the fixture, and objects are destroyed while that
 * device is still active.
 */
#pragma once
// A fixture with the texture classes registered over a device that records
// the sampler settings and uploads it is sent, and a log capture.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Tests/ColorSpaceTestSupport.h"

namespace texturetest
{
struct ParamsCall
{
    TextureID texture;
    int dimension, filter, wrap, aniso;
    bool mipMaps, sRGB;
};

struct UploadCall
{
    TextureID texture;
    int dimension;
    // A copy of the bytes, so it still shows them after the texture has edited or freed its
    // pixels.
    std::vector<uint8_t> data;
    int width, height;
    TextureFormat format;
    int mipCount;
    uint32_t flags;
    int skipped, lightmapFormat, colorSpace;
    bool queueLocked; // the pending-upload queue was held during the call
};

class TextureRecordingDevice : public NullGfxDevice
{
public:
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int aniso, bool mipMaps,
                          bool sRGB) override
    {
        // Only recorded, in call order, while uploads and deletions are also passed on to
        // NullGfxDevice.
        params.push_back({texture, dimension, filter, wrap, aniso, mipMaps, sRGB});
    }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t flags, int skipped, int lightmapFormat,
                         int colorSpace) override
    {
        // A negative dataSize records no bytes instead of forming a backwards range.
        std::vector<uint8_t> bytes(data, data + std::max(dataSize, 0));
        // The lock is asked about here because its state can differ once the call has returned.
        uploads.push_back({texture, dimension, bytes, width, height, format, mipCount, flags, skipped, lightmapFormat,
                           colorSpace, Texture2D::IsUploadQueueLocked()});
        NullGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, flags,
                                       skipped, lightmapFormat, colorSpace);
    }

    void DeleteTexture(TextureID texture) override
    {
        deleted.push_back(texture);
        NullGfxDevice::DeleteTexture(texture);
    }

    std::vector<ParamsCall> params;
    std::vector<UploadCall> uploads;
    std::vector<TextureID> deleted;
};

class TextureTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        Sprite::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        // Saved whole before the first change, so TearDown also undoes caps that a test or a
        // derived fixture alters.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().npotTextures = 1;
        GetGraphicsCaps().npotCompressedRestricted = false;
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        ColorSpaceAnswer() = 0;
        // The answer is read anew at each query, so a test switches the project's colour space by
        // assigning to ColorSpaceAnswer().
        SetProjectColorSpaceQuery([] { return ColorSpaceAnswer(); });
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisoMode(kTexAnisoPerTexture, true);
        SceneTest::SetUp();
        // The project colour space is read only while player settings exist.
        m_PlayerSettings = &Make<GameObject>();
        SetManagerInContext(kPlayerSettingsSlot, m_PlayerSettings);
    }
    void TearDown() override
    {
        // Objects still listed here must be alive: a test that destroys one itself has to call
        // Forget, or it would be destroyed twice.
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        m_Objects.clear();
        // The slot is emptied first so that it never points at a destroyed object.
        SetManagerInContext(kPlayerSettingsSlot, nullptr);
        DestroyObjectImmediate(m_PlayerSettings);
        // Empties the pending queue while m_Device is still active, so no upload is left for the
        // next test.
        Texture2D::UploadPendingTextures();
        SceneTest::TearDown();
        SetProjectColorSpaceQuery(nullptr);
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisoMode(kTexAnisoPerTexture, true);
        // m_Device dies with the fixture, so the active pointer must leave it before then.
        SetActiveGfxDevice(m_Previous);
        GetGraphicsCaps() = m_SavedCaps;
    }

    Texture2D& NewTexture(int width, int height, TextureFormat format, bool mipMaps)
    {
        Texture2D& texture = Make<Texture2D>();
        m_Objects.push_back(&texture);
        // A failed InitTexture marks the test as failed, but the texture is still returned and
        // stays in the list.
        EXPECT_TRUE(texture.InitTexture(width, height, format, mipMaps ? kTexCreateMipMaps : 0, 1));
        return texture;
    }
    Sprite& NewSprite()
    {
        Sprite& sprite = Make<Sprite>();
        m_Objects.push_back(&sprite);
        return sprite;
    }
    // Forgets an object the test destroyed itself.
    void Forget(Object* object) { m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end()); }

    std::vector<std::string> Errors() const { return m_Log.Errors(); }

    TextureRecordingDevice m_Device;
    Object* m_PlayerSettings = nullptr;
    GfxDevice* m_Previous = nullptr;
    GraphicsCapabilities m_SavedCaps;
    std::vector<Object*> m_Objects;
    TestSupport::LogCapture m_Log;
};
} // namespace texturetest
