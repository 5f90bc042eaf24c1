/*
 * Changes particle velocities by curves over each particle's age: one module adds to the animated
 * velocity, one accelerates the lasting velocity, and one limits the sum of the two. The Update
 * methods work on a range of particles for one step, while the UpdateProcedural methods reach the
 * state at a given age directly, through integrals of the curves. The clamp counts in only the
 * animated velocity already written, so velocity curves have to be applied before it. Random
 * values come from the particle's seed and a per-module offset, except for forces randomized per
 * frame, which use a generator kept in the module.
 */
#include "Runtime/Particles/Modules/VelocityModules.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Particles/Modules/ModuleFrame.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystemSettings.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Below this total speed a particle has no direction to keep.
constexpr float kMinClampSpeed = 1e-5F;

// The matrix that turns a module's vectors into the simulation space (local
// when the particles follow the Transform, else world); false when the two
// spaces are the same.
bool ModuleToSimulationSpace(bool moduleInWorldSpace, const ParticleSystemSettings& settings, const ParticleSystemPlayState& state,
                             Matrix4x4f& out)
{
    // One flag says world and the other says local, so equal flags mean different spaces: a
    // world-space module with local simulation needs worldToLocal, and a local module with world
    // simulation needs localToWorld. When this returns false, `out` is not written, so callers
    // must test the result before using the matrix.
    const bool simulatesLocally = settings.moveWithTransform;
    if (moduleInWorldSpace != simulatesLocally)
        return false;
    out = simulatesLocally ? state.worldToLocal : state.localToWorld;
    return true;
}

// The value of one curve by the full rule, but on the curves themselves
// even when the polynomials are ready.
float EvaluateOnCurves(MinMaxCurve& curve, float t, float r)
{
    switch (curve.minMaxState)
    {
        case MinMaxCurve::kScalar:
            return curve.scalar;
        case MinMaxCurve::kTwoScalars:
        {
            // A two-scalar range is kept as the first key of each curve times the shared scalar,
            // and a curve without keys counts as 0. With first keys 1 and 3, scalar 2 and r 0.25,
            // low is 2, high is 6 and the value is 3.
            const float low = curve.minCurve.KeyCount() > 0 ? curve.minCurve.GetKey(0).value * curve.scalar : 0.0F;
            const float high = curve.maxCurve.KeyCount() > 0 ? curve.maxCurve.GetKey(0).value * curve.scalar : 0.0F;
            return (1.0F - r) * low + r * high;
        }
        case MinMaxCurve::kCurve:
            return curve.maxCurve.ValueAt(t) * curve.scalar;
        default:
            return r * curve.maxCurve.ValueAt(t) * curve.scalar + (1.0F - r) * curve.minCurve.ValueAt(t) * curve.scalar;
    }
}

// The answer covers the three axes together: a single axis without ready polynomials makes the
// callers pass false to Build for all of them.
bool AllPolynomialsReady(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return x.polynomialsReady && y.polynomialsReady && z.polynomialsReady;
}

// The displacement box over `duration` from per-axis ranges; a module in
// world space has it turned into the system's local space (rotation only).
void DisplacementBox(const Vector2f ranges[3], float duration, bool inWorldSpace, const Matrix4x4f& localToWorld, Vector3f& outMin,
                     Vector3f& outMax)
{
    // In each range x is the lowest and y the highest value of that axis. The caller passes
    // `duration` already raised to the power its integral needs.
    outMin = Vector3f(ranges[0].x, ranges[1].x, ranges[2].x) * duration;
    outMax = Vector3f(ranges[0].y, ranges[1].y, ranges[2].y) * duration;
    if (!inWorldSpace)
        return;
    Matrix4x4f toLocal;
    // A matrix that cannot be inverted leaves the box as computed, along the world axes.
    if (!localToWorld.InvertAffine(toLocal))
        return;
    // A displacement is a difference of positions, so the system's own position must not shift the
    // box.
    toLocal.SetPosition(Vector3f(0, 0, 0));
    // The box is rebuilt around its turned corners, because turning only outMin and outMax would
    // not give the extremes on each axis.
    const AABB box = TransformAABBCorners(AABB((outMax + outMin) * 0.5F, (outMax - outMin) * 0.5F), toLocal);
    outMin = box.GetMin();
    outMax = box.GetMax();
}
} // namespace

template<class TransferFunction>
void VelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    // Pads after the bool so that the data following it starts on a four-byte boundary.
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
    // The two bools are padded here, before the float, so dampen has to stay behind this call to
    // keep the stored layout.
    transfer.AlignTo4();
    transfer.Transfer(dampen, "dampen");
}
ORVEL_INSTANTIATE_TRANSFER(ClampVelocityModule);

