#pragma once
#include <cstdint>
#include <span>
#include <string_view>

// Every script call the engine implements natively, under its registered
// name ("OrvelEngine.Class::Member", no parameter list), in registration
// order: class block after class block. The manifest holds all of them,
// whether or not the native body is built yet.

enum
{
    kInternalCallManifestSize = 635,
    kInternalCallManifestClassCount = 86
};

struct InternalCallClassCount
{
    const char* className; // without the "OrvelEngine." prefix; nested namespaces keep their dots
    int32_t callCount;
};

std::span<const char* const> InternalCallManifestNames();
// The script classes in registration order, each with its number of calls.
std::span<const InternalCallClassCount> InternalCallManifestClasses();
// Position of a registered name in the manifest; -1 when it is not there.
int32_t FindInternalCallManifestIndex(std::string_view registeredName);
