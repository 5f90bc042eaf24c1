/*
 * Turns the pieces of a streamed archive body into bytes in memory blocks, a list of named entries
 * and a CRC verdict. `Feed` stores a piece, after LZMA decoding when the body is compressed, and
 * then raises the size that `AvailableSize` reports. The directory lies at the start of the
 * uncompressed body; `ParseDirectory` rebuilds the entry list from it and leaves to `AddFileEntry`
 * whether an entry is listed yet. `Finish` reads the directory a last time and then checks the
 * CRC. Failures are kept in the stream's error text, and once it is set `Feed` ignores further
 * pieces.
 */
#include "Runtime/Streaming/WebArchiveFileStream.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <zlib.h>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/WebArchiveFormat.h"

const char kWebArchiveBlockAllocationFormat[] = "Could not allocate small decompress buffer block (size %d)\n";
const char kWebArchiveMoreThanExpectedFormat[] = "Processing more than expected, %d < %d";

namespace
{
const char kBlockAllocationError[] = "Invalid Orvel Web File (Out of memory for the decompressed data).";

// Names come from the download: after normalising they must stay relative
// names of plain files inside the archive.
bool IsAcceptableEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
    // negative there and be refused as control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    size_t segmentStart = 0;
    // Compares whole segments, so "a/../b" is refused while "a..b" passes. With `<=`, a name that
    // ends in '/' gets one more round with an empty segment at size(), a position that compare
    // still accepts.
    while (segmentStart <= name.size())
    {
        size_t segmentEnd = name.find('/', segmentStart);
        if (segmentEnd == std::string::npos)
            segmentEnd = name.size();
        if (name.compare(segmentStart, segmentEnd - segmentStart, "..") == 0)
            return false;
        segmentStart = segmentEnd + 1;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------

namespace
{
// Read once per `Reset`, so a change affects later allocations only. `Release` goes by `m_Arena`
// and not by this pointer, so blocks made before a change are still given back the right way.
std::atomic<WebArchiveBlockAllocation> s_BlockAllocation{nullptr};

// The blocks of a large archive are written once each, as the body arrives,
// so nearly all the cost of filling fresh blocks is the kernel's first touch
// of each page. One mapping for all of them, backed by large pages where the
// kernel has them, takes one fault per large page instead of one per small
// one; untouched pages still cost nothing.
void* MapArena(size_t size)
{
    void* arena = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (arena == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // Only a hint: the result is ignored because the mapping works with small pages too.
    madvise(arena, size, MADV_HUGEPAGE);
#endif
    return arena;
}
} // namespace

void SetWebArchiveBlockAllocation(WebArchiveBlockAllocation allocation)
{
    s_BlockAllocation.store(allocation);
}

WebArchiveBlocks::~WebArchiveBlocks()
{
    Release();
}

// `m_Arena` tells the two kinds of blocks apart: slices of the mapping must not go to free.
// Without a mapping, blocks left null by a failed `Reset` are harmless to free. The zero count
// makes `Empty` true and keeps `Write` and `Read` away from the stale pointers.
void WebArchiveBlocks::Release()
{
    if (m_Arena != nullptr)
        munmap(m_Arena, m_ArenaSize);
    else
        for (size_t i = 0; i < m_Count; ++i)
            std::free(m_Blocks[i].load());
    m_Arena = nullptr;
    m_ArenaSize = 0;
    m_Count = 0;
}

bool WebArchiveBlocks::Reset(uint64_t totalSize)
{
    Release();
    // The extra block holds the remainder, and gives even an empty body one block: 250000 bytes
    // need 2 + 1 = 3 blocks, 204800 bytes also get 3, and 0 bytes get 1.
    const uint64_t count = totalSize / kBlockSize + 1;
    // Keeps `m_Count * kBlockSize` below from overflowing size_t.
    if (count > SIZE_MAX / kBlockSize)
    {
        ConsolePrint(kWebArchiveBlockAllocationFormat, static_cast<int>(kBlockSize));
        return false;
    }
    m_Count = static_cast<size_t>(count);
    m_Blocks.reset(new std::atomic<uint8_t*>[m_Count]);
    // The new array's pointers need a definite null, since `Write`, `Read` and `Release` look at
    // them even when the allocation stops halfway.
    for (size_t i = 0; i < m_Count; ++i)
        m_Blocks[i].store(nullptr);
    // All blocks at once, so that no write waits for an allocation. Once one
    // cannot be had the rest are not tried: the stream fails either way.
    const WebArchiveBlockAllocation allocation = s_BlockAllocation.load();
    if (allocation == nullptr)
    {
        m_ArenaSize = m_Count * kBlockSize;
        m_Arena = MapArena(m_ArenaSize);
        if (m_Arena == nullptr)
        {
            m_ArenaSize = 0;
            ConsolePrint(kWebArchiveBlockAllocationFormat, static_cast<int>(kBlockSize));
            return false;
        }
        for (size_t i = 0; i < m_Count; ++i)
            m_Blocks[i].store(static_cast<uint8_t*>(m_Arena) + i * kBlockSize);
        return true;
    }
    for (size_t i = 0; i < m_Count; ++i)
    {
        uint8_t* block = static_cast<uint8_t*>(allocation(kBlockSize));
        if (block == nullptr)
        {
            ConsolePrint(kWebArchiveBlockAllocationFormat, static_cast<int>(kBlockSize));
            return false;
        }
        m_Blocks[i].store(block);
    }
    return true;
}

// Splits the range at block borders, as neighbouring blocks need not be adjacent in memory. 1000
// bytes at position 102000 put 400 at the end of block 0 and 600 at the start of block 1. On
// false, the part before the failing block has already been copied.
bool WebArchiveBlocks::Write(uint64_t position, const uint8_t* bytes, size_t length)
{
    while (length > 0)
    {
        const uint64_t index = position / kBlockSize;
        const size_t offset = static_cast<size_t>(position % kBlockSize);
        if (index >= m_Count)
            return false;
        uint8_t* block = m_Blocks[index].load();
        if (block == nullptr)
            return false;
        const size_t count = std::min(length, kBlockSize - offset);
        std::memcpy(block + offset, bytes, count);
        bytes += count;
        length -= count;
        position += count;
    }
    return true;
}

// Tests that the blocks exist, not that their bytes have arrived. The memory streams keep to
// arrived bytes by listing an entry only when `AvailableSize` has reached its end.
bool WebArchiveBlocks::Read(uint64_t position, uint8_t* bytes, size_t length) const
{
    while (length > 0)
    {
        const uint64_t index = position / kBlockSize;
        const size_t offset = static_cast<size_t>(position % kBlockSize);
        if (index >= m_Count)
            return false;
        const uint8_t* block = m_Blocks[index].load();
        if (block == nullptr)
            return false;
        const size_t count = std::min(length, kBlockSize - offset);
        std::memcpy(bytes, block + offset, count);
        bytes += count;
        length -= count;
        position += count;
    }
    return true;
}

// ---------------------------------------------------------------------------

void FileStream::SetError(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    m_ErrorText = text;
    // The flag changes under the lock together with the text, so a thread that sees it set gets
    // the matching text from `ErrorText`. An empty text clears the error.
    m_HasError.store(!text.empty());
}

std::string FileStream::ErrorText() const
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    return m_ErrorText;
}

// Returns a copy, because a later parse clears and refills the list. The `blocks` pointers in the
// copy still refer to the stream, so they must not be used after it is gone.
std::vector<FileEntry> FileStream::Entries() const
{
    std::lock_guard<std::recursive_mutex> lock(m_EntryMutex);
    return m_Entries;
}

// Takes no lock itself; `ParseDirectory` holds `m_EntryMutex` while it adds entries. `m_EntryCrcs`
// grows in step with `m_Entries`, so one index serves both, and starts at the CRC of no bytes.
void FileStream::AppendEntry(const std::string& name, uint64_t start, uint64_t end, const WebArchiveBlocks* blocks)
{
    FileEntry entry;
    entry.name = name;
    entry.startOffset = start;
    entry.endOffset = end;
    entry.blocks = blocks;
    m_Entries.push_back(std::move(entry));
    m_EntryCrcs.push_back(static_cast<uint32_t>(crc32_z(0L, Z_NULL, 0)));
}

// Adds to each entry's CRC the part of the piece that falls inside it. A piece [100, 200) and an
// entry [150, 400) share [150, 200), which is 50 bytes from `bytes + 50`. The CRCs are running
// values, so pieces must come in body order and once each, after the directory has been parsed.
void FileStream::UpdateEntryCrcs(uint64_t position, const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_EntryMutex);
    const uint64_t end = position + length;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const FileEntry& entry = m_Entries[i];
        const uint64_t first = std::max(position, entry.startOffset);
        const uint64_t last = std::min(end, entry.endOffset);
        if (first < last)
            m_EntryCrcs[i] = static_cast<uint32_t>(
                crc32_z(m_EntryCrcs[i], bytes + (first - position), static_cast<size_t>(last - first)));
    }
}

