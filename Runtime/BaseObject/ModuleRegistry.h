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

    // The player's part, installed by the player at start-up: the step that
    // adds its modules to an empty table, and the step that binds its own
    // script calls. Null steps install nothing.
    static void InstallPlayerSteps(ModuleStep addModules, ModuleStep playerInternalCalls);

    // Both fill an empty table with the player's module step first, so
    // whichever start-up runs first registers the modules, and only once.
    // A step may add entries: the count is read again after each call. The
    // internal-call run binds the player's own script calls first.
    static void RunClassRegistrations();
    static void RunInternalCallRegistrations();

    // Empties the table and forgets the player's steps; the engine's shutdown
    // does this, so the next start registers the modules afresh.
    static void RemoveAllModules();

    static int GetModuleCount();
    // Null for an index outside 0 to count - 1.
    static const ModuleEntry* GetModule(int index);
};
