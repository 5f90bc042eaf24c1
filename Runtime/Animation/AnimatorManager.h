#pragma once
#include <cstdint>
#include "Runtime/Core/Containers.h"

class Animator;

// Keeps the Animators that animate: the normal list (frame passes) and the
// fixed list (fixed-step passes). Each Animator knows its index in its list,
// so removal is O(1): the last entry takes the removed one's place and index.
// Main thread only.
class AnimatorManager
{
public:
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static AnimatorManager* Get();

    // Into the list its update mode selects (the fixed list for mode 1);
    // an Animator already in a list stays where it is.
    static void AddAnimator(Animator& animator);
    // Out of whichever list holds it; nothing when it is in none.
    static void RemoveAnimator(Animator& animator);

    // The batch: with `prePass` the state machines and clips of every ready
    // Animator are evaluated (one job each on the job scheduler) and the
    // clips' values for the Animator's own transform applied; with
    // `postPass` every ready, visible Animator writes its values into the
    // scene (jobs for the transforms and the notices nobody hears, then the
    // heard notices and the other properties on the main thread). Mode-2
    // Animators advance by `unscaledDeltaTime`. Works on its own copy of
    // the list.
    static void UpdateAnimators(Animator* const* animators, size_t count, bool prePass, bool postPass,
                                float deltaTime, float unscaledDeltaTime);

    // The passes the player loop calls through its animator hooks. The
    // fixed passes need a non-zero fixed step; the frame passes a frame to
    // animate (a positive delta, or real time passing at a time scale of 0).
    void FixedPrePass();
    void FixedPostPass();
    void FramePrePass();
    void FramePostPass();

    const DynamicArray<Animator*>& GetNormalList() const { return m_Normal; }
    const DynamicArray<Animator*>& GetFixedList() const { return m_Fixed; }

private:
    DynamicArray<Animator*> m_Normal{kMemAnimation};
    DynamicArray<Animator*> m_Fixed{kMemAnimation};
};
