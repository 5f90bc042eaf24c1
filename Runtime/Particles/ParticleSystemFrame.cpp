// The per-frame pipeline of every playing particle system: preparation on
// the main thread, one simulation job per system on the job scheduler, the
// finish on the main thread, the collision messages and the stopping of
// systems whose particles are gone.
#include <algorithm>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Below this a frame is no frame: nothing is prepared, run or finished.
constexpr float kMinFrameDelta = 1e-4F;

DynamicArray<ParticleSystem*>& ActiveSystems()
{
    static DynamicArray<ParticleSystem*> s_Systems(kMemDynamicArray);
    return s_Systems;
}

struct FrameJobs
{
    // The jobs still running after StartFrameUpdates; -1 when none or when
    // they ran at once.
    int overlappingGroup = -1;
};
FrameJobs s_FrameJobs;

int (*s_RaycastBudgetQuery)() = nullptr;

int RaycastBudget()
{
    return s_RaycastBudgetQuery != nullptr ? s_RaycastBudgetQuery() : 0;
}

enum
{
    kLowCollisionQuality = 2,
    // A low-quality system tests the world in one frame out of five.
    kLowQualitySkipInterval = 4,
};
} // namespace

const DynamicArray<ParticleSystem*>& ParticleSystem::GetActiveSystems()
{
    return ActiveSystems();
}

void ParticleSystem::CreateActiveList()
{
    ActiveSystems().Reserve(32);
}

void ParticleSystem::DestroyActiveList()
{
    // A script handler of what a job logs runs once the list is gone.
    ScriptLogCallbackHold jobsMayLog;
    // No job may outlive the list.
    if (s_FrameJobs.overlappingGroup >= 0 && AccessJobScheduler() != nullptr)
        AccessJobScheduler()->CompleteGroup(s_FrameJobs.overlappingGroup);
    DynamicArray<ParticleSystem*>& systems = ActiveSystems();
    for (ParticleSystem* system : systems)
        system->m_ActiveListIndex = -1;
    systems.Clear();
    s_FrameJobs = FrameJobs();
    s_FrameJobsPending = false;
}

void ParticleSystem::SetRaycastBudgetQuery(int (*query)())
{
    s_RaycastBudgetQuery = query;
}

void ParticleSystem::AddToActiveList()
{
    if (m_ActiveListIndex >= 0)
        return;
    DynamicArray<ParticleSystem*>& systems = ActiveSystems();
    if (systems.Size() == systems.Capacity() && !systems.Reserve(systems.Empty() ? 1 : systems.Size() * 2))
        return;
    m_ActiveListIndex = static_cast<int>(systems.Size());
    systems.PushBack(this);
}

void ParticleSystem::RemoveFromActiveList()
{
    if (m_ActiveListIndex < 0)
        return;
    DynamicArray<ParticleSystem*>& systems = ActiveSystems();
    const size_t slot = static_cast<size_t>(m_ActiveListIndex);
    ParticleSystem* last = systems.Back();
    systems[slot] = last;
    last->m_ActiveListIndex = static_cast<int>(slot);
    systems.PopBack();
    m_ActiveListIndex = -1;
}

bool ParticleSystem::IsActiveInHierarchy() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void* ParticleSystem::UpdateJob(void* userData)
{
    auto* system = static_cast<ParticleSystem*>(userData);
    // Frame updates always step: the closed form only fast-forwards.
    system->Update(system->m_Particles, false, false, system->m_CollisionBudget, system->m_JobDeltaTime);
    return nullptr;
}

