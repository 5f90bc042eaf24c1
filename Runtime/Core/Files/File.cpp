/*
 * Wraps a stdio stream and keeps a tracked offset beside it, so that consecutive positioned reads
 * or writes need no seek. Opening resolves the path, optionally retries, and resets the offset and
 * the last kind of access. ReadAt and WriteAt go through SeekForAccess, which moves the stream or
 * satisfies the stdio rule on switching direction; Read and Write continue from wherever the
 * stream stands. A failed positioned call marks the offset as unknown, which forces a real seek
 * next time. Closing flushes, and is the last point at which lost data can be noticed.
 */
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
// Indexed directly by the FileAccessMode value, so the order here must match that enum.
const char* const kModeTexts[] = {"rb", "wb", "r+b", "ab"};
// Counts the attempts after the first: a file that never opens is tried five times, with four
// sleeps (about 0.8 seconds) on the calling thread.
const int kOpenRetries = 4;
const double kOpenRetryDelaySeconds = 0.2;
} // namespace

FILE* OpenStdioFile(const std::string& path, int mode)
{
    // The range check must come before the table lookup below, which has no bounds check of its
    // own.
    ORVEL_GUARD(!(mode < kFileRead || mode > kFileAppend),
                FormatString("Invalid file access mode %d for %s", mode, path.c_str()), nullptr);
    return std::fopen(MakeAbsolutePath(path).c_str(), kModeTexts[mode]);
}

File::~File()
{
    if (m_Handle != nullptr)
        Close();
}

bool File::Open(const std::string& path, int mode, int flags)
{
    // A File can be reused: the earlier stream is closed first, and its path is needed until then
    // for the error message.
    Close();
    m_Path = std::string_view(path);

    for (int attempt = 0;; ++attempt)
    {
        m_Handle = OpenStdioFile(path, mode);
        m_Position = 0;
        m_LastAccess = kNoAccess;
        if (m_Handle != nullptr)
        {
            // Appending starts at the end; "ab" alone leaves the offset unspecified.
            if (mode == kFileAppend && fseeko(m_Handle, 0, SEEK_END) == 0)
                m_Position = ftello(m_Handle);
            return true;
        }
        if ((flags & kFileFlagRetry) == 0 || attempt >= kOpenRetries)
            break;
        SleepSeconds(kOpenRetryDelaySeconds);
    }

    if ((flags & kFileFlagSilent) == 0)
        ErrorString("Failed to open file at path: " + path);
    return false;
}

bool File::Close()
{
    bool succeeded = true;
    if (m_Handle != nullptr)
    {
        // Buffered data may only fail to reach the file now: report it.
        const bool flushed = std::fflush(m_Handle) == 0;
        const bool closed = std::fclose(m_Handle) == 0;
        // fclose gives up the stream even when it reports failure, so the handle is dropped in
        // both cases and never closed twice.
        m_Handle = nullptr;
        if (!flushed || !closed)
        {
            ErrorString(std::string("Closing file ") + m_Path.c_str());
            succeeded = false;
        }
    }
    m_Path.clear();
    m_LastAccess = kNoAccess;
    return succeeded;
}

// Brings the stream to the offset before a transfer. After ReadAt(0, buffer, 100) returns 100,
// ReadAt(100, ...) finds the offset already matching and skips the seek, while WriteAt(100, ...)
// takes the second branch because the direction changes. The tracking holds only while the stream
// is moved through this class.
bool File::SeekForAccess(int64_t offset, LastAccess access)
{
    // A negative tracked position means unknown: equal to a negative offset
    // it must still go through the seek, which refuses it.
    if (offset != m_Position || offset < 0)
    {
        if (fseeko(m_Handle, offset, SEEK_SET) != 0)
        {
            m_Position = -1;
            return false;
        }
        m_Position = offset;
        // The seek just made also counts as the positioning call between reading and writing, so
        // no earlier access needs remembering.
        m_LastAccess = kNoAccess;
    }
    else if (m_LastAccess != kNoAccess && m_LastAccess != access)
    {
        // stdio requires a positioning call when switching between reading and writing.
        if (fseeko(m_Handle, 0, SEEK_CUR) != 0)
        {
            m_Position = -1;
            return false;
        }
        m_LastAccess = kNoAccess;
    }
    return true;
}

size_t File::Read(void* buffer, size_t count)
{
    ORVEL_GUARD(m_Handle != nullptr, "Reading failed because the file was not opened", 0);
    if (m_LastAccess == kWriteAccess)
        fseeko(m_Handle, 0, SEEK_CUR);
    m_LastAccess = kReadAccess;
    // Clears an error or end-of-file mark left by an earlier call, so that the ferror test below
    // speaks for this read alone.
    std::clearerr(m_Handle);
    const size_t read = std::fread(buffer, 1, count, m_Handle);
    if (read != count && std::ferror(m_Handle))
        return 0;
    // An unknown position (-1) has to stay unknown; adding to it would produce a plausible but
    // false offset.
    if (m_Position >= 0)
        m_Position += static_cast<int64_t>(read);
    return read;
}

size_t File::ReadAt(int64_t offset, void* buffer, size_t count)
{
    ORVEL_GUARD(m_Handle != nullptr, "Reading failed because the file was not opened", 0);
    if (!SeekForAccess(offset, kReadAccess))
        return 0;
    m_LastAccess = kReadAccess;
    std::clearerr(m_Handle);
    const size_t read = std::fread(buffer, 1, count, m_Handle);
    if (read != count && std::ferror(m_Handle))
    {
        // After a stream error the real offset is uncertain, so the next positioned call must
        // seek.
        m_Position = -1;
        return 0;
    }
    // No sign test is needed here: SeekForAccess succeeded, so the position equals the
    // non-negative offset.
    m_Position += static_cast<int64_t>(read);
    return read;
}

bool File::Write(const void* buffer, size_t count)
{
    ORVEL_GUARD(m_Handle != nullptr, "Writing failed because the file was not opened", false);
    if (m_LastAccess == kReadAccess)
        fseeko(m_Handle, 0, SEEK_CUR);
    m_LastAccess = kWriteAccess;
    // A full count means stdio accepted the bytes, possibly only into its buffer; a later failure
    // to write them out shows up in Close.
    if (std::fwrite(buffer, 1, count, m_Handle) != count)
        return false;
    if (m_Position >= 0)
        m_Position += static_cast<int64_t>(count);
    return true;
}

bool File::WriteAt(int64_t offset, const void* buffer, size_t count)
{
    ORVEL_GUARD(m_Handle != nullptr, "Writing failed because the file was not opened", false);
    if (!SeekForAccess(offset, kWriteAccess))
        return false;
    m_LastAccess = kWriteAccess;
    if (std::fwrite(buffer, 1, count, m_Handle) != count)
    {
        m_Position = -1;
        return false;
    }
    m_Position += static_cast<int64_t>(count);
    return true;
}
