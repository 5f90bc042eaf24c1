#pragma once
// The end of a benchmark case that made script garbage with finalizers
// (events, styles, destroyed objects' wrappers): the collector keeps such
// objects, and what they reach, until their finalizers have run, so one
// collection and the player's safe point hand them back before the next
// case runs on the same heap.
#include "Platform/ScriptRuntime/ScriptRuntime.h"

inline void FinalizeCaseGarbage()
{
    Durnex::CollectGarbage();
    Durnex::RunPendingFinalizers();
}

// The end of a case that kept its scene alive through handles: frees them,
// then hands the scene's garbage back as above.
template<class Handles>
void ReleaseCaseHandles(const Handles& handles)
{
    for (Durnex::GCHandle handle : handles)
        Durnex::FreeHandle(handle);
    FinalizeCaseGarbage();
}
