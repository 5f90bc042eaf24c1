#pragma once
// Memory: labels, the memory manager, its allocators and the GPU memory register.
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/GpuMemoryRegister.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/PoolAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
