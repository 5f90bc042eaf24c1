/*
 * Gathers what the physics kit reports into three lists and later turns those lists into engine
 * messages. The report handlers only append records and send nothing themselves;
 * ProcessPhysicsReports does the sending, in a separate step. Trigger and contact records hold raw
 * collider and body pointers, so ForgetReportsOf has to run before such an object is freed, while
 * a joint break holds an instance ID that is looked up when it is sent. A record being sent sits
 * in a local list that ForgetReportsOf does not reach, which is why immediate destruction is
 * forbidden during dispatch.
 */
#include "Runtime/Dynamics/PhysicsReports.h"
#include <algorithm>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
std::vector<TriggerRecord> s_Triggers;
std::vector<ContactRecord> s_Contacts;
std::vector<JointBreakRecord> s_JointBreaks;

// Shape 0 stands for the whole actor, whichever of its shapes really touched; the shapes that did
// are named by the contact points.
Collider* FirstCollider(const PhysicsKitActor* actor)
{
    if (actor == nullptr || actor->GetShapeCount() == 0)
        return nullptr;
    return static_cast<Collider*>(actor->GetShape(0)->userData);
}

// A null actor also counts as resting, so OnContactNotify can subtract two velocities without
// checks.
Vector3f ActorVelocity(const PhysicsKitActor* actor)
{
    return actor != nullptr && actor->IsDynamic() ? actor->GetLinearVelocity() : Vector3f(0, 0, 0);
}

class TriggerMessage final : public PhysicsKitTriggerReport
{
public:
    void OnTrigger(PhysicsKitShape& triggerShape, PhysicsKitShape& otherShape, uint32_t status) override
    {
        auto* trigger = static_cast<Collider*>(triggerShape.userData);
        auto* other = static_cast<Collider*>(otherShape.userData);
        // DispatchTriggers dereferences both colliders unchecked, so an event with a shape that
        // has no collider is dropped here.
        if (trigger != nullptr && other != nullptr)
            s_Triggers.push_back(TriggerRecord{static_cast<int32_t>(status), trigger, other});
    }
};

class ContactMessage final : public PhysicsKitContactReport
{
public:
    void OnContactNotify(const PhysicsKitContactPair& pair, uint32_t events) override
    {
        ContactRecord record;
        record.events = events;
        record.side = 0;
        // An actor without a body in its user data leaves this null, and DispatchContacts then
        // addresses the side's collider instead.
        record.bodyA = pair.actors[0] != nullptr ? static_cast<Rigidbody*>(pair.actors[0]->userData) : nullptr;
        record.bodyB = pair.actors[1] != nullptr ? static_cast<Rigidbody*>(pair.actors[1]->userData) : nullptr;
        record.colliderA = FirstCollider(pair.actors[0]);
        record.colliderB = FirstCollider(pair.actors[1]);
        record.sumNormalForce = pair.sumNormalForce;
        record.sumFrictionForce = pair.sumFrictionForce;
        // Taken at report time, so later velocity changes do not alter it. With A moving at (3, 0,
        // 0) against a static B the record holds (3, 0, 0).
        record.relativeVelocity = ActorVelocity(pair.actors[0]) - ActorVelocity(pair.actors[1]);
        record.points.reserve(pair.pointCount);
        for (uint32_t i = 0; i < pair.pointCount; ++i)
        {
            const PhysicsKitContactPoint& point = pair.points[i];
            record.points.push_back(ContactPointRecord{point.shape0 != nullptr ? static_cast<Collider*>(point.shape0->userData) : nullptr,
                                                       point.shape1 != nullptr ? static_cast<Collider*>(point.shape1->userData) : nullptr,
                                                       point.point, point.normal});
        }
        s_Contacts.push_back(std::move(record));
    }
};

TriggerMessage s_TriggerHandler;
ContactMessage s_ContactHandler;

// Any status other than entered or left counts as staying.
const MessageIdentifier& TriggerMessageFor(int32_t status)
{
    if (status == kKitTriggerEntered)
        return kOnTriggerEnter;
    if (status == kKitTriggerLeft)
        return kOnTriggerExit;
    return kOnTriggerStay;
}

