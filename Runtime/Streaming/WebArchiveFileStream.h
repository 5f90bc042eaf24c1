#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Streaming/LzmaBodyDecoder.h"

// A file stream turns the body of one streamed web archive, fed piece by
// piece, into the uncompressed body and the list of named files in it. The
// web stream reader feeds it from its decompression thread and asks it for
// sizes and the directory from the main thread.

// Where the blocks come from, one call a block; they go back with free. Null
// (the default): one mapping holds all of a stream's blocks. Tests install an
// allocation that fails.
typedef void* (*WebArchiveBlockAllocation)(size_t size);
void SetWebArchiveBlockAllocation(WebArchiveBlockAllocation allocation);

// The uncompressed body held in memory: fixed blocks, all allocated on the
// first write and never moved afterwards, so entries may point into them
// while the body still arrives.
class WebArchiveBlocks
{
public:
    static constexpr size_t kBlockSize = 102400;

    ~WebArchiveBlocks();
    // Allocates totalSize / kBlockSize + 1 blocks; false (and the console
    // line) when one cannot be had.
    bool Reset(uint64_t totalSize);
    bool Empty() const { return m_Count == 0; }
    // Copies to body position `position`; false past the blocks or into a
    // block that could not be had.
    bool Write(uint64_t position, const uint8_t* bytes, size_t length);
    // Copies out of written blocks; false when the range touches a block never written.
    bool Read(uint64_t position, uint8_t* bytes, size_t length) const;
    const uint8_t* FirstBlock() const { return m_Count == 0 ? nullptr : m_Blocks[0].load(); }

private:
    void Release();

    // Block pointers are published to the main thread, which reads written blocks.
    std::unique_ptr<std::atomic<uint8_t*>[]> m_Blocks;
    size_t m_Count = 0;
    // The mapping the blocks are slices of, or null when each block was
    // allocated on its own.
    void* m_Arena = nullptr;
    size_t m_ArenaSize = 0;
};

struct FileEntry
{
    std::string name;
    uint64_t endOffset = 0;
    // The stream's blocks, or null for the disk-cache streams.
    const WebArchiveBlocks* blocks = nullptr;
    uint64_t startOffset = 0;
};

class FileStream
{
public:
    enum StorageKind
    {
        kCompressedMemory = 0,
        kCompressedDiskCache = 1,
        kUncompressedMemory = 2,
        kUncompressedDiskCache = 3,
    };

    virtual ~FileStream() = default;
    virtual void Finish() = 0;
    virtual void Discard() = 0;
    virtual void Feed(const uint8_t* bytes, size_t length) = 0;
    virtual StorageKind GetStorageKind() const = 0;
    virtual uint64_t TotalSize() const = 0;
    virtual uint64_t AvailableSize() const = 0;
    // False while the body has not told its size yet (a compressed body
    // before its LZMA header).
    virtual bool TotalSizeKnown() const { return true; }

    // Parses the directory from bytes that start the uncompressed body.
    bool ReadDirectory(const uint8_t* bytes, size_t length) { return ParseDirectory(bytes, length, true); }
    // The memory streams' directory read over their first block. With
    // `streaming`, a failure leaves the error text as it was: the directory
    // may still be arriving. Without, a body that never received a byte has
    // no directory either.
    bool ReadDirectoryFromBlocks(bool streaming);
    // Compares the expected CRC (0 = none) with the entries' bytes.
    void CheckCRC();

    void SetExpectedCrc(uint32_t crc) { m_ExpectedCrc = crc; }
    std::string ErrorText() const;
    bool HasError() const { return m_HasError.load(); }
    std::vector<FileEntry> Entries() const;
    // An entry's bytes from a memory stream; false when it is not listed.
    bool ReadEntry(const std::string& name, std::vector<uint8_t>& bytes) const;

protected:
    // Whether an entry [start, end) is listed now; the directory reader has
    // already checked the name and that the range lies inside the body.
    virtual void AddFileEntry(const std::string& name, uint64_t start, uint64_t end) = 0;
    virtual const WebArchiveBlocks* Blocks() const { return nullptr; }
    void SetError(const std::string& text);
    void AppendEntry(const std::string& name, uint64_t start, uint64_t end, const WebArchiveBlocks* blocks);
    // Streams that keep no blocks carry each entry's CRC along as its bytes
    // pass, for the check at the end.
    void UpdateEntryCrcs(uint64_t position, const uint8_t* bytes, size_t length);

    mutable std::recursive_mutex m_EntryMutex;
    std::vector<FileEntry> m_Entries;
    std::vector<uint32_t> m_EntryCrcs;

private:
    // Without `reportErrors` a failed read leaves the error text alone: the
    // decompression thread tests and reports it while the main thread reads.
    bool ParseDirectory(const uint8_t* bytes, size_t length, bool reportErrors);

    mutable std::mutex m_ErrorMutex;
    std::string m_ErrorText;
    std::atomic<bool> m_HasError{false};
    uint32_t m_ExpectedCrc = 0;
};

class CompressedFileStream : public FileStream
{
public:
    static constexpr size_t kOutputBufferSize = 262144;

    void Feed(const uint8_t* bytes, size_t length) override;
    uint64_t TotalSize() const override { return m_TotalSize.load(); }
    uint64_t AvailableSize() const override { return m_DecodedSize.load(); }
    bool TotalSizeKnown() const override { return m_TotalSizeKnown.load(); }

protected:
    // Stores the next `length` decoded bytes (at the start of the output
    // buffer) at body position = decoded size.
    virtual void WriteDecompressed(size_t length) = 0;
    void ReleaseDecoder();
    const uint8_t* OutputBuffer() const { return m_OutputBuffer.get(); }

private:
    void Decode(const uint8_t* bytes, size_t length);

    LzmaBodyDecoder m_Decoder;
    std::atomic<uint64_t> m_TotalSize{0};
    std::atomic<uint64_t> m_DecodedSize{0};
    std::atomic<bool> m_TotalSizeKnown{false};
    std::unique_ptr<uint8_t[]> m_OutputBuffer;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    void Finish() override;
    void Discard() override;
    StorageKind GetStorageKind() const override { return kCompressedMemory; }

protected:
    void AddFileEntry(const std::string& name, uint64_t start, uint64_t end) override;
    const WebArchiveBlocks* Blocks() const override { return &m_Blocks; }
    void WriteDecompressed(size_t length) override;

private:
    WebArchiveBlocks m_Blocks;
};

class UncompressedFileStream : public FileStream
{
public:
    void SetExpectedSize(uint64_t size) { m_ExpectedSize = size; }
    void Finish() override;
    void Discard() override {}
    void Feed(const uint8_t* bytes, size_t length) override;
    StorageKind GetStorageKind() const override { return kUncompressedMemory; }
    uint64_t TotalSize() const override { return m_ExpectedSize.load(); }
    uint64_t AvailableSize() const override { return m_ReceivedSize.load(); }

protected:
    void AddFileEntry(const std::string& name, uint64_t start, uint64_t end) override;
    const WebArchiveBlocks* Blocks() const override { return &m_Blocks; }

private:
    std::atomic<uint64_t> m_ExpectedSize{0};
    std::atomic<uint64_t> m_ReceivedSize{0};
    WebArchiveBlocks m_Blocks;
};

// A URL as the console shows it: without user and password.
std::string UrlWithoutCredentials(const std::string& url);

// The console line of a block that could not be allocated.
extern const char kWebArchiveBlockAllocationFormat[];
extern const char kWebArchiveMoreThanExpectedFormat[];
