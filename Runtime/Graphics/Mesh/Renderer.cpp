#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Utilities/StringUtility.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Renderer, nullptr, true)

namespace
{
// A material list is a handful of slots; a slot beyond this is a caller's mistake.
const int kMaxMaterialSlots = 1 << 16;
} // namespace

void Renderer::SetMaterial(InstanceID material, int slot)
{
    if (slot < 0 || slot >= kMaxMaterialSlots)
    {
        ErrorStringObject(FormatString("Renderer: material slot %d is out of range", slot), GetInstanceID());
        return;
    }
    if (static_cast<size_t>(slot) >= m_Materials.size())
        m_Materials.resize(static_cast<size_t>(slot) + 1);
    m_Materials[static_cast<size_t>(slot)].SetInstanceID(material);
}

InstanceID Renderer::GetMaterialInstanceID(int slot) const
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_Materials.size())
        return 0;
    return m_Materials[static_cast<size_t>(slot)].GetInstanceID();
}

int Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

Matrix4x4f Renderer::ComputeWorldMatrix() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::Identity();
}
