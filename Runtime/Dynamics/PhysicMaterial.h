#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class PhysicsKitMaterial;

// Friction and bounce of colliders: owns one kit material in the main scene
// and hands its index to the colliders that name it. Index 0, the kit's
// default material, stands for no material; a material the kit refuses also
// answers 0 and owns no kit material.
class PhysicMaterial : public NamedObject
{
    ORVEL_OBJECT_CLASS(PhysicMaterial, NamedObject, 134)
    ORVEL_OBJECT_TRANSFERS()
public:
    PhysicMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    bool ReleaseResourcesBeforeDelete() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void CheckConsistency() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // -1 until the first awake.
    int GetMaterialIndex() const { return m_MaterialIndex; }
    PhysicsKitMaterial* GetKitMaterial() const { return m_KitMaterial; }
    // The physics manager's rebuild hands the material its new kit material.
    void SetKitMaterial(PhysicsKitMaterial* material, int index)
    {
        m_KitMaterial = material;
        m_MaterialIndex = index;
    }

    // The kit material's full state into material 0 of the main scene.
    void CopyToDefaultMaterial();
    // Direction and flag of anisotropic friction from "frictionDirection2".
    void UpdateAnisotropy();

    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float value) { m_DynamicFriction = value; }
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float value) { m_StaticFriction = value; }
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float value) { m_Bounciness = value; }
    int32_t GetFrictionCombine() const { return m_FrictionCombine; }
    void SetFrictionCombine(int32_t mode) { m_FrictionCombine = mode; }
    int32_t GetBounceCombine() const { return m_BounceCombine; }
    void SetBounceCombine(int32_t mode) { m_BounceCombine = mode; }
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    void SetFrictionDirection2(const Vector3f& direction) { m_FrictionDirection2 = direction; }
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    void SetDynamicFriction2(float value) { m_DynamicFriction2 = value; }
    float GetStaticFriction2() const { return m_StaticFriction2; }
    void SetStaticFriction2(float value) { m_StaticFriction2 = value; }

private:
    float m_DynamicFriction = 0.0F;
    float m_StaticFriction = 0.0F;
    float m_Bounciness = 0.0F;
    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    Vector3f m_FrictionDirection2;
    float m_DynamicFriction2 = 0.0F;
    float m_StaticFriction2 = 0.0F;
    int m_MaterialIndex = -1;
    PhysicsKitMaterial* m_KitMaterial = nullptr;
};
