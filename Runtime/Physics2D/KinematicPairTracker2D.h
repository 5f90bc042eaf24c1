#pragma once
#include <cstddef>
#include <vector>

class b2Body;
class b2Fixture;
class b2World;
class CollisionListener2D;

// The library never asks about a kinematic body against another kinematic
// body or a static one, so triggers among them would never fire. Before
// each step the tracker finds those pairs itself: each awake kinematic
// body's fixtures against the fixtures of other kinematic bodies and of the
// ground. A pair counts when one fixture is a sensor, no joint that keeps
// its bodies apart links them and the contact filter accepts it; it touches
// while the shapes overlap. Changes go through the listener's begin and end
// paths, as the library's own contacts do.
class KinematicPairTracker2D
{
public:
    // Begins the pairs that came to overlap and ends the ones that no longer
    // do (or no longer qualify).
    void Update(b2World& world, CollisionListener2D& listener);
    // The world's kinematic bodies, counted as they come, change kind and go,
    // so that a world without any skips the walk over its bodies.
    void KinematicBodyCame() { ++m_KinematicBodies; }
    void KinematicBodyWent()
    {
        if (m_KinematicBodies > 0)
            --m_KinematicBodies;
    }
    size_t GetKinematicBodyCount() const { return m_KinematicBodies; }
    // Before a fixture is destroyed: its pairs end.
    void FixtureGoing(b2Fixture& fixture, CollisionListener2D& listener);
    // The world went, and its fixtures with it; the storage goes too.
    void Clear()
    {
        std::vector<Pair>().swap(m_Pairs);
        std::vector<Pair>().swap(m_Found);
        std::vector<b2Fixture*>().swap(m_Candidates);
        m_KinematicBodies = 0;
    }

    size_t GetPairCount() const { return m_Pairs.size(); }

private:
    struct Pair
    {
        b2Fixture* a;
        b2Fixture* b;
        bool operator==(const Pair& other) const { return a == other.a && b == other.b; }
    };
    std::vector<Pair> m_Pairs;
    std::vector<Pair> m_Found;
    // One fixture's broad-phase candidates, kept from step to step.
    std::vector<b2Fixture*> m_Candidates;
    size_t m_KinematicBodies = 0;
};
