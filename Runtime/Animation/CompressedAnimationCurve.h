#pragma once
#include <cstdint>
#include "Runtime/Animation/ClipCurves.h"
#include "Runtime/Serialize/PackedBitVector.h"

// A rotation curve in compressed form: key times in hundredths of a second
// (as steps from the previous key), each key's rotation in 32 bits, the
// slopes in 6 bits per component, the wrap modes and the path.
struct CompressedAnimationCurve
{
    static const char* TypeName() { return "CompressedAnimationCurve"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 48;

    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
    EngineString m_Path;

    // Never fails. Times before 0 are shifted so the earliest is 0; slopes are
    // stored once (4 per key) when every in-slope equals its out-slope, else
    // all in-slopes then all out-slopes (8 per key).
    void Compress(const QuaternionCurve& source);
    // Rebuilds keys, wrap modes and path and resets the evaluation caches.
    // A record whose vectors disagree on the key count decodes at most the
    // keys that its times and values both hold.
    void Decompress(QuaternionCurve& target) const;
    // False when the vectors do not describe the same keys in full (damaged
    // data): n times, n rotations of 32 bits, 4n or 8n slopes, each vector
    // with the bytes its items take.
    bool HoldsWholeKeys() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
