#pragma once
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"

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

    const DynamicArray<Animator*>& GetNormalList() const { return m_Normal; }
    const DynamicArray<Animator*>& GetFixedList() const { return m_Fixed; }

private:
    DynamicArray<Animator*> m_Normal{kMemAnimation};
    DynamicArray<Animator*> m_Fixed{kMemAnimation};
};
