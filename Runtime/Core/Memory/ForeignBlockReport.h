#pragma once

class BaseAllocator;

// Logs the error for an address an allocator was asked to free or resize
// but never handed out; the allocator then leaves the address alone.
void ReportForeignBlock(const BaseAllocator& allocator, const void* p);
