#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr FieldMetaFlags kValueFieldFlags = 0x800;
constexpr float kDefaultFriction = 0.4f;
constexpr float kDefaultBounciness = 0.0f;
constexpr float kMaximumValue = 100000.0f;

float Kept(float value, float fallback)
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, kMaximumValue) : fallback;
}
} // namespace

PhysicsMaterial2D::PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Friction(kDefaultFriction), m_Bounciness(kDefaultBounciness)
{
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PhysicsMaterial2D, &ProduceObject<PhysicsMaterial2D>, false)

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction", kValueFieldFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kValueFieldFlags);
}
ORVEL_INSTANTIATE_TRANSFER(PhysicsMaterial2D);

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Friction = Kept(m_Friction, kDefaultFriction);
    m_Bounciness = Kept(m_Bounciness, kDefaultBounciness);
}

void PhysicsMaterial2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}
