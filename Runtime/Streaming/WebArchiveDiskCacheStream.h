#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Streaming/WebArchiveFileStream.h"

// Writes a body's entries file by file into a temporary folder of the
// download cache, and moves the folder into place when the body is complete.
class WebArchiveCacheWriter
{
public:
    WebArchiveCacheWriter(const std::string& url, uint32_t version);
    // Closes the files and deletes the temporary folder when it still exists.
    ~WebArchiveCacheWriter();

    // The temporary folder exists and its lock is held.
    bool IsOpen() const { return !m_TempFolder.empty() && m_LockFile.IsOpen(); }
    // Writes the body bytes [position, position + length) into the entries
    // they belong to, one file open at a time, front to back; false with
    // `error` set on failure (entries that overlap among them).
    bool WritePiece(const std::vector<FileEntry>& entries, uint64_t position, const uint8_t* bytes, size_t length,
                    std::string& error);
    // Moves the files into the cache's entry folder and indexes it.
    bool MoveIntoCache(const std::vector<FileEntry>& entries, std::string& error);
    // Deletes an earlier cached copy of the same URL and version.
    void RemoveCachedCopy(std::string& error);
    // Whether the file system can hold every entry's file, in the temporary
    // folder and in the entry folder: no name segment over its name limit,
    // no path over its path limit.
    bool CanHoldNames(const std::vector<FileEntry>& entries) const;
    // Whether `space` bytes fit in the cache, making room when needed.
    static bool ReserveSpace(uint64_t space);
    const std::string& FinalFolder() const { return m_FinalFolder; }

private:
    std::string FinalFolderPath() const;

    File m_DataFile;
    File m_LockFile;
    std::string m_OpenEntryName;
    std::string m_TempFolder;
    std::string m_Url;
    uint32_t m_Version = 0;
    // The entry folder's name; empty when it could not be computed.
    std::string m_EntryName;
    uint64_t m_BytesWritten = 0;
    std::string m_FinalFolder;
    // Per entry, the body offset its file is written up to.
    std::vector<uint64_t> m_WrittenUpTo;
    // The entries' indices by start offset, and the first of them whose file
    // is not complete yet.
    std::vector<size_t> m_BodyOrder;
    size_t m_FirstUnwritten = 0;
};

// Extra rules of directories written to disk: distinct names of files (no
// trailing '/', none the folder of another) that are not the cache's own
// files, and byte ranges that do not overlap.
bool IsAcceptableDiskCacheDirectory(const std::vector<FileEntry>& entries);

class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& url, uint32_t version);
    void Finish() override;
    void Discard() override;
    StorageKind GetStorageKind() const override { return kCompressedDiskCache; }
    std::string CacheFolder() const { return m_Writer.FinalFolder(); }

protected:
    void AddFileEntry(const std::string& name, uint64_t start, uint64_t end) override;
    void WriteDecompressed(size_t length) override;

private:
    WebArchiveCacheWriter m_Writer;
};

class UncompressedFileStreamDiskCache : public FileStream
{
public:
    static constexpr size_t kStagingSize = 262144;

    UncompressedFileStreamDiskCache(const std::string& url, uint32_t version);
    void SetExpectedSize(uint64_t size) { m_ExpectedSize = size; }
    void Finish() override;
    void Discard() override;
    void Feed(const uint8_t* bytes, size_t length) override;
    StorageKind GetStorageKind() const override { return kUncompressedDiskCache; }
    uint64_t TotalSize() const override { return m_ExpectedSize.load(); }
    uint64_t AvailableSize() const override { return m_ReceivedSize.load(); }
    std::string CacheFolder() const { return m_Writer.FinalFolder(); }

protected:
    void AddFileEntry(const std::string& name, uint64_t start, uint64_t end) override;

private:
    std::atomic<uint64_t> m_ExpectedSize{0};
    std::atomic<uint64_t> m_ReceivedSize{0};
    WebArchiveCacheWriter m_Writer;
    std::vector<uint8_t> m_Staging;
    bool m_SpaceChecked = false;
};