std::string UrlWithoutCredentials(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t hostStart = scheme + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    // Searches backwards from the end of the host part: an '@' in the path or query is left alone,
    // and a password that itself contains '@' is removed whole.
    const size_t at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
    if (at == std::string::npos || at < hostStart)
        return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

// Reads a big-endian entry count, then per entry a zero-terminated name, a big-endian offset and a
// big-endian size. The first bad or cut-off entry ends the parse with false, but the entries added
// before it stay listed.
bool FileStream::ParseDirectory(const uint8_t* bytes, size_t length, bool reportErrors)
{
    std::lock_guard<std::recursive_mutex> lock(m_EntryMutex);
    // Starting afresh lets the directory be read repeatedly while the body arrives without
    // duplicates. It also restarts the running CRCs.
    m_Entries.clear();
    m_EntryCrcs.clear();
    const uint8_t* cursor = bytes;
    const uint8_t* end = bytes + length;
    uint32_t count = 0;
    if (!ReadBigEndianU32(cursor, end, count))
    {
        if (reportErrors)
            SetError(kWebArchiveDirectoryError);
        return false;
    }
    const uint64_t totalSize = TotalSize();
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        uint32_t offset = 0;
        uint32_t size = 0;
        if (!ReadCString(cursor, end, name) || !ReadBigEndianU32(cursor, end, offset) ||
            !ReadBigEndianU32(cursor, end, size))
        {
            if (reportErrors)
                SetError(kWebArchiveDirectoryError);
            return false;
        }
        const std::string normalised = NormalizePath(name, kNormalizePathRelative);
        // Summed in 64 bits: offset 4294967295 with size 1 gives 4294967296 and fails the range
        // test, where a 32-bit sum would wrap to 0 and pass.
        const uint64_t entryEnd = static_cast<uint64_t>(offset) + size;
        if (!IsAcceptableEntryName(normalised) || entryEnd > totalSize)
        {
            if (reportErrors)
                SetError(kWebArchiveDirectoryError);
            return false;
        }
        AddFileEntry(normalised, offset, entryEnd);
    }
    return true;
}

