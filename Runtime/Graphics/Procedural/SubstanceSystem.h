#pragma once

struct LoadProgress;

// The procedural-texture system: it bakes the outputs of procedural
// materials, off the main thread, and hands them over in its main-thread
// step. The procedural-texture kit installs it; without the kit there is
// none (Get answers null) and nothing waits on procedural outputs.
class SubstanceSystem
{
public:
    virtual ~SubstanceSystem() = default;

    // The installed system, or null when there is none.
    static SubstanceSystem* Get();
    // Null removes the system; the caller keeps ownership.
    static void Set(SubstanceSystem* system);

    // The main-thread step; `force` finishes what can be finished now.
    virtual void Update(bool force) = 0;
    // True when no request of the current load generation is pending.
    virtual bool IsLoadGenerationIdle() const = 0;
    // The load generation counts level loads: each one's loading-thread
    // part starts a new one.
    virtual void AdvanceLoadGeneration() = 0;
    // On the loading thread: adds the pending outputs of the current
    // generation to the progress total and waits until they are done,
    // stepping the progress as they finish.
    virtual void WaitForLoadGeneration(LoadProgress& progress) = 0;
};
