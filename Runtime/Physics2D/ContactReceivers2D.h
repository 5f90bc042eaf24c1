#pragma once
#include <cstdint>

class GameObject;

// Which of the six 2D contact messages some component of a game object
// takes, one bit each. Colliders and rigid bodies work it out whenever their
// game object's message interest is recomputed (a component added or
// removed, a script changed), report it in bits 10 to 15 of that mask and
// keep it, so that the contact reports pass over pairs nobody listens to.
namespace contact_receivers_2d
{
enum Bits : uint8_t
{
    kCollisionEnter = 1u << 0,
    kCollisionStay = 1u << 1,
    kCollisionExit = 1u << 2,
    kTriggerEnter = 1u << 3,
    kTriggerStay = 1u << 4,
    kTriggerExit = 1u << 5,
    kCollisions = kCollisionEnter | kCollisionStay | kCollisionExit,
};
constexpr int kInterestShift = 10;

inline uint32_t ToInterestMask(uint8_t bits)
{
    return static_cast<uint32_t>(bits) << kInterestShift;
}

// The bits of the game object's components as they stand now (none without
// a game object). `previous` is what the caller knew: a bit it did not have
// is counted as gained.
uint8_t Refresh(uint8_t previous, const GameObject* gameObject);

// How many times a collider or rigid body found a message taken that was not
// before. A report that passed over a pair without listeners delivers it
// after all when this moved while earlier records were delivered.
uint32_t GainedCount();

// How many times a collider or rigid body found its bits changed, gained or
// lost. A contact record keeps the bits of its pair with the count they were
// taken at and takes them again once the count moved.
uint32_t ChangeCount();
} // namespace contact_receivers_2d
