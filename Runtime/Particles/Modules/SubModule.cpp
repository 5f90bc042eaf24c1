/*
 * Feeds particles of one system into up to six target systems, two each for birth, collision and
 * death. The getters all go through PackLive, which resolves the stored references at each call
 * and returns the live ones without gaps. Update works differently: it never reads those
 * references, but pairs the birth records in the system's play state with the per-particle
 * accumulators of the particle store.
 */
#include "Runtime/Particles/Modules/SubModule.h"
#include <algorithm>
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(subEmitterBirth, "subEmitterBirth");
    transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
    transfer.Transfer(subEmitterCollision, "subEmitterCollision");
    transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
    transfer.Transfer(subEmitterDeath, "subEmitterDeath");
    transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
}
ORVEL_INSTANTIATE_TRANSFER(SubModule);

ParticleSystem* ResolveParticleSystemReference(int32_t instanceId)
{
    return PPtr<ParticleSystem>::Dereference(instanceId);
}

namespace
{
// Both slots may name the same system, which is then returned twice. Entries past the returned
// count are null.
int PackLive(const PPtr<ParticleSystem>& a, const PPtr<ParticleSystem>& b, ParticleSystem* out[2])
{
    int count = 0;
    out[0] = out[1] = nullptr;
    for (const PPtr<ParticleSystem>* slot : {&a, &b})
    {
        if (ParticleSystem* system = ResolveParticleSystemReference(slot->GetInstanceID()))
            out[count++] = system;
    }
    return count;
}
} // namespace

int SubModule::GetBirthSubEmitters(ParticleSystem* outSystems[2]) const
{
    return PackLive(subEmitterBirth, subEmitterBirth1, outSystems);
}

int SubModule::GetCollisionSubEmitters(ParticleSystem* outSystems[2]) const
{
    return PackLive(subEmitterCollision, subEmitterCollision1, outSystems);
}

int SubModule::GetDeathSubEmitters(ParticleSystem* outSystems[2]) const
{
    return PackLive(subEmitterDeath, subEmitterDeath1, outSystems);
}

int SubModule::GetAllSubEmitters(ParticleSystem* outSystems[6]) const
{
    std::fill(outSystems, outSystems + 6, nullptr);
    int count = 0;
    // Scratch for one kind at a time, of which only the first `found` entries are read. With only
    // subEmitterBirth1 and both death slots live, the result is birth1, death, death1 and three
    // nulls, and the count is 3.
    ParticleSystem* kind[2];
    for (int k = 0; k < 3; ++k)
    {
        const int found = k == 0 ? GetBirthSubEmitters(kind) : k == 1 ? GetCollisionSubEmitters(kind) : GetDeathSubEmitters(kind);
        for (int i = 0; i < found; ++i)
            outSystems[count++] = kind[i];
    }
    return count;
}

int SubModule::CountSubEmitters(int kind) const
{
    ParticleSystem* systems[2];
    switch (kind)
    {
    case 0:
        return GetBirthSubEmitters(systems);
    case 1:
        return GetCollisionSubEmitters(systems);
    case 2:
        return GetDeathSubEmitters(systems);
    default:
        return 0;
    }
}

void SubModule::Update(ParticleSystem& system, ParticleArrays& store, size_t first, size_t end, float dt)
{
    std::vector<SubEmitterRecord>& records = system.GetPlayState().subEmitters[kSubEmitterBirth];
    // Record k uses accumulator k, so a record without an accumulator is skipped rather than
    // indexing past those in use.
    const size_t recordCount = std::min<size_t>(records.size(), static_cast<size_t>(store.GetAccumulatorCount()));
    for (size_t k = 0; k < recordCount; ++k)
    {
        const float delay = records[k].startDelay;
        const float window = records[k].window;
        float* carries = store.emitAccumulator[k].Data();
        for (size_t i = first; i < end; ++i)
        {
            // The particle was aged by dt already: its age at the start of the
            // interval, counted from the sub-emitter's start delay.
            const float c = std::max(store.startLifetime[i] - store.lifetime[i] - dt, 0.0F) - delay;
            // With startLifetime 5, lifetime 3, dt 0.5 and delay 1, c is 0.5 and the interval
            // passed on is 0.5 to 1.0; a window of 0.75 would cut its end to 0.75.
            if (c < 0.0F || c >= window)
                continue;
            system.EmitSubEmitter(store, i, kSubEmitterBirth, k, c, std::min(window, c + dt), dt, window, &carries[i]);
        }
    }
}
