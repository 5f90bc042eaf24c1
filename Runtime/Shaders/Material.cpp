#include "Runtime/Shaders/Material.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Material, &ProduceObject<Material>, false)

namespace
{
DefaultMaterialSource* s_DefaultSource = nullptr;
} // namespace

Material* Material::GetDefault()
{
    return s_DefaultSource != nullptr ? s_DefaultSource->GetDefaultMaterial() : nullptr;
}

void Material::SetDefaultSource(DefaultMaterialSource* source)
{
    s_DefaultSource = source;
}

void Material::SetFloat(FastPropertyName name, float value)
{
    m_Floats[name.index] = value;
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    if (component >= 0 && component < 4)
        m_Colors[name.index][static_cast<size_t>(component)] = value;
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component >= 4)
        return;
    auto inserted = m_ScaleOffsets.insert(std::make_pair(name.index, Components{1, 1, 0, 0}));
    inserted.first->second[static_cast<size_t>(component)] = value;
}

float Material::GetFloat(FastPropertyName name) const
{
    auto found = m_Floats.find(name.index);
    return found == m_Floats.end() ? 0.0f : found->second;
}

float Material::GetColorComponent(FastPropertyName name, int component) const
{
    auto found = m_Colors.find(name.index);
    if (found == m_Colors.end() || component < 0 || component >= 4)
        return 0.0f;
    return found->second[static_cast<size_t>(component)];
}

float Material::GetTextureScaleOffsetComponent(FastPropertyName name, int component) const
{
    if (component < 0 || component >= 4)
        return 0.0f;
    auto found = m_ScaleOffsets.find(name.index);
    if (found == m_ScaleOffsets.end())
        return component < 2 ? 1.0f : 0.0f;
    return found->second[static_cast<size_t>(component)];
}

void Material::CopyPropertiesFrom(const Material& other)
{
    m_Floats = other.m_Floats;
    m_Colors = other.m_Colors;
    m_ScaleOffsets = other.m_ScaleOffsets;
}
