#pragma once
// Shared helpers of the memory manager tests: capturing what the manager
// prints and logs, and reaching the allocators it built.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

struct MemoryLogEntry
{
    std::string message;
    std::string file;
    int mode;
};

// Records console prints (and keeps them off standard output) and log
// entries while it lives.
class MemoryOutputCapture
{
public:
    MemoryOutputCapture()
    {
        Log().clear();
        Console().clear();
        SetLogPreprocessHook(&MemoryOutputCapture::OnLog);
        SetConsolePrintHook(&MemoryOutputCapture::OnPrint);
    }
    ~MemoryOutputCapture()
    {
        SetLogPreprocessHook(nullptr);
        SetConsolePrintHook(nullptr);
    }

    static std::vector<MemoryLogEntry>& Log()
    {
        static std::vector<MemoryLogEntry>* entries = new std::vector<MemoryLogEntry>();
        return *entries;
    }
    // Each console print as one text (its line ending included).
    static std::vector<std::string>& Console()
    {
        static std::vector<std::string>* printed = new std::vector<std::string>();
        return *printed;
    }
    static int CountLogged(const std::string& message)
    {
        int count = 0;
        for (const MemoryLogEntry& entry : Log())
            count += entry.message == message ? 1 : 0;
        return count;
    }

private:
    static void OnLog(const std::string& message, std::string&, std::string&, int, std::string& file, int&, int mode, int)
    {
        Log().push_back({message, file, mode});
    }
    static int OnPrint(int, const char* format, va_list args)
    {
        va_list sizing;
        va_copy(sizing, args);
        const int length = std::vsnprintf(nullptr, 0, format, sizing);
        va_end(sizing);
        std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        Console().push_back(text);
        return 0;
    }
};

inline BaseAllocator* RegisteredAllocatorNamed(const char* name)
{
    MemoryManager& manager = AccessMemoryManager();
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        if (std::string(manager.GetAllocator(i)->Name()) == name)
            return manager.GetAllocator(i);
    }
    return nullptr;
}

inline const char* OwnerName(const void* p)
{
    const BaseAllocator* owner = AccessMemoryManager().FindOwningAllocator(p);
    return owner != nullptr ? owner->Name() : "(none)";
}

inline bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}
