#include "Runtime/Dynamics/PhysicMaterial.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/PhysicsFieldFlags.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/FieldRenameTable.h"

namespace
{
constexpr float kNoAnisotropyLength = 0.1F;
constexpr float kDefaultFriction = 0.4F;

// A friction the kit refuses (not finite, or below 0) would make it refuse
// the whole material, and every shape naming it would take the default one.
void KeepUsableFriction(float& value, float fallback, const char* field, std::vector<std::string>& messages)
{
    if (std::isfinite(value) && value >= 0.0F)
        return;
    value = std::isfinite(value) ? 0.0F : fallback;
    messages.push_back(std::string("PhysicMaterial ") + field + " must be a finite number of 0 or more; " +
                       (value == 0.0F ? "0" : "0.4") + " is used.");
}

void PhysicMaterialInit()
{
    RegisterRenamedField("PhysicMaterial", "bouncyness", "bounciness");
}
} // namespace

PhysicMaterial::PhysicMaterial(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_FrictionDirection2(0.0F, 0.0F, 0.0F)
{
}

PhysicMaterial::~PhysicMaterial()
{
    PhysicMaterial::ReleaseResourcesBeforeDelete();
}

void PhysicMaterial::RegisterClass()
{
    RegisterObjectClass<PhysicMaterial>(&ProduceObject<PhysicMaterial>, false);
}

void PhysicMaterial::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &PhysicMaterialInit, nullptr, nullptr);
}

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_StaticFriction, "staticFriction", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Bounciness, "bounciness", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
    transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
    transfer.Transfer(m_StaticFriction2, "staticFriction2");
}
ORVEL_INSTANTIATE_TRANSFER(PhysicMaterial);

void PhysicMaterial::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DynamicFriction = kDefaultFriction;
    m_StaticFriction = kDefaultFriction;
    m_Bounciness = 0.0F;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_FrictionDirection2 = Vector3f(0.0F, 0.0F, 0.0F);
    m_DynamicFriction2 = 0.0F;
    m_StaticFriction2 = 0.0F;
}

void PhysicMaterial::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this material.
    if (!life.IsAlive())
        return;
    std::vector<std::string> messages;
    KeepUsableFriction(m_DynamicFriction, kDefaultFriction, "dynamicFriction", messages);
    KeepUsableFriction(m_StaticFriction, kDefaultFriction, "staticFriction", messages);
    KeepUsableFriction(m_DynamicFriction2, 0.0F, "dynamicFriction2", messages);
    KeepUsableFriction(m_StaticFriction2, 0.0F, "staticFriction2", messages);
    // Infinities are clamped into the unit range at awake; a NaN is not.
    if (std::isnan(m_Bounciness))
    {
        m_Bounciness = 0.0F;
        messages.emplace_back("PhysicMaterial bounciness must be a number; 0 is used.");
    }
    // Told once every field is mended: a handler may destroy the material.
    const InstanceID id = GetInstanceID();
    for (const std::string& message : messages)
    {
        if (!life.IsAlive())
            return;
        ErrorStringObject(message, id);
    }
}

void PhysicMaterial::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    PhysicsKitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr)
        return;
    PhysicsKitMaterialDesc desc;
    desc.dynamicFriction = m_DynamicFriction;
    desc.staticFriction = m_StaticFriction;
    // NaN fails both comparisons and is left for the kit to refuse.
    desc.restitution = m_Bounciness < 0.0F ? 0.0F : (m_Bounciness > 1.0F ? 1.0F : m_Bounciness);
    desc.dynamicFrictionV = m_DynamicFriction2;
    desc.staticFrictionV = m_StaticFriction2;
    desc.frictionCombineMode = m_FrictionCombine;
    desc.restitutionCombineMode = m_BounceCombine;
    desc.directionOfAnisotropy = Vector3f(1.0F, 0.0F, 0.0F);
    desc.flags = 0;
    if (m_KitMaterial != nullptr)
    {
        m_KitMaterial->LoadFromDesc(desc);
    }
    else
    {
        m_KitMaterial = scene->CreateMaterial(desc);
        // A refused material stands for the default one rather than an index
        // no shape can take.
        m_MaterialIndex = m_KitMaterial != nullptr ? m_KitMaterial->GetMaterialIndex() : 0;
    }
    // A direction that is not finite is logged, and a log handler may destroy the material.
    const ObjectLifeCheck life(*this);
    UpdateAnisotropy();
    if (!life.IsAlive())
        return;
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && manager->GetResolvedDefaultMaterial() == this)
        CopyToDefaultMaterial();
}

void PhysicMaterial::UpdateAnisotropy()
{
    if (m_KitMaterial == nullptr)
        return;
    const Vector3f& d = m_FrictionDirection2;
    // In double: the float squares of a long finite direction overflow.
    const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    const bool finite = std::isfinite(length);
    if (!finite || length < kNoAnisotropyLength)
    {
        m_KitMaterial->SetDirectionOfAnisotropy(Vector3f(0.0F, 0.0F, 0.0F));
        m_KitMaterial->SetFlags(m_KitMaterial->GetFlags() & ~static_cast<uint32_t>(kKitMaterialAnisotropic));
        // The kit would keep its old direction for one that is not finite,
        // and turn friction along it.
        if (!finite)
            ErrorStringObject("PhysicMaterial frictionDirection2 must be a finite vector; no anisotropy is used.", GetInstanceID());
        return;
    }
    m_KitMaterial->SetDirectionOfAnisotropy(Vector3f(float(d.x / length), float(d.y / length), float(d.z / length)));
    m_KitMaterial->SetFlags(m_KitMaterial->GetFlags() | kKitMaterialAnisotropic);
}

void PhysicMaterial::CopyToDefaultMaterial()
{
    PhysicsKitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr || m_KitMaterial == nullptr)
        return;
    PhysicsKitMaterialDesc desc;
    m_KitMaterial->SaveToDesc(desc);
    if (PhysicsKitMaterial* defaultMaterial = scene->GetMaterialFromIndex(0))
        defaultMaterial->LoadFromDesc(desc);
}

bool PhysicMaterial::ReleaseResourcesBeforeDelete()
{
    if (m_KitMaterial != nullptr)
    {
        if (PhysicsKitScene* scene = GetMainPhysicsScene())
            scene->ReleaseMaterial(*m_KitMaterial);
        m_KitMaterial = nullptr;
    }
    return true;
}