void ParticleSystem::DistributeCollisionBudget()
{
    DynamicArray<ParticleSystem*>& systems = ActiveSystems();
    int budgeted = 0;
    for (ParticleSystem* system : systems)
    {
        const CollisionModule& collision = *system->m_CollisionModule;
        if (collision.quality != system->m_LastCollisionQuality)
        {
            system->m_LastCollisionQuality = collision.quality;
            system->m_CollisionSkipInterval = system->m_CollisionSkipCountdown =
                collision.quality == kLowCollisionQuality ? kLowQualitySkipInterval : 0;
        }
        system->m_CollisionBudget = 0;
        const bool collidesWithWorld = system->IsActiveInHierarchy() && collision.GetEnabled() &&
                                       collision.type == CollisionModule::kWorld && system->m_CollisionSkipCountdown == 0;
        if (!collidesWithWorld)
            continue;
        if (collision.quality <= 0)
            system->m_CollisionBudget = static_cast<int>(system->GetParticleCount());
        else
            ++budgeted;
    }
    if (budgeted > 0)
    {
        // An equal share first, then what is left in list order.
        int remaining = RaycastBudget();
        const int share = std::max(0, remaining / budgeted);
        const auto isBudgeted = [](const ParticleSystem& system) {
            const CollisionModule& collision = *system.m_CollisionModule;
            return system.IsActiveInHierarchy() && collision.GetEnabled() && collision.type == CollisionModule::kWorld &&
                   system.m_CollisionSkipCountdown == 0 && collision.quality > 0;
        };
        for (ParticleSystem* system : systems)
        {
            if (!isBudgeted(*system))
                continue;
            const int grant = std::min(static_cast<int>(system->GetParticleCount()), share);
            system->m_CollisionBudget = grant;
            remaining = std::max(0, remaining - grant);
        }
        for (ParticleSystem* system : systems)
        {
            if (!isBudgeted(*system))
                continue;
            const int extra = std::min(static_cast<int>(system->GetParticleCount()) - system->m_CollisionBudget, remaining);
            system->m_CollisionBudget += std::max(extra, 0);
            remaining -= std::max(extra, 0);
        }
    }
    for (ParticleSystem* system : systems)
    {
        if (system->m_CollisionSkipCountdown == 0)
            system->m_CollisionSkipCountdown = system->m_CollisionSkipInterval;
        else
            --system->m_CollisionSkipCountdown;
    }
}

void ParticleSystem::StartFrameUpdates()
{
    const float delta = GetFrameDeltaTime();
    if (delta < kMinFrameDelta)
        return;
    DynamicArray<ParticleSystem*>& systems = ActiveSystems();
    // A removal swaps the last system into the slot, which is then examined
    // in its turn: every system that stays is prepared exactly once.
    for (size_t i = 0; i < systems.Size();)
    {
        ParticleSystem* system = systems[i];
        if (!system->IsActiveInHierarchy())
        {
            system->RemoveFromActiveList();
            continue;
        }
        system->m_PlayState.runsAsFrameJob = true;
        system->PreUpdate(delta);
        ++i;
    }
    s_FrameJobsPending = true;
    DistributeCollisionBudget();

    // The jobs that read the physics scene end before scripts and physics
    // may change it.
    const auto readsThePhysics = [](const ParticleSystem& system) {
        // Without its cache the module ray-tests every particle of every
        // step, whatever budget the frame's start counted.
        return system.m_CollisionBudget >= 1 || system.m_CollisionModule->RayTestsEveryParticle();
    };
    int colliding = 0;
    for (ParticleSystem* system : systems)
        colliding += readsThePhysics(*system) ? 1 : 0;
    JobScheduler* scheduler = AccessJobScheduler();
    // A job this thread runs may log: a script handler of the message (which
    // may destroy any system) waits until no job of this thread's runs and
    // the jobs left running are known.
    ScriptLogCallbackHold jobsMayLog;
    const int collidingGroup = scheduler != nullptr ? scheduler->ReserveGroup(colliding) : -1;
    const int otherGroup = scheduler != nullptr ? scheduler->ReserveGroup(static_cast<int>(systems.Size()) - colliding) : -1;
    for (ParticleSystem* system : systems)
    {
        system->m_JobDeltaTime = delta;
        const int group = readsThePhysics(*system) ? collidingGroup : otherGroup;
        // Without a scheduler (or a free group) the job runs here and now.
        if (group < 0 || !scheduler->QueueJob(group, &UpdateJob, system, nullptr))
            UpdateJob(system);
    }
    // World collision needs the physics scene: those jobs end here.
    if (collidingGroup >= 0)
        scheduler->CompleteGroup(collidingGroup);
    s_FrameJobs.overlappingGroup = otherGroup;
}

