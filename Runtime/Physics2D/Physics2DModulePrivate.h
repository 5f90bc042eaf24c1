#pragma once
// The module's state the 2D classes share: the listener and the filter every
// world gets (they live until the program ends), and the tuning values that
// the 2D settings apply.

class CollisionListener2D;
class ContactFilter2D;
class KinematicPairTracker2D;
class LayerSleep2D;

// The library's tuning values as the settings last applied them. The
// polygon radius (new polygon, edge and chain shapes) and the velocity
// threshold (every fixture's restitution threshold) reach the library; sleep
// values other than the library's and speed limits below its own are kept by
// LayerSleep2D. The corrections and Baumgarte factors are compiled into the
// library and are kept here only to be reported.
struct Physics2DTuning
{
    float polygonRadius = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f * 0.017453292f;
    float maxTranslation = 100.0f;
    float maxTranslationSquared = 100.0f * 100.0f;
    float maxRotation = 360.0f * 0.017453292f;
    float maxRotationSquared = (360.0f * 0.017453292f) * (360.0f * 0.017453292f);
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f * 0.017453292f;
};

namespace physics2d_module
{
CollisionListener2D& GetCollisionListener();
ContactFilter2D& GetContactFilter();
KinematicPairTracker2D& GetKinematicTracker();
LayerSleep2D& GetLayerSleep();
Physics2DTuning& GetTuning();
} // namespace physics2d_module
