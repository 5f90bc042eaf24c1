#pragma once
// For fuzz entry points over engine objects: starts the runtime with the base
// object classes and the classes whose callbacks the target names, runs their
// registrations and inits, builds the message tables and silences the log.
#include <initializer_list>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/Fuzz/SilencedLog.h"
#include "Runtime/Core/Utilities.h"

namespace FuzzSupport
{
inline void StartObjectModel(std::initializer_list<void (*)()> classCallbacks)
{
    RuntimeInitialize();
    RegisterBaseObjectClasses();
    for (void (*addCallbacks)() : classCallbacks)
        addCallbacks();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    SilenceLog();
}
} // namespace FuzzSupport
