#include "Runtime/Core/Memory/ForeignBlockReport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Utilities/StringUtility.h"

void ReportForeignBlock(const BaseAllocator& allocator, const void* p)
{
    // Inside the free or resize: scripts hear of it once the call has returned.
    AllocationReportScope report;
    ErrorString(FormatString("%s was given the address %p, which is not one of its blocks", allocator.Name(), p));
}