void SendToGameObject(Component& component, const MessageIdentifier& message, const MessageData& data)
{
    if (GameObject* gameObject = component.GetGameObjectPtr())
        gameObject->SendMessageToComponents(message, data);
}

void DispatchTriggers()
{
    // Swapping empties the shared list before the first message goes out. A report that arrives
    // while handlers run lands in the shared list and waits for the next dispatch, and the loop's
    // own list never grows under it.
    std::vector<TriggerRecord> triggers;
    triggers.swap(s_Triggers);
    for (const TriggerRecord& record : triggers)
    {
        Collider& trigger = *record.trigger;
        Collider& other = *record.other;
        // The owner of a side is its attached body or, without one, the collider itself.
        Component* triggerOwner = trigger.GetAttachedRigidbody();
        Component* otherOwner = other.GetAttachedRigidbody();
        if (triggerOwner == nullptr)
            triggerOwner = &trigger;
        if (otherOwner == nullptr)
            otherOwner = &other;
        const MessageIdentifier& message = TriggerMessageFor(record.status);
        const MessageData withOther = MessageData::FromObject(&other, Collider::kClassID);
        const MessageData withTrigger = MessageData::FromObject(&trigger, Collider::kClassID);
        // Example: trigger T sits on a child of body object R, and other collider O has no body.
        // T's object hears of O, then O's object hears of T, and last R hears of O, because R is
        // not T's object.
        SendToGameObject(trigger, message, withOther);
        SendToGameObject(*otherOwner, message, withTrigger);
        // A collider on a child object of its body hears of the trigger itself only when it is a
        // trigger too; otherwise just the body's object is told.
        if (otherOwner->GetGameObjectPtr() != other.GetGameObjectPtr() && other.GetIsTrigger())
            SendToGameObject(other, message, withTrigger);
        if (triggerOwner->GetGameObjectPtr() != trigger.GetGameObjectPtr())
            SendToGameObject(*triggerOwner, message, withOther);
    }
}

void DispatchContacts()
{
    std::vector<ContactRecord> contacts;
    contacts.swap(s_Contacts);
    // The two arrays run in parallel, and their order is the order of sending. Events 10 (2 + 8)
    // send enter to A and B, then stay to A and B.
    static const MessageIdentifier* const kByEvent[3] = {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay};
    static const uint32_t kEvents[3] = {kKitNotifyOnStartTouch, kKitNotifyOnEndTouch, kKitNotifyOnTouch};
    for (ContactRecord& record : contacts)
    {
        for (int e = 0; e < 3; ++e)
        {
            if ((record.events & kEvents[e]) == 0)
                continue;
            // The message carries the record's address, not a copy. The side written below is
            // therefore visible to the receiver, and it must be set anew before each send; the
            // address is good only while this loop's list lives.
            const MessageData data(MessageIdentifier::kCollisionParameter, reinterpret_cast<intptr_t>(&record));
            record.side = 0;
            Component* sideA = record.bodyA != nullptr ? static_cast<Component*>(record.bodyA) : record.colliderA;
            if (sideA != nullptr)
                SendToGameObject(*sideA, *kByEvent[e], data);
            record.side = 1;
            Component* sideB = record.bodyB != nullptr ? static_cast<Component*>(record.bodyB) : record.colliderB;
            if (sideB != nullptr)
                SendToGameObject(*sideB, *kByEvent[e], data);
        }
    }
}

// A kit joint broke: the engine joint lets go of it (the kit releases it on
// our answer) and its break waits for the dispatch.
class BrokenJointMessage final : public PhysicsKitJointBreakReport
{
public:
    bool OnJointBreak(float force, PhysicsKitJoint& kitJoint) override
    {
        auto* joint = static_cast<Joint*>(kitJoint.userData);
        if (joint != nullptr)
            joint->ForgetKitJoint();
        // The ID is kept instead of the pointer because the joint may be destroyed before the
        // dispatch.
        s_JointBreaks.push_back(JointBreakRecord{force, joint != nullptr ? joint->GetInstanceID() : 0});
        return true;
    }
};
BrokenJointMessage s_BrokenJointHandler;

