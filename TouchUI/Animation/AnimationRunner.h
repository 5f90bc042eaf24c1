#pragma once
// The one engine component that owns the kit's running animations. It hands
// out animation objects from per-kind pools (the one returned last first),
// takes them back, and steps every active animation once per frame on real
// time times its own time scale, so game pauses and the game's time scale do
// not touch the kit's animations. Its working state is class-wide: the
// component is made on demand on an object of its own.
//
// The animation objects themselves live as long as the engine run: a pool or
// the active list only links them. An animator destroyed while animations
// run drops its lists, and references held elsewhere (a transition's
// running list) stay valid objects that are simply no longer running. The
// engine's shutdown frees them all.
#include <memory>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/KitoAnimation.h"

class KitoTransition;

class AnimationRunner : public OrvelEngine::DurnexBehaviour
{
public:
    // The live animator, made (with its object) when there is none.
    static AnimationRunner* Instance();
    static bool Exists();

    static float get_TimeScale() { return s_TimeScale; }
    // Negative scales store 0, which halts every animation.
    static void set_TimeScale(float value) { s_TimeScale = value > 0.0F ? value : 0.0F; }

    // A new object of the kind's class; null outside the kinds.
    static KitoAnimation* NewAnimation(AnimationKind kind);
    static KitoAnimation* GetAnimation(AnimationKind kind);
    static void ReturnToPool(KitoAnimation* anim);

    void AddAnimation(KitoAnimation* anim);
    void StartAnimationPump();
    // Once started the pump keeps running.
    static void StopAnimationPump() {}
    void StopAnimation(KitoAnimation* anim, bool end = false);

    // Per subject (the object GetSubject answers, by identity).
    static void Stop(const void* subject, bool end = false);
    static void End(const void* subject) { Stop(subject, true); }
    static void StopKind(const void* subject, AnimationKind kind, bool end);
    static void Cancel(const void* subject);

    static void ClearAll();
    static void EndAll();
    static void RestartAll();
    static void PauseAll();
    static void UnpauseAll();
    static int32_t get_Count();
    // The animation objects made in this engine run (pooled, running or dropped).
    static size_t get_madeCount();

    void LaunchTransition(KitoTransition* transition);

    void Awake();
    void OnDestroy() { ClearState(); }
    void OnApplicationPause(bool pausing);
    // Drops the lists and the instance (a destroyed animator, and tests).
    static void ClearState();

    // The two coroutines, frame by frame: the starter waits while an earlier
    // pump is still inside its loop (true: wait another frame); the pump
    // answers false once it has ended.
    static bool StarterFrame(AnimationRunner& runner);
    static bool PumpFrame(bool firstRun);
    Durnex::Enumerator PumpStarter();
    Durnex::Enumerator AnimationPump();

    static bool get_pumpRunning() { return s_PumpRunning; }
    static bool get_pumpDone() { return s_PumpDone; }
    static float get_elapsed() { return s_Elapsed; }
    static PooledLinkedList<KitoAnimation>* get_active() { return s_Active.get(); }
    static PooledLinkedList<KitoAnimation>* get_pool(AnimationKind kind);

    // Second names (see KitAliases.h).
    static void StopAnimations(const void* subject, AnimationKind kind, bool end) { StopKind(subject, kind, end); }

private:
    template<class Visit>
    static void WalkActive(Visit visit);
    static void UnlinkActive(KitoAnimation* anim);
    template<class Apply>
    static void WalkSubject(const void* subject, bool anyKind, AnimationKind kind, Apply apply);
    static void RemoveAndPool(KitoAnimation* anim);

    static AnimationRunner* s_Instance;
    static std::unique_ptr<PooledLinkedList<KitoAnimation>> s_Pools[kAnimationKindCount];
    static std::unique_ptr<PooledLinkedList<KitoAnimation>> s_Active;
    static bool s_PumpRunning;
    static bool s_PumpDone;
    static float s_TimeScale;
    static float s_LastRealtime;
    static float s_Elapsed;
    static KitoAnimation* s_Removing;
    static float s_PauseStart;
    static LinkedListIterator<KitoAnimation>* s_PumpIterator;
};
