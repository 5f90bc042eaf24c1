#pragma once
// Test executables that include this reuse the scripting bridge's fixtures
// over the player's whole class list, as the player's scripts find it:
// installed once, before any test runs.
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"

namespace DurnexTest
{
inline const bool g_PlayerClassesInstalled = [] {
    FixtureClassRegistration() = &RegisterPlayerClasses;
    return true;
}();
} // namespace DurnexTest
