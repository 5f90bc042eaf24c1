#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
// OrvelEngine.IMECompositionMode: how the input method composes text.
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

void RegisterIMECompositionModeClass(Durnex::Image* image);
} // namespace OrvelEngine
