#pragma once
#include <box2d/box2d.h>

class Collider2D;
class Rigidbody2D;

// The world's contact listener. It records contacts during the step and
// reports them to scripts after the poses are written; the records of a
// collider or rigid body that goes away are dropped without messages.
// Until the contact reports exist it records nothing, so there is never
// anything to report or to drop.
class CollisionListener2D : public b2ContactListener
{
public:
    // After every fixed step, with immediate destruction forbidden.
    void ReportContacts() {}
    void InvalidateColliderContacts(Collider2D& collider) {}
    void ForgetColliderContacts(Collider2D& collider) {}
    void ForgetRigidbodyContacts(Rigidbody2D& body) {}
};
