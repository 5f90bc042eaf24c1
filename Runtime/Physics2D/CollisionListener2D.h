#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <box2d/box2d.h>
#include <sparsehash/dense_hash_map>
#include "Runtime/Core/Math.h"
#include "Runtime/Physics2D/ContactSlotHints2D.h"

class Collider2D;
class Rigidbody2D;

// What one pair of touching colliders has done since the last report, with
// the contact geometry of the last solve. One record per collider pair,
// however many fixture pairs touch.
struct ContactPair2D
{
    enum State : int32_t
    {
        kDropped = 0,
        kEnterPending = 1,
        kExitPending = 2,
        kTouching = 3,
        kShapesRebuilt = 4,
    };

    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t fixtureContacts = 0;
    Vector2f normal{0.0f, 0.0f};
    Vector2f points[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float separations[2] = {0.0f, 0.0f};
    // Velocity of B's body minus A's at the first point.
    Vector2f relativeVelocity{0.0f, 0.0f};
    int32_t state = kDropped;
    // 1 while the A side is served (its view is the negated one).
    uint8_t perspective = 0;
    uint8_t trigger = 0;
    uint8_t reported = 0;
    // Which messages the game objects of the pair take, as their components
    // last worked it out: taken again once `contact_receivers_2d::ChangeCount`
    // is no longer `receiversTakenAt`, so the reports need not visit them.
    uint8_t receivers = 0;
    uint32_t receiversTakenAt = 0;
};

// The world's contact listener. During the step it keeps one record per
// touching collider pair; after the poses are written it turns them into the
// 2D collision and trigger messages. The records of a collider or rigid
// body that goes away are dropped without messages, so no message names a
// collider without shapes.
class CollisionListener2D : public b2ContactListener
{
public:
    CollisionListener2D();

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // The begin and end paths of a fixture pair, shared by the library's
    // callbacks and the kinematic pair tracker.
    void BeginFixturePair(b2Fixture& fixtureA, b2Fixture& fixtureB);
    void EndFixturePair(b2Fixture& fixtureA, b2Fixture& fixtureB);

    // After every fixed step, with immediate destruction forbidden.
    void ReportContacts();
    // The collider's shapes are destroyed: to be built again (state 4) or
    // for good (state 0). Its queued reports are dropped.
    void SetColliderContactsState(Collider2D& collider, int32_t state);
    void InvalidateColliderContacts(Collider2D& collider) { SetColliderContactsState(collider, ContactPair2D::kShapesRebuilt); }
    // The collider is deactivated or destroyed: its records go.
    void ForgetColliderContacts(Collider2D& collider);
    // The rigid body's body is destroyed: its records go.
    void ForgetRigidbodyContacts(Rigidbody2D& body);
    // Every record and queued report, their storage included (a world that
    // goes takes its contacts, and the engine run its memory).
    void Clear();

    size_t GetPairCount() const { return m_Pairs != nullptr ? m_Pairs->size() : 0; }
    // What the last report did: the copies it queued for delivery and the
    // reports it passed over, no game object of their pair taking the message.
    size_t GetLastQueuedCount() const { return m_LastQueuedCount; }
    size_t GetLastPassedCount() const { return m_LastPassedCount; }
    // The record of two colliders, or null.
    const ContactPair2D* FindPair(const Collider2D& a, const Collider2D& b) const;

private:
    struct PairKey
    {
        const Collider2D* first;
        const Collider2D* second;
        bool operator==(const PairKey& other) const { return first == other.first && second == other.second; }
    };
    struct PairKeyHash
    {
        size_t operator()(const PairKey& key) const;
    };
    // The table maps a pair to the slot of its record. The records lie side
    // by side in slots that never move while they are in use, so that the
    // table stays small for the lookups of every step and the walks over all
    // records read them one after another.
    typedef google::dense_hash_map<PairKey, uint32_t, PairKeyHash> PairTable;

    // A report that no game object of its pair takes, passed over in the
    // queue: where it stands (before which queued copy) and, for the rare
    // report whose handlers give one of those game objects a listener, the
    // record it was taken from. A removed record's slot keeps its value until
    // a new record takes it, and no record is added nor moved while reports
    // are delivered, so the copy can still be made as it was.
    struct PassedReport
    {
        const ContactPair2D* record;
        uint32_t before;
        int32_t state;
    };

    static PairKey MakeKey(const Collider2D* a, const Collider2D* b);
    // The slot of the pair's record, or kNoSlot.
    uint32_t FindSlot(const Collider2D* a, const Collider2D* b) const;
    uint32_t BeginPair(b2Fixture& fixtureA, b2Fixture& fixtureB);
    bool SlotHoldsPair(uint32_t slot, const Collider2D* a, const Collider2D* b) const
    {
        const PairKey& key = m_SlotKeys[slot];
        return (key.first == a && key.second == b) || (key.first == b && key.second == a);
    }
    static constexpr uint32_t kNoSlot = ~uint32_t(0);
    // Queues a copy of the record as reported in `state`, or notes it passed
    // over when nobody of its pair takes that message.
    void QueueReport(ContactPair2D& record, int32_t state);
    void DropQueued(const Collider2D* collider, const Rigidbody2D* body);
    // `state` is where a handler's drop of the report shows: the queued
    // copy's own, or that of the passed-over report the copy was made from.
    void Deliver(ContactPair2D& record, const int32_t& state);

    PairTable& Pairs();
    // A slot for a new record of `key`, entered in the table.
    ContactPair2D& AddRecord(const PairKey& key);
    // Takes the record out of the table; its slot is free for a new one.
    void RemoveRecord(uint32_t slot);
    void RemoveRecord(PairTable::iterator found);
    bool IsSlotUsed(uint32_t slot) const { return m_SlotKeys[slot].first != nullptr; }

    // Made on first use in an engine run, gone with its world.
    std::unique_ptr<PairTable> m_Pairs;
    // The slot each touching library contact's record had when it was last
    // looked up, so that the solve of every step finds its record without
    // the key (whose order reads both colliders). Only a hint: an entry is
    // used while its slot still holds the pair of the contact's colliders,
    // which then is that pair's one record.
    ContactSlotHints2D m_ContactSlots;
    // The records' slots and the key of each (two nulls while it is free).
    std::vector<ContactPair2D> m_Records;
    std::vector<PairKey> m_SlotKeys;
    std::vector<uint32_t> m_FreeSlots;
    std::vector<ContactPair2D> m_Queue;
    std::vector<PassedReport> m_Passed;
    size_t m_LastQueuedCount = 0;
    size_t m_LastPassedCount = 0;
};
