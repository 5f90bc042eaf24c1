#include "Runtime/Physics2D/CollisionListener2D.h"
#include <utility>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ContactReceivers2D.h"
#include "Runtime/Physics2D/FixtureCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
bool IsLive(const Collider2D& collider)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && collider.GetEnabled();
}

b2Vec2 VelocityAt(const b2Body* body, const b2Vec2& point)
{
    if (body == nullptr)
        return b2Vec2(0.0f, 0.0f);
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    const b2Vec2 c = body->GetWorldCenter();
    return b2Vec2(v.x - w * (point.y - c.y), v.y + w * (point.x - c.x));
}

bool IsAsleep(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && rigidbody->GetBody() != nullptr && !rigidbody->GetBody()->IsAwake();
}

// The rigid bodies and colliders a record names, checked between its
// receivers: a handler may destroy any of them, and no message may name a
// destroyed one. Costs nothing to ask while no object went.
class RecordPartsLifeCheck
{
public:
    explicit RecordPartsLifeCheck(const ContactPair2D& record)
        : m_Parts{record.rigidbodyA, record.colliderA, record.rigidbodyB, record.colliderB},
          m_Withdrawals(CountObjectWithdrawals())
    {
        for (int i = 0; i < 4; ++i)
            m_IDs[i] = m_Parts[i] != nullptr ? m_Parts[i]->GetInstanceID() : 0;
    }

    bool AreAllAlive() const
    {
        if (CountObjectWithdrawals() == m_Withdrawals)
            return true;
        for (int i = 0; i < 4; ++i)
        {
            if (m_Parts[i] != nullptr && FindLiveObject(m_IDs[i]) != m_Parts[i])
                return false;
        }
        return true;
    }

private:
    const Object* m_Parts[4];
    InstanceID m_IDs[4];
    uint64_t m_Withdrawals;
};

const MessageIdentifier& MessageFor(int32_t state, bool trigger)
{
    if (state == ContactPair2D::kEnterPending)
        return trigger ? kOnTriggerEnter2D : kOnCollisionEnter2D;
    if (state == ContactPair2D::kExitPending)
        return trigger ? kOnTriggerExit2D : kOnCollisionExit2D;
    return trigger ? kOnTriggerStay2D : kOnCollisionStay2D;
}

// The bit of the message a record reported in `state` gets (ContactReceivers2D.h).
uint8_t MessageBit(int32_t state, bool trigger)
{
    const int index = state == ContactPair2D::kEnterPending ? 0 : state == ContactPair2D::kExitPending ? 2 : 1;
    return static_cast<uint8_t>(1u << (trigger ? index + 3 : index));
}

// Which messages the game objects a record is delivered to take.
uint8_t ReadReceivers(const ContactPair2D& record)
{
    uint8_t bits = 0;
    if (record.rigidbodyA != nullptr)
        bits |= record.rigidbodyA->GetContactReceivers();
    if (record.rigidbodyB != nullptr)
        bits |= record.rigidbodyB->GetContactReceivers();
    if (record.colliderA != nullptr)
        bits |= record.colliderA->GetContactReceivers();
    if (record.colliderB != nullptr)
        bits |= record.colliderB->GetContactReceivers();
    return bits;
}

// The same, read from the components only when one of them may have changed
// since the record last did. A fresh record holds no bits taken at count 0,
// which is right while no component ever found a message taken.
uint8_t ReceiversOf(ContactPair2D& record)
{
    const uint32_t changes = contact_receivers_2d::ChangeCount();
    if (record.receiversTakenAt != changes)
    {
        record.receivers = ReadReceivers(record);
        record.receiversTakenAt = changes;
    }
    return record.receivers;
}

const Collider2D* const kDeletedCollider = reinterpret_cast<const Collider2D*>(~uintptr_t(0));
} // namespace

