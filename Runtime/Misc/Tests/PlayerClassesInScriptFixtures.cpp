// The player's tests reuse the scripting bridge's fixtures over the player's
// whole class list.
#include "Runtime/Misc/TestSupport/PlayerClassesInScriptFixtures.h"
