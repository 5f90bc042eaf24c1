#pragma once
// Scenes with lights: the camera scene fixture with the lighting classes,
// the render settings and lightmap settings in their manager slots, a device
// that also records lights and ambient, and halo and flare managers that
// record what lights register with them.
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/PropertySheet.h"

// Records fixed-function lights, the ambient colour and the mip bias the
// light texture has when a fixed-function pass binds its textures, on top
// of the recording device.
class LightRecordingGfxDevice : public RecordingGfxDevice
{
public:
    void SetTextureCombiners(TextureCombinersHandle combiners, const Teolin::PropertySheet* sheet) override
    {
        // Looked up per call: the name table is built again between tests.
        const FastPropertyName lightTexture("_LightTexture0");
        const Teolin::TexEnv* env = sheet != nullptr ? sheet->FindTexEnv(lightTexture) : nullptr;
        if (env == nullptr && Teolin::PropertySheet::GetGlobal() != nullptr)
            env = Teolin::PropertySheet::GetGlobal()->FindTexEnv(lightTexture);
        if (env != nullptr)
            m_LightTextureBiases.push_back(env->GetMipBias());
        RecordingGfxDevice::SetTextureCombiners(combiners, sheet);
    }
    void SetLight(int light, const GfxVertexLight& data) override
    {
        m_Lights[light] = data;
        NullGfxDevice::SetLight(light, data);
    }
    void DisableLights(int startLight) override { m_DisabledFrom.push_back(startLight); }
    void SetAmbient(const float ambient[4]) override
    {
        for (int i = 0; i < 4; ++i)
            m_Ambient[i] = ambient[i];
    }

    std::map<int, GfxVertexLight> m_Lights;
    std::vector<int> m_DisabledFrom;
    float m_Ambient[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    std::vector<float> m_LightTextureBiases;
};

// Stand-ins for the halo and flare managers: entries by handle.
class FakeLightEffectManagers
{
public:
    FakeLightEffectManagers()
    {
        s_Current = this;
        LightEffectManagers managers;
        managers.addHalo = [] { return ++s_Current->m_NextHalo; };
        managers.updateHalo = [](int handle, const LightHaloEntry& entry) { s_Current->m_Halos[handle] = entry; };
        managers.deleteHalo = [](int handle) { s_Current->m_Halos.erase(handle); };
        managers.addFlare = [] { return s_Current->m_NextFlare++; };
        managers.updateFlare = [](int handle, const LightFlareEntry& entry) { s_Current->m_Flares[handle] = entry; };
        managers.deleteFlare = [](int handle) { s_Current->m_Flares.erase(handle); };
        SetLightEffectManagers(managers);
    }
    ~FakeLightEffectManagers()
    {
        SetLightEffectManagers(LightEffectManagers());
        s_Current = nullptr;
    }
    FakeLightEffectManagers(const FakeLightEffectManagers&) = delete;
    FakeLightEffectManagers& operator=(const FakeLightEffectManagers&) = delete;

    std::map<int, LightHaloEntry> m_Halos;
    std::map<int, LightFlareEntry> m_Flares;

private:
    int m_NextHalo = 0;
    int m_NextFlare = 0;
    static inline FakeLightEffectManagers* s_Current = nullptr;
};

// The type tree's child at that position.
inline const TypeTree& ChildAt(const TypeTree& tree, size_t index)
{
    auto it = tree.m_Children.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return *it;
}

class LightingSceneTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        Light::RegisterClassCallbacks();
        RenderSettings::RegisterClassCallbacks();
        LightmapSettings::RegisterClassCallbacks();
        LightProbes::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        Cubemap::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_LightDevice);
        InitManagerSlots();
        m_RenderSettings = &Make<RenderSettings>();
        SetManagerInContext(kRenderSettingsSlot, m_RenderSettings);
        m_LightmapSettings = &Make<LightmapSettings>();
        SetManagerInContext(kLightmapSettingsSlot, m_LightmapSettings);
    }
    void TearDown() override
    {
        SetProjectColorSpaceQuery(nullptr);
        SetManagerInContext(kPlayerSettingsSlot, nullptr);
        DeleteMadeObjects();
        SetManagerInContext(kRenderSettingsSlot, nullptr);
        SetManagerInContext(kLightmapSettingsSlot, nullptr);
        for (ClassID classId : {RenderSettings::kClassID, LightmapSettings::kClassID, LightProbes::kClassID,
                                Texture2D::kClassID})
        {
            std::vector<Object*> objects;
            FindAllObjectsOfClass(classId, &objects, false);
            for (Object* object : objects)
                DestroyObjectImmediate(object);
        }
        SetActiveGfxDevice(m_Previous);
        CameraSceneTest::TearDown();
    }

    // The colour space is read only while the player settings slot is
    // filled; a game object stands in for the settings.
    void UseColorSpace(int space)
    {
        if (m_SettingsStandIn == nullptr)
        {
            m_SettingsStandIn = &MakeGameObject("Settings", false);
            m_Made.push_back(m_SettingsStandIn);
        }
        SetManagerInContext(kPlayerSettingsSlot, m_SettingsStandIn);
        SetProjectColorSpaceQuery(space == 1 ? +[] { return 1; } : +[] { return 0; });
    }

    // An active light of that type at the position, facing along the rotation's z.
    Light& MakeLight(const char* name, int type, const Vector3f& position = Vector3f(0, 0, 0),
                     const Quaternionf& rotation = Quaternionf::Identity(), int layer = 0)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        gameObject.SetLayer(layer);
        TransformOf(gameObject).SetLocalPosition(position);
        TransformOf(gameObject).SetLocalRotation(rotation);
        Light& light = AddComponent<Light>(gameObject);
        light.SetType(type);
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        return light;
    }

    LightRecordingGfxDevice m_LightDevice;
    GfxDevice* m_Previous = nullptr;
    RenderSettings* m_RenderSettings = nullptr;
    LightmapSettings* m_LightmapSettings = nullptr;
    GameObject* m_SettingsStandIn = nullptr;
};
