#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include "Runtime/Core/Strings/EngineString.h"

// Access modes of File::Open and OpenStdioFile.
enum FileAccessMode
{
    kFileRead = 0,       // "rb": an existing file
    kFileWrite = 1,      // "wb": create or truncate
    kFileReadWrite = 2,  // "r+b": an existing file
    kFileAppend = 3,     // "ab": positioned at the end
};

enum FileOpenFlags
{
    kFileFlagNone = 0,
    kFileFlagSilent = 1,  // no message when opening fails
    kFileFlagRetry = 2,   // retry a failed open 4 times, 0.2 seconds apart
};

// Opens a path (resolved against the base directory) with a stdio stream;
// null on failure or for a mode outside 0-3.
FILE* OpenStdioFile(const std::string& path, int mode);

// A stdio stream with a tracked position, positioned reads and writes and
// logged failures. Owners call Close to learn whether the data reached the
// file; a File destroyed while open closes its stream rather than leak it.
class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, int mode, int flags);
    // False (after logging) when buffered data could not be written out.
    bool Close();

    // Bytes read; 0 on a stream error or when the file is not open.
    size_t Read(void* buffer, size_t count);
    size_t ReadAt(int64_t offset, void* buffer, size_t count);
    bool Write(const void* buffer, size_t count);
    bool WriteAt(int64_t offset, const void* buffer, size_t count);

    bool IsOpen() const { return m_Handle != nullptr; }
    // -1 after a failed positioned call.
    int64_t GetPosition() const { return m_Position; }
    const EngineString& GetPath() const { return m_Path; }
    FILE* GetHandle() const { return m_Handle; }

private:
    enum LastAccess { kNoAccess, kReadAccess, kWriteAccess };

    bool SeekForAccess(int64_t offset, LastAccess access);

    int64_t m_Position = 0;
    EngineString m_Path;
    FILE* m_Handle = nullptr;
    // stdio needs a seek between a write and a following read (and back).
    LastAccess m_LastAccess = kNoAccess;
};
