#pragma once
#include <map>
#include <string>
#include "Runtime/Core/Files.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Core/Containers.h"

// A block source over a file, keeping a few blocks cached. Blocks stay after
// release and are reused; once more than the maximum count are cached, the
// least recently used unlocked block is freed. While every cached block is
// locked the table grows past the maximum and shrinks again on release.
class FileCacherRead : public CacheReaderBase
{
public:
    // Serialized files use blocks of 7168 bytes and keep at most 2.
    enum { kSerializedFileBlockSize = 7168, kSerializedFileMaxBlockCount = 2 };

    // Failing to open the file is logged and leaves an object of size 0, so
    // that every read fails its range check.
    FileCacherRead(const std::string& path, size_t blockSize, size_t maxBlockCount);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void ReadRange(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(size_t blockIndex) override;
    size_t BlockSize() const override { return m_BlockSize; }
    const char* StreamName() const override { return m_Path.c_str(); }
    size_t DataSize() const override { return m_FileSize; }
    void* GetAddressOfMemory() override;

    size_t CachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t blockIndex) const { return m_Blocks.count(static_cast<int32_t>(blockIndex)) != 0; }

private:
    struct CachedBlock
    {
        uint8_t* memory;
        int32_t blockIndex;
        int32_t lockCount;
        int32_t lastUse;
    };
    typedef std::map<int32_t, CachedBlock, std::less<int32_t>, LabelledAllocator<std::pair<const int32_t, CachedBlock>, kMemFile>> BlockTable;

    size_t ValidBytesOfBlock(size_t blockIndex) const;
    // Zeros the bytes from `read` to `wanted` that a read of the file did not
    // deliver (with one logged error for the file).
    void ZeroBytesNotRead(uint8_t* destination, size_t read, size_t wanted);
    void FreeLeastRecentlyUsedBlock();
    CachedBlock* FindBlock(int32_t key);

    BlockTable m_Blocks;
    // The block last acquired: the objects of a file lie one after another,
    // so most acquisitions and releases ask for it again, without a search of
    // the table. A table node stays where it is until erased, which forgets it.
    CachedBlock* m_LastBlock = nullptr;
    size_t m_BlockSize;
    size_t m_MaxBlockCount;
    size_t m_FileSize = 0;
    int32_t m_UseCounter = 0;
    bool m_ToldBytesMissing = false;
    std::string m_Path;
    File m_File;
};
