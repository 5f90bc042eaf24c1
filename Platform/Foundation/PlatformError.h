#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A failure the platform reports back (a refused push registration, say):
// where it came from, its code and, when the system has one, a description
// meant for people.
struct PlatformError
{
    std::string domain;
    int64_t code = 0;
    std::optional<std::string> localizedDescription;
};