void ClampVelocityModule::CheckConsistency()
{
    // The comparison is false for NaN, so NaN ends at 0 just as a negative value does; 1.7 becomes
    // 1.
    dampen = dampen >= 0.0F ? std::min(dampen, 1.0F) : 0.0F;
    // A limit that is not a number would make every clamped velocity NaN: it
    // takes the lower bound, as a negative one does.
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
        curve->SetScalar(curve->scalar >= 0.0F ? curve->scalar : 0.0F);
}

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, size_t first,
                            size_t end)
{
    if (first >= end)
        return;
    Matrix4x4f toSimulation;
    const bool convert = ModuleToSimulationSpace(inWorldSpace, settings, state, toSimulation);
    Vector3f* animated = store.animatedVelocity.Data();
    // The space is tested once for the whole range, not once per particle. Both branches add to
    // the animated velocity, so contributions already made in this step are kept.
    if (convert)
        ForEachVectorCurveValue(x, y, z, store, first, end, kRandomOffset,
                                [&](size_t i, const Vector3f& v) { animated[i] += toSimulation.MultiplyVector3(v); });
    else
        ForEachVectorCurveValue(x, y, z, store, first, end, kRandomOffset, [&](size_t i, const Vector3f& v) { animated[i] += v; });
}

// Covers the whole store, unlike Update, and needs age, start lifetime and seed to be set already.
// It passes the same random offset as Update, which ties a particle's random values to its seed in
// both.
void VelocityModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store)
{
    Matrix4x4f toSimulation;
    const bool convert = ModuleToSimulationSpace(inWorldSpace, settings, state, toSimulation);
    const bool useSplit = AllPolynomialsReady(x, y, z);
    IntegratedCurve integrated[3];
    // Not const, unlike the array in ForceModule::UpdateProcedural, because EvaluateOnCurves takes
    // its curve by non-const reference.
    MinMaxCurve* axes[3] = {&x, &y, &z};
    for (int a = 0; a < 3; ++a)
        integrated[a].Build(*axes[a], useSplit, false);
    const size_t count = store.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = NormalizedAge(store, i);
        const float life = store.startLifetime[i];
        float r[3];
        ParticleRandomTriple(store.randomSeed[i], kRandomOffset, r);
        Vector3f displacement, velocity;
        for (int a = 0; a < 3; ++a)
        {
            // The integral runs over normalized age, so the lifetime turns it into seconds: a
            // constant speed of 3 with life 4 and t 0.5 gives 4 * 1.5 = 6, which is 3 for 2
            // seconds.
            displacement[a] = life * integrated[a].Integral(t, r[a]);
            velocity[a] = EvaluateOnCurves(*axes[a], t, r[a]);
        }
        if (convert)
        {
            displacement = toSimulation.MultiplyVector3(displacement);
            velocity = toSimulation.MultiplyVector3(velocity);
        }
        store.position[i] += displacement;
        store.animatedVelocity[i] += velocity;
    }
}

void VelocityModule::CalculateProceduralBounds(Vector3f& outMin, Vector3f& outMax, const Matrix4x4f& localToWorld, float duration) const
{
    const Vector2f ranges[3] = {x.IntegralRange(), y.IntegralRange(), z.IntegralRange()};
    DisplacementBox(ranges, duration, inWorldSpace, localToWorld, outMin, outMax);
}

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, size_t first,
                         size_t end, float dt)
{
    if (first >= end)
        return;
    Matrix4x4f toSimulation;
    const bool convert = ModuleToSimulationSpace(inWorldSpace, settings, state, toSimulation);
    Vector3f* velocity = store.velocity.Data();
    // Turns the force into simulation space before scaling it by dt. toSimulation holds a usable
    // value only when `convert` is true.
    auto push = [&](size_t i, const Vector3f& force) {
        velocity[i] += (convert ? toSimulation.MultiplyVector3(force) : force) * dt;
    };
    if (!randomizePerFrame)
    {
        ForEachVectorCurveValue(x, y, z, store, first, end, kRandomOffset, push);
        return;
    }
    // The generator carries on from particle to particle and step to step.
    for (size_t i = first; i < end; ++i)
    {
        const float t = NormalizedAge(store, i);
        // Separate statements fix the drawing order as x, y, z; draws written as arguments of one
        // call would have no specified order. All three are drawn whatever the curves' states, so
        // each particle advances the generator by the same number of calls.
        const float rx = m_FrameRandom.NextFloat();
        const float ry = m_FrameRandom.NextFloat();
        const float rz = m_FrameRandom.NextFloat();
        push(i, Vector3f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz)));
    }
}

void ForceModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store)
{
    Matrix4x4f toSimulation;
    const bool convert = ModuleToSimulationSpace(inWorldSpace, settings, state, toSimulation);
    const bool useSplit = AllPolynomialsReady(x, y, z);
    IntegratedCurve integrated[3];
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    // The last argument is true here, where DoubleIntegral is read below, and false in
    // VelocityModule, which reads only Integral.
    for (int a = 0; a < 3; ++a)
        integrated[a].Build(*axes[a], useSplit, true);
    const size_t count = store.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = NormalizedAge(store, i);
        const float life = store.startLifetime[i];
        float r[3];
        ParticleRandomTriple(store.randomSeed[i], kRandomOffset, r);
        Vector3f displacement, velocity;
        for (int a = 0; a < 3; ++a)
        {
            // Each integration over normalized age brings one factor of life. A constant force of
            // 2 with life 4 and t 0.5 gives a displacement of 16 * 0.25 = 4 and a velocity of 4 *
            // 1 = 4, the values for 2 seconds of constant acceleration from rest.
            displacement[a] = life * life * integrated[a].DoubleIntegral(t, r[a]);
            velocity[a] = life * integrated[a].Integral(t, r[a]);
        }
        if (convert)
        {
            displacement = toSimulation.MultiplyVector3(displacement);
            velocity = toSimulation.MultiplyVector3(velocity);
        }
        store.position[i] += displacement;
        store.velocity[i] += velocity;
    }
}

void ForceModule::CalculateProceduralBounds(Vector3f& outMin, Vector3f& outMax, const Matrix4x4f& localToWorld, float duration) const
{
    const Vector2f ranges[3] = {x.DoubleIntegralRange(), y.DoubleIntegralRange(), z.DoubleIntegralRange()};
    // Displacement under a force grows with the square of time, hence duration squared where
    // VelocityModule passes it once.
    DisplacementBox(ranges, duration * duration, inWorldSpace, localToWorld, outMin, outMax);
}

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store,
                                 size_t first, size_t end)
{
    if (first >= end)
        return;
    Vector3f* velocity = store.velocity.Data();
    const Vector3f* animated = store.animatedVelocity.Data();
    const float keep = 1.0F - dampen;
    // Values within the limit pass unchanged, others move towards it by the dampen share. With
    // value 10, limit 4 and dampen 0.5 the result is 2 + 5 = 7, half of the excess of 6 removed.
    auto limited = [&](float value, float limit) { return limit >= value ? value : limit * dampen + keep * value; };
    if (!separateAxis)
    {
        const float keepShare = keep, dampenShare = dampen;
        ForEachCurveBlock(magnitude, store, first, end, kRandomOffset, AgeTimes{store}, [&](size_t start, const float* limits, size_t n) {
            // Component by component through block arrays: the three loops
            // below turn into vector code, a loop over whole vectors does not.
            Vector3f* __restrict v = velocity + start;
            // __restrict promises the compiler that the velocity and animated arrays do not
            // overlap; passing overlapping arrays would be undefined.
            const Vector3f* __restrict a = animated + start;
            // The scratch arrays hold one block, so n must not exceed kCurveBlock.
            float tx[kCurveBlock], ty[kCurveBlock], tz[kCurveBlock], factors[kCurveBlock];
            for (size_t k = 0; k < n; ++k)
            {
                tx[k] = v[k].x + a[k].x;
                ty[k] = v[k].y + a[k].y;
                tz[k] = v[k].z + a[k].z;
            }
            for (size_t k = 0; k < n; ++k)
            {
                const float speed = std::sqrt(tx[k] * tx[k] + ty[k] * ty[k] + tz[k] * tz[k]);
                const float limit = limits[k];
                const float target = SelectFloat(limit >= speed, speed, limit * dampenShare + keepShare * speed);
                // Too slow to have a direction: only the animated part is taken back.
                factors[k] = SelectFloat(speed > kMinClampSpeed, target / speed, 0.0F);
            }
            // The factor scales the total, and the animated part is then subtracted so that adding
            // it again gives the limited total. With velocity 6, animated 4 and factor 0.7, the
            // velocity becomes 3 and the total 7.
            for (size_t k = 0; k < n; ++k)
            {
                v[k].x = tx[k] * factors[k] - a[k].x;
                v[k].y = ty[k] * factors[k] - a[k].y;
                v[k].z = tz[k] * factors[k] - a[k].z;
            }
        });
        return;
    }
    // R1 brings the total into the module's frame, R2 the result back.
    Matrix4x4f intoModule, backToSimulation;
    const bool convert = ModuleToSimulationSpace(inWorldSpace, settings, state, intoModule);
    if (convert)
        backToSimulation = settings.moveWithTransform ? state.localToWorld : state.worldToLocal;
    MinMaxCurve* axes[3] = {&x, &y, &z};
    for (size_t i = first; i < end; ++i)
    {
        Vector3f total = velocity[i] + animated[i];
        if (convert)
            total = intoModule.MultiplyVector3(total);
        const float t = NormalizedAge(store, i);
        float r[3];
        ParticleRandomTriple(store.randomSeed[i], kRandomOffset, r);
        Vector3f result;
        for (int a = 0; a < 3; ++a)
        {
            const float component = total[a];
            // The limit applies to the size of the component and the sign is put back afterwards,
            // so -10 with limit 4 and full dampening becomes -4.
            const float size = limited(std::fabs(component), axes[a]->Evaluate(t, r[a]));
            result[a] = component < 0.0F ? -size : size;
        }
        const Vector3f difference = result - animated[i];
        velocity[i] = convert ? backToSimulation.MultiplyVector3(difference) : difference;
    }
}
