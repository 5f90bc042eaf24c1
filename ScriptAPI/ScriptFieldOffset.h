#pragma once
#include <cstddef>

// Byte offset of a field of a script class, for the asserts that pin the
// fields the engine reads at fixed places. Script classes derive from
// System::Object, whose vtable makes them non-standard-layout, so offsetof on
// them is only conditionally supported; GCC gives the plain offset for the
// single, non-virtual inheritance the runtime allows, and this keeps its
// warning about that to the one place.
#define ORVEL_SCRIPT_FIELD_OFFSET(Type, field)                      \
    ([]() constexpr {                                               \
        _Pragma("GCC diagnostic push")                              \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")    \
        return offsetof(Type, field);                               \
        _Pragma("GCC diagnostic pop")                               \
    }())
