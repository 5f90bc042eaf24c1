#pragma once
#include <cstdint>

// Starts the script runtime for the launch sequence: registers the internal
// calls, sets the runtime's unhandled-exception policy, command line and
// folders, then starts the root domain "Durnex Root Domain". The folders
// are kept for the script code's environment only: code is never loaded
// from them. Always true.
bool StartScriptRuntime(const char* configurationFolder, const char* dataFolder, int32_t argumentCount,
                        const char* const* arguments);

// The root domain's name.
constexpr const char* kScriptRootDomainName = "Durnex Root Domain";
// What the launch sequence prints before it exits with status 1 when the
// start reports failure.
constexpr const char* kScriptRuntimeStartFailedText = "Durnex intialization failed";
