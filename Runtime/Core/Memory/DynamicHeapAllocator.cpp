#include "Runtime/Core/Memory/DynamicHeapAllocatorImpl.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

void DynamicHeapDetail::ReportForeignFree()
{
    // Inside the free or resize: scripts hear of it once the call has returned.
    AllocationReportScope report;
    ErrorString("Could not find reallocpointer in LargeAllocationlist");
}

template class DynamicHeapAllocator<LowLevelAllocator>;
