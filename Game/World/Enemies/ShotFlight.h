#pragma once
// The flight both guided shots share: the launch toward a point (turning
// the body or only its graphics along the way) and one frame of flight,
// either straight along the launch direction or steering along the body's
// own x axis with a limited turn rate toward a point.
#include "ScriptAPI/SceneClasses.h"

namespace ShotFlight
{
struct Steering
{
    bool steer = false;
    bool rotateGraphics = false;
    float straightSpeed = 0.0F;
    float steerSpeed = 0.0F;
    // Degrees per second are turnRate × 30.
    float turnRate = 0.0F;
};

// The unit direction toward `target`, with the body (steering) or the
// graphics (rotateGraphics) turned along it about z.
OrvelEngine::Vector3 Launch(const Durnex::Ref<OrvelEngine::Transform>& body, const Durnex::Ref<OrvelEngine::Transform>& graphics,
                            OrvelEngine::Vector3 target, const Steering& steering);

// One frame of `frameTime` seconds.
void Fly(const Durnex::Ref<OrvelEngine::Transform>& body, const Durnex::Ref<OrvelEngine::Transform>& graphics,
         OrvelEngine::Vector3 direction, OrvelEngine::Vector3 target, const Steering& steering, float frameTime);

// The angle of the way from `from` to `to` in the xy plane, in degrees.
float HeadingDegrees(OrvelEngine::Vector3 from, OrvelEngine::Vector3 to);
} // namespace ShotFlight
