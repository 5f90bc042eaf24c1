#pragma once
#include <cstdint>

// Packs an engine version text such as "2.6.1f3" into a number whose
// unsigned order is the order of releases: major (two digits), minor, fix,
// release type (d < a < b < f = r < p) and a three-digit build.
uint32_t VersionStringToNumber(const char* text);
