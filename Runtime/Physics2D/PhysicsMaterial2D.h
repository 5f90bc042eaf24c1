#pragma once
#include "Runtime/BaseObject/Objects.h"

// The surface response of 2D colliders: Box2D friction and restitution
// ("bounciness"), copied into each fixture when it is made. Values change
// only by loading data.
class PhysicsMaterial2D : public NamedObject
{
    ORVEL_OBJECT_CLASS(PhysicsMaterial2D, NamedObject, 62)
    ORVEL_OBJECT_TRANSFERS()
public:
    PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Both into [0, 100000]; a value that is not finite takes its default.
    void CheckConsistency() override;
    // Friction 0.4, bounciness 0.
    void ResetToDefaults() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The values of a new material, and of a collider that has none.
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }

private:
    float m_Friction;
    float m_Bounciness;
};
