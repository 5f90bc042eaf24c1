#include "TouchUI/Animation/AnimationRunner.h"
#include <vector>
#include "Runtime/Core/Utilities.h"
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationLiterals.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Text/BitmapText.h"

AnimationRunner* AnimationRunner::s_Instance = nullptr;
std::unique_ptr<PooledLinkedList<KitoAnimation>> AnimationRunner::s_Pools[kAnimationKindCount];
std::unique_ptr<PooledLinkedList<KitoAnimation>> AnimationRunner::s_Active = std::make_unique<PooledLinkedList<KitoAnimation>>();
bool AnimationRunner::s_PumpRunning = false;
bool AnimationRunner::s_PumpDone = true;
float AnimationRunner::s_TimeScale = 1.0F;
float AnimationRunner::s_LastRealtime = 0.0F;
float AnimationRunner::s_Elapsed = 0.0F;
KitoAnimation* AnimationRunner::s_Removing = nullptr;
float AnimationRunner::s_PauseStart = 0.0F;

namespace
{
// Every animation object made in this engine run: the pools and the active
// list only link them, so a dropped list never leaves a reference dangling.
std::vector<std::unique_ptr<KitoAnimation>>& AllAnimations()
{
    static std::vector<std::unique_ptr<KitoAnimation>> s_All;
    return s_All;
}

// The objects are the engine's memory: they go at the engine's shutdown,
// while its allocators are still there (a process that starts the engine
// again could not give them back later). By then the scene objects that
// held them (transitions' running nodes, lists' eases) are gone.
void FreeAllAnimations()
{
    AnimationRunner::ClearState();
    std::vector<std::unique_ptr<KitoAnimation>>().swap(AllAnimations());
}
RegisterStartupShutdown s_RegisterAnimationFreeing(nullptr, &FreeAllAnimations, 0);

// The walks over the active list go from the front, each keeping the next
// animation to visit in a cursor of its nesting depth; unlinking an
// animation moves every cursor standing on it to its successor, so a step or
// a callback may remove any animation, and animations started meanwhile
// (pushed at the front) wait for the next walk.
constexpr int kMaxWalkDepth = 32;
KitoAnimation* s_WalkNext[kMaxWalkDepth] = {};
int s_WalkDepth = 0;

// A text disabled while playing: the animations of its object and its own
// fades stop where they are.
void StopTextAnimations(BitmapText& text)
{
    if (!AnimationRunner::Exists())
        return;
    AnimationRunner::Stop(text.get_ownerGameObject().Get());
    AnimationRunner::Stop(&text);
}
} // namespace

AnimationRunner* AnimationRunner::Instance()
{
    if (!AnimationScriptCalls::IsLive(s_Instance))
    {
        s_Instance = nullptr;
        AnimationRunner* runner = AnimationScriptCalls::CreateRunnerObject(AnimationLiterals::kAnimatorObject);
        if (runner != nullptr)
            s_Instance = runner;
    }
    return s_Instance;
}

bool AnimationRunner::Exists()
{
    return AnimationScriptCalls::IsLive(s_Instance);
}

KitoAnimation* AnimationRunner::NewAnimation(AnimationKind kind)
{
    std::unique_ptr<KitoAnimation> anim = MakeAnimationOfKind(kind);
    if (anim == nullptr)
        return nullptr;
    AllAnimations().push_back(std::move(anim));
    return AllAnimations().back().get();
}

PooledLinkedList<KitoAnimation>* AnimationRunner::get_pool(AnimationKind kind)
{
    const int32_t index = static_cast<int32_t>(kind);
    return index >= 0 && index < kAnimationKindCount ? s_Pools[index].get() : nullptr;
}

KitoAnimation* AnimationRunner::GetAnimation(AnimationKind kind)
{
    PooledLinkedList<KitoAnimation>* pool = get_pool(kind);
    if (pool != nullptr && !pool->get_Empty())
    {
        KitoAnimation* anim = pool->get_Head();
        pool->Remove(anim);
        anim->inPool = false;
        return anim;
    }
    return NewAnimation(kind);
}

