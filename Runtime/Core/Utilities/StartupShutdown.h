#pragma once

// Process-wide state that needs the memory manager is built by a start-up
// callback and torn down by its shutdown partner, never by a static
// constructor: static constructors only register the pair.
typedef void (*StartupShutdownFunction)();

enum { kMaxStartupShutdownCallbacks = 40 };

// Appends an entry (the registration object is only an identity and may be
// null). Returns false, with a logged error, when the table is full.
bool AddStartupShutdownCallbacks(const void* registration, StartupShutdownFunction startup,
                                 StartupShutdownFunction shutdown, int order);

// Sorts the table by order and runs every start-up function, including ones
// registered by a start-up function during the pass.
void RunStartupCallbacks();
// Runs the shutdown functions in the exact reverse of the start-up order.
void RunShutdownCallbacks();

// Registers a pair from a static object's constructor:
//   static RegisterStartupShutdown s_Register(StaticInitialize, StaticDestroy);
class RegisterStartupShutdown
{
public:
    RegisterStartupShutdown(StartupShutdownFunction startup, StartupShutdownFunction shutdown, int order = 0)
    {
        AddStartupShutdownCallbacks(this, startup, shutdown, order);
    }
};
