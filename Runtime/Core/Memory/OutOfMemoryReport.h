#pragma once
#include <cstddef>
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/EngineString.h"

// Prints and logs the out-of-memory report for a failed allocation: the
// request, where it was made, and the memory overview. The process carries on.
void ReportOutOfMemory(size_t size, int align, MemoryLabel label, int line, const char* file);

// Appends "Memory overview" and one line per registered allocator.
void AppendMemoryOverview(ScratchString& text);
