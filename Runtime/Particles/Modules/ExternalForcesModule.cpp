#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(multiplier, "multiplier");
}
ORVEL_INSTANTIATE_TRANSFER(ExternalForcesModule);
