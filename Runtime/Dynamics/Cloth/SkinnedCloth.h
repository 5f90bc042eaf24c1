#pragma once
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/Cloth/Cloth.h"

class SkinnedMeshRenderer;

// One record per simulated vertex, in the layout the kit reads.
struct ClothConstrainCoefficients
{
    static const char* TypeName() { return "ClothConstrainCoefficients"; }
    static constexpr bool kMayHoldReferences = false;
    float maxDistance = 0.05F;
    float maxDistanceBias = 0.0F;
    float collisionSphereRadius = 0.5F;
    float collisionSphereDistance = 0.0F;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(maxDistanceBias, "maxDistanceBias");
        transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};
static_assert(sizeof(ClothConstrainCoefficients) == 16, "the kit reads 16-byte records");

// The mesh of the SkinnedMeshRenderer on the same game object as cloth (a
// cape, a skirt): every frame the renderer hands over its skinned vertices,
// the cloth keeps each simulated vertex near its skinned position, and after
// its cloth scene's step it writes the simulated vertices back into the
// renderer's buffers. It lives in one of the manager's cloth scenes, collides
// with nothing and lags behind the character's motion in the world.
class SkinnedCloth : public Cloth
{
    ORVEL_OBJECT_CLASS(SkinnedCloth, Cloth, 163)
    ORVEL_OBJECT_TRANSFERS()
public:
    SkinnedCloth(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedCloth() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ResetToDefaults() override;
    void SetEnabled(bool enabled) override;
    void LateUpdate() override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;
    void Create() override;
    void Release() override;

    // Called by the skinned mesh renderer after skinning (main thread).
    void TakeSkinnedVertices(const void* positions, const void* normals, const void* tangents, int32_t stride);
    // Called after every step of the cloth's scene, on that scene's job.
    void WriteBackVertices();
    void ApplyCoefficients();

    std::vector<ClothConstrainCoefficients>& GetCoefficients() { return m_Coefficients; }
    float GetBlendWeight() const { return m_BlendWeight; }
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value);
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value);
    // The last acceleration handed to the kit by LateUpdate.
    const Vector3f& GetLastAcceleration() const { return m_LastAcceleration; }

private:
    // The renderer this cloth needs; null (logged once) without one.
    SkinnedMeshRenderer* FindRenderer();
    Vector3f RootPosition(SkinnedMeshRenderer& renderer) const;

    float m_BlendWeight = 0.0F;
    float m_TargetBlendWeight = 1.0F;
    float m_BlendTime = 0.1F;
    bool m_TeleportPending = true;
    uint8_t* m_SkinnedPositionsOut = nullptr;
    uint8_t* m_SkinnedNormalsOut = nullptr;
    uint8_t* m_SkinnedTangentsOut = nullptr;
    Quaternionf m_RootRotationInverse = Quaternionf::Identity();
    uint32_t m_SkinnedStride = 0;
    Vector3f m_PreviousPosition;
    Vector3f m_PreviousVelocity;
    Vector3f m_LastAcceleration;
    float m_WorldVelocityScale = 0.5F;
    float m_WorldAccelerationScale = 1.0F;
    std::vector<ClothConstrainCoefficients> m_Coefficients;
    bool m_MissingRendererReported = false;
    BehaviourListNode m_LateListNode;
};