// True does not mean that a directory was read: a stream without blocks, or a streaming one
// without bytes yet, also returns true.
bool FileStream::ReadDirectoryFromBlocks(bool streaming)
{
    const WebArchiveBlocks* blocks = Blocks();
    const uint64_t available = AvailableSize();
    if (blocks == nullptr)
        return true;
    if (available == 0 || blocks->FirstBlock() == nullptr)
    {
        if (streaming)
            return true;
        // The body ended before its directory's entry count.
        if (!HasError())
            SetError(kWebArchiveDirectoryError);
        return false;
    }
    // While streaming, an incomplete directory is no error; setting one and
    // clearing it again would let the decompression thread fail the download
    // in between, or bury an error that it stored meanwhile.
    const size_t length = static_cast<size_t>(std::min<uint64_t>(available, WebArchiveBlocks::kBlockSize));
    return ParseDirectory(blocks->FirstBlock(), length, !streaming);
}

// Computes one CRC over the entries' bytes joined in directory order; the directory itself is not
// part of it. An error already stored is kept, since it comes before any mismatch.
void FileStream::CheckCRC()
{
    if (m_ExpectedCrc == 0 || HasError())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_EntryMutex);
    uLong crc = crc32_z(0L, Z_NULL, 0);
    std::vector<uint8_t> piece;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const FileEntry& entry = m_Entries[i];
        if (entry.blocks == nullptr)
        {
            // Without blocks the bytes are gone, but combining the entry's own CRC and length
            // gives the same value as running over its bytes here.
            crc = crc32_combine(crc, m_EntryCrcs[i], static_cast<z_off_t>(entry.endOffset - entry.startOffset));
            continue;
        }
        uint64_t position = entry.startOffset;
        while (position < entry.endOffset)
        {
            // Goes through a small buffer, as an entry may span blocks: 150000 bytes are read as
            // 65536, 65536 and 18928.
            const size_t count = static_cast<size_t>(std::min<uint64_t>(entry.endOffset - position, 65536));
            piece.resize(count);
            if (!entry.blocks->Read(position, piece.data(), count))
            {
                SetError(kWebArchiveDirectoryError);
                return;
            }
            crc = crc32_z(crc, piece.data(), count);
            position += count;
        }
    }
    if (static_cast<uint32_t>(crc) != m_ExpectedCrc)
        SetError(FormatString(kWebArchiveCrcMismatchFormat, m_ExpectedCrc, static_cast<uint32_t>(crc)));
}

