#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class PhysicsMaterial2D;

// The global manager of the 2D physics (manager slot 16): gravity, solver
// iterations, the physics library's tuning values, the default material of
// colliders, what queries and contact reports see, and the 32 x 32 layer
// collision matrix. Its class callbacks start and stop the 2D physics module.
class Physics2DSettings : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, 19)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum { kLayerCount = 32 };

    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode);
    ~Physics2DSettings() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The manager in slot 16, or null.
    static Physics2DSettings* Get();

    // Gravity and tuning reach the world and the library.
    void AwakeAfterLoad(AwakeMode mode) override;
    // Iterations into 1-100 (a larger count is logged as a warning), floats
    // into their ranges; a float or gravity that is not finite takes its
    // default, and gravity is held within 1000000 on each axis; a short
    // matrix is filled to 32 entries that collide with every layer.
    void CheckConsistency() override;
    // The defaults, tuning applied (gravity is not).
    void ResetToDefaults() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Sets the world's gravity; any gravity but (0, 0) wakes the dynamic
    // bodies that feel gravity.
    void ApplyGravity();
    void ApplyTuning();
    // A gravity not finite or beyond 1000000 on an axis is refused with an error.
    void SetGravity(const Vector2f& gravity);

    // Whether the two layers do not collide: bit layer2 of entry layer1 is
    // clear. Layers outside 0-31 log an error and collide.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;

    const Vector2f& GetGravity() const { return m_Gravity; }
    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }
    int32_t GetVelocityIterations() const { return m_VelocityIterations; }
    int32_t GetPositionIterations() const { return m_PositionIterations; }
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    float GetBaumgarteTimeOfImpactScale() const { return m_BaumgarteTimeOfImpactScale; }
    float GetTimeToSleep() const { return m_TimeToSleep; }
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    bool GetRaycastsStartInColliders() const { return m_RaycastsStartInColliders; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }
    void SetRaycastsStartInColliders(bool value) { m_RaycastsStartInColliders = value; }
    void SetChangeStopsCallbacks(bool value) { m_ChangeStopsCallbacks = value; }

private:
    void SetDefaults();

    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_RaycastsHitTriggers;
    bool m_RaycastsStartInColliders;
    bool m_ChangeStopsCallbacks;
    std::vector<uint32_t> m_LayerCollisionMatrix;
};
