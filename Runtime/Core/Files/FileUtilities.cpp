#include "Runtime/Core/Files/FileUtilities.h"
#include <sys/stat.h>
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/Files/File.h"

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

// A directory opens for reading on POSIX systems but cannot be read, and its
// end lies at a huge offset: sizing a buffer by it would exhaust the heap.
FILE* OpenForWholeRead(const std::string& path)
{
    FILE* stream = OpenStdioFile(path, kFileRead);
    struct stat info;
    if (stream != nullptr && fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode))
    {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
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
