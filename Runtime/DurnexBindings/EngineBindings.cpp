#include "Runtime/DurnexBindings/EngineBindings.h"

void RegisterEngineBindings()
{
    RegisterOrvelEngineBoundsBindings();
    RegisterOrvelEngineMatrix4x4Bindings();
    RegisterOrvelEngineQuaternionBindings();
    RegisterOrvelEngineVector3Bindings();
}
