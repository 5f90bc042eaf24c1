#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/OrvelPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassState.h"

class Texture;
class ThreadSharedObject;

namespace Teolin
{
class PropertySheet;
}

// A shader bound to property values. The values are kept twice: the saved
// properties as the author gave them (what the file holds), and the runtime
// sheet the passes read, built lazily from the shader's defaults overlaid
// with the saved values and dropped whenever it could be stale.
class Material : public NamedObject
{
    ORVEL_OBJECT_CLASS(Material, NamedObject, 21)
    ORVEL_OBJECT_TRANSFERS()
public:
    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The serialized form (layout version 3): name, shader, keywords, custom
    // queue and the saved properties sorted by name.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    size_t ReportedMemoryBytes() const override;

    // Creation. Every one gives a live material with a run-time instance id.
    static Material* CreateFromCode();
    static Material* CreateWithShader(Shader* shader, int hideFlags);
    // Shader and saved values of the source; not its keywords, custom queue
    // or hide flags.
    static Material* CreateCopy(const Material& source, int hideFlags);
    // The renderer's own copy of the material (the default one for null),
    // made once per renderer: a material already owned by the renderer is
    // returned as it is. Flag bit 0 silences the edit-mode warning.
    static Material* InstantiateForRenderer(Material* material, const Object* renderer, int flags);
    // The "Diffuse" material, made once and again after it was destroyed.
    static Material* GetDefault();
    // A material without shader: draws with the error shader.
    static Material* GetEmptySlotMaterial();

    // The shader, or the error shader when none resolves.
    Shader* GetShader() const;
    InstanceID GetShaderID() const { return m_Shader.GetInstanceID(); }
    // Null clears the reference only: the sheet and caches stay.
    void SetShader(Shader* shader);
    int GetRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    int GetPassCount() const;
    // The pass count of a shader GetShader() gave, for a loop over the
    // passes that looks the shader up once (see SetPassOfShader).
    static int GetPassCountOf(const Shader* shader);
    // The tag's value text; flag bit 0 looks in the active subshader only.
    std::string GetTag(const std::string& tag, int flags, const std::string& defaultValue) const;

    void SetShaderKeywords(const std::vector<std::string>& keywords);
    const std::vector<std::string>& GetShaderKeywords() const { return m_ShaderKeywords; }
    ShaderKeywordMask GetShaderKeywordMask() const { return m_ShaderKeywordMask; }
    void UpdateKeywordMask();

    // Setters change a saved entry only when it exists (never add one) and
    // always change the sheet.
    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    void SetColor(FastPropertyName name, const ColorRGBA& color);
    void SetColorComponent(FastPropertyName name, int component, float value);
    ColorRGBA GetColor(FastPropertyName name);
    float GetColorComponent(FastPropertyName name, int component);
    void SetMatrix(FastPropertyName name, const float values[16]);
    void SetTexture(FastPropertyName name, Texture* texture);
    Texture* GetTexture(FastPropertyName name);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScale(FastPropertyName name, float x, float y);
    // Components: scale x, scale y, offset x, offset y.
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    // An absent texture reads scale 1 and offset 0.
    float GetTextureScaleOffsetComponent(FastPropertyName name, int component);
    bool HasProperty(FastPropertyName name);
    void CopyPropertiesFrom(Material& source);