void ParticleSystem::CompleteFrameJobs()
{
    {
        // A script handler of what a job logs runs once the jobs are over.
        ScriptLogCallbackHold jobsMayLog;
        if (s_FrameJobs.overlappingGroup >= 0)
        {
            if (JobScheduler* scheduler = AccessJobScheduler())
                scheduler->CompleteGroup(s_FrameJobs.overlappingGroup);
            s_FrameJobs.overlappingGroup = -1;
        }
        s_FrameJobsPending = false;
    }
    if (GetFrameDeltaTime() < kMinFrameDelta)
        return;
    DynamicArray<ParticleSystem*>& systems = ActiveSystems();
    for (size_t i = 0; i < systems.Size(); ++i)
        systems[i]->FinishUpdate();
}

void ParticleSystem::SendCollisionMessages()
{
    ParticleArrays& store = m_Particles;
    store.SortCollisionEvents();
    store.SwitchCollisionEvents();
    const DynamicArray<ParticleCollisionEvent>& events = store.CollectedEvents();
    if (events.Empty())
        return;
    // A handler may destroy objects at once, this system among them: the
    // receivers are read out first, and both objects of a pair are looked
    // up again before each message.
    DynamicArray<int32_t> receivers(kMemTempAlloc);
    if (!receivers.Reserve(events.Size()))
        return;
    for (size_t e = 0; e < events.Size(); ++e)
    {
        if (e == 0 || events[e - 1].receiverInstanceId != events[e].receiverInstanceId)
            receivers.PushBack(events[e].receiverInstanceId);
    }
    const InstanceID ownId = GetGameObject().GetInstanceID();
    const auto liveGameObject = [](InstanceID id) { return dynamic_cast<GameObject*>(FindLiveObjectUnlocked(id)); };
    for (const int32_t receiverId : receivers)
    {
        auto* receiver = dynamic_cast<Component*>(FindLiveObjectUnlocked(receiverId));
        GameObject* other = receiver != nullptr ? receiver->GetGameObjectPtr() : nullptr;
        GameObject* own = liveGameObject(ownId);
        if (own == nullptr)
            return;
        if (other == nullptr)
            continue;
        const InstanceID otherId = other->GetInstanceID();
        MessageData toOwn = MessageData::FromObject(other, GameObject::kClassID);
        own->SendMessageToComponents(kOnParticleCollision, toOwn);
        own = liveGameObject(ownId);
        other = liveGameObject(otherId);
        if (own == nullptr || other == nullptr)
            continue;
        MessageData toOther = MessageData::FromObject(own, GameObject::kClassID);
        other->SendMessageToComponents(kOnParticleCollision, toOther);
    }
}

void ParticleSystem::FinishFrameUpdates()
{
    WaitForFrameJobs();
    DynamicArray<ParticleSystem*>& systems = ActiveSystems();
    const auto sendsMessages = [](const ParticleSystem& system) {
        return system.IsActiveInHierarchy() && system.m_CollisionModule->collisionMessages;
    };
    if (std::any_of(systems.begin(), systems.end(), [&](const ParticleSystem* s) { return sendsMessages(*s); }))
    {
        // A handler may destroy or deactivate any system, or play a new one,
        // each of which reorders the list: the systems listed now are walked
        // by id, and each one still alive and listed sends in its turn.
        DynamicArray<InstanceID> listed(kMemTempAlloc);
        if (listed.Reserve(systems.Size()))
        {
            for (const ParticleSystem* system : systems)
                listed.PushBack(system->GetInstanceID());
            for (const InstanceID id : listed)
            {
                auto* system = dynamic_cast<ParticleSystem*>(FindLiveObjectUnlocked(id));
                if (system != nullptr && system->m_ActiveListIndex >= 0 && sendsMessages(*system))
                    system->SendCollisionMessages();
            }
        }
    }
    // The entry swapped into a freed slot is examined too.
    for (size_t i = 0; i < systems.Size();)
    {
        ParticleSystem& system = *systems[i];
        ParticleSystemPlayState& state = system.m_PlayState;
        if (system.GetParticleCount() == 0 && state.playing && state.stopEmitting)
        {
            state.playing = false;
            system.RemoveFromActiveList();
            continue;
        }
        ++i;
    }
}
