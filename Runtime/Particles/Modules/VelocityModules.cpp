#include "Runtime/Particles/Modules/VelocityModules.h"
#include <algorithm>
#include "Runtime/Serialize/SerializeTraits.h"

template<class TransferFunction>
void VelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(VelocityModule);

template<class TransferFunction>
void ForceModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(ForceModule);

template<class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    // The file holds separateAxis first.
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.AlignTo4();
    transfer.Transfer(dampen, "dampen");
}
ORVEL_INSTANTIATE_TRANSFER(ClampVelocityModule);

void ClampVelocityModule::CheckConsistency()
{
    dampen = dampen >= 0.0F ? std::min(dampen, 1.0F) : 0.0F;
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
        curve->SetScalar(std::max(curve->scalar, 0.0F));
}