void DispatchJointBreaks()
{
    std::vector<JointBreakRecord> breaks;
    breaks.swap(s_JointBreaks);
    for (const JointBreakRecord& record : breaks)
    {
        auto* joint = dynamic_cast<Component*>(ObjectFromInstanceId(record.joint));
        // An inactive object gets no message, but its joint is still destroyed below.
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr && joint->GetGameObjectPtr()->IsActiveInHierarchy())
            joint->GetGameObjectPtr()->SendMessageToComponents(kOnJointBreak, MessageData::FromFloat(record.impulse));
        // Looked up again because a message handler may have destroyed the joint, which would
        // leave the first pointer dangling.
        joint = dynamic_cast<Component*>(ObjectFromInstanceId(record.joint));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // The ban set by ProcessPhysicsReports is lifted for this one destruction and then
            // restored, so the handlers of the next break run under it again.
            SetDestroyImmediateForbidden(false);
            DestroyObjectImmediate(joint);
            SetDestroyImmediateForbidden(true);
        }
    }
}
} // namespace

CollisionView MakeCollisionView(const ContactRecord& record)
{
    CollisionView view;
    // A copy, so turning the points round for side B leaves the record as it was for later sends.
    view.contacts = record.points;
    if (record.side == 0)
    {
        view.rigidbody = record.bodyB;
        view.collider = record.colliderB;
        // Both sides get the other's velocity minus their own. With A at (3, 0, 0) and B resting,
        // A sees (-3, 0, 0) and B sees (3, 0, 0).
        view.relativeVelocity = -record.relativeVelocity;
        return view;
    }
    view.rigidbody = record.bodyA;
    view.collider = record.colliderA;
    view.relativeVelocity = record.relativeVelocity;
    for (ContactPointRecord& point : view.contacts)
    {
        // Side B sees its own collider as the first one and the normal reversed.
        std::swap(point.thisCollider, point.otherCollider);
        point.normal = -point.normal;
    }
    return view;
}

// The scene is given pointers to handlers that live for the program run, so the same three serve
// each scene attached.
void AttachReportHandlers(PhysicsKitScene& scene)
{
    scene.SetTriggerReport(&s_TriggerHandler);
    scene.SetContactReport(&s_ContactHandler);
    scene.SetJointBreakReport(&s_BrokenJointHandler);
}

void DetachReportHandlers(PhysicsKitScene& scene)
{
    scene.SetTriggerReport(nullptr);
    scene.SetContactReport(nullptr);
    scene.SetJointBreakReport(nullptr);
}

std::vector<TriggerRecord>& PendingTriggerRecords()
{
    return s_Triggers;
}

std::vector<ContactRecord>& PendingContactRecords()
{
    return s_Contacts;
}

std::vector<JointBreakRecord>& PendingJointBreakRecords()
{
    return s_JointBreaks;
}

void ProcessPhysicsReports()
{
    // The former state is put back at the end, so a ban the caller had already set stays in force.
    const bool wasForbidden = IsDestroyImmediateForbidden();
    SetDestroyImmediateForbidden(true);
    DispatchTriggers();
    DispatchContacts();
    DispatchJointBreaks();
    SetDestroyImmediateForbidden(wasForbidden);
}

// Records are matched by address alone. Joint breaks need no cleaning since they hold IDs.
void ForgetReportsOf(const void* colliderOrBody)
{
    s_Triggers.erase(std::remove_if(s_Triggers.begin(), s_Triggers.end(),
                                    [&](const TriggerRecord& r) { return r.trigger == colliderOrBody || r.other == colliderOrBody; }),
                     s_Triggers.end());
    s_Contacts.erase(std::remove_if(s_Contacts.begin(), s_Contacts.end(),
                                    [&](const ContactRecord& r) {
                                        return r.bodyA == colliderOrBody || r.bodyB == colliderOrBody || r.colliderA == colliderOrBody ||
                                               r.colliderB == colliderOrBody;
                                    }),
                     s_Contacts.end());
    // A contact that survives may still name the collider in single points, because the record
    // itself names only each actor's first collider. If a body has colliders C0 and C1, removing
    // C1 keeps the record and nulls C1 in its points.
    for (ContactRecord& record : s_Contacts)
        for (ContactPointRecord& point : record.points)
        {
            if (point.thisCollider == colliderOrBody)
                point.thisCollider = nullptr;
            if (point.otherCollider == colliderOrBody)
                point.otherCollider = nullptr;
        }
}
