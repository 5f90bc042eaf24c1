#include "Runtime/Physics2D/KinematicPairTracker2D.h"
#include <algorithm>
#include <box2d/box2d.h>
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ContactFilter2D.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"

namespace
{
bool IsKinematic(const b2Body* body)
{
    return body->GetType() == b2_kinematicBody;
}

// Kinematic against kinematic or static: the pairs the library leaves out.
bool IsTrackedKind(const b2Body* a, const b2Body* b)
{
    return a != b && (IsKinematic(a) || IsKinematic(b)) && a->GetType() != b2_dynamicBody && b->GetType() != b2_dynamicBody;
}

bool JoinedApart(const b2Body* a, const b2Body* b)
{
    for (const b2JointEdge* edge = a->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other == b && !edge->joint->GetCollideConnected())
            return true;
    }
    return false;
}

bool Qualifies(b2Fixture* a, b2Fixture* b)
{
    return (a->IsSensor() || b->IsSensor()) && IsTrackedKind(a->GetBody(), b->GetBody()) &&
           !JoinedApart(a->GetBody(), b->GetBody()) && physics2d_module::GetContactFilter().ShouldCollide(a, b);
}

bool Overlap(const b2Fixture* a, const b2Fixture* b)
{
    const b2Shape* shapeA = a->GetShape();
    const b2Shape* shapeB = b->GetShape();
    for (int i = 0; i < shapeA->GetChildCount(); ++i)
    {
        for (int j = 0; j < shapeB->GetChildCount(); ++j)
        {
            if (b2TestOverlap(shapeA, i, shapeB, j, a->GetBody()->GetTransform(), b->GetBody()->GetTransform()))
                return true;
        }
    }
    return false;
}

// The broad phase's candidates of one fixture.
class CandidateQuery : public b2QueryCallback
{
public:
    CandidateQuery(b2Fixture& fixture, std::vector<b2Fixture*>& out) : m_Fixture(fixture), m_Out(out) {}
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (fixture->GetBody() != m_Fixture.GetBody())
            m_Out.push_back(fixture);
        return true;
    }

private:
    b2Fixture& m_Fixture;
    std::vector<b2Fixture*>& m_Out;
};
} // namespace

void KinematicPairTracker2D::Update(b2World& world, CollisionListener2D& listener)
{
    // Room for a busy scene's candidates and pairs from the first step on: a
    // list that grows by doubling would otherwise take a new block in some
    // later frame when a body first meets one neighbour more than before.
    constexpr size_t kLeastRoom = 32;
    if (m_Candidates.capacity() < kLeastRoom)
    {
        m_Candidates.reserve(kLeastRoom);
        m_Found.reserve(kLeastRoom);
        m_Pairs.reserve(kLeastRoom);
    }
    m_Found.clear();
    // No kinematic body and no pair left to end: nothing to find.
    if (m_KinematicBodies == 0 && m_Pairs.empty())
        return;
    std::vector<b2Fixture*>& candidates = m_Candidates;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (!IsKinematic(body) || !body->IsAwake() || !body->IsEnabled())
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            candidates.clear();
            CandidateQuery query(*fixture, candidates);
            for (int child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
                world.QueryAABB(&query, fixture->GetAABB(child));
            for (b2Fixture* other : candidates)
            {
                // One entry per pair, whichever side found it.
                Pair pair = fixture < other ? Pair{fixture, other} : Pair{other, fixture};
                if (std::find(m_Found.begin(), m_Found.end(), pair) != m_Found.end())
                    continue;
                if (Qualifies(pair.a, pair.b) && Overlap(pair.a, pair.b))
                    m_Found.push_back(pair);
            }
        }
    }

    // Pairs that ended: no longer found while one of their bodies is awake
    // (two sleeping bodies stay as they were), or no longer of the kind.
    for (size_t i = 0; i < m_Pairs.size();)
    {
        const Pair pair = m_Pairs[i];
        const bool found = std::find(m_Found.begin(), m_Found.end(), pair) != m_Found.end();
        const bool asleep = !pair.a->GetBody()->IsAwake() && !pair.b->GetBody()->IsAwake();
        const bool stays = found || (asleep && Qualifies(pair.a, pair.b));
        if (stays)
        {
            ++i;
            continue;
        }
        m_Pairs.erase(m_Pairs.begin() + static_cast<std::ptrdiff_t>(i));
        listener.EndFixturePair(*pair.a, *pair.b);
    }
    for (const Pair& pair : m_Found)
    {
        if (std::find(m_Pairs.begin(), m_Pairs.end(), pair) != m_Pairs.end())
            continue;
        m_Pairs.push_back(pair);
        listener.BeginFixturePair(*pair.a, *pair.b);
    }
}

void KinematicPairTracker2D::FixtureGoing(b2Fixture& fixture, CollisionListener2D& listener)
{
    for (size_t i = 0; i < m_Pairs.size();)
    {
        const Pair pair = m_Pairs[i];
        if (pair.a != &fixture && pair.b != &fixture)
        {
            ++i;
            continue;
        }
        m_Pairs.erase(m_Pairs.begin() + static_cast<std::ptrdiff_t>(i));
        listener.EndFixturePair(*pair.a, *pair.b);
    }
}
