#pragma once
// Records, while it lives, every entry the log writes (those of LogMessage and
// the script exceptions the script runtime writes with their own traces) and
// every console print, through the logging module's own hooks. Console prints
// are kept off standard output. Entries may arrive from any thread.
// The general allocator's one-time error about addresses beyond its first
// regions (kFurtherRegionError) is left out, entry and print, unless the
// capture is made to keep it: under the sanitizers it falls into whichever
// test first allocates there, which depends on the order tests run in.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogEntryObserver.h"
#include "Runtime/Core/Memory/OrvelDefaultAllocator.h"

namespace TestSupport
{
struct LoggedEntry
{
    std::string message;
    int mode;
    LogKind kind;
    std::string file;
    int line;
    int instanceId;
};

struct PrintedText
{
    int level;
    std::string text; // as printed, line ending included
};

class LogCapture
{
public:
    enum class AllocatorNote
    {
        kLeftOut,
        kKept,
    };
    explicit LogCapture(AllocatorNote note = AllocatorNote::kLeftOut)
    {
        Clear();
        State().keepAllocatorNote.store(note == AllocatorNote::kKept, std::memory_order_relaxed);
        // In the place of the engine's pre-processing: no script stack
        // trace is taken for the entries of a test.
        SetLogPreprocessHook(&LogCapture::Preprocess);
        SetLogEntryObserver(&LogCapture::OnEntry);
        SetConsolePrintHook(&LogCapture::OnPrint);
    }
    // The records go with the capture: freed by the engine run that made
    // them, not by whichever capture comes next.
    ~LogCapture()
    {
        SetLogPreprocessHook(nullptr);
        SetLogEntryObserver(nullptr);
        SetConsolePrintHook(nullptr);
        State().keepAllocatorNote.store(false, std::memory_order_relaxed);
        Clear();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Copies: other threads may still be logging.
    std::vector<LoggedEntry> Entries() const
    {
        std::lock_guard<std::mutex> lock(State().lock);
        return State().entries;
    }
    std::vector<PrintedText> Console() const
    {
        std::lock_guard<std::mutex> lock(State().lock);
        return State().console;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(State().lock);
        return State().entries.size();
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const LoggedEntry& entry : Entries())
            messages.push_back(entry.message);
        return messages;
    }
    // Messages of the entries logged with exactly the error mode.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const LoggedEntry& entry : Entries())
            if (entry.mode == kLogModeError)
                errors.push_back(entry.message);
        return errors;
    }
    bool HasError(const std::string& message) const
    {
        for (const std::string& error : Errors())
            if (error == message)
                return true;
        return false;
    }
    size_t CountContaining(const std::string& text) const
    {
        size_t count = 0;
        for (const LoggedEntry& entry : Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // Errors of one subsystem: others may add their own while a capture runs.
    size_t CountErrorsStartingWith(const std::string& prefix) const
    {
        size_t count = 0;
        for (const std::string& error : Errors())
            count += error.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }
    size_t CountMessage(const std::string& message) const
    {
        size_t count = 0;
        for (const LoggedEntry& entry : Entries())
            count += entry.message == message ? 1 : 0;
        return count;
    }
    bool ConsoleContains(const std::string& text) const
    {
        for (const PrintedText& printed : Console())
            if (printed.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The storage goes too, not only the records: a capacity kept would
    // be freed by a later engine run, which cannot give back a block of
    // the allocators of the run that made it.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(State().lock);
        std::vector<LoggedEntry>().swap(State().entries);
        std::vector<PrintedText>().swap(State().console);
    }

private:
    struct Records
    {
        std::mutex lock;
        std::vector<LoggedEntry> entries;
        std::vector<PrintedText> console;
        std::atomic<bool> keepAllocatorNote{false};
    };
    static bool LeftOut(const std::string& text)
    {
        return !State().keepAllocatorNote.load(std::memory_order_relaxed) && text.find(kFurtherRegionError) != std::string::npos;
    }

    // Never destroyed: entries may still come in while statics are torn down
    // at exit. Not on the heap either, so that starting a capture allocates
    // nothing the memory tests could see.
    static Records& State()
    {
        alignas(Records) static unsigned char storage[sizeof(Records)];
        static Records* const records = new (storage) Records();
        return *records;
    }

    static void Preprocess(const std::string&, std::string&, std::string&, int, std::string&, int&, int, int) {}
    static void OnEntry(const char* message, const char*, int, const char* file, int line, int mode, int instanceId)
    {
        LoggedEntry entry{message, mode, LogKindFromMode(mode), file, line, instanceId};
        if (LeftOut(entry.message))
            return;
        std::lock_guard<std::mutex> lock(State().lock);
        State().entries.push_back(std::move(entry));
    }
    static int OnPrint(int level, const char* format, va_list args)
    {
        va_list sizing;
        va_copy(sizing, args);
        const int length = std::vsnprintf(nullptr, 0, format, sizing);
        va_end(sizing);
        std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        if (LeftOut(text))
            return 0;
        std::lock_guard<std::mutex> lock(State().lock);
        State().console.push_back({level, std::move(text)});
        return 0;
    }
};
} // namespace TestSupport
