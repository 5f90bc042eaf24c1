#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The streamed web archive: a big-endian header (signature, version, two
// texts, the header size, the level table and, from version 2 on, the whole
// archive's size), then a body that is stored ("OrvelRaw") or LZMA-coded
// ("OrvelWeb"). The uncompressed body starts with a directory of named
// files. A download can use the archive's leading levels while the rest
// still arrives.

struct WebStreamHeader
{
    uint32_t formatVersion = 0;
    std::string firstText;
    std::string secondText;
    uint32_t reservedValue = 0;
    uint32_t headerSize = 0;
    // 0 for version 1 headers, which do not carry it.
    uint32_t completeFileSize = 0;
    uint32_t levelsRequired = 0;
    // Per level: (kept, uncompressed body bytes needed for the level).
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    bool headerComplete = false;
    bool compressed = false;
};

enum WebStreamHeaderResult
{
    kWebStreamHeaderParsed = 0,
    kWebStreamHeaderNeedsMoreData = 1,
    kWebStreamHeaderNotAnArchive = 2,
};

// Parses the bytes in [first, end), which start at the archive's first
// byte. Needs-more-data whenever a field runs past `end` or the header size
// exceeds the bytes at hand; not-an-archive for another signature or fewer
// levels than required. A level count whose table cannot fit in the bytes
// left asks for more data before anything is sized from it.
WebStreamHeaderResult ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* first, const uint8_t* end);

// Reads up to a zero byte before `end` and moves the cursor past it; false,
// with the cursor unmoved, when there is none.
bool ReadCString(const uint8_t*& cursor, const uint8_t* end, std::string& text);
// Four bytes as a big-endian value when they lie before `end`.
bool ReadBigEndianU32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);

// Bytes of the LZMA-alone prefix of a compressed body: 5 property bytes and
// the 8-byte little-endian uncompressed size (only its low word counts).
constexpr size_t kWebArchiveLzmaHeaderSize = 13;
// The directory must lie in this many leading bytes of an in-memory body.
constexpr size_t kWebArchiveDirectoryReadLimit = 102400;

// The levels whose required body size is available now, counted from the
// first up to the first one not yet satisfied.
uint32_t WebArchiveLevelsAvailable(const WebStreamHeader& header, uint64_t bodyBytesAvailable);

struct WebArchiveEntry
{
    std::string name;  // normalised, relative
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The directory at the start of an uncompressed body, entries in listed
// order. False (entries emptied) when a count, name, offset or size runs
// past `length`.
bool ReadWebArchiveDirectory(const uint8_t* body, size_t length, std::vector<WebArchiveEntry>& entries);

// The zlib CRC-32 over every entry's bytes [offset, offset + size), entry
// by entry in directory order; 0 for no entries. Entries must lie inside
// the body (`length`); false when one does not.
bool ComputeWebArchiveCrc(const uint8_t* body, size_t length, const std::vector<WebArchiveEntry>& entries,
                          uint32_t& crc);

// The reading parts' error texts, given to the download as they are.
extern const char kWebArchiveHeaderError[];
extern const char kWebArchiveDirectoryError[];
extern const char kWebArchiveLzmaHeaderTooShortFormat[];
extern const char kWebArchiveLzmaPropertiesFormat[];
extern const char kWebArchiveDecompressionError[];
extern const char kWebArchiveBadLength[];
extern const char kWebArchiveCrcMismatchFormat[];
