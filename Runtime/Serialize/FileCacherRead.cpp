#include "Runtime/Serialize/FileCacherRead.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// An error carrying an assertion text.
const int kAssertTextLogMode = 32785;

// Asked of the file already open, for a regular file: measuring it by path
// opens a second stream, whose buffer is a heap block large enough to make
// the C heap first merge every small block freed since (the objects of the
// last level, destroyed just before the next one loads), for nothing.
int64_t SizeOfOpenFile(const File& file, const std::string& path)
{
    struct stat status;
    if (file.GetHandle() != nullptr && fstat(fileno(file.GetHandle()), &status) == 0 && S_ISREG(status.st_mode))
        return static_cast<int64_t>(status.st_size);
    return FileSizeOfPath(path);
}
}

FileCacherRead::FileCacherRead(const std::string& path, size_t blockSize, size_t maxBlockCount)
    : m_BlockSize(blockSize)
    , m_MaxBlockCount(maxBlockCount)
    , m_Path(MakeAbsolutePath(path))
{
    if (m_BlockSize == 0 || m_BlockSize % 4 != 0)
    {
        // Positions are divided by the block size and aligned within blocks.
        ErrorString(FormatString("File block size %zu is not a positive multiple of 4; using %d",
                                 blockSize, static_cast<int>(kSerializedFileBlockSize)));
        m_BlockSize = kSerializedFileBlockSize;
    }
    ORVEL_GUARD(m_File.Open(m_Path, kFileRead, kFileFlagSilent),
                FormatString("Could not open file %s for read", m_Path.c_str()));
    // Every read is of a whole block or straight into the caller's memory: a
    // stream buffer would only copy the bytes twice, and it is allocated on
    // the first read, with the same cost as the second stream's above.
    std::setvbuf(m_File.GetHandle(), nullptr, _IONBF, 0);
    const int64_t fileSize = SizeOfOpenFile(m_File, m_Path);
    m_FileSize = fileSize > 0 ? static_cast<size_t>(fileSize) : 0;
}

FileCacherRead::~FileCacherRead()
{
    for (BlockTable::iterator it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        FreeWithLabel(it->second.memory, kMemFile);
    m_Blocks.clear();
    m_LastBlock = nullptr;
    m_File.Close();
}

size_t FileCacherRead::ValidBytesOfBlock(size_t blockIndex) const
{
    // A block past the end holds nothing (not a whole block of stale memory).
    const size_t blockBegin = blockIndex * m_BlockSize;
    return blockBegin < m_FileSize ? std::min(m_BlockSize, m_FileSize - blockBegin) : 0;
}

FileCacherRead::CachedBlock* FileCacherRead::FindBlock(int32_t key)
{
    if (m_LastBlock != nullptr && m_LastBlock->blockIndex == key)
        return m_LastBlock;
    BlockTable::iterator it = m_Blocks.find(key);
    return it != m_Blocks.end() ? &it->second : nullptr;
}

void FileCacherRead::AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end)
{
    const int32_t key = static_cast<int32_t>(blockIndex);
    CachedBlock* block = FindBlock(key);
    if (block == nullptr)
    {
        if (m_Blocks.size() >= m_MaxBlockCount)
            FreeLeastRecentlyUsedBlock();
        uint8_t* memory = static_cast<uint8_t*>(AllocateWithLabel(m_BlockSize, 16, kMemFile, kAllocateOptionNone, "", __LINE__));
        if (memory == nullptr)
        {
            *start = *end = nullptr;
            return;
        }
        block = &m_Blocks.insert(std::make_pair(key, CachedBlock{memory, key, 0, 0})).first->second;
        const size_t bytes = ValidBytesOfBlock(blockIndex);
        const int64_t position = static_cast<int64_t>(blockIndex * m_BlockSize);
        const size_t read = bytes >= 1 ? m_File.ReadAt(position, memory, bytes) : 0;
        // A file cut short since it was opened (or a failed read) leaves the
        // rest of the block as zeros, not as whatever the memory held before.
        ZeroBytesNotRead(memory, read, bytes);
    }
    m_LastBlock = block;
    // The stamp only orders blocks; let it wrap instead of overflowing.
    m_UseCounter = static_cast<int32_t>(static_cast<uint32_t>(m_UseCounter) + 1u);
    block->lastUse = m_UseCounter;
    block->lockCount++;
    *start = block->memory;
    *end = *start + ValidBytesOfBlock(blockIndex);
}

void FileCacherRead::ReleaseBlock(size_t blockIndex)
{
    CachedBlock* block = FindBlock(static_cast<int32_t>(blockIndex));
    if (block == nullptr || block->lockCount <= 0)
        return;
    if (--block->lockCount == 0 && m_Blocks.size() > m_MaxBlockCount)
        FreeLeastRecentlyUsedBlock();
}

void FileCacherRead::FreeLeastRecentlyUsedBlock()
{
    // The map is ordered by block index, so ties go to the lowest index.
    BlockTable::iterator oldest = m_Blocks.end();
    for (BlockTable::iterator it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        if (it->second.lockCount == 0 && (oldest == m_Blocks.end() || it->second.lastUse < oldest->second.lastUse))
            oldest = it;
    }
    if (oldest == m_Blocks.end())
        return;
    FreeWithLabel(oldest->second.memory, kMemFile);
    if (m_LastBlock == &oldest->second)
        m_LastBlock = nullptr;
    m_Blocks.erase(oldest);
}

void FileCacherRead::ReadRange(void* destination, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        LogMessage("m_FileSize - position < size", 0, "", __LINE__, kAssertTextLogMode, 0, 0);
    const size_t read = m_File.ReadAt(static_cast<int64_t>(position), destination, size);
    // The bytes the file held when it was opened read as zeros once it has
    // lost them, as in a block: a long read goes straight into the object,
    // whose memory would otherwise keep what it held before (a reread object
    // its old values). Those past that size are the assertion's, left as they are.
    const size_t held = position < m_FileSize ? std::min(size, m_FileSize - position) : 0;
    ZeroBytesNotRead(static_cast<uint8_t*>(destination), read, held);
}

void FileCacherRead::ZeroBytesNotRead(uint8_t* destination, size_t read, size_t wanted)
{
    if (read >= wanted)
        return;
    std::memset(destination + read, 0, wanted - read);
    // Said once for the file: every later read past the cut finds the same.
    if (m_ToldBytesMissing)
        return;
    m_ToldBytesMissing = true;
    ErrorString(FormatString("The file %s no longer holds the %zu bytes it had when it was opened (it was cut short "
                             "or cannot be read); what is missing reads as zeros",
                             m_Path.c_str(), m_FileSize));
}

void* FileCacherRead::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}
