/*
 * Builds the whole report for a failed allocation as one text, then sends that same text to the
 * console and the log. The request comes first, followed by the figures of each allocator
 * registered with the memory manager. The report scope opens only after the text is complete, so
 * it covers just the two output calls.
 */
#include "Runtime/Core/Memory/OutOfMemoryReport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Enough for the report and the overview without growing.
const size_t kReportReserve = 30720;
} // namespace

void AppendMemoryOverview(ScratchString& text)
{
    text += FormatScratchString("Memory overview\n\n");
    const MemoryManager& manager = AccessMemoryManager();
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        const BaseAllocator* allocator = manager.GetAllocator(i);
        text += FormatScratchString("\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->Name(),
                                    allocator->UsedBytes(), allocator->PeakUsedBytes(), allocator->ReservedBytes());
    }
}

void ReportOutOfMemory(size_t size, int align, MemoryLabel label, int line, const char* file)
{
    // Passing null to %s is undefined, so a missing file name prints as nothing.
    if (file == nullptr)
        file = "";
    ScratchString text;
    text.reserve(kReportReserve);
    text += FormatScratchString("Could not allocate memory: System out of memory!\n");
    text += FormatScratchString("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, align,
                                GetMemoryLabelName(label));
    text += FormatScratchString("Allocation happend at: Line:%d in %s\n", line, file);
    AppendMemoryOverview(text);

    // Inside the failed allocation: scripts hear of it once it has returned.
    AllocationReportScope report;
    // The text goes through "%s" so that a percent sign in a file or allocator name is not read as
    // a format.
    ConsolePrint("%s", text.c_str());
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeOutOfMemory, 0, 0);
}
