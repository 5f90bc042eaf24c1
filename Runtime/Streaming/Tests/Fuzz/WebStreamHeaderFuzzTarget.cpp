// Fuzz entry point of the streamed web archive's format: the input is the
// start of a download. Its header is parsed; once parsed, the body after the
// header size has its directory read, its levels counted and its CRC taken.
// Hostile bytes must give answers only, and a parsed header must hold
// together.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Runtime/Streaming/WebArchiveFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebStreamHeader header;
    const WebStreamHeaderResult result = ParseWebStreamHeader(header, data, data + size);
    if (result != kWebStreamHeaderParsed)
    {
        if (header.headerComplete)
            std::abort();
        return 0;
    }
    if (!header.headerComplete || header.levels.size() < header.levelsRequired || header.headerSize > size)
        std::abort();

    const uint8_t* body = data + header.headerSize;
    const size_t bodySize = size - header.headerSize;
    if (WebArchiveLevelsAvailable(header, bodySize) > header.levels.size())
        std::abort();
    std::vector<WebArchiveEntry> entries;
    if (ReadWebArchiveDirectory(body, std::min(bodySize, kWebArchiveDirectoryReadLimit), entries))
    {
        uint32_t crc = 0;
        ComputeWebArchiveCrc(body, bodySize, entries, crc);
    }
    else if (!entries.empty())
        std::abort();
    return 0;
}
