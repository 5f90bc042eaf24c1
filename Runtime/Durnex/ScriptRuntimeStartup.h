#pragma once
#include <cstdint>

namespace Durnex
{
struct Image;
}

// Starts the script runtime for the launch sequence: registers the internal
// calls, sets the runtime's unhandled-exception policy, command line and
// folders, then starts the root domain "Durnex Root Domain". The folders
// are kept for the script code's environment only: code is never loaded
// from them. Always true.
bool StartScriptRuntime(const char* configurationFolder, const char* dataFolder, int32_t argumentCount,
                        const char* const* arguments);

// The engine's script image, "OrvelEngine.dll": the script API installs
// the function that registers its classes, and the start above declares the
// image with it once the runtime runs (the script manager opens it later).
// Null removes it; without one no engine image is declared.
typedef void (*EngineScriptImageRegistration)(Durnex::Image* image);
void SetEngineScriptImageRegistration(EngineScriptImageRegistration registration);
EngineScriptImageRegistration GetEngineScriptImageRegistration();
constexpr const char* kEngineScriptImageFileName = "OrvelEngine.dll";

// The root domain's name.
constexpr const char* kScriptRootDomainName = "Durnex Root Domain";
// What the launch sequence prints before it exits with status 1 when the
// start reports failure.
constexpr const char* kScriptRuntimeStartFailedText = "Durnex intialization failed";
