// The player's tests reuse the scripting bridge's fixtures over the player's
// whole class list: installed once, before any test runs.
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"

namespace
{
const bool s_PlayerClassesInstalled = [] {
    DurnexTest::FixtureClassRegistration() = &RegisterPlayerClasses;
    return true;
}();
} // namespace
