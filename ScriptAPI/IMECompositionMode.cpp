/*
 * Registers the composition mode enum with the script runtime, pairing each C++ value with the
 * name that scripts use for it.
 */
#include "ScriptAPI/IMECompositionMode.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterIMECompositionModeClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<IMECompositionMode>(image, "OrvelEngine", "IMECompositionMode")
        .Value("Auto", IMECompositionMode::Auto)
        .Value("On", IMECompositionMode::On)
        .Value("Off", IMECompositionMode::Off)
        .Build();
}
} // namespace OrvelEngine