void AnimationRunner::ReturnToPool(KitoAnimation* anim)
{
    if (anim == nullptr)
        return;
    anim->ClearCallbacks();
    const int32_t index = static_cast<int32_t>(anim->kind);
    // An object goes into its pool once; a second return would link it twice.
    if (index < 0 || index >= kAnimationKindCount || anim->inPool)
        return;
    anim->inPool = true;
    if (s_Pools[index] == nullptr)
        s_Pools[index] = std::make_unique<PooledLinkedList<KitoAnimation>>();
    s_Pools[index]->Add(anim);
    anim->ResetForPool();
}

void AnimationRunner::AddAnimation(KitoAnimation* anim)
{
    if (anim == nullptr)
        return;
    if (!anim->running)
    {
        if (s_Active == nullptr)
            s_Active = std::make_unique<PooledLinkedList<KitoAnimation>>();
        // A stopped animation that its owner did not hand back yet may still
        // be linked: it leaves before it goes in again.
        if (anim->inActive)
            UnlinkActive(anim);
        ++anim->generation;
        s_Active->Add(anim);
        anim->inActive = true;
        anim->running = true;
    }
    StartAnimationPump();
}

void AnimationRunner::StartAnimationPump()
{
    if (s_PumpRunning || !AnimationScriptCalls::RunnerActive(*this))
        return;
    s_PumpRunning = true;
    AnimationScriptCalls::StartRunnerCoroutine(*this, "PumpStarter");
}

void AnimationRunner::RemoveAndPool(KitoAnimation* anim)
{
    if (anim->inActive)
        UnlinkActive(anim);
    ReturnToPool(anim);
}

void AnimationRunner::StopAnimation(KitoAnimation* anim, bool end)
{
    if (anim == nullptr || !anim->running)
        return;
    if (end)
        anim->EndInternal();
    else
        anim->StopInternal();
    RemoveAndPool(anim);
}

template<class Visit>
void AnimationRunner::WalkActive(Visit visit)
{
    if (s_Active == nullptr || s_WalkDepth >= kMaxWalkDepth)
        return;
    const int depth = s_WalkDepth++;
    KitoAnimation* anim = s_Active->get_Head();
    while (anim != nullptr)
    {
        s_WalkNext[depth] = anim->get_next();
        visit(anim);
        anim = s_WalkNext[depth];
    }
    s_WalkNext[depth] = nullptr;
    --s_WalkDepth;
}

void AnimationRunner::UnlinkActive(KitoAnimation* anim)
{
    for (int d = 0; d < s_WalkDepth; ++d)
        if (s_WalkNext[d] == anim)
            s_WalkNext[d] = anim->get_next();
    if (s_Active != nullptr)
        s_Active->Remove(anim);
    anim->inActive = false;
}

template<class Apply>
void AnimationRunner::WalkSubject(const void* subject, bool anyKind, AnimationKind kind, Apply apply)
{
    WalkActive([&](KitoAnimation* anim) {
        if (!anim->running || anim->GetSubject() != subject || (!anyKind && anim->kind != kind))
            return;
        apply(anim);
    });
}

void AnimationRunner::Stop(const void* subject, bool end)
{
    WalkSubject(subject, true, AnimationKind::ClipPlay, [end](KitoAnimation* anim) {
        if (end)
            anim->EndInternal();
        else
            anim->StopInternal();
        RemoveAndPool(anim);
    });
}

void AnimationRunner::StopKind(const void* subject, AnimationKind kind, bool end)
{
    WalkSubject(subject, false, kind, [end](KitoAnimation* anim) {
        if (end)
            anim->EndInternal();
        else
            anim->StopInternal();
        RemoveAndPool(anim);
    });
}

void AnimationRunner::Cancel(const void* subject)
{
    WalkSubject(subject, true, AnimationKind::ClipPlay, [](KitoAnimation* anim) {
        anim->Abandon();
        RemoveAndPool(anim);
    });
}

void AnimationRunner::ClearAll()
{
    WalkActive([](KitoAnimation* anim) {
        anim->Abandon();
        RemoveAndPool(anim);
    });
}

