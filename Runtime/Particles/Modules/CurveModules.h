#pragma once
#include <cstdint>
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/Modules/SpeedRange.h"

// The modules whose work is one curve or gradient over a particle's age or
// speed. Each draws its random values from the particle's seed plus its offset.

class SizeModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "SizeModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 2368504881u;
    SizeModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve curve;
};

class RotationModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "RotationModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 1793934638u;
    RotationModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve curve;
};

class ColorModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "ColorModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 1494990940u;
    ColorModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxGradient gradient;
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "SizeBySpeedModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 4085612399u;
    SizeBySpeedModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // range.x = min(range.x, range.y - 0.001).
    void CheckConsistency();

    MinMaxCurve curve;
    SpeedRange range;
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "RotationBySpeedModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 3737431713u;
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // range.y = max(range.y, range.x + 0.001): this one raises the top.
    void CheckConsistency();

    MinMaxCurve curve;
    SpeedRange range;
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "ColorBySpeedModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 1089181156u;
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // range.x = min(range.x, range.y - 0.001).
    void CheckConsistency();

    MinMaxGradient gradient;
    SpeedRange range;
};
