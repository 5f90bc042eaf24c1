#pragma once
#include <cstdint>
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Core/Math.h"

class ParticleArrays;
struct PackedColorRGBA;

// The modules whose work is one curve or gradient over a particle's age or
// speed. Each draws its random values from the particle's seed plus its offset.
// The size and colour modules change the per-draw copies of the render data,
// never the stored particles; the rotation modules add to the angular
// velocities of a step (and do nothing to a store without them).

class SizeModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "SizeModule"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr uint32_t kRandomOffset = 2368504881u;
    SizeModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // sizes[i] x= max(curve at the particle's age, 0) over [first, end).
    void Update(const ParticleArrays& store, float* sizes, size_t first, size_t end);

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
    // Angular velocity += the curve at the particle's age.
    void Update(ParticleArrays& store, size_t first, size_t end);
    // Rotation += start lifetime x the curve's integral up to the age: the
    // spin of a whole life so far, for particles rebuilt in closed form.
    void UpdateProcedural(ParticleArrays& store);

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
    // Every channel c of colours[i] becomes c x (v + 1) >> 8 with v the
    // gradient's colour at the particle's age.
    void Update(const ParticleArrays& store, PackedColorRGBA* colors, size_t first, size_t end) const;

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
    // sizes[i] x= max(curve at the particle's mapped speed, 0).
    void Update(const ParticleArrays& store, float* sizes, size_t first, size_t end);
    // range.x = min(range.x, range.y - 0.001).
    void CheckConsistency();

    MinMaxCurve curve;
    // The speed interval mapped onto [0, 1].
    Vector2f range = Vector2f(0.0F, 1.0F);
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
    // Angular velocity += the curve at the particle's mapped speed.
    void Update(ParticleArrays& store, size_t first, size_t end);
    // range.y = max(range.y, range.x + 0.001): this one raises the top.
    void CheckConsistency();

    MinMaxCurve curve;
    // The speed interval mapped onto [0, 1].
    Vector2f range = Vector2f(0.0F, 1.0F);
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
    // As the colour module, with the gradient at the mapped speed.
    void Update(const ParticleArrays& store, PackedColorRGBA* colors, size_t first, size_t end) const;
    // range.x = min(range.x, range.y - 0.001).
    void CheckConsistency();

    MinMaxGradient gradient;
    // The speed interval mapped onto [0, 1].
    Vector2f range = Vector2f(0.0F, 1.0F);
};