    // False when a log handler destroyed this material meanwhile.
    bool BuildPropertySheet();
    void DropPropertySheet();
    void EnsureSavedDefaults();
    void ClearPassCaches();
    void UpdatePassStateHashes();
    void OnPropertyChanged(FastPropertyName name);
    // The runtime sheet, built first when missing; null when a log handler
    // destroyed the material while it was built.
    Teolin::PropertySheet* GetPropertySheet();
    Teolin::PropertySheet* GetPropertySheetIfBuilt() const { return m_PropertySheet; }
    OrvelPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OrvelPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // Drawing: the channels the next draw uses, or null when nothing is to
    // be drawn. The material's keywords are added to the global mask for
    // the call only.
    const ChannelAssigns* SetPass(int passIndex, int subShaderIndex);
    // SetPass with the shader GetShader() gave just before (and nothing
    // changed the material's shader since): draws that apply every pass
    // in turn resolve the shader once.
    const ChannelAssigns* SetPassOfShader(Shader* shader, int passIndex, int subShaderIndex);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
    const ChannelAssigns* SetShadowCasterPass(int subShaderIndex);
    const ChannelAssigns* SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex);
    const ChannelAssigns* SetShadowCollectorPass(int subShaderIndex);
    const ChannelAssigns* SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex);

    uint32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
    uint32_t GetShadowCollectorHash() const { return m_ShadowCollectorHash; }
    uint32_t GetStateKeyHash() const { return m_StateKeyHash; }
    InstanceID GetOwnerRendererID() const { return m_OwnerRendererID; }

    // Texture changes that the cached passes baked in make them stale.
    void MarkPassCachesStale() { m_PassCachesStale = true; }
    bool ArePassCachesStale() const { return m_PassCachesStale; }

    // Recorded draws a pass keeps for this material, one per pass index;
    // released (not freed) whenever the caches go stale. An entry is a list
    // with what it was recorded for: the sub-shader, the state key, the
    // keywords and the scene fog mode, and the channels the pass returned.
    struct PassCacheEntry
    {
        ThreadSharedObject* list = nullptr;
        int32_t subShaderIndex = 0;
        int32_t stateKey = 0;
        ShaderKeywordMask keywords = 0;
        int32_t fogMode = 0;
        const ChannelAssigns* channels = nullptr;
    };
    struct PassCache
    {
        std::vector<PassCacheEntry> entries;
        ThreadSharedObject* extra[2] = {nullptr, nullptr};
    };
    std::vector<PassCache>& GetPassCaches() { return m_PassCaches; }

    // A device that records no lists gets each normal pass's state resolved
    // once (one per pass index) and set from that while nothing it was
    // resolved from changed: the shader and its parsed form, the sub-shader,
    // the state key, the keywords in force, the device, and the versions of
    // the material's sheet and of the global sheet.
    struct ResolvedPass
    {
        Teolin::ShaderPass* pass = nullptr;
        const Shader* shader = nullptr;
        const Teolin::ParsedShader* parsed = nullptr;
        uint64_t formChanges = 0;
        const GfxDevice* device = nullptr;
        const Teolin::PropertySheet* sheet = nullptr;
        uint64_t sheetVersion = 0;
        const Teolin::PropertySheet* global = nullptr;
        uint64_t globalVersion = 0;
        int32_t subShaderIndex = 0;
        int32_t stateKey = 0;
        ShaderKeywordMask keywords = 0;
        Teolin::ShaderPassState::Resolved state;
    };
    // The resolutions kept now; for tests.
    size_t CountResolvedPasses() const;

private:
    // The shader reference resolved, without the error-shader fallback.
    Shader* ResolveShader() const;
    // GetShader for drawing on the main thread: the shader found last is
    // taken again while the reference names the same object and no object
    // has left the id table since. False when a log handler run while the
    // shader was read from its file destroyed this material.
    bool GetShaderForDrawing(Shader*& outShader);
    void ReleaseSheet();
    // Sheet for a setter or getter: built when missing; an empty one when no
    // shader (not even the error shader) has a runtime form, so values set
    // from code still hold; null when a log handler destroyed this material
    // while the sheet was built: the caller must not touch it then.
    Teolin::PropertySheet* EnsureSheet();
    void AdoptSheetCopy(const Teolin::PropertySheet& source);
    void RecomputeStateKey(Shader& shader);
    // Builds the missing sheet for a draw with `shader`: false when a log
    // handler destroyed this material meanwhile, `shader` null when it
    // destroyed the shader.
    bool BuildSheetForDrawing(Shader*& shader);
    const ChannelAssigns* ApplyShadowPass(Shader* shader, int subShaderIndex, bool caster);
    // A normal pass of the material's own shader through its cache: a device
    // that records plays the list kept for the same pass, key, keywords and
    // fog, or records one; any other device applies the pass.
    const ChannelAssigns* ApplyCachedPass(Shader& shader, int passIndex, int subShaderIndex);
    // The kept resolution of the pass when it still holds, else null.
    const ResolvedPass* FindResolvedPass(const Shader& shader, Teolin::ShaderPass& pass, GfxDevice& device,
                                         size_t slot, int subShaderIndex, int32_t stateKey) const;
    // Resolves the pass for the device, keeps the resolution when it can
    // be kept, and applies it.
    const ChannelAssigns* ResolveAndApplyPass(Shader& shader, Teolin::ShaderPass& pass, GfxDevice& device,
                                              size_t slot, int subShaderIndex, int32_t stateKey);

    PPtr<Shader> m_Shader;
    Shader* m_DrawShader = nullptr;
    InstanceID m_DrawShaderID = 0;
    uint64_t m_DrawShaderWithdrawals = 0;
    Teolin::PropertySheet* m_PropertySheet = nullptr;
    bool m_PassCachesStale = false;
    std::vector<PassCache> m_PassCaches;
    // The shader form every kept list was recorded from; a list of another
    // form would play passes that may be gone.
    const Shader* m_ListsShader = nullptr;
    const Teolin::ParsedShader* m_ListsParsed = nullptr;
    uint64_t m_ListsFormChanges = 0;
    std::vector<ResolvedPass> m_ResolvedPasses;
    int32_t m_CustomRenderQueue = -1;
    InstanceID m_OwnerRendererID = 0;
    OrvelPropertySheet m_SavedProperties;
    std::vector<std::string> m_ShaderKeywords;
    ShaderKeywordMask m_ShaderKeywordMask = 0;
    uint32_t m_ShadowCollectorHash = 0;
    uint32_t m_ShadowCasterHash = 0;
    uint32_t m_StateKeyHash = 0;
};
