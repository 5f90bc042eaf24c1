#pragma once
#include <atomic>
#include <cstdint>

// The counter behind ScriptRuntimeStartCount, for caches on a path hot
// enough that a call per check costs more than what they save: the address
// is taken once, each check is a relaxed load of it. A class or object
// remembered in one start may share its address with another of the next.
const std::atomic<uint32_t>& ScriptRuntimeStartCounter();
