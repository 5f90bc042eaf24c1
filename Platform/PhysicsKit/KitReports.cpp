#include <algorithm>
#include <map>
#include "Platform/PhysicsKit/KitInternal.h"

// Trigger and contact reports. Bullet has neither: triggers make no contacts
// in the simulation, so the kit finds their overlaps itself after each step;
// contact reports come from the touching points of each actor pair whose actor
// groups ask for them.

namespace
{
// Records only whether the two shapes touch.
struct TouchResult final : public btManifoldResult
{
    bool touches = false;
    TouchResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override
    {
        if (depth <= 0.0F)
            touches = true;
    }
};

constexpr float kTouchDistance = 0.005F;

btVector3 PointVelocity(const btCollisionObject* object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    return body != nullptr ? body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition()) : btVector3(0, 0, 0);
}

// Whether the object may have moved in the last tick: a body awake. A pair
// neither of whose sides moves keeps its points as they are (Bullet runs no
// narrow phase for it), so nothing in them needs bringing up to date.
bool MayHaveMoved(const btCollisionObject* object) { return !object->isStaticObject() && object->isActive(); }

// The actor group of an actor's Bullet object, kept as its user index: the
// scans over the manifolds read it without reaching the actor.
uint16_t ActorGroupOf(const btCollisionObject* object) { return static_cast<uint16_t>(object->getUserIndex()); }

// Whether the object's pairs may each hold more than one manifold (kept in its user index too).
bool MayFormSeveralManifolds(const btCollisionObject* object) { return (object->getUserIndex() & kKitSeveralManifoldsBit) != 0; }

// What the scans over the manifolds read of one, asked for a few manifolds
// ahead: its first point's distance, impulse, positions and normal and,
// behind the point cache, its sides and point count; then, once those
// arrived, what they read of each side. The manifolds and their bodies lie
// apart in memory, and a scan that waited for each in turn would spend most
// of its time so.
constexpr int kManifoldsAhead = 8;
constexpr int kManifoldSidesAhead = 4;
void PrefetchManifold(const btPersistentManifold& manifold)
{
    const char* first = reinterpret_cast<const char*>(&manifold.getContactPoint(0));
    __builtin_prefetch(first);
    __builtin_prefetch(first + 64);
    __builtin_prefetch(first + 128);
    const char* tail = reinterpret_cast<const char*>(&manifold) + sizeof(btManifoldPoint) * MANIFOLD_CACHE_SIZE;
    __builtin_prefetch(tail);
    __builtin_prefetch(tail + 32);
}

void PrefetchSide(const btCollisionObject* object)
{
    __builtin_prefetch(&(object->*KitObjectFields::kFlags));
    __builtin_prefetch(&(object->*KitObjectFields::kActivation));
    __builtin_prefetch(&(object->*KitObjectFields::kUserIndex));
    __builtin_prefetch(&(object->*KitObjectFields::kUserPointer));
}

void PrefetchManifoldsAhead(btPersistentManifold* const* manifolds, int count, int m)
{
    if (m + kManifoldsAhead < count)
        PrefetchManifold(*manifolds[m + kManifoldsAhead]);
    if (m + kManifoldSidesAhead < count)
    {
        PrefetchSide(manifolds[m + kManifoldSidesAhead]->getBody0());
        PrefetchSide(manifolds[m + kManifoldSidesAhead]->getBody1());
    }
}

// How fast the two bodies move apart at the point, along its normal.
float SeparationSpeed(const btPersistentManifold& manifold, const btManifoldPoint& cp)
{
    const btVector3 relative = PointVelocity(manifold.getBody0(), cp.getPositionWorldOnA()) - PointVelocity(manifold.getBody1(), cp.getPositionWorldOnB());
    return relative.dot(cp.m_normalWorldOnB);
}
}

namespace
{
size_t TouchingSlot(const KitActorPairKey& key, size_t mask)
{
    const uint64_t h = key.order * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(h >> 32) & mask;
}
}

