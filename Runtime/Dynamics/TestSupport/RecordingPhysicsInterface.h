#pragma once
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"

// Records each call made through the IPhysics slot while it lives, then hands
// it on to the interface that was installed before it (if any). Takes the slot
// when made and gives it back when it ends, unless someone else has taken the
// slot in the meantime.
class RecordingPhysicsInterface : public IPhysics
{
public:
    struct CapsuleHeightCall
    {
        InstanceID capsule;
        float height;
    };

    RecordingPhysicsInterface() : m_Next(IPhysics::Get()) { IPhysics::Set(this); }
    ~RecordingPhysicsInterface() override
    {
        if (IPhysics::Get() == this)
            IPhysics::Set(m_Next);
    }
    RecordingPhysicsInterface(const RecordingPhysicsInterface&) = delete;
    RecordingPhysicsInterface& operator=(const RecordingPhysicsInterface&) = delete;

    void ApplyCapsuleHeight(CapsuleCollider& capsule, float height) override
    {
        m_CapsuleHeightCalls.push_back({capsule.GetInstanceID(), height});
        if (m_Next != nullptr)
            m_Next->ApplyCapsuleHeight(capsule, height);
    }

    Vector3f QueryGravity() override { return m_Next != nullptr ? m_Next->QueryGravity() : Vector3f(0, 0, 0); }

    const std::vector<CapsuleHeightCall>& GetCapsuleHeightCalls() const { return m_CapsuleHeightCalls; }

private:
    IPhysics* m_Next;
    std::vector<CapsuleHeightCall> m_CapsuleHeightCalls;
};
