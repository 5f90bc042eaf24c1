#pragma once
#include <cstdint>
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class Transform;

// The layers a particle collides with: a "BitField" of one word.
struct ParticleLayerMask
{
    static const char* TypeName() { return "BitField"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;
    uint32_t m_Bits = 0xFFFFFFFFu;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// Bounces particles off up to six planes or off the world's colliders.
class CollisionModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "CollisionModule"; }
    static constexpr bool kMayHoldReferences = true;
    static constexpr int kMaxPlanes = 6;

    enum Type : int32_t
    {
        kPlanes = 0,
        kWorld = 1,
    };

    CollisionModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // dampen into [0, 1], bounce into [0, 2], energy loss into [0, 1],
    // particle radius at least 0.01.
    void CheckConsistency();

    int32_t type = kPlanes;
    PPtr<Transform> planes[kMaxPlanes];
    float dampen = 0;
    float bounce = 1.0F;
    float energyLossOnCollision = 0;
    float minKillSpeed = 0;
    float particleRadius = 0.01F;
    ParticleLayerMask collidesWith;
    int32_t quality = 0;
    float voxelSize = 0.5F;
    bool collisionMessages = false;
};