// The first entry of that name wins. Entries without blocks are passed over, so a disk-cache
// stream's entries give false; an empty entry gives true and no bytes.
bool FileStream::ReadEntry(const std::string& name, std::vector<uint8_t>& bytes) const
{
    std::lock_guard<std::recursive_mutex> lock(m_EntryMutex);
    for (const FileEntry& entry : m_Entries)
    {
        if (entry.name != name || entry.blocks == nullptr)
            continue;
        bytes.resize(static_cast<size_t>(entry.endOffset - entry.startOffset));
        return entry.blocks->Read(entry.startOffset, bytes.data(), bytes.size());
    }
    return false;
}

// ---------------------------------------------------------------------------

void CompressedFileStream::Feed(const uint8_t* bytes, size_t length)
{
    if (HasError())
        return;
    if (m_Decoder.IsSetUp())
    {
        Decode(bytes, length);
        return;
    }
    // The first piece has to hold the whole header; a header split over two pieces is not put
    // together but fails the stream.
    if (length < kWebArchiveLzmaHeaderSize)
    {
        SetError(FormatString(kWebArchiveLzmaHeaderTooShortFormat, static_cast<int>(length),
                              static_cast<int>(kWebArchiveLzmaHeaderSize)));
        return;
    }
    const int setup = m_Decoder.Setup(bytes);
    if (setup != 0)
    {
        SetError(FormatString(kWebArchiveLzmaPropertiesFormat, setup, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]));
        return;
    }
    uint32_t totalSize = 0;
    // The uncompressed size follows the properties, lowest byte first: 00 10 00 00 is 4096.
    for (int i = 0; i < 4; ++i)
        totalSize |= uint32_t(bytes[LzmaBodyDecoder::kPropertiesSize + i]) << (8 * i);
    m_TotalSize.store(totalSize);
    // Set after the size, so that whoever sees the flag does not read the initial 0 as the body's
    // size.
    m_TotalSizeKnown.store(true);
    m_OutputBuffer.reset(new uint8_t[kOutputBufferSize]);
    Decode(bytes + kWebArchiveLzmaHeaderSize, length - kWebArchiveLzmaHeaderSize);
}

