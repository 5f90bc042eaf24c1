#pragma once
#include "Runtime/BaseObject/Component.h"
#include "Runtime/Core/Containers.h"

// A component that can be switched on and off. It is in its update lists
// while it is enabled and its game object is active in the hierarchy.
class Behaviour : public Component
{
    ORVEL_OBJECT_CLASS(Behaviour, Component, 8)
    ORVEL_OBJECT_TRANSFERS()
public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode);
    ~Behaviour() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(DeactivateMode mode) override;

    // The operations Behaviour adds, in slot order.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void JoinUpdateLists() = 0;
    virtual void LeaveUpdateLists() = 0;

    bool GetEnabled() const { return m_Enabled; }
    bool IsInUpdateLists() const { return m_InUpdateLists; }
    // Joins or leaves the update lists when enabled && activeInHierarchy changed.
    void UpdateBehaviourManagerMembership(bool activeInHierarchy);
    // Whether enabled and the game object is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // m_Enabled as one byte, then padding to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // Sets m_Enabled without the membership step (reading, construction).
    void SetEnabledFlagInternal(bool enabled) { m_Enabled = enabled; }

private:
    bool m_Enabled;
    bool m_InUpdateLists;
};

typedef ListNode<Behaviour> BehaviourListNode;
