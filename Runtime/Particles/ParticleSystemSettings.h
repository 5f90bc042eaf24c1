#pragma once
#include <cstdint>
#include <limits>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/Modules/EmissionModule.h"

// The serialized settings of a particle system, at the object's own level.
struct ParticleSystemSettings
{
    float lengthInSec = 5.0F;
    float startDelay = 0.0F;
    float speed = 1.0F;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    // True: particles live in the system's local space and follow its Transform.
    bool moveWithTransform = true;

    // lengthInSec into 0.1 .. 100000; negative delay and speed become 0.
    void Validate();
};

// One active wind zone as the particle job sees it, taken on the main thread
// before the job so that the job never touches the zones.
struct WindZoneSnapshot
{
    Vector3f position;
    // The third column of the zone's local-to-world matrix: its scale pushes harder.
    Vector3f forwardAxis;
    int32_t mode = 0;
    float radius = 0;
    // The main wind times the pulse of this frame.
    float strength = 0;
};

// One emission step of a system simulated in closed form: its particles are
// rebuilt from it on every update instead of being stepped.
struct EmissionBatch
{
    // Cycle time of the emission.
    float time = 0;
    // Seconds since the step that emitted.
    float age = 0;
    // The emission's fractional carry and interval x step length: the age
    // offsets of the rate particles.
    float carry = 0;
    float intervalStep = 0;
    int32_t count = 0;
    // The first rateCount particles came from the rate, the rest from bursts.
    int32_t rateCount = 0;
    int32_t reserved = 0;
};

// The run-time state of a system: never serialized. The modules read the
// matrices, the emitter's motion and the cycle time.
struct ParticleSystemPlayState
{
    // Simulation time received but not yet consumed by whole steps.
    float accumulatedStepTime = 0;
    float remainingStartDelay = 0;
    bool playing = false;
    // The next Play restarts the cycle.
    bool needsRestart = true;
    // No new particles; the live ones run out.
    bool stopEmitting = false;
    // Particles allowed to test world collision in the running update.
    int collisionBudget = 0;
    // Set on systems that emit only on their parent's requests.
    bool subEmitterOnly = false;
    // True while the update was prepared by the frame pipeline.
    bool runsAsFrameJob = false;
    bool suspended = false;
    double suspendTime = 0;
    // Completed cycles of a looping system.
    int loopCount = 0;
    // The Transform's matrix without scale, and its inverse.
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity = Vector3f(0, 0, 0);
    // The Transform's lossy scale.
    Vector3f emitterScale = Vector3f(1, 1, 1);
    // In the simulation space; empty until the first update.
    Vector3f boundsMin = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    Vector3f boundsMax = Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    // Seconds into the current cycle.
    float systemTime = 0;
    // The time emission's fractional state.
    EmissionAccumulator emission;
    // The wind zones of this update, from PreUpdate to FinishUpdate.
    DynamicArray<WindZoneSnapshot> windZones;
    // The emission steps of a fast-forward in closed form.
    DynamicArray<EmissionBatch> proceduralBatches;
};
