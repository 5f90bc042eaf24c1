#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleArrays;

// Animates particles through the frames of a texture sheet of tilesX x tilesY
// tiles. A particle's sheet value is its place in the sheet as a fraction of
// all frames, counted row by row from the top-left tile; the renderer turns
// it into the frame drawn.
class UVModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "UVModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kFrameRandomOffset = 326370691u;
    static constexpr uint32_t kRowRandomOffset = 2941263940u;

    enum AnimationType : int32_t
    {
        kWholeSheet = 0,
        kSingleRow = 1,
    };

    UVModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // animationType into 0..1, tiles at least 1, cycles a whole number of at
    // least 1, rowIndex inside the rows, frameOverTime's scalar into [0, 1].
    void CheckConsistency();
    // sheetValues[i] for the particles of [first, end): frac(cycles x the
    // frame curve at the particle's age), over the whole sheet or squeezed
    // into one row (a fixed one, or a random one per particle).
    void Update(const ParticleArrays& store, float* sheetValues, size_t first, size_t end);
    void GetNumTiles(int32_t& outTilesX, int32_t& outTilesY) const
    {
        outTilesX = tilesX;
        outTilesY = tilesY;
    }

    MinMaxCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kWholeSheet;
    int32_t rowIndex = 0;
    float cycles = 1.0F;
    bool randomRow = true;
};
