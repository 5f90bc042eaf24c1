#pragma once
// The component that walks its game object over the active navigation mesh:
// while enabled it owns one crowd member, built from its settings and the
// transform's scale, asks for destinations, keeps its stopping state and
// repathing up to date each frame and writes the member's position and
// heading back to the transform.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Navigation/PathFinding/CrowdTypes.h"

class NavMeshAgent : public Behaviour
{
    ORVEL_OBJECT_CLASS(NavMeshAgent, Behaviour, 195)
    ORVEL_OBJECT_TRANSFERS()
public:
    NavMeshAgent(MemoryLabel label, ObjectCreationMode mode);
    ~NavMeshAgent() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ResetFromContext() override;

    // Registers with the navigation manager and joins the crowd.
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // True when a request was made; the point is recorded in any case.
    bool SetDestination(const Vector3f& point);
    // +infinity (and a logged error) outside the crowd.
    float GetRemainingDistance();
    void SetBaseOffset(float value);
    void SetUpdatePosition(bool on);
    void PushParams();
    CrowdMemberParams BuildCrowdParams() const;

    bool HasValidPath() const;
    bool HasPartialPath() const;
    bool IsPathStale() const;
    bool IsTraversingLink() const;
    bool IsFollowingPath() const;
    bool IsWithinStoppingDistance() const { return (m_StateBits & kWithinStoppingDistance) != 0; }
    bool HasDestination() const { return (m_StateBits & kHasDestination) != 0; }
    dtPolyId GetCurrentLinkRef() const;
    void SetCurrentLinkRef(dtPolyId ref);

    // Called by the navigation manager around the crowd update.
    void UpdateState();
    void UpdateTransform(float dt);
    void OnNavMeshAdded();
    void AddToCrowd();
    void RemoveFromCrowd();
    void OnTransformChanged(int mask);

    int32_t GetCrowdHandle() const { return m_CrowdHandle; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    int32_t* ManagerIndexField() { return &m_ManagerIndex; }
    const Vector3f& GetDestination() const { return m_Destination; }
    const Vector3f& GetRequestedDestination() const { return m_RequestedDestination; }
    Vector3f GetBasePoint() const;

    float m_Radius;
    float m_Speed;
    float m_Acceleration;
    int32_t avoidancePriority;
    float m_AngularSpeed;
    float m_StoppingDistance;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    float m_Height;
    float m_BaseOffset;
    uint32_t m_WalkableMask;
    int32_t m_ObstacleAvoidanceType;

private:
    enum StateBit : uint8_t
    {
        kUpdatePosition = 1,
        kUpdateRotation = 2,
        kWithinStoppingDistance = 4,
        kHasDestination = 32,
    };
    void UpdateStopping(float remaining);
    void RepathIfNeeded(float remaining);
    void UpdateRotation(float dt);
    void Resnap();
    // An error when the transform's scale leaves a size that is not finite.
    void ReportScaledSize() const;

    Vector3f m_Destination;
    Vector3f m_RequestedDestination;
    float m_Yaw;
    int32_t m_CrowdHandle = -1;
    int32_t m_ManagerIndex = -1;
    int32_t m_TargetPolygon = -1;
    uint8_t m_StateBits = 0;
};