size_t CollisionListener2D::PairKeyHash::operator()(const PairKey& key) const
{
    // The pointers, not the ids: rehashing must not read the colliders.
    const uint64_t a = reinterpret_cast<uintptr_t>(key.first);
    const uint64_t b = reinterpret_cast<uintptr_t>(key.second);
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2));
    h ^= h >> 29;
    return static_cast<size_t>(h);
}

CollisionListener2D::CollisionListener2D() = default;

CollisionListener2D::PairTable& CollisionListener2D::Pairs()
{
    if (m_Pairs == nullptr)
    {
        m_Pairs = std::make_unique<PairTable>();
        m_Pairs->set_empty_key(PairKey{nullptr, nullptr});
        m_Pairs->set_deleted_key(PairKey{kDeletedCollider, kDeletedCollider});
    }
    return *m_Pairs;
}

ContactPair2D& CollisionListener2D::AddRecord(const PairKey& key)
{
    uint32_t slot;
    if (!m_FreeSlots.empty())
    {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
        m_Records[slot] = ContactPair2D();
        m_SlotKeys[slot] = key;
    }
    else
    {
        slot = static_cast<uint32_t>(m_Records.size());
        m_Records.emplace_back();
        m_SlotKeys.push_back(key);
    }
    Pairs()[key] = slot;
    return m_Records[slot];
}

void CollisionListener2D::RemoveRecord(PairTable::iterator found)
{
    const uint32_t slot = found->second;
    m_Pairs->erase(found);
    m_SlotKeys[slot] = PairKey{nullptr, nullptr};
    m_FreeSlots.push_back(slot);
}

void CollisionListener2D::RemoveRecord(uint32_t slot)
{
    PairTable::iterator found = m_Pairs->find(m_SlotKeys[slot]);
    if (found != m_Pairs->end())
        RemoveRecord(found);
}

CollisionListener2D::PairKey CollisionListener2D::MakeKey(const Collider2D* a, const Collider2D* b)
{
    if (b->GetInstanceID() < a->GetInstanceID())
        return PairKey{b, a};
    return PairKey{a, b};
}

uint32_t CollisionListener2D::FindSlot(const Collider2D* a, const Collider2D* b) const
{
    if (m_Pairs == nullptr)
        return kNoSlot;
    PairTable::const_iterator found = m_Pairs->find(MakeKey(a, b));
    return found != m_Pairs->end() ? found->second : kNoSlot;
}

const ContactPair2D* CollisionListener2D::FindPair(const Collider2D& a, const Collider2D& b) const
{
    const uint32_t slot = FindSlot(&a, &b);
    return slot != kNoSlot ? &m_Records[slot] : nullptr;
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    const uint32_t slot = BeginPair(*contact->GetFixtureA(), *contact->GetFixtureB());
    if (slot != kNoSlot)
        m_ContactSlots.Set(contact, slot);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    m_ContactSlots.Erase(contact);
    EndFixturePair(*contact->GetFixtureA(), *contact->GetFixtureB());
}

void CollisionListener2D::BeginFixturePair(b2Fixture& fixtureA, b2Fixture& fixtureB)
{
    BeginPair(fixtureA, fixtureB);
}