void AnimationRunner::EndAll()
{
    // From the front until none is left: animations that the completed
    // callbacks start meanwhile are pushed at the front and ended too.
    while (s_Active != nullptr && !s_Active->get_Empty())
    {
        KitoAnimation* anim = s_Active->get_Head();
        if (anim->running)
            anim->End();
        if (anim->inActive)
            RemoveAndPool(anim);
    }
}

void AnimationRunner::RestartAll()
{
    WalkActive([](KitoAnimation* anim) { anim->Restart(); });
}

void AnimationRunner::PauseAll()
{
    WalkActive([](KitoAnimation* anim) { anim->paused = anim->running; });
}

void AnimationRunner::UnpauseAll()
{
    WalkActive([](KitoAnimation* anim) { anim->paused = false; });
}

int32_t AnimationRunner::get_Count()
{
    return s_Active != nullptr ? s_Active->get_Count() : 0;
}

size_t AnimationRunner::get_madeCount()
{
    return AllAnimations().size();
}

void AnimationRunner::Awake()
{
    ClearState();
    s_Active = std::make_unique<PooledLinkedList<KitoAnimation>>();
    s_PumpRunning = false;
    s_PumpDone = true;
    s_TimeScale = 1.0F;
    s_Instance = this;
    BitmapText::SetKitAnimationStopper(&StopTextAnimations);
}

void AnimationRunner::ClearState()
{
    // The objects stay allocated; they are only no longer running or pooled.
    // Running ones are abandoned: whoever started them (a transition's
    // running node) no longer recognises them as its own.
    if (s_Active != nullptr)
        for (KitoAnimation* a = s_Active->get_Head(); a != nullptr; a = a->get_next())
        {
            a->Abandon();
            a->inActive = false;
        }
    if (s_Active != nullptr)
        s_Active->Clear();
    s_Active.reset();
    // Walks in progress stop where they are.
    for (int d = 0; d < s_WalkDepth; ++d)
        s_WalkNext[d] = nullptr;
    for (auto& pool : s_Pools)
    {
        if (pool != nullptr)
            for (KitoAnimation* a = pool->get_Head(); a != nullptr; a = a->get_next())
                a->inPool = false;
        if (pool != nullptr)
            pool->Clear();
        pool.reset();
    }
    s_Instance = nullptr;
    s_Removing = nullptr;
    if (BitmapText::GetKitAnimationStopper() == &StopTextAnimations)
        BitmapText::SetKitAnimationStopper(nullptr);
}

void AnimationRunner::OnApplicationPause(bool pausing)
{
    const float now = AnimationScriptCalls::RealtimeSinceStartup();
    if (pausing)
        s_PauseStart = now;
    else
        s_LastRealtime += now - s_PauseStart;
}

bool AnimationRunner::StarterFrame(AnimationRunner& runner)
{
    if (!s_PumpDone)
        return true;
    AnimationScriptCalls::StartRunnerCoroutine(runner, "AnimationPump");
    return false;
}

bool AnimationRunner::PumpFrame(bool firstRun)
{
    if (firstRun)
    {
        s_LastRealtime = AnimationScriptCalls::RealtimeSinceStartup();
        s_PumpDone = false;
    }
    if (!s_PumpRunning)
    {
        s_PumpDone = true;
        return false;
    }
    const float now = AnimationScriptCalls::RealtimeSinceStartup();
    s_Elapsed = (now - s_LastRealtime) * s_TimeScale;
    s_LastRealtime = now;
    WalkActive([](KitoAnimation* anim) {
        if (!anim->running)
        {
            // Stopped behind the animator's back: it leaves now.
            RemoveAndPool(anim);
            return;
        }
        const uint32_t generation = anim->generation;
        if (anim->Step(s_Elapsed))
            return;
        // Finished, unless its own callbacks started it again meanwhile.
        s_Removing = anim;
        if (anim->inActive && anim->generation == generation && !anim->running)
            RemoveAndPool(anim);
        s_Removing = nullptr;
    });
    return true;
}

Durnex::Enumerator AnimationRunner::PumpStarter()
{
    while (StarterFrame(*this))
        co_yield nullptr;
}

Durnex::Enumerator AnimationRunner::AnimationPump()
{
    bool firstRun = true;
    while (PumpFrame(firstRun))
    {
        firstRun = false;
        co_yield nullptr;
    }
}
