/*
 * Decodes the web archive's header and body directory from bytes in memory, and computes the
 * checksum over the directory's entries. ReadCString and ReadBigEndianU32 check bounds and advance
 * a cursor; both parsers chain them in field order. The header parser keeps no state between
 * calls, so after needs-more-data it is called again with a longer range from the archive's first
 * byte. ComputeWebArchiveCrc walks the entries that ReadWebArchiveDirectory fills.
 */
#include "Runtime/Streaming/WebArchiveFormat.h"
#include <algorithm>
#include <cstring>
#include <zlib.h>
#include "Runtime/Core/Files.h"

const char kWebArchiveHeaderError[] = "Invalid Orvel Web File (Can't parse header).";
const char kWebArchiveDirectoryError[] = "Invalid Orvel Web File (Can't read Directory).";
const char kWebArchiveLzmaHeaderTooShortFormat[] = "Invalid Orvel Web File (LZMA header to short, got %d, needed %d).";
const char kWebArchiveLzmaPropertiesFormat[] =
    "Invalid Orvel Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)";
const char kWebArchiveDecompressionError[] = "Invalid Orvel Web File (Decompression Failure).";
const char kWebArchiveBadLength[] = "Bad file length.";
const char kWebArchiveCrcMismatchFormat[] =
    "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle";

namespace
{
const char kCompressedSignature[] = "OrvelWeb";
const char kStoredSignature[] = "OrvelRaw";
constexpr size_t kLevelPairSize = 8;
} // namespace

bool ReadCString(const uint8_t*& cursor, const uint8_t* end, std::string& text)
{
    if (cursor >= end)
        return false;
    const void* zero = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (zero == nullptr)
        return false;
    const uint8_t* terminator = static_cast<const uint8_t*>(zero);
    text.assign(reinterpret_cast<const char*>(cursor), static_cast<size_t>(terminator - cursor));
    cursor = terminator + 1;
    return true;
}

bool ReadBigEndianU32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    // Compares the distance left rather than forming cursor + 4, which could point past the
    // buffer. On failure neither cursor nor value changes.
    if (cursor > end || end - cursor < 4)
        return false;
    value = (uint32_t(cursor[0]) << 24) | (uint32_t(cursor[1]) << 16) | (uint32_t(cursor[2]) << 8) | uint32_t(cursor[3]);
    cursor += 4;
    return true;
}