uint32_t CollisionListener2D::BeginPair(b2Fixture& fixtureA, b2Fixture& fixtureB)
{
    Collider2D* a = ColliderOfFixture(fixtureA);
    Collider2D* b = ColliderOfFixture(fixtureB);
    if (a == nullptr || b == nullptr)
        return kNoSlot;
    const PairKey key = MakeKey(a, b);
    PairTable& pairs = Pairs();
    PairTable::iterator found = pairs.find(key);
    ContactPair2D& record = found != pairs.end() ? m_Records[found->second] : AddRecord(key);
    const uint32_t slot = static_cast<uint32_t>(&record - m_Records.data());
    if (record.state == ContactPair2D::kEnterPending || record.state == ContactPair2D::kTouching)
    {
        ++record.fixtureContacts;
        return slot;
    }
    const bool rebuilt = record.state == ContactPair2D::kShapesRebuilt;
    const uint8_t reported = rebuilt ? record.reported : 0;
    record = ContactPair2D();
    record.fixtureContacts = 1;
    record.rigidbodyA = a->GetAttachedRigidbody();
    record.rigidbodyB = b->GetAttachedRigidbody();
    record.colliderA = a;
    record.colliderB = b;
    record.trigger = fixtureA.IsSensor() || fixtureB.IsSensor();
    record.state = rebuilt ? ContactPair2D::kTouching : ContactPair2D::kEnterPending;
    record.reported = reported;
    return slot;
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    const b2Fixture* fixtureA = contact->GetFixtureA();
    const b2Fixture* fixtureB = contact->GetFixtureB();
    const Collider2D* a = ColliderOfFixture(*fixtureA);
    const Collider2D* b = ColliderOfFixture(*fixtureB);
    if (a == nullptr || b == nullptr)
        return;
    if (m_Pairs == nullptr)
        return;
    // The solve goes on with the next contact of the world's list: the
    // cache is asked for its hint now, and for the bodies' velocities (a
    // line the collision did not read) while the hint below is looked up.
    m_ContactSlots.Prefetch(contact->GetNext());
    __builtin_prefetch(&fixtureA->GetBody()->GetLinearVelocity());
    __builtin_prefetch(&fixtureB->GetBody()->GetLinearVelocity());
    uint32_t slot = m_ContactSlots.Find(contact);
    if (slot == ContactSlotHints2D::kNone || slot >= m_SlotKeys.size() || !SlotHoldsPair(slot, a, b))
    {
        slot = FindSlot(a, b);
        if (slot == kNoSlot)
            return;
        m_ContactSlots.Set(contact, slot);
    }
    ContactPair2D& record = m_Records[slot];
    if (record.state != ContactPair2D::kEnterPending && record.state != ContactPair2D::kTouching &&
        record.state != ContactPair2D::kShapesRebuilt)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    // Zeroed: the library fills only the manifold's points, and a
    // one-point contact's second point and separation are then zero rather
    // than what the stack held.
    b2WorldManifold world{};
    world.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                     fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    record.pointCount = manifold->pointCount;
    // Read back one float at a time: the library has just stored them one
    // by one, and a wider load over several such stores cannot be served
    // from the store buffer and waits for them to reach the cache.
    const volatile b2WorldManifold& stored = world;
    record.normal = Vector2f(stored.normal.x, stored.normal.y);
    for (int i = 0; i < 2; ++i)
    {
        record.points[i] = Vector2f(stored.points[i].x, stored.points[i].y);
        record.separations[i] = stored.separations[i];
    }
    // Each side's body is its collider's rigid body's, else the ground: the
    // one its fixtures sit on, which the contact names beside them (its A
    // and B need not be the record's).
    const b2Body* bodyA = fixtureA->GetBody();
    const b2Body* bodyB = fixtureB->GetBody();
    if (a != record.colliderA)
        std::swap(bodyA, bodyB);
    const b2Vec2 p(record.points[0].x, record.points[0].y);
    const b2Vec2 relative = VelocityAt(bodyB, p) - VelocityAt(bodyA, p);
    record.relativeVelocity = Vector2f(relative.x, relative.y);
}

void CollisionListener2D::EndFixturePair(b2Fixture& fixtureA, b2Fixture& fixtureB)
{
    Collider2D* a = ColliderOfFixture(fixtureA);
    Collider2D* b = ColliderOfFixture(fixtureB);
    if (a == nullptr || b == nullptr)
        return;
    if (m_Pairs == nullptr)
        return;
    PairTable::iterator found = m_Pairs->find(MakeKey(a, b));
    if (found == m_Pairs->end())
        return;
    ContactPair2D& record = m_Records[found->second];
    if (--record.fixtureContacts > 0)
        return;
    if (!IsLive(*a) || !IsLive(*b))
        record.state = ContactPair2D::kDropped;
    else if (record.state == ContactPair2D::kDropped || record.state == ContactPair2D::kShapesRebuilt)
        return;
    else if (record.reported)
        record.state = ContactPair2D::kExitPending;
    else
        RemoveRecord(found);
}

