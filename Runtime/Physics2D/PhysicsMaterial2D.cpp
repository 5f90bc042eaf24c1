/*
 * Loads the friction and bounciness of a 2D surface, gives them defaults and holds them in range,
 * using the same two default constants in the constructor, the repair of loaded values and the
 * reset.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Physics2D/ValueRepair2D.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr FieldMetaFlags kValueFieldFlags = 0x800;
constexpr float kMaximumMaterialValue = 100000.0f;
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
    // The stored names carry no "m_" prefix, unlike the members, and existing data depends on
    // them.
    transfer.Transfer(m_Friction, "friction", kValueFieldFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kValueFieldFlags);
}
ORVEL_INSTANTIATE_TRANSFER(PhysicsMaterial2D);

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Zero is allowed here: -0.5 becomes 0, and 250000 becomes 100000.
    m_Friction = physics2d_values::KeptInRange(m_Friction, kDefaultFriction, 0.0f, kMaximumMaterialValue);
    m_Bounciness = physics2d_values::KeptInRange(m_Bounciness, kDefaultBounciness, 0.0f, kMaximumMaterialValue);
}

void PhysicsMaterial2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}
