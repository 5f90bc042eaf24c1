/*
 * Declares a cloth component whose settings live in plain members, each with a getter and a
 * checking setter, plus a list of colliders to hang from. The members are the stored truth: Create
 * builds the kit cloth from them, and a setter also brings a live kit cloth up to date. Code that
 * writes a member directly must call its setter or Create for the change to reach the simulation.
 */
#pragma once
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Dynamics/Cloth/Cloth.h"

class Collider;

// A collider the cloth hangs from.
struct ClothAttachment
{
    static const char* TypeName() { return "ClothAttachment"; }
    static constexpr bool kMayHoldReferences = true;
    // May be null; Create skips such an entry.
    PPtr<Collider> m_Collider;
    // When true, the cloth also acts back on the collider it hangs from.
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
        transfer.Transfer(m_Tearable, "m_Tearable");
    }
};

// A free cloth built from any mesh, in world space, in the main scene: it
// collides with the scene's shapes, can hold pressure, can tear and hangs
// from colliders. ClothRenderer draws it.
class InteractiveCloth : public Cloth
{
    ORVEL_OBJECT_CLASS(InteractiveCloth, Cloth, 160)
    ORVEL_OBJECT_TRANSFERS()
public:
    InteractiveCloth(MemoryLabel label, ObjectCreationMode mode);
    ~InteractiveCloth() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void FixedUpdate() override;
    void ProcessSimulatedMesh() override;
    void PauseSimulation() override;
    void ResumeSimulation() override;
    void Create() override;

    void SetFriction(float value);
    float GetFriction() const { return m_Friction; }
    void SetDensity(float value);
    float GetDensity() const { return m_Density; }
    void SetPressure(float value);
    float GetPressure() const { return m_Pressure; }
    void SetCollisionResponse(float value);
    float GetCollisionResponse() const { return m_CollisionResponse; }
    void SetTearFactor(float value);
    float GetTearFactor() const { return m_TearFactor; }
    void SetAttachmentTearFactor(float value);
    float GetAttachmentTearFactor() const { return m_AttachmentTearFactor; }
    void SetAttachmentResponse(float value);
    float GetAttachmentResponse() const { return m_AttachmentResponse; }
    void AttachToCollider(Collider* collider, bool tearable, bool twoWay);
    // Returned for editing in place. A change to the list reaches the simulation at the next
    // Create.
    std::vector<ClothAttachment>& GetAttachedColliders() { return m_AttachedColliders; }
    // Stays true after the first tear until Create builds the cloth anew.
    bool IsTorn() const { return m_Torn; }

private:
    void NoteTearing();

    float m_Friction;
    float m_Density;
    float m_Pressure;
    float m_CollisionResponse;
    // 0 means the cloth cannot tear. Above 0, the kit gets this value plus one.
    float m_TearFactor;
    float m_AttachmentTearFactor;
    float m_AttachmentResponse;
    std::vector<ClothAttachment> m_AttachedColliders;
    bool m_Torn = false;
    // Instance ID of the mesh seen by the last Create; AwakeAfterLoad compares it with m_Mesh.
    InstanceID m_MeshAtCreation = 0;
};