void CollisionListener2D::DropQueued(const Collider2D* collider, const Rigidbody2D* body)
{
    auto names = [&](const ContactPair2D& record) {
        return (collider != nullptr && (record.colliderA == collider || record.colliderB == collider)) ||
               (body != nullptr && (record.rigidbodyA == body || record.rigidbodyB == body));
    };
    for (ContactPair2D& queued : m_Queue)
    {
        if (names(queued))
            queued.state = ContactPair2D::kDropped;
    }
    for (PassedReport& passed : m_Passed)
    {
        if (names(*passed.record))
            passed.state = ContactPair2D::kDropped;
    }
}

void CollisionListener2D::SetColliderContactsState(Collider2D& collider, int32_t state)
{
    if (m_Pairs == nullptr)
    {
        DropQueued(&collider, nullptr);
        return;
    }
    for (uint32_t slot = 0; slot < m_Records.size(); ++slot)
    {
        const PairKey& key = m_SlotKeys[slot];
        ContactPair2D& record = m_Records[slot];
        if ((key.first == &collider || key.second == &collider) && record.state != ContactPair2D::kDropped)
            record.state = state;
    }
    DropQueued(&collider, nullptr);
}

void CollisionListener2D::ForgetColliderContacts(Collider2D& collider)
{
    if (m_Pairs == nullptr)
    {
        DropQueued(&collider, nullptr);
        return;
    }
    for (uint32_t slot = 0; slot < m_Records.size(); ++slot)
    {
        const PairKey& key = m_SlotKeys[slot];
        if (key.first == &collider || key.second == &collider)
            RemoveRecord(slot);
    }
    DropQueued(&collider, nullptr);
}

void CollisionListener2D::ForgetRigidbodyContacts(Rigidbody2D& body)
{
    if (m_Pairs == nullptr)
    {
        DropQueued(nullptr, &body);
        return;
    }
    for (uint32_t slot = 0; slot < m_Records.size(); ++slot)
    {
        const ContactPair2D& record = m_Records[slot];
        if (IsSlotUsed(slot) && (record.rigidbodyA == &body || record.rigidbodyB == &body))
            RemoveRecord(slot);
    }
    DropQueued(nullptr, &body);
}

void CollisionListener2D::Clear()
{
    std::vector<PassedReport>().swap(m_Passed);
    m_Pairs.reset();
    m_ContactSlots.Clear();
    std::vector<ContactPair2D>().swap(m_Records);
    std::vector<PairKey>().swap(m_SlotKeys);
    std::vector<uint32_t>().swap(m_FreeSlots);
    std::vector<ContactPair2D>().swap(m_Queue);
}

void CollisionListener2D::QueueReport(ContactPair2D& record, int32_t state)
{
    if ((ReceiversOf(record) & MessageBit(state, record.trigger != 0)) == 0)
    {
        ++m_LastPassedCount;
        // One passed over before the first queued copy is never delivered:
        // no handler has run before it that could give it a listener.
        if (!m_Queue.empty())
            m_Passed.push_back(PassedReport{&record, static_cast<uint32_t>(m_Queue.size()), state});
        return;
    }
    m_Queue.push_back(record);
    m_Queue.back().state = state;
}

