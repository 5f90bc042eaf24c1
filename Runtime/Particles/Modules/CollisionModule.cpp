#include "Runtime/Particles/Modules/CollisionModule.h"
#include <algorithm>
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
const char* const kPlaneNames[CollisionModule::kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};

// Into [low, high]; a value that is not a number becomes low.
float ClampNumber(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : low;
}
} // namespace

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(dampen, "dampen");
    transfer.Transfer(bounce, "bounce");
    transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(particleRadius, "particleRadius");
    transfer.AlignTo4();
    transfer.Transfer(collidesWith, "collidesWith");
    transfer.Transfer(quality, "quality");
    transfer.AlignTo4();
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
}
ORVEL_INSTANTIATE_TRANSFER(CollisionModule);

void CollisionModule::CheckConsistency()
{
    dampen = ClampNumber(dampen, 0.0F, 1.0F);
    bounce = ClampNumber(bounce, 0.0F, 2.0F);
    energyLossOnCollision = ClampNumber(energyLossOnCollision, 0.0F, 1.0F);
    particleRadius = particleRadius >= 0.01F ? particleRadius : 0.01F;
}
