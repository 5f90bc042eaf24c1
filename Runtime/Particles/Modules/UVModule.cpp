#include "Runtime/Particles/Modules/UVModule.h"
#include <algorithm>
#include "Runtime/Serialize/SerializeTraits.h"

template<class TransferFunction>
void UVModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(frameOverTime, "frameOverTime");
    transfer.Transfer(tilesX, "tilesX");
    transfer.Transfer(tilesY, "tilesY");
    transfer.Transfer(animationType, "animationType");
    transfer.Transfer(rowIndex, "rowIndex");
    transfer.Transfer(cycles, "cycles");
    transfer.Transfer(randomRow, "randomRow");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(UVModule);

void UVModule::CheckConsistency()
{
    animationType = std::clamp<int32_t>(animationType, kWholeSheet, kSingleRow);
    tilesX = tilesX < 2 ? 1 : tilesX;
    tilesY = tilesY < 2 ? 1 : tilesY;
    // Truncated to a whole number; a value no int holds (or not a number) counts as 1.
    const int32_t whole = cycles >= 2.0F && cycles < 2147483520.0F ? static_cast<int32_t>(cycles) : 1;
    cycles = static_cast<float>(whole);
    rowIndex = std::clamp<int32_t>(rowIndex, 0, tilesY - 1);
    frameOverTime.SetScalar(std::clamp(frameOverTime.scalar, 0.0F, 1.0F));
}
