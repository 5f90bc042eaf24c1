#include "Runtime/Core/Memory/DynamicHeapAllocatorImpl.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

template class DynamicHeapAllocator<LowLevelAllocator>;
