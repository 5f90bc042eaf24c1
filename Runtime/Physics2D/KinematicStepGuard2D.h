#pragma once
// A kinematic body moves only as the game drives it, but the library solves
// it in the island of every body it touches, with no mass: when a joint or a
// contact there solves NaN, the body takes 0 · NaN into its velocity and
// pose, and the reset of a non-finite body would stop it at the origin. The
// guard keeps each kinematic body's pose and velocity before the step and
// puts back every one the step left non-finite.
#include <cstddef>
#include <vector>
#include <box2d/box2d.h>

class KinematicStepGuard2D
{
public:
    // Right before the world steps; nothing is kept when the world holds no
    // kinematic body (`kinematicBodies` is the count the tracker keeps).
    void BeforeStep(b2World& world, size_t kinematicBodies);
    // Right after the step: every kept body left with a pose or velocity
    // that is not finite is put back as it was, then one error names the
    // first (a handler of that log may destroy bodies: none is touched after
    // it). The number put back.
    int AfterStep();

private:
    struct KeptMotion
    {
        b2Body* body;
        b2Vec2 position;
        float angle;
        b2Vec2 velocity;
        float angularVelocity;
    };
    std::vector<KeptMotion> m_Kept;
};
