#include "Runtime/Core/Memory/DynamicHeapAllocatorImpl.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

void DynamicHeapDetail::ReportForeignFree()
{
    ErrorString("Could not find reallocpointer in LargeAllocationlist");
}

template class DynamicHeapAllocator<LowLevelAllocator>;
