#pragma once
// Strings: the engine's string type and Unicode conversion.
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Strings/Unicode.h"