// Decodes the piece in rounds of at most one output buffer. `out` and `in` go in as room and input
// left and come back as bytes produced and consumed.
void CompressedFileStream::Decode(const uint8_t* bytes, size_t length)
{
    size_t consumed = 0;
    while (!HasError())
    {
        const uint64_t total = m_TotalSize.load();
        const uint64_t decoded = m_DecodedSize.load();
        size_t out = kOutputBufferSize;
        bool finishAtEnd = false;
        // The last round asks for exactly what is missing and tells the decoder that the body ends
        // there. With a total of 600000, two full rounds reach 524288 and the third asks for
        // 75712.
        if (total < decoded + kOutputBufferSize)
        {
            out = static_cast<size_t>(total - decoded);
            finishAtEnd = true;
        }
        size_t in = length - consumed;
        if (!m_Decoder.Decode(m_OutputBuffer.get(), out, bytes + consumed, in, finishAtEnd))
        {
            SetError(kWebArchiveDecompressionError);
            return;
        }
        // No output means that the piece is used up or the body is complete.
        if (out == 0)
            return;
        WriteDecompressed(out);
        if (HasError())
            return;
        // Raised only after the write: `WriteDecompressed` takes the old value as its position,
        // and the main thread must not see a size whose bytes are not stored yet.
        m_DecodedSize.store(decoded + out);
        consumed += in;
    }
}

// For when no more input will be decoded, as `Decode` writes into the buffer dropped here.
void CompressedFileStream::ReleaseDecoder()
{
    m_OutputBuffer.reset();
    m_Decoder.Release();
}

// ---------------------------------------------------------------------------

void CompressedFileStreamMemory::AddFileEntry(const std::string& name, uint64_t start, uint64_t end)
{
    // An entry still arriving is left out without failing the parse, and appears when the
    // directory is read again later. With 4096 bytes available, [1000, 5000) is not listed yet.
    if (AvailableSize() >= end)
        AppendEntry(name, start, end, &m_Blocks);
}

void CompressedFileStreamMemory::WriteDecompressed(size_t length)
{
    // The first write allocates for the whole body; `Feed` has stored the total size from the
    // header by then.
    if (m_Blocks.Empty() && !m_Blocks.Reset(TotalSize()))
    {
        SetError(kBlockAllocationError);
        return;
    }
    if (!m_Blocks.Write(AvailableSize(), OutputBuffer(), length))
        SetError(kBlockAllocationError);
}

void CompressedFileStreamMemory::Finish()
{
    // The directory comes first because `CheckCRC` walks the entries it lists. Its result can be
    // ignored: a failure is in the error text, which makes `CheckCRC` return at once.
    ReadDirectoryFromBlocks(false);
    CheckCRC();
    ReleaseDecoder();
}

// Drops only the decoder's memory; the blocks last as long as the stream, so entries that point to
// them stay valid.
void CompressedFileStreamMemory::Discard()
{
    ReleaseDecoder();
}

// ---------------------------------------------------------------------------

void UncompressedFileStream::AddFileEntry(const std::string& name, uint64_t start, uint64_t end)
{
    if (AvailableSize() >= end)
        AppendEntry(name, start, end, &m_Blocks);
}

void UncompressedFileStream::Feed(const uint8_t* bytes, size_t length)
{
    if (HasError())
        return;
    // Sized from the expected size, which therefore has to be set before the first piece arrives.
    if (m_Blocks.Empty() && !m_Blocks.Reset(TotalSize()))
    {
        SetError(kBlockAllocationError);
        return;
    }
    const uint64_t position = m_ReceivedSize.load();
    const uint64_t received = position + length;
    if (received > TotalSize())
    {
        // The raised size makes the final length check fail.
        m_ReceivedSize.store(received);
        ErrorString(FormatString(kWebArchiveMoreThanExpectedFormat, static_cast<int>(received),
                                 static_cast<int>(TotalSize())));
        return;
    }
    if (!m_Blocks.Write(position, bytes, length))
    {
        SetError(kBlockAllocationError);
        return;
    }
    // Published after the copy, so that a directory read on the main thread finds the bytes below
    // this size in place.
    m_ReceivedSize.store(received);
}

// Like the compressed stream's, with no decoder to release: the entries must be listed before
// their CRC can be checked.
void UncompressedFileStream::Finish()
{
    ReadDirectoryFromBlocks(false);
    CheckCRC();
}
