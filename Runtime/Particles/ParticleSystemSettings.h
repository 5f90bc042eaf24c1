#pragma once
#include <cstdint>
#include <limits>
#include <vector>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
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

    // lengthInSec into 0.1 .. 100000; negative delay and speed become 0 (NaN
    // takes the lower bound). Run after every transfer, and by the system
    // before it plays or updates: code writes these fields directly.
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

class ParticleSystem;

// What a parent system knows of one sub-emitter during an update, copied on
// the main thread so that the job never reads the target system itself.
struct SubEmitterRecord
{
    // The target's emission data as it was when the update was prepared.
    EmissionModule emission;
    float startLifetime = 0;
    float startDelay = 0;
    // The target's cycle length, or the largest float when it loops.
    float window = 0;
    ParticleSystem* target = nullptr;
    // Looked up again on the main thread: the target may go while a job runs.
    int32_t targetInstanceId = 0;
    // What this update's emissions into the target may still cost it: the
    // particles they start and the catch-up steps of those queued (set when
    // the update is prepared), and whether either ran out.
    int64_t startsLeft = 0;
    int64_t catchUpStepsLeft = 0;
    bool budgetRanOut = false;
};

// Sub-emitter kinds: while a particle lives, when it collides, when it dies.
enum SubEmitterKind : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterKindCount = 3,
};

// One emission into a sub-emitter, queued by a frame job and handed to the
// target on the main thread.
struct SubEmitterRequest
{
    float interval = 0;
    float carry = 0;
    Vector3f position;
    Vector3f velocity;
    int32_t kind = 0;
    int32_t index = 0;
    int32_t totalCount = 0;
    int32_t rateCount = 0;
    float step = 0;
    float time = 0;
    // Grows by each step's length while the request waits in the queue.
    float age = 0;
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
    // Particles that may still be ray-tested against the world in the
    // running update, and where the next window of tested particles starts.
    int64_t collisionBudget = 0;
    uint64_t collisionCursor = 0;
    // The collision planes of this update (simulation space), from PreUpdate to FinishUpdate.
    DynamicArray<Plane> collisionPlanes;
    // Set on systems that emit only on their parent's requests.
    bool subEmitterOnly = false;
    // True while the update was prepared by the frame pipeline.
    bool runsAsFrameJob = false;
    // What the bounds read of the renderer, taken by PreUpdate: a frame job
    // never walks the components, which a late script may add to.
    bool stretchedRenderer = false;
    float stretchVelocityScale = 0;
    float stretchLengthScale = 0;
    // The physics gravity, taken by PreUpdate: a late script may set it on
    // the main thread while the frame job runs.
    Vector3f worldGravity = Vector3f(0, 0, 0);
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
    // The live sub-emitters of this update by kind, from PreUpdate to
    // FinishUpdate, and the emissions into them queued by the frame job.
    std::vector<SubEmitterRecord> subEmitters[kSubEmitterKindCount];
    DynamicArray<SubEmitterRequest> subEmitterRequests;
    size_t subEmitterRequestCapacity = 0;
    // The emission steps of a fast-forward in closed form.
    DynamicArray<EmissionBatch> proceduralBatches;
};
