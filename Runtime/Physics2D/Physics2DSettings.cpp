/*
 * Keeps the project-wide 2D physics values and pushes them into the physics library. The fields
 * are filled by SetDefaults, by loaded data through Transfer, or by a setter, and CheckConsistency
 * brings the loaded numbers into usable ranges. Gravity reaches the world through ApplyGravity,
 * while ApplyTuning fills the shared tuning record that the polygon collider code also reads. A
 * changed gravity or tuning field therefore has no effect on the simulation until the matching
 * apply method runs. Both methods accept that there may be no world yet. The class callbacks tie
 * the start and stop of the physics module to this class.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/ValueRepair2D.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// One bit per layer, all 32 set: a row with this value collides with every layer.
constexpr uint32_t kEveryLayer = 0xFFFFFFFFu;
// The floor lies above zero, so no tuning value held to it can end up zero or negative.
constexpr float kMinimumTuning = 0.0001f;
// Small enough to be squared: ApplyTuning squares the translation speed, and 1000000 squared is
// 1e12, well inside the range of a float.
constexpr float kMaximumTuning = 1000000.0f;
// A tighter ceiling than the other tuning values have, because this one becomes the radius given
// to each polygon shape.
constexpr float kMaximumPolygonRadius = 1.0f;
// The solver runs each island this many times per step: a huge count from a
// file would stall every fixed step, so it is held to what a project can use.
constexpr int32_t kMaximumSolverIterations = 100;

// Also the replacement for a loaded gravity that is not finite.
const Vector2f kDefaultGravity(0.0f, -9.81f);
// The library pulls a body with gravity scale · mass · gravity and then divides
// by the mass: with both up to 1000000, a gravity much beyond this overflows
// into an infinite, then NaN, velocity on every body heavier than 1.
constexpr float kMaximumGravity = 1000000.0f;
constexpr float kDefaultVelocityThreshold = 1.0f;
constexpr float kDefaultMaxLinearCorrection = 0.2f;
// Stored in degrees, like the rotation speed and the angular sleep tolerance below; ApplyTuning
// converts all three to radians.
constexpr float kDefaultMaxAngularCorrection = 8.0f;
constexpr float kDefaultMaxTranslationSpeed = 100.0f;
constexpr float kDefaultMaxRotationSpeed = 360.0f;
constexpr float kDefaultMinPenetrationForPenalty = 0.01f;
constexpr float kDefaultBaumgarteScale = 0.2f;
constexpr float kDefaultBaumgarteTimeOfImpactScale = 0.75f;
constexpr float kDefaultTimeToSleep = 0.5f;
constexpr float kDefaultLinearSleepTolerance = 0.01f;
constexpr float kDefaultAngularSleepTolerance = 2.0f;

// Brings a loaded iteration count into 1-100. For example 250 logs a warning and gives 100, 8
// stays 8, and 0 or -3 becomes 1 without a message.
int32_t KeptSolverIterations(int32_t loaded, const char* field, int instanceId)
{
    if (loaded > kMaximumSolverIterations)
    {
        WarningStringObject(FormatString("Physics2DSettings %s of %d is more than %d; %d is used", field, loaded,
                                         kMaximumSolverIterations, kMaximumSolverIterations),
                            instanceId);
        return kMaximumSolverIterations;
    }
    return std::max(loaded, 1);
}

void Physics2DSettingsInit()
{
    // Data stored under the first name is loaded into the field that Transfer calls
    // m_ChangeStopsCallbacks.
    RegisterRenamedField("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GlobalCallbackArray& unloaded = GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks];
    // The check keeps a repeated initialisation from registering the callback twice.
    if (!unloaded.IsRegistered(&Physics2DModule::ResetWorldIfEmpty))
        unloaded.Register(&Physics2DModule::ResetWorldIfEmpty);
    Physics2DModule::Initialize();
}

void Physics2DSettingsCleanup()
{
    // Unregistered before the module is cleaned up, so a later scene unload cannot call into a
    // module that has already stopped.
    GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Unregister(&Physics2DModule::ResetWorldIfEmpty);
    Physics2DModule::Cleanup();
}
} // namespace

Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The members have no initialisers of their own, so this must come before ApplyTuning, which
    // reads them.
    SetDefaults();
    ApplyTuning();
}

void Physics2DSettings::RegisterClass()
{
    RegisterObjectClass<Physics2DSettings>(&ProduceObject<Physics2DSettings>, false);
}

void Physics2DSettings::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &Physics2DSettingsInit, nullptr, &Physics2DSettingsCleanup);
}

Physics2DSettings* Physics2DSettings::Get()
{
    // The cast gives null both for an empty slot and for a manager of another type, so callers
    // must test the result.
    return dynamic_cast<Physics2DSettings*>(ManagerSlotAt(kPhysics2DSettingsSlot));
}

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings are the stored field names. Renaming one here cuts the field off from existing
    // data unless the old name is registered as in Physics2DSettingsInit.
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_RaycastsStartInColliders, "m_RaycastsStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // Pads after the three bools so that the matrix starts on a 4-byte boundary. A bool added to
    // the group belongs before this call.
    transfer.AlignTo4();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}
ORVEL_INSTANTIATE_TRANSFER(Physics2DSettings);

// Fills the fields only; the caller has to run the apply methods for the library to see the
// values.
void Physics2DSettings::SetDefaults()
{
    m_Gravity = kDefaultGravity;
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = kDefaultVelocityThreshold;
    m_MaxLinearCorrection = kDefaultMaxLinearCorrection;
    m_MaxAngularCorrection = kDefaultMaxAngularCorrection;
    m_MaxTranslationSpeed = kDefaultMaxTranslationSpeed;
    m_MaxRotationSpeed = kDefaultMaxRotationSpeed;
    m_MinPenetrationForPenalty = kDefaultMinPenetrationForPenalty;
    m_BaumgarteScale = kDefaultBaumgarteScale;
    m_BaumgarteTimeOfImpactScale = kDefaultBaumgarteTimeOfImpactScale;
    m_TimeToSleep = kDefaultTimeToSleep;
    m_LinearSleepTolerance = kDefaultLinearSleepTolerance;
    m_AngularSleepTolerance = kDefaultAngularSleepTolerance;
    m_RaycastsHitTriggers = true;
    m_RaycastsStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // assign replaces the whole matrix, so a longer or shorter one left by loaded data is back to
    // exactly 32 rows.
    m_LayerCollisionMatrix.assign(kLayerCount, kEveryLayer);
}

void Physics2DSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    SetDefaults();
    ApplyTuning();
}

void Physics2DSettings::CheckConsistency()
{
    using physics2d_values::KeptInRange;
    Super::CheckConsistency();
    // Tested before the clamps because std::clamp lets NaN through. One bad axis replaces both:
    // (NaN, 5) becomes (0, -9.81).
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = kDefaultGravity;
    m_Gravity.x = std::clamp(m_Gravity.x, -kMaximumGravity, kMaximumGravity);
    m_Gravity.y = std::clamp(m_Gravity.y, -kMaximumGravity, kMaximumGravity);
    // The field name is passed along only for the warning text.
    m_VelocityIterations = KeptSolverIterations(m_VelocityIterations, "m_VelocityIterations", GetInstanceID());
    m_PositionIterations = KeptSolverIterations(m_PositionIterations, "m_PositionIterations", GetInstanceID());
    m_VelocityThreshold = KeptInRange(m_VelocityThreshold, kDefaultVelocityThreshold, kMinimumTuning, kMaximumTuning);
    m_MaxLinearCorrection = KeptInRange(m_MaxLinearCorrection, kDefaultMaxLinearCorrection, kMinimumTuning, kMaximumTuning);
    m_MaxAngularCorrection = KeptInRange(m_MaxAngularCorrection, kDefaultMaxAngularCorrection, kMinimumTuning, kMaximumTuning);
    m_MaxTranslationSpeed = KeptInRange(m_MaxTranslationSpeed, kDefaultMaxTranslationSpeed, kMinimumTuning, kMaximumTuning);
    m_MaxRotationSpeed = KeptInRange(m_MaxRotationSpeed, kDefaultMaxRotationSpeed, kMinimumTuning, kMaximumTuning);
    // Bounded by the polygon radius ceiling of 1 instead of the general 1000000.
    m_MinPenetrationForPenalty =
        KeptInRange(m_MinPenetrationForPenalty, kDefaultMinPenetrationForPenalty, kMinimumTuning, kMaximumPolygonRadius);
    m_BaumgarteScale = KeptInRange(m_BaumgarteScale, kDefaultBaumgarteScale, kMinimumTuning, kMaximumTuning);
    m_BaumgarteTimeOfImpactScale =
        KeptInRange(m_BaumgarteTimeOfImpactScale, kDefaultBaumgarteTimeOfImpactScale, kMinimumTuning, kMaximumTuning);
    m_TimeToSleep = KeptInRange(m_TimeToSleep, kDefaultTimeToSleep, kMinimumTuning, kMaximumTuning);
    m_LinearSleepTolerance = KeptInRange(m_LinearSleepTolerance, kDefaultLinearSleepTolerance, kMinimumTuning, kMaximumTuning);
    m_AngularSleepTolerance = KeptInRange(m_AngularSleepTolerance, kDefaultAngularSleepTolerance, kMinimumTuning, kMaximumTuning);
    // The filter reads entries 0-31: a short matrix lets the missing layers collide with all.
    if (m_LayerCollisionMatrix.size() < kLayerCount)
        m_LayerCollisionMatrix.resize(kLayerCount, kEveryLayer);
}

// Loading writes the fields directly, past SetGravity, so both groups of values have to be pushed
// out here.
void Physics2DSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    ApplyGravity();
    ApplyTuning();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    // Bad input from code is refused, not clamped as loaded data is: (0, 2000000) leaves m_Gravity
    // and the world as they were. Testing for finite values first gives NaN and infinity their own
    // message.
    ORVEL_GUARD_OBJECT(std::isfinite(gravity.x) && std::isfinite(gravity.y),
                       FormatString("2D gravity must be finite; (%g, %g) is refused", gravity.x, gravity.y),
                       GetInstanceID());
    ORVEL_GUARD_OBJECT(std::fabs(gravity.x) <= kMaximumGravity && std::fabs(gravity.y) <= kMaximumGravity,
                       FormatString("2D gravity must lie within %g on each axis; (%g, %g) is refused", kMaximumGravity,
                                    gravity.x, gravity.y),
                       GetInstanceID());
    m_Gravity = gravity;
    ApplyGravity();
}

void Physics2DSettings::ApplyGravity()
{
    b2World* world = Physics2DModule::GetWorld();
    // Without a world the value simply stays in m_Gravity.
    if (world == nullptr || !std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // Without gravity a resting body has no new pull to answer, so sleeping bodies may stay
    // asleep.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // Box2D does not wake bodies when the world's gravity changes, so a sleeping body would go
        // on resting, or hang in the air, under the new pull. Static and kinematic bodies, and
        // those with a gravity scale of 0, do not feel it and are left alone.
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            box2d_adapter::WakeUp(*body);
    }
}

void Physics2DSettings::ApplyTuning()
{
    // The record is written whether or not a world exists, so shapes built later find the current
    // values.
    Physics2DTuning& tuning = physics2d_module::GetTuning();
    tuning.polygonRadius = m_MinPenetrationForPenalty;
    tuning.velocityThreshold = m_VelocityThreshold;
    tuning.maxLinearCorrection = m_MaxLinearCorrection;
    // Box2D works in radians: the default 8 degrees becomes about 0.14.
    tuning.maxAngularCorrection = m_MaxAngularCorrection * box2d_adapter::kDegreesToRadians;
    tuning.maxTranslation = m_MaxTranslationSpeed;
    // The squares are stored beside the plain limits and must change with them: the default 100
    // gives 10000.
    tuning.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    tuning.maxRotation = m_MaxRotationSpeed * box2d_adapter::kDegreesToRadians;
    // Squared after the conversion, from radians: the default 360 degrees gives about 6.283, and
    // its square is about 39.5.
    tuning.maxRotationSquared = tuning.maxRotation * tuning.maxRotation;
    tuning.baumgarte = m_BaumgarteScale;
    tuning.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    tuning.timeToSleep = m_TimeToSleep;
    tuning.linearSleepTolerance = m_LinearSleepTolerance;
    tuning.angularSleepTolerance = m_AngularSleepTolerance * box2d_adapter::kDegreesToRadians;

    // The velocity threshold lives in each fixture and each live contact.
    b2World* world = Physics2DModule::GetWorld();
    if (world == nullptr || !std::isfinite(m_VelocityThreshold))
        return;
    // Fixtures come before contacts, because a contact works out its own threshold from its two
    // fixtures. In the other order, live contacts would pick up the old value again.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            fixture->SetRestitutionThreshold(m_VelocityThreshold);
    }
    for (b2Contact* contact = world->GetContactList(); contact != nullptr; contact = contact->GetNext())
        contact->ResetRestitutionThreshold();
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    // The range check also keeps the shift below defined, since shifting a 32-bit value by 32 or
    // more, or by a negative count, is not.
    ORVEL_GUARD(
        layer1 >= 0 && layer1 < kLayerCount && layer2 >= 0 && layer2 < kLayerCount,
        FormatString("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1),
        false);
    // A matrix set from code may be short; its missing entries collide with all.
    if (static_cast<size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    // Only the row of layer1 is read. If row 3 is 0xFFFFFFDF, bit 5 is clear, so (3, 5) gives true
    // and (3, 4) gives false.
    return (m_LayerCollisionMatrix[static_cast<size_t>(layer1)] & (1u << layer2)) == 0;
}
