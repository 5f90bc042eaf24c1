#pragma once
#include <array>
#include <map>
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/Core/Shaders/FastPropertyName.h"

class DefaultMaterialSource;

// No serialized fields yet: registered under its id, name and base so
// that data naming it loads. The shader and material code fills it in; until
// then it is listed in Runtime/Misc/UnbuiltClasses.h.
class Material : public NamedObject
{
    ORVEL_OBJECT_CLASS(Material, NamedObject, 21)
    ORVEL_OBJECT_TRANSFERS()
public:
    Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The material new renderers get, from the installed source: the same
    // one for as long as it lives; null when it cannot be made, and while no
    // source is installed.
    static Material* GetDefault();
    // Null takes it away again. The source must outlive its use.
    static void SetDefaultSource(DefaultMaterialSource* source);

    // Property values by id, recorded until the shader code reads them:
    // colour components and texture scale (0, 1) and offset (2, 3) components.
    void SetFloat(FastPropertyName name, float value);
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    // 0 when unset; an unset scale reads 1.
    float GetFloat(FastPropertyName name) const;
    float GetColorComponent(FastPropertyName name, int component) const;
    float GetTextureScaleOffsetComponent(FastPropertyName name, int component) const;
    void CopyPropertiesFrom(const Material& other);

    // Texture changes that the cached passes baked in make them stale.
    void MarkPassCachesStale() { m_PassCachesStale = true; }
    bool ArePassCachesStale() const { return m_PassCachesStale; }

private:
    typedef std::array<float, 4> Components;
    std::map<int32_t, float> m_Floats;
    std::map<int32_t, Components> m_Colors;
    std::map<int32_t, Components> m_ScaleOffsets;
    bool m_PassCachesStale = false;
};

// Where the default material comes from: the built-in shaders, once they load.
class DefaultMaterialSource
{
public:
    virtual Material* GetDefaultMaterial() = 0;

protected:
    ~DefaultMaterialSource() = default;
};
