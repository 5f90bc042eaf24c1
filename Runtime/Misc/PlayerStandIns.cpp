#include "Runtime/Misc/PlayerStandIns.h"

void InstallPlayerStandIns()
{
    // The stand-ins linked now (see this module's CMakeLists) need no
    // installing: each is the only body of what it stands in for.
}
