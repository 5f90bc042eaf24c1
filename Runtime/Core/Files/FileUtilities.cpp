#include "Runtime/Core/Files/FileUtilities.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
// Seeks to the end and back; -1 when the size cannot be told.
int64_t StreamSize(FILE* stream)
{
    if (fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    const int64_t size = ftello(stream);
    if (fseeko(stream, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

// Opens a regular file for whole reads. A directory opens on POSIX systems
// but holds no bytes and is treated like a file that cannot be opened. A pipe
// without a writer would block the open itself, and a device has no end to
// read to: the file is opened without waiting, and only a regular file is kept.
FILE* OpenForWholeRead(const std::string& path)
{
    const int fd = open(MakeAbsolutePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode))
    {
        if (known && !S_ISDIR(info.st_mode))
            ErrorString("Not a regular file: " + path);
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr)
        close(fd);
    return stream;
}

// The string cannot tell a failed allocation (the global new returns null):
// make sure a block of that size can be had before sizing the string by it.
bool CanHoldInMemory(int64_t size)
{
    if (static_cast<uint64_t>(size) >= std::string().max_size())
        return false;
    void* probe = AllocateWithLabel(static_cast<size_t>(size) + 1, 16, kMemNewDelete,
                                    kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (probe == nullptr)
        return false;
    FreeWithLabel(probe, kMemNewDelete);
    return true;
}

bool StatPath(const std::string& path, struct stat& info)
{
    return stat(MakeAbsolutePath(path).c_str(), &info) == 0;
}
} // namespace

int64_t FileSizeOfPath(const std::string& path)
{
    FILE* stream = OpenForWholeRead(path);
    if (stream == nullptr)
        return 0;
    int64_t size = 0;
    if (fseeko(stream, 0, SEEK_END) == 0)
        size = ftello(stream);
    std::fclose(stream);
    return size;
}

bool ReadFilePrefix(const std::string& path, void* buffer, size_t count)
{
    FILE* stream = OpenForWholeRead(path);
    if (stream == nullptr)
        return false;
    const int64_t size = StreamSize(stream);
    bool succeeded = false;
    if (size >= 0 && static_cast<uint64_t>(size) >= count)
        succeeded = std::fread(buffer, 1, count, stream) == count;
    std::fclose(stream);
    return succeeded;
}

bool ReadWholeFileToString(std::string& out, const std::string& path)
{
    FILE* stream = OpenForWholeRead(path);
    if (stream == nullptr)
        return false;
    const int64_t size = StreamSize(stream);
    if (size < 0)
    {
        std::fclose(stream);
        return false;
    }
    if (!CanHoldInMemory(size))
    {
        std::fclose(stream);
        ErrorString(FormatString("File too large to read into memory (%lld bytes): %s",
                                 static_cast<long long>(size), path.c_str()));
        return false;
    }
    out.resize(static_cast<size_t>(size));
    const size_t read = size > 0 ? std::fread(out.data(), 1, out.size(), stream) : 0;
    std::fclose(stream);
    if (read != out.size())
    {
        out.clear();
        return false;
    }
    return true;
}

bool WriteBufferToNewFile(const void* buffer, size_t length, const std::string& path)
{
    File file;
    if (!file.Open(path, kFileWrite, kFileFlagNone))
        return false;
    const bool written = file.Write(buffer, length);
    // Close must run even after a failed write, and its failure counts too.
    const bool closed = file.Close();
    return written && closed;
}

bool RegularFileExists(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}