WebStreamHeaderResult ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* first, const uint8_t* end)
{
    const uint8_t* cursor = first;
    std::string signature;
    if (!ReadCString(cursor, end, signature))
    {
        // Until the signature's zero arrives, bytes that can no longer grow
        // into either signature already tell that this is no archive: a
        // differing byte, or a ninth byte that is not the zero (text that
        // only starts like a signature would else be probed whole at every
        // piece of its download).
        static_assert(sizeof(kCompressedSignature) == sizeof(kStoredSignature));
        const size_t length = static_cast<size_t>(end - first);
        if (length == 0)
            return kWebStreamHeaderNeedsMoreData;
        if (length >= sizeof(kCompressedSignature))
            return kWebStreamHeaderNotAnArchive;
        // Compares at most 8 characters, without the terminating zero: "Orv" fits both signatures
        // and "OrvelR" the stored one, so both ask for more, while "OrvelX" fits neither and is
        // rejected.
        const bool couldBeCompressed = std::memcmp(first, kCompressedSignature, std::min(length, sizeof(kCompressedSignature) - 1)) == 0;
        const bool couldBeStored = std::memcmp(first, kStoredSignature, std::min(length, sizeof(kStoredSignature) - 1)) == 0;
        return (couldBeCompressed || couldBeStored) ? kWebStreamHeaderNeedsMoreData : kWebStreamHeaderNotAnArchive;
    }
    if (signature != kCompressedSignature && signature != kStoredSignature)
        return kWebStreamHeaderNotAnArchive;
    header.compressed = signature == kCompressedSignature;

    // The chain stops at the first field that runs out, with the earlier ones already written, so
    // the header's contents count only when the result is kWebStreamHeaderParsed.
    if (!ReadBigEndianU32(cursor, end, header.formatVersion) || !ReadCString(cursor, end, header.firstText) ||
        !ReadCString(cursor, end, header.secondText) || !ReadBigEndianU32(cursor, end, header.reservedValue) ||
        !ReadBigEndianU32(cursor, end, header.headerSize))
        return kWebStreamHeaderNeedsMoreData;
    if (header.headerSize > static_cast<uint64_t>(end - first))
        return kWebStreamHeaderNeedsMoreData;

    uint32_t levelCount = 0;
    if (!ReadBigEndianU32(cursor, end, header.levelsRequired) || !ReadBigEndianU32(cursor, end, levelCount))
        return kWebStreamHeaderNeedsMoreData;
    // More bytes cannot cure this: WebArchiveLevelsAvailable never returns more than the table's
    // length, so the required count would stay out of reach.
    if (header.levelsRequired > levelCount)
        return kWebStreamHeaderNotAnArchive;
    // The count comes from the download: the table must fit in what is here
    // before anything is sized from it.
    if (static_cast<uint64_t>(levelCount) * kLevelPairSize > static_cast<uint64_t>(end - cursor))
        return kWebStreamHeaderNeedsMoreData;
    // The check above multiplies in 64 bits, since a count of 0x20000000 times 8 would wrap to 0
    // in 32. It also proves the whole table present, so the reads below cannot fail and their
    // results are ignored.
    header.levels.resize(levelCount);
    for (std::pair<uint32_t, uint32_t>& level : header.levels)
    {
        ReadBigEndianU32(cursor, end, level.first);
        ReadBigEndianU32(cursor, end, level.second);
    }

    if (header.formatVersion < 2)
        header.completeFileSize = 0;
    else
    {
        if (!ReadBigEndianU32(cursor, end, header.completeFileSize))
            return kWebStreamHeaderNeedsMoreData;
        // From version 3 on one more word must be present; its value is dropped.
        uint32_t trailing = 0;
        if (header.formatVersion >= 3 && !ReadBigEndianU32(cursor, end, trailing))
            return kWebStreamHeaderNeedsMoreData;
    }
    header.headerComplete = true;
    return kWebStreamHeaderParsed;
}

uint32_t WebArchiveLevelsAvailable(const WebStreamHeader& header, uint64_t bodyBytesAvailable)
{
    uint32_t available = 0;
    for (const std::pair<uint32_t, uint32_t>& level : header.levels)
    {
        // Stops at the first gap: with needs of 100, 300 and 200 and 250 bytes at hand the answer
        // is 1, though the third level alone would fit.
        if (level.second > bodyBytesAvailable)
            break;
        ++available;
    }
    return available;
}

bool ReadWebArchiveDirectory(const uint8_t* body, size_t length, std::vector<WebArchiveEntry>& entries)
{
    entries.clear();
    const uint8_t* cursor = body;
    const uint8_t* end = body + length;
    uint32_t count = 0;
    if (!ReadBigEndianU32(cursor, end, count))
        return false;
    // Each entry takes at least a zero byte and two words.
    if (static_cast<uint64_t>(count) * 9 > static_cast<uint64_t>(end - cursor))
        return false;
    // The check above bounds this allocation by the bytes present: 90 bytes after the count allow
    // at most 10 entries. Longer names can still run out in the loop.
    entries.resize(count);
    for (WebArchiveEntry& entry : entries)
    {
        std::string name;
        if (!ReadCString(cursor, end, name) || !ReadBigEndianU32(cursor, end, entry.offset) ||
            !ReadBigEndianU32(cursor, end, entry.size))
        {
            entries.clear();
            return false;
        }
        entry.name = NormalizePath(name, kNormalizePathRelative);
    }
    return true;
}

bool ComputeWebArchiveCrc(const uint8_t* body, size_t length, const std::vector<WebArchiveEntry>& entries,
                          uint32_t& crc)
{
    uLong running = crc32_z(0L, Z_NULL, 0);
    for (const WebArchiveEntry& entry : entries)
    {
        // Added in 64 bits: offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and pass.
        // This early return leaves crc untouched.
        if (static_cast<uint64_t>(entry.offset) + entry.size > length)
            return false;
        // Carrying the running value on gives the CRC of the entries' bytes joined together, so
        // their order matters.
        running = crc32_z(running, body + entry.offset, entry.size);
    }
    crc = static_cast<uint32_t>(running);
    return true;
}