void KitScene::PurgeReleasedFromTouching()
{
    if (m_ReleasedSinceTouchingPurge.empty())
        return;
    std::sort(m_ReleasedSinceTouchingPurge.begin(), m_ReleasedSinceTouchingPurge.end());
    auto released = [&](uint64_t serial) {
        return std::binary_search(m_ReleasedSinceTouchingPurge.begin(), m_ReleasedSinceTouchingPurge.end(), static_cast<uint32_t>(serial));
    };
    // A pair's order holds its two actors' serials, the first's high.
    m_Touching.erase(std::remove_if(m_Touching.begin(), m_Touching.end(),
                                    [&](const ActorPair& key) { return released(key.order >> 32) || released(key.order & 0xFFFFFFFFU); }),
                     m_Touching.end());
    m_ReleasedSinceTouchingPurge.clear();
}

void KitScene::MakeTouchingTable()
{
    size_t size = 16;
    while (size < m_Touching.size() * 2)
        size *= 2;
    m_TouchingTable.assign(size, ActorPair{});
    const size_t mask = size - 1;
    for (const ActorPair& key : m_Touching)
    {
        size_t slot = TouchingSlot(key, mask);
        while (m_TouchingTable[slot].first != nullptr)
            slot = (slot + 1) & mask;
        m_TouchingTable[slot] = key;
    }
    m_TouchingTableValid = true;
}

bool KitScene::TouchedAfterLastStep(const ActorPair& key) const
{
    if (!m_TouchingTableValid)
        return std::binary_search(m_Touching.begin(), m_Touching.end(), key);
    const size_t mask = m_TouchingTable.size() - 1;
    for (size_t slot = TouchingSlot(key, mask);; slot = (slot + 1) & mask)
    {
        const ActorPair& entry = m_TouchingTable[slot];
        if (entry.first == nullptr)
            return false;
        if (entry == key)
            return true;
    }
}

