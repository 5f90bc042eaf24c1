#pragma once
// Recording stand-ins for the services engine start-up and teardown reach
// that are not built yet (the graphics device's finish, the temporary
// render-texture pool, the text layout cache and the GUI state (listened to), the shaders'
// global state), all writing into one journal so that tests see the order.
// Its graphics device (m_Device) takes part once a test makes it active.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Shaders/ShaderPropertyState.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace engine_test
{
// A null device whose finish goes into the journal.
class JournalGfxDevice : public NullGfxDevice
{
public:
    explicit JournalGfxDevice(std::function<void(const char*)> record) : m_Record(std::move(record)) {}
    void FinishRendering() override { m_Record("FinishRendering"); }

private:
    std::function<void(const char*)> m_Record;
};

class RecordingEngineServices : public TempRenderTexturePoolBackend,
                                public ShaderPropertyStateBackend
{
public:
    // Installs itself into every seam; the destructor takes it out again.
    RecordingEngineServices()
    {
        s_Current = this;
        SetTempRenderTexturePoolBackend(this);
        SetGUIStateLifecycleListener([](bool created) { s_Current->Record(created ? "CreateGUIState" : "DestroyGUIState"); });
        SetShaderPropertyStateBackend(this);
        TextLayoutCache::SetClearListener([] { s_Current->Record("TextLayoutCache::Clear"); });
    }
    ~RecordingEngineServices()
    {
        SetTempRenderTexturePoolBackend(nullptr);
        SetGUIStateLifecycleListener(nullptr);
        SetShaderPropertyStateBackend(nullptr);
        TextLayoutCache::SetClearListener(nullptr);
        s_Current = nullptr;
    }
    RecordingEngineServices(const RecordingEngineServices&) = delete;
    RecordingEngineServices& operator=(const RecordingEngineServices&) = delete;

    void CreatePool() override
    {
        m_PoolExists = true;
        Record("CreateTempRenderTexturePool");
    }
    void DestroyPool() override
    {
        m_PoolExists = false;
        Record("DestroyTempRenderTexturePool");
    }
    bool Exists() override { return m_PoolExists; }
    void ReleaseAll() override { Record("ReleaseAllTempRenderTextures"); }
    void InitGlobalProperties() override { Record("InitGlobalShaderProperties"); }
    void ReleaseGlobalProperties() override { Record("ReleaseGlobalShaderProperties"); }
    void ForgetTemporaryTextures() override { Record("ForgetShaderTemporaryTextures"); }

    void Record(const std::string& call)
    {
        m_Journal.push_back(call);
        if (m_OnRecord)
            m_OnRecord(call);
    }

    std::vector<std::string> m_Journal;
    bool m_PoolExists = false;
    // Runs after each entry is recorded (a test's probe).
    std::function<void(const std::string&)> m_OnRecord;
    JournalGfxDevice m_Device{[this](const char* call) { Record(call); }};

private:
    static inline RecordingEngineServices* s_Current = nullptr;
};
} // namespace engine_test
