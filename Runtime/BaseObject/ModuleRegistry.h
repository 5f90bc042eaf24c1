#pragma once

// The optional engine modules compiled into the player. Each entry holds the
// module's class step (hands the class registry its classes' callbacks) and
// its internal-call step (binds its script calls; null when it has none).
typedef void (*ModuleStep)();

struct ModuleEntry
{
    ModuleStep classRegistration;
    ModuleStep internalCallRegistration;
};

class ModuleRegistry
{
public:
    enum { kMaxModules = 10 };

    // Appends an entry; refused with a logged error once the table is full.
    static void AddModule(ModuleStep classRegistration, ModuleStep internalCallRegistration);

    // Both fill the table with RegisterAllModules first when it is empty, so
    // whichever start-up runs first registers the modules, and only once.
    // A step may add entries: the count is read again after each call.
    // They live with the player (Runtime/Misc), which knows every module.
    static void RunClassRegistrations();
    static void RunInternalCallRegistrations();

    // Empties the table; the engine's shutdown does this, so the next start
    // registers the modules afresh.
    static void RemoveAllModules();

    static int GetModuleCount();
    // Null for an index outside 0 to count - 1.
    static const ModuleEntry* GetModule(int index);
};

// Adds the seven modules: navigation, animation, 3D physics, terrain,
// 2D physics, audio, canvas, then installs the stand-ins for the subsystems
// not built yet. Defined by the player (Runtime/Misc).
void RegisterAllModules();
