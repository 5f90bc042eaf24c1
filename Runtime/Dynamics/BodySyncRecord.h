#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"

class GameObject;
class PhysicsKitActor;
class Rigidbody;
class Transform;

// Everything the fixed step's write-back and the smoothing read and write of
// one body in the main scene, side by side in the physics manager's table, so
// that those passes reach from a moved actor to its Transform through one
// record instead of through the body, its game object and its component list.
// The body keeps it true: it is made with the body's actor in the main scene,
// dropped with it, and written again whenever what it mirrors changes (but
// the Transform, which the manager looks up again once any component list
// has changed). The smoothing's state is the record's alone: whether the body
// is smoothed, its teleport mark and the poses it blends.
struct alignas(64) BodySyncRecord
{
    // The message-interest bit of a component that wants "OnDidVelocityChange".
    static constexpr uint32_t kVelocityChangeInterest = 1u << 5;

    enum Flags : uint8_t
    {
        kInDepthList = 1u << 0,
        kKinematic = 1u << 1,
        // Moved by its Transform this step: the write-back leaves it alone once.
        kKinematicMovedThisStep = 1u << 2,
        // The game object wants "OnDidVelocityChange" after each write-back.
        kHearsVelocityChange = 1u << 3,
        // Smoothed between fixed steps, as the body's interpolation mode asked
        // when it last looked: the poses below are kept.
        kSmoothed = 1u << 4,
    };

    // Null while the slot is free.
    PhysicsKitActor* actor = nullptr;
    Rigidbody* body = nullptr;
    GameObject* gameObject = nullptr;
    // The Transform the poses go to, as found (see RememberedTransformOf)
    // while every game object's component list had changed
    // `transformListCount` times; looked up again once the count moved on.
    Transform* transform = nullptr;
    uint64_t transformListCount = 0;
    // While the component lists' change count is this, no component of the
    // game object but the body and colliders can hear a pose write.
    uint64_t soleHearerListCount = 0;
    uint32_t writtenStep = 0;
    uint8_t depth = 0;
    uint8_t interpolation = 0;
    uint8_t flags = 0;
    // Smoothed and placed by hand since the last fixed step: not smoothed this
    // frame (see PhysicsManager::NoteTeleported).
    uint8_t teleported = 0;
    // The simulated pose the last write-back gave the Transform, with the
    // physics manager's step count (above) and the actor's placement stamp
    // then. While both hold, it is the actor's pose (within that step) or the
    // pose the next step began from, and spares converting the actor's pose
    // again.
    uint64_t writtenPlacement = 0;
    Vector3f writtenPosition = Vector3f(0, 0, 0);
    Quaternionf writtenRotation = Quaternionf::Identity();
    // Where the smoothing blends from.
    Vector3f previousPosition = Vector3f(0, 0, 0);
    Quaternionf previousRotation = Quaternionf::Identity();

    bool Has(Flags flag) const { return (flags & flag) != 0; }
    void Set(Flags flag, bool on) { flags = static_cast<uint8_t>(on ? (flags | flag) : (flags & ~flag)); }
};
