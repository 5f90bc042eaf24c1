#pragma once
#include <cstdint>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2Vec2;
class PhysicsMaterial2D;
class Rigidbody2D;

// The base of the 2D collider kinds. A collider turns its geometry into
// fixtures on one body: that of the nearest usable rigid body on its game
// object or above it, else the world's static ground body. Its fixtures are
// built again whenever its transform (moved by anything but the physics
// itself), enabled state, activation, trigger flag or body changes. Each
// fixture's user data is the collider.
class Collider2D : public Behaviour
{
    ORVEL_OBJECT_CLASS(Collider2D, Behaviour, 53)
    ORVEL_OBJECT_TRANSFERS()
public:
    Collider2D(MemoryLabel label, ObjectCreationMode mode);
    ~Collider2D() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Modes 0, 4 and 16 build the shapes when the game object is active
    // (keeping contacts for 16); other modes leave it to JoinUpdateLists.
    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void Deactivate(DeactivateMode mode) override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;
    // The 2D contact messages the game object takes (ContactReceivers2D.h),
    // kept for the contact reports.
    uint32_t GetMessageInterestMask() override;
    uint8_t GetContactReceivers() const { return m_ContactReceivers; }

    // The material reference, the trigger byte, padding to 4.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Each kind builds its shapes in the frame FindBodyAndShapeMatrix gives
    // and hands them to AddFixtures. `ignore` is never chosen as the body.
    virtual void CreateShapes(const Rigidbody2D* ignore) = 0;
    // Destroys and rebuilds (only while enabled on an active game object).
    void RecreateShapes(bool keepContacts, const Rigidbody2D* ignore);
    void DestroyShapes(bool keepContacts);

    // The body to build on and the matrix that takes the collider's local
    // points into that body's frame; false without a world.
    bool FindBodyAndShapeMatrix(const Rigidbody2D* ignore, b2Body*& body, Matrix4x4f& matrix) const;

    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // Stored only: fixtures keep what they were made with until rebuilt.
    void SetMaterial(InstanceID material);
    InstanceID GetMaterial() const { return m_Material.GetInstanceID(); }
    // None when the fixtures sit on the ground body or there are none.
    Rigidbody2D* GetAttachedRigidbody() const;
    bool OverlapPoint(const Vector2f& worldPoint) const;

    // The "OnTransformChanged" and "OnLayersChanged" handlers.
    void TransformChanged(int changeMask);
    void LayersChanged();

    const DynamicArray<b2Fixture*>& GetFixtures() const { return m_Fixtures; }

protected:
    // One fixture per shape on `body`, with the resolved material, density
    // 1 and the trigger flag; nothing while disabled or inactive.
    void AddFixtures(b2Body& body, const b2Shape* const* shapes, int count);
    // The two one-sided chains of a two-sided open line through `points`.
    void AddTwoSidedChain(b2Body& body, const b2Vec2* points, int count);
    // How many fixtures a layer change refilters.
    virtual int GetRefilteredFixtureCount() const { return m_Fixtures.size() > 0 ? 1 : 0; }
    // All points finite; else false, reported once until a shape is made again
    // (adding a collider builds it more than once).
    bool CheckFiniteGeometry(const b2Vec2* points, int count, const char* what);
    // All points (in the body's frame) near enough to its origin for the
    // library; reported the same way.
    bool CheckGeometryInReach(const b2Vec2* points, int count, const char* what);
    // Any other refusal of the geometry (`message` says what and why, the
    // collider is named after it), reported the same way.
    void ReportGeometryRefusal(const std::string& message);
    // Whether the collider may build now: a game object active in the hierarchy.
    bool IsGameObjectActive() const;

private:
    static void TransformChangedHandler(Object* receiver, int messageID, MessageData& data);
    static void LayersChangedHandler(Object* receiver, int messageID, MessageData& data);
    static void InitializeClass();
    bool CanBuildFixtures() const;
    struct FixtureMaterial
    {
        float friction;
        float restitution;
    };
    FixtureMaterial ResolveMaterial() const;

    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger;
    DynamicArray<b2Fixture*> m_Fixtures;
    // The world the fixtures were made in: a later world means they are gone.
    uint32_t m_FixtureWorldSerial;
    bool m_Awaking;
    bool m_BuiltWhileAwaking;
    bool m_RefusalReported;
    uint8_t m_ContactReceivers;
};
