#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class Collider;
class PhysicsKitScene;
class Rigidbody;

// What the kit reported during the last fetch of results, copied by the
// report handlers and turned into engine messages afterwards, in the kit's
// order (nothing sorts the lists).

struct TriggerRecord
{
    int32_t status; // 1 entered, 2 left, 4 stays
    Collider* trigger;
    Collider* other;
};

struct ContactPointRecord
{
    Collider* thisCollider;  // the point's first shape; null when the shape went
    Collider* otherCollider; // its second shape
    Vector3f point;
    Vector3f normal;
};

struct ContactRecord
{
    uint32_t events; // 2 touch started, 4 touch ended, 8 touching
    // 0 while the record goes to side A, 1 while it goes to side B.
    uint8_t side;
    Rigidbody* bodyA;
    Rigidbody* bodyB;
    Collider* colliderA;
    Collider* colliderB;
    Vector3f sumNormalForce;
    Vector3f sumFrictionForce;
    // Velocity of A minus velocity of B; an actor that is not dynamic counts as resting.
    Vector3f relativeVelocity;
    std::vector<ContactPointRecord> points;
};

struct JointBreakRecord
{
    float impulse;
    InstanceID joint;
};

// A contact as the receiving side sees it (what the script Collision holds).
struct CollisionView
{
    Vector3f relativeVelocity;
    Rigidbody* rigidbody;
    Collider* collider;
    std::vector<ContactPointRecord> contacts;
};
CollisionView MakeCollisionView(const ContactRecord& record);

// Installs the handlers on the scene (again after each rebuild of the main scene).
void AttachReportHandlers(PhysicsKitScene& scene);
void DetachReportHandlers(PhysicsKitScene& scene);

// The lists since the last dispatch.
std::vector<TriggerRecord>& PendingTriggerRecords();
std::vector<ContactRecord>& PendingContactRecords();
std::vector<JointBreakRecord>& PendingJointBreakRecords();

// Triggers, then contacts, then joint breaks, each list in order, with
// immediate destruction forbidden meanwhile; empties the lists.
void ProcessPhysicsReports();
// Drops every record naming the collider or body (it is going away).
void ForgetReportsOf(const void* colliderOrBody);
