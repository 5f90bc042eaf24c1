#include "Runtime/Particles/Modules/CurveModules.h"
#include <algorithm>
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr float kMinimumRangeWidth = 0.001F;
} // namespace

template<class TransferFunction>
void SizeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
}
ORVEL_INSTANTIATE_TRANSFER(SizeModule);

template<class TransferFunction>
void RotationModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
}
ORVEL_INSTANTIATE_TRANSFER(RotationModule);

template<class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
}
ORVEL_INSTANTIATE_TRANSFER(ColorModule);

template<class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(range, "range", SpeedRange::kNodeFlags);
}
ORVEL_INSTANTIATE_TRANSFER(SizeBySpeedModule);

void SizeBySpeedModule::CheckConsistency()
{
    range.x = std::min(range.x, range.y - kMinimumRangeWidth);
}

template<class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(range, "range", SpeedRange::kNodeFlags);
}
ORVEL_INSTANTIATE_TRANSFER(RotationBySpeedModule);

void RotationBySpeedModule::CheckConsistency()
{
    range.y = std::max(range.y, range.x + kMinimumRangeWidth);
}

template<class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
    transfer.Transfer(range, "range", SpeedRange::kNodeFlags);
}
ORVEL_INSTANTIATE_TRANSFER(ColorBySpeedModule);

void ColorBySpeedModule::CheckConsistency()
{
    range.x = std::min(range.x, range.y - kMinimumRangeWidth);
}
