#pragma once
// Makes its game object an obstacle for agents: an upright cylinder in the
// crowd that members steer around and are pushed off, following the
// transform and the velocity that 3D physics reports. A carving obstacle
// (m_Carve) also gives the box to cut out of the mesh tiles and tells when it
// has moved, turned or grown enough since its last carve to be cut again.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"

class NavMeshObstacle : public Behaviour
{
    ORVEL_OBJECT_CLASS(NavMeshObstacle, Behaviour, 208)
    ORVEL_OBJECT_TRANSFERS()
public:
    NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode);
    ~NavMeshObstacle() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    uint32_t GetMessageInterestMask() override { return 32; }

    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetRadius(float value);
    void SetHeight(float value);
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    void SetCarving(bool on) { m_Carve = on; }
    // Not above 0 (or not a number): every move asks for a new carve.
    void SetMoveThreshold(float value) { m_MoveThreshold = value > 0.0F ? value : 0.0F; }

    // Radius and height of the crowd cylinder under the lossy scale.
    void ScaledShape(float& radius, float& height) const;
    void OnNavMeshAdded();
    void OnNavMeshRemoved();
    void AddToCrowd();
    void RemoveFromCrowd();
    void OnTransformChanged(int mask);
    void OnDidVelocityChange(const Vector3f& velocity);

    // The box to carve: local-to-world matrix and local half extents.
    void GetCarveShape(Matrix4x4f& matrix, Vector3f& halfExtents) const;
    void RecordCarveState(Matrix4x4f& matrix, Vector3f& halfExtents);
    bool NeedsCarveUpdate() const;

    int32_t GetCrowdHandle() const { return m_CrowdHandle; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    int32_t* ManagerIndexField() { return &m_ManagerIndex; }
    int32_t GetCarveShapeIndex() const { return m_CarveShapeIndex; }
    int32_t* CarveShapeIndexField() { return &m_CarveShapeIndex; }
    // With m_Carve, a carve shape instead of the crowd cylinder; without, the
    // other way round. Only while the manager has a carver.
    void SyncCarving();
    const Vector3f& GetVelocity() const { return m_Velocity; }
    uint32_t GetChangeBits() const { return m_ChangeBits; }

    enum ChangeBit : uint32_t
    {
        kMoved = 1,
        kRotated = 2,
        kScaled = 4,
        kCarveNeeded = 8,
    };

private:
    Transform* GetTransformPtr() const;
    // The scaled shape to the crowd cylinder, when there is one.
    void PushShape();
    // The transform's position and/or the scaled shape to the crowd cylinder,
    // when there is one; values that are not finite are refused with an error.
    // False when a script log handler destroyed the obstacle at a refusal.
    bool PushCylinder(bool position, bool shape);

    float m_Radius;
    float m_Height;
    float m_MoveThreshold;
    bool m_Carve;

    int32_t m_ManagerIndex = -1;
    int32_t m_CrowdHandle = -1;
    Vector3f m_Velocity = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_CarvedPosition = Vector3f(0.0F, 0.0F, 0.0F);
    Quaternionf m_CarvedRotation = Quaternionf(0.0F, 0.0F, 0.0F, 1.0F);
    Vector3f m_CarvedScale = Vector3f(1.0F, 1.0F, 1.0F);
    float m_CarvedSize = 0.0F;
    uint32_t m_ChangeBits = kCarveNeeded;
    int32_t m_CarveShapeIndex = -1;
};