void CollisionListener2D::ReportContacts()
{
    m_LastQueuedCount = 0;
    m_LastPassedCount = 0;
    if (m_Pairs == nullptr)
        return;
    // Slots taken while the records are walked are not visited: none are, as
    // nothing here begins a pair.
    const uint32_t slotCount = static_cast<uint32_t>(m_Records.size());
    for (uint32_t slot = 0; slot < slotCount; ++slot)
    {
        if (!IsSlotUsed(slot))
            continue;
        ContactPair2D& record = m_Records[slot];
        switch (record.state)
        {
            case ContactPair2D::kDropped:
                RemoveRecord(slot);
                break;
            case ContactPair2D::kEnterPending:
                record.reported = 1;
                QueueReport(record, ContactPair2D::kEnterPending);
                record.state = ContactPair2D::kTouching;
                break;
            case ContactPair2D::kTouching:
                // A pair with a side on the ground never counts as asleep.
                if (record.rigidbodyA == nullptr || record.rigidbodyB == nullptr ||
                    !(IsAsleep(record.rigidbodyA) && IsAsleep(record.rigidbodyB)))
                    QueueReport(record, ContactPair2D::kTouching);
                break;
            case ContactPair2D::kExitPending:
                QueueReport(record, ContactPair2D::kExitPending);
                RemoveRecord(slot);
                break;
            case ContactPair2D::kShapesRebuilt:
                record.state = ContactPair2D::kExitPending;
                QueueReport(record, ContactPair2D::kExitPending);
                RemoveRecord(slot);
                break;
            default:
                break;
        }
    }
    // Handlers cannot step the world, so nothing is queued while delivering;
    // they can only mark queued records dropped. A report passed over is
    // delivered after all, in its place, once a handler gave some game
    // object a listener it did not have when the reports were queued.
    m_LastQueuedCount = m_Queue.size();
    const uint32_t gainedBefore = contact_receivers_2d::GainedCount();
    size_t passed = 0;
    // A report a handler dropped before its turn (a part of its pair
    // destroyed, disabled or rebuilt) is not delivered at all: its parts may
    // be gone, and what it reported no longer holds.
    for (size_t i = 0; i <= m_Queue.size(); ++i)
    {
        for (; passed < m_Passed.size() && m_Passed[passed].before <= i; ++passed)
        {
            if (contact_receivers_2d::GainedCount() == gainedBefore ||
                m_Passed[passed].state == ContactPair2D::kDropped)
                continue;
            ContactPair2D copy = *m_Passed[passed].record;
            copy.state = m_Passed[passed].state;
            Deliver(copy, m_Passed[passed].state);
        }
        if (i < m_Queue.size() && m_Queue[i].state != ContactPair2D::kDropped)
            Deliver(m_Queue[i], m_Queue[i].state);
    }
    // Emptied, their storage kept for the next step's reports.
    m_Queue.clear();
    m_Passed.clear();
}

void CollisionListener2D::Deliver(ContactPair2D& record, const int32_t& state)
{
    const int32_t queuedState = record.state;
    const bool trigger = record.trigger != 0;
    const MessageIdentifier& message = MessageFor(queuedState, trigger);
    const Physics2DSettings* settings = Physics2DSettings::Get();
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    const RecordPartsLifeCheck parts(record);

    for (int receiver = 0; receiver < 4; ++receiver)
    {
        // A handler destroyed a part of the pair: whatever the setting, the
        // rest are not served, as their message would name it.
        if (receiver > 0 && !parts.AreAllAlive())
            return;
        const bool sideA = receiver < 2;
        Rigidbody2D* rigidbody = sideA ? record.rigidbodyA : record.rigidbodyB;
        Component* target = nullptr;
        if (receiver % 2 == 0)
            target = rigidbody;
        else
        {
            Collider2D* collider = sideA ? record.colliderA : record.colliderB;
            if (collider != nullptr && !(rigidbody != nullptr && rigidbody->GetGameObjectPtr() == collider->GetGameObjectPtr()))
                target = collider;
        }
        if (target != nullptr)
        {
            if (trigger)
            {
                Collider2D* other = sideA ? record.colliderB : record.colliderA;
                target->SendMessageToGameObject(message, MessageData::FromObject(other, Collider2D::kClassID));
            }
            else
            {
                record.perspective = sideA ? 1 : 0;
                target->SendMessageToGameObject(message, MessageData(MessageIdentifier::kCollision2DParameter,
                                                                     reinterpret_cast<intptr_t>(&record)));
            }
        }
        if (receiver < 3 && changeStops && (state == ContactPair2D::kDropped || state == ContactPair2D::kShapesRebuilt))
            return;
    }
}