bool KitScene::ShapesOverlap(const KitShape& a, const KitShape& b) const
{
    btCollisionObject objectA, objectB;
    objectA.setCollisionShape(a.GetBtShape());
    objectA.setWorldTransform(a.GetWorldTransform() * a.m_BtOffset);
    objectB.setCollisionShape(b.GetBtShape());
    objectB.setWorldTransform(b.GetWorldTransform() * b.m_BtOffset);
    btCollisionObjectWrapper wrapA(nullptr, a.GetBtShape(), &objectA, objectA.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wrapB(nullptr, b.GetBtShape(), &objectB, objectB.getWorldTransform(), -1, -1);
    btCollisionAlgorithm* algorithm = m_Dispatcher->findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (algorithm == nullptr)
        return false;
    TouchResult result(&wrapA, &wrapB);
    algorithm->processCollision(&wrapA, &wrapB, m_World->getDispatchInfo(), &result);
    algorithm->~btCollisionAlgorithm();
    m_Dispatcher->freeCollisionAlgorithm(algorithm);
    return result.touches;
}

void KitScene::AddTouchPoints(const btPersistentManifold& manifold, float inverseDt, bool pushedCounts, ContactEvent& e) const
{
    KitActor* a0 = static_cast<KitActor*>(manifold.getBody0()->getUserPointer());
    KitActor* a1 = static_cast<KitActor*>(manifold.getBody1()->getUserPointer());
    // Keep the pair's first orientation: points of a flipped manifold are swapped.
    const bool flipped = e.actors[0] != a0;
    for (int i = 0; i < manifold.getNumContacts(); ++i)
    {
        const btManifoldPoint& cp = manifold.getContactPoint(i);
        if (cp.getDistance() > kTouchDistance && !(pushedCounts && cp.m_appliedImpulse > 0.0F))
            continue;
        const uintptr_t code = reinterpret_cast<uintptr_t>(cp.m_userPersistentData);
        const uint32_t i0 = KitPointWord::Shape0(code), i1 = KitPointWord::Shape1(code);
        PhysicsKitContactPoint p;
        p.shape0 = i0 != 0 ? a0->GetShape(i0 - 1) : nullptr;
        p.shape1 = i1 != 0 ? a1->GetShape(i1 - 1) : nullptr;
        p.point = FromBt(cp.getPositionWorldOnB());
        p.normal = FromBt(cp.m_normalWorldOnB);
        p.separation = cp.getDistance();
        p.friction = cp.m_combinedFriction;
        p.restitution = cp.m_combinedRestitution;
        btVector3 normalForce = cp.m_normalWorldOnB * (cp.m_appliedImpulse * inverseDt);
        btVector3 frictionForce = (cp.m_lateralFrictionDir1 * cp.m_appliedImpulseLateral1 + cp.m_lateralFrictionDir2 * cp.m_appliedImpulseLateral2) * inverseDt;
        if (flipped)
        {
            std::swap(p.shape0, p.shape1);
            p.normal = -p.normal;
            normalForce = -normalForce;
            frictionForce = -frictionForce;
        }
        e.points.push_back(p);
        e.normalForce = e.normalForce + FromBt(normalForce);
        e.frictionForce = e.frictionForce + FromBt(frictionForce);
    }
}

void KitScene::AddTriggerEvent(const TriggerPair& pair, uint32_t status)
{
    // A pair of triggers reports what either of them asks for.
    const uint32_t flags = pair.trigger->m_Flags | (pair.other->IsTrigger() ? pair.other->m_Flags : 0U);
    if (flags & status)
        m_PendingTriggers.push_back(TriggerEvent{pair, status});
}

bool KitScene::SidesReport(const btCollisionObject* body0, const btCollisionObject* body1) const
{
    return body0->getUserPointer() != nullptr && body1->getUserPointer() != nullptr &&
           GetActorGroupPairFlags(ActorGroupOf(body0), ActorGroupOf(body1)) != 0;
}

void KitScene::CollectReports(float dt)
{
    // Nothing moved in the step and nothing changed since the last scan:
    // the same pairs overlap and touch, and only the triggers' stays are
    // reported again (a touching pair that reports its touching is scanned).
    // The last tick's look at its touches is made in this scan's pass over
    // the manifolds; it finds nothing when nothing moved or changed.
    const bool scanTick = m_TickScanPending && (m_BodiesMoved || m_WorldChanged);
    m_TickScanPending = false;
    if (dt > 0.0F && !m_WorldChanged && !m_BodiesMoved && !m_TouchingWantsStay && m_TouchedInStep.empty())
    {
        for (const TriggerPair& pair : m_TriggerPairs)
            AddTriggerEvent(pair, kKitTriggerStays);
        return;
    }
    m_WorldChanged = false;
    // Triggers: every trigger shape against the solid shapes its bounds meet.
    std::vector<TriggerPair> now;
    for (KitActor* actor : m_TriggerActors)
    {
        for (const std::unique_ptr<KitShape>& trigger : actor->m_Shapes)
        {
            if (!trigger->IsTrigger())
                continue;
            PhysicsKitBounds bounds;
            trigger->GetWorldBounds(bounds);
            VisitBoxCandidates(ToBt(bounds.min), ToBt(bounds.max), [&](const btCollisionObject* object) {
                KitActor* other = static_cast<KitActor*>(object->getUserPointer());
                if (other == nullptr || other == actor || (!actor->IsDynamic() && !other->IsDynamic()))
                    return;
                for (const std::unique_ptr<KitShape>& shape : other->m_Shapes)
                {
                    // Two triggers make one pair, found from the one created first.
                    if (shape->IsTrigger() && shape->m_Serial < trigger->m_Serial)
                        continue;
                    if (GroupsTouch(trigger->m_Group, shape->m_Group) && ShapesOverlap(*trigger, *shape))
                        now.push_back(TriggerPair{trigger.get(), shape.get()});
                }
            });
        }
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    for (const TriggerPair& pair : m_TriggerPairs)
        if (!std::binary_search(now.begin(), now.end(), pair))
            AddTriggerEvent(pair, kKitTriggerLeft);
    for (const TriggerPair& pair : now)
        AddTriggerEvent(pair, std::binary_search(m_TriggerPairs.begin(), m_TriggerPairs.end(), pair) ? kKitTriggerStays : kKitTriggerEntered);
    m_TriggerPairs = std::move(now);

    // Contacts: the touching manifolds of the pairs that ask for reports,
    // grouped by actor pair; the points are gathered only for a record.
    std::vector<TouchingManifold>& touches = m_TouchScratch;
    touches.clear();
    // A step of no time (moved objects only) has fresh distances.
    const float tickDt = dt > 0.0F ? (m_LastTickDt > 0.0F ? m_LastTickDt : dt) : 0.0F;
    const float lastTickDt = m_LastTickDt;
    // Judges a manifold of a pair that asks for reports (`moves`: a side may have moved).
    auto judge = [&](btPersistentManifold* manifold, int m, const ActorPair& key, bool moves, const KitActor* a0, const KitActor* a1) {
        // The look at the last tick may have dropped every point.
        if (manifold->getNumContacts() == 0)
            return;
        // A side placed by hand has points that no tick looked at since,
        // when neither side is awake (Bullet then runs no narrow phase).
        const bool placed = !m_PlacedActors.empty() && (a0->m_PlacedSinceScan || a1->m_PlacedSinceScan);
        // A pair is judged where the step left it. The points hold the
        // distances found before the last tick moved the bodies, which stay
        // true for a pair at rest; they are brought up to date for a pair
        // that touched within the step (so one that came to rest is
        // touching, not a touch that began and ended), one moving apart, and
        // one the solver pushed while its points stood apart.
        bool refresh = placed || (moves && !m_TouchedInStep.empty() && m_TouchedInStep.count(key) != 0);
        bool anyTouch = false;
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& cp = manifold->getContactPoint(i);
            const bool touches = cp.getDistance() <= kTouchDistance;
            anyTouch = anyTouch || touches;
            refresh = refresh || (moves && ((!touches && cp.m_appliedImpulse > 0.0F) || SeparationSpeed(*manifold, cp) * tickDt > kTouchDistance));
        }
        if (refresh)
        {
            manifold->refreshContactPoints(manifold->getBody0()->getWorldTransform(), manifold->getBody1()->getWorldTransform());
            anyTouch = false;
            for (int i = 0; i < manifold->getNumContacts() && !anyTouch; ++i)
                anyTouch = manifold->getContactPoint(i).getDistance() <= kTouchDistance;
        }
        if (anyTouch)
            touches.push_back(TouchingManifold{key, manifold, m});
    };
    auto scan = [&](btPersistentManifold* manifold, int m) {
        if (manifold->getNumContacts() == 0)
            return;
        if (!SidesReport(manifold->getBody0(), manifold->getBody1()))
            return;
        const KitActor* a0 = static_cast<const KitActor*>(manifold->getBody0()->getUserPointer());
        const KitActor* a1 = static_cast<const KitActor*>(manifold->getBody1()->getUserPointer());
        judge(manifold, m, KitActorPair(manifold->getBody0(), manifold->getBody1()),
              MayHaveMoved(manifold->getBody0()) || MayHaveMoved(manifold->getBody1()), a0, a1);
    };
    // One pass: each manifold is looked at for the last tick, then judged.
    // Judging a manifold asks whether its pair touched in the step, which
    // the look at any of the pair's manifolds may answer: a pair that may
    // hold several manifolds has them all looked at first, in a second pass
    // that keeps the dispatcher's order (the list is sorted below).
    std::vector<int>& several = m_SeveralManifoldScratch;
    several.clear();
    // Nothing in the pass adds or drops a manifold.
    const int manifoldCount = m_Dispatcher->getNumManifolds();
    btPersistentManifold* const* manifolds = m_Dispatcher->getInternalManifoldPointer();
    for (int m = 0; m < std::min(manifoldCount, kManifoldsAhead); ++m)
        PrefetchManifold(*manifolds[m]);
    for (int m = 0; m < manifoldCount; ++m)
    {
        PrefetchManifoldsAhead(manifolds, manifoldCount, m);
        btPersistentManifold* manifold = manifolds[m];
        if (manifold->getNumContacts() == 0)
            continue;
        const btCollisionObject* body0 = manifold->getBody0();
        const btCollisionObject* body1 = manifold->getBody1();
        if (scanTick && (MayFormSeveralManifolds(body0) || MayFormSeveralManifolds(body1)))
        {
            several.push_back(m);
            continue;
        }
        // What the look at the last tick and the judging both ask, asked once.
        if (!SidesReport(body0, body1))
            continue;
        const KitActor* a0 = static_cast<const KitActor*>(body0->getUserPointer());
        const KitActor* a1 = static_cast<const KitActor*>(body1->getUserPointer());
        const ActorPair key = KitActorPair(body0, body1);
        const bool moves = MayHaveMoved(body0) || MayHaveMoved(body1);
        if (scanTick && moves && !TouchedAfterLastStep(key))
            NoteTouchPointsOfTick(*manifold, key, lastTickDt);
        judge(manifold, m, key, moves, a0, a1);
    }
    if (!several.empty())
    {
        for (int m : several)
            NoteTouchOfTick(*m_Dispatcher->getManifoldByIndexInternal(m), lastTickDt);
        for (int m : several)
            scan(m_Dispatcher->getManifoldByIndexInternal(m), m);
    }
    for (KitActor* actor : m_PlacedActors)
        actor->m_PlacedSinceScan = false;
    m_PlacedActors.clear();
    // By pair, each pair's manifolds in the dispatcher's order.
    std::sort(touches.begin(), touches.end(), [](const TouchingManifold& x, const TouchingManifold& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
    // The walks below read both sides of every pair touching before.
    PurgeReleasedFromTouching();
    // Made in the storage the list before last had (the two swap each scan).
    std::vector<ActorPair> touchingNow = std::move(m_TouchingSpare);
    touchingNow.clear();
    touchingNow.reserve(touches.size());
    m_TouchingWantsStay = false;
    float inverseDt = dt > 0.0F ? 1.0F / dt : 0.0F;
    // Both the pairs touching before and those touching now are sorted by
    // key: one walk along each answers membership without searching.
    auto touchingBefore = m_Touching.begin();
    for (size_t first = 0; first < touches.size();)
    {
        const ActorPair key = touches[first].key;
        size_t end = first + 1;
        while (end < touches.size() && touches[end].key == key)
            ++end;
        touchingNow.push_back(key);
        const btPersistentManifold& lead = *touches[first].manifold;
        KitActor* a0 = static_cast<KitActor*>(lead.getBody0()->getUserPointer());
        KitActor* a1 = static_cast<KitActor*>(lead.getBody1()->getUserPointer());
        while (touchingBefore != m_Touching.end() && *touchingBefore < key)
            ++touchingBefore;
        const bool before = touchingBefore != m_Touching.end() && *touchingBefore == key;
        const uint32_t flags = GetActorGroupPairFlags(ActorGroupOf(lead.getBody0()), ActorGroupOf(lead.getBody1()));
        m_TouchingWantsStay = m_TouchingWantsStay || (flags & kKitNotifyOnTouch) != 0;
        const uint32_t events = ((before ? 0U : kKitNotifyOnStartTouch) | kKitNotifyOnTouch) & flags;
        if (events != 0)
        {
            ContactEvent e{{a0, a1}, Vector3f(), Vector3f(), TakeSparePoints(), events};
            for (size_t i = first; i < end; ++i)
                AddTouchPoints(*touches[i].manifold, inverseDt, false, e);
            m_PendingContacts.push_back(std::move(e));
        }
        first = end;
    }
    // Pairs that touched within the step but no longer do: one record that
    // starts and ends the touch, with the points of the last tick they
    // touched in. Pairs touching before the step never enter this list (the
    // loop below ends those).
    auto touchingAfter = touchingNow.cbegin();
    for (auto& [key, e] : m_TouchedInStep)
    {
        while (touchingAfter != touchingNow.cend() && *touchingAfter < key)
            ++touchingAfter;
        if (touchingAfter != touchingNow.cend() && *touchingAfter == key)
            continue;
        e.events = (kKitNotifyOnStartTouch | kKitNotifyOnEndTouch) & GetActorGroupPairFlags(e.actors[0]->m_Group, e.actors[1]->m_Group);
        if (e.events != 0)
            m_PendingContacts.push_back(std::move(e));
    }
    m_TouchedInStep.clear();
    touchingAfter = touchingNow.cbegin();
    for (const auto& key : m_Touching)
    {
        while (touchingAfter != touchingNow.cend() && *touchingAfter < key)
            ++touchingAfter;
        if (touchingAfter != touchingNow.cend() && *touchingAfter == key)
            continue;
        KitActor* a0 = const_cast<KitActor*>(key.first);
        KitActor* a1 = const_cast<KitActor*>(key.second);
        uint32_t events = kKitNotifyOnEndTouch & GetActorGroupPairFlags(a0->m_Group, a1->m_Group);
        if (events != 0)
            m_PendingContacts.push_back(ContactEvent{{a0, a1}, Vector3f(), Vector3f(), {}, events});
    }
    m_TouchingSpare = std::move(m_Touching);
    m_Touching = std::move(touchingNow);
    MakeTouchingTable();
}

void KitScene::FlushTickScan()
{
    if (!m_TickScanPending)
        return;
    m_TickScanPending = false;
    NoteTouchesOfTick(m_LastTickDt);
}

void KitScene::NoteTouchesOfTick(float dt)
{
    m_LastTickDt = dt;
    // No body awake or kinematic, nothing changed: no pair can have touched.
    if (!m_BodiesMoved && !m_WorldChanged)
        return;
    for (int m = 0; m < m_Dispatcher->getNumManifolds(); ++m)
    {
        btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(m);
        if (manifold->getNumContacts() != 0)
            NoteTouchOfTick(*manifold, dt);
    }
}

void KitScene::NoteTouchOfTick(btPersistentManifold& manifold, float dt)
{
    // A pair neither of whose sides moved in the tick was neither solved
    // nor moved (asked first: it reads only the Bullet objects, and most
    // pairs of a settled scene stop here).
    if (!MayHaveMoved(manifold.getBody0()) && !MayHaveMoved(manifold.getBody1()))
        return;
    if (!SidesReport(manifold.getBody0(), manifold.getBody1()))
        return;
    // Only a pair that did not touch after the last step can have touched
    // within this one alone; the scan after the step judges the others.
    const ActorPair key = KitActorPair(manifold.getBody0(), manifold.getBody1());
    if (!TouchedAfterLastStep(key))
        NoteTouchPointsOfTick(manifold, key, dt);
}

void KitScene::NoteTouchPointsOfTick(btPersistentManifold& manifold, const ActorPair& key, float dt)
{
    // Pushed apart by the solver within the tick...
    bool touched = false;
    bool separates = false;
    for (int i = 0; i < manifold.getNumContacts(); ++i)
    {
        const btManifoldPoint& cp = manifold.getContactPoint(i);
        touched = touched || cp.m_appliedImpulse > 0.0F;
        separates = separates || SeparationSpeed(manifold, cp) * dt > kTouchDistance;
    }
    // ...or touching where the tick left the bodies. The points still hold
    // the distances found before the bodies moved, which stay true for a
    // pair that does not move apart; for one that does they are brought
    // up to date as the next tick's collision pass would.
    if (separates)
        manifold.refreshContactPoints(manifold.getBody0()->getWorldTransform(), manifold.getBody1()->getWorldTransform());
    for (int i = 0; i < manifold.getNumContacts() && !touched; ++i)
        touched = manifold.getContactPoint(i).getDistance() <= kTouchDistance;
    if (!touched)
        return;
    // The points of the last tick the pair touched in.
    KitActor* first = const_cast<KitActor*>(key.first);
    KitActor* second = const_cast<KitActor*>(key.second);
    ContactEvent& e = m_TouchedInStep[key];
    // A pair that touched in an earlier tick of the step keeps its list for this tick's points.
    std::vector<PhysicsKitContactPoint> points = e.points.capacity() != 0 ? std::move(e.points) : TakeSparePoints();
    points.clear();
    e = ContactEvent{{first, second}, Vector3f(), Vector3f(), std::move(points), 0};
    AddTouchPoints(manifold, dt > 0.0F ? 1.0F / dt : 0.0F, true, e);
}

void KitScene::DeliverReports()
{
    std::vector<TriggerEvent> triggers = std::move(m_PendingTriggers);
    std::vector<ContactEvent> contacts = std::move(m_PendingContacts);
    m_PendingTriggers.clear();
    m_PendingContacts.clear();
    if (m_TriggerReport != nullptr)
        for (const TriggerEvent& e : triggers)
            m_TriggerReport->OnTrigger(*e.pair.trigger, *e.pair.other, e.status);
    if (m_ContactReport != nullptr)
        for (const ContactEvent& e : contacts)
        {
            PhysicsKitContactPair pair;
            pair.actors[0] = e.actors[0];
            pair.actors[1] = e.actors[1];
            pair.sumNormalForce = e.normalForce;
            pair.sumFrictionForce = e.frictionForce;
            pair.points = e.points.data();
            pair.pointCount = (uint32_t)e.points.size();
            m_ContactReport->OnContactNotify(pair, e.events);
        }
    triggers.clear();
    if (m_PendingTriggers.empty())
        m_PendingTriggers.swap(triggers);
    for (ContactEvent& e : contacts)
        if (e.points.capacity() != 0)
        {
            e.points.clear();
            m_SparePoints.push_back(std::move(e.points));
        }
    // The list's storage serves the next scan too, unless a listener's call already made records in new storage.
    contacts.clear();
    if (m_PendingContacts.empty())
        m_PendingContacts.swap(contacts);
}

std::vector<PhysicsKitContactPoint> KitScene::TakeSparePoints()
{
    if (m_SparePoints.empty())
        return {};
    std::vector<PhysicsKitContactPoint> points = std::move(m_SparePoints.back());
    m_SparePoints.pop_back();
    return points;
}

void KitScene::ForgetShape(const KitShape& shape)
{
    for (const std::unique_ptr<KitCloth>& c : m_Cloths)
        c->ForgetShape(shape);
    auto involves = [&](const TriggerPair& p) { return p.trigger == &shape || p.other == &shape; };
    m_TriggerPairs.erase(std::remove_if(m_TriggerPairs.begin(), m_TriggerPairs.end(), involves), m_TriggerPairs.end());
    m_PendingTriggers.erase(std::remove_if(m_PendingTriggers.begin(), m_PendingTriggers.end(), [&](const TriggerEvent& e) { return involves(e.pair); }),
                            m_PendingTriggers.end());
    for (ContactEvent& e : m_PendingContacts)
        for (PhysicsKitContactPoint& p : e.points)
        {
            if (p.shape0 == &shape)
                p.shape0 = nullptr;
            if (p.shape1 == &shape)
                p.shape1 = nullptr;
        }
}

void KitScene::ForgetActor(const KitActor& actor)
{
    if (actor.m_PlacedSinceScan)
    {
        // The scan only clears the listed actors' marks, so the order does not
        // matter: the last one takes the released one's place, and releasing
        // many actors placed since the last step stays linear.
        KitActor* const last = m_PlacedActors.back();
        m_PlacedActors[actor.m_PlacedIndex] = last;
        last->m_PlacedIndex = actor.m_PlacedIndex;
        m_PlacedActors.pop_back();
    }
    for (const std::unique_ptr<KitShape>& s : actor.m_Shapes)
        ForgetShape(*s);
    auto involves = [&](const auto& key) { return key.first == &actor || key.second == &actor; };
    if (!m_Touching.empty())
    {
        m_ReleasedSinceTouchingPurge.push_back(actor.m_Serial);
        // Past the list's length a purge costs no more per release than a
        // search of the list did, so the notes stay bounded without steps.
        if (m_ReleasedSinceTouchingPurge.size() > m_Touching.size())
            PurgeReleasedFromTouching();
    }
    m_TouchingTableValid = false;
    for (auto it = m_TouchedInStep.begin(); it != m_TouchedInStep.end();)
        it = involves(it->first) ? m_TouchedInStep.erase(it) : std::next(it);
    m_PendingContacts.erase(std::remove_if(m_PendingContacts.begin(), m_PendingContacts.end(),
                                           [&](const ContactEvent& e) { return e.actors[0] == &actor || e.actors[1] == &actor; }),
                            m_PendingContacts.end());
}
