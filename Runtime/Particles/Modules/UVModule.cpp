#include "Runtime/Particles/Modules/UVModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Particles/Modules/ModuleFrame.h"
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
    // A NaN passes std::clamp unchanged; it takes the lower bound.
    frameOverTime.SetScalar(frameOverTime.scalar >= 0.0F ? std::min(frameOverTime.scalar, 1.0F) : 0.0F);
}

void UVModule::Update(const ParticleArrays& store, float* sheetValues, size_t first, size_t end)
{
    if (first >= end)
        return;
    const uint32_t* seeds = store.randomSeed.Data();
    // The height of one row as a fraction of the sheet. The tile count is a
    // float product: a file's tile counts may be too large for an int's.
    const float tileCount = static_cast<float>(tilesX) * static_cast<float>(tilesY);
    const float rowHeight = (1.0F / tileCount) * static_cast<float>(tilesX);
    const float fixedRowStart = rowHeight * std::floor(static_cast<float>(tilesY) * (rowHeight * static_cast<float>(rowIndex)));
    auto write = [&](size_t i, float frameValue) {
        // A curve without a finite value (a file's keys) shows the first frame:
        // the renderer makes a frame index of the value.
        const float cycled = cycles * frameValue;
        const float u = std::isfinite(cycled) ? cycled - std::floor(cycled) : 0.0F;
        if (animationType == kWholeSheet)
        {
            sheetValues[i] = u;
            return;
        }
        if (!randomRow)
        {
            sheetValues[i] = (fixedRowStart + rowHeight) * u + fixedRowStart * (1.0F - u);
            return;
        }
        // A row value of exactly 1 starts a row past the last one.
        const float start = rowHeight * std::floor(static_cast<float>(tilesY) * ParticleRandomValue(seeds[i], kRowRandomOffset));
        sheetValues[i] = (1.0F - u) * start + u * (start + rowHeight);
    };
    // The full rule in each of its four loops, so that the common ones draw no random value.
    switch (ChooseCurvePath(frameOverTime))
    {
        case CurvePath::kScalar:
            for (size_t i = first; i < end; ++i)
                write(i, frameOverTime.scalar);
            break;
        case CurvePath::kMaxPolynomial:
            for (size_t i = first; i < end; ++i)
                write(i, frameOverTime.maxPolynomial.Evaluate(NormalizedAge(store, i)));
            break;
        default:
            for (size_t i = first; i < end; ++i)
                write(i, frameOverTime.Evaluate(NormalizedAge(store, i), ParticleRandomValue(seeds[i], kFrameRandomOffset)));
            break;
    }
}
