#pragma once
// Whole streamed archives for the reader's tests, and a reader held the way
// the download holds it.
#include <chrono>
#include <functional>
#include <thread>
#include <vector>
#include "Runtime/Streaming/TestSupport/LzmaAloneBytes.h"
#include "Runtime/Streaming/TestSupport/WebArchiveBytes.h"
#include "Runtime/Streaming/WebStream.h"
#include "Runtime/Streaming/WebStreamReader.h"

namespace web_archive_test
{
inline std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        // Half text-like runs, half noise: compressible, but not trivially.
        bytes[i] = (i / 64) % 2 == 0 ? static_cast<uint8_t>('a' + (i % 26)) : static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

struct Archive
{
    std::vector<DirectoryEntry> entries;
    std::vector<uint8_t> body;  // uncompressed
    std::vector<uint8_t> bytes; // the whole download
};

// Three entries in two levels: the first level needs the first entry, the
// second the whole body.
inline Archive MakeArchive(bool compressed, bool knownSize = true, uint32_t formatVersion = 3)
{
    Archive archive;
    archive.entries = {{"level0", PatternBytes(200000, 1)}, {"a//b/./c", PatternBytes(70000, 2)},
                       {"../../x", PatternBytes(123457, 3)}};
    archive.body = BodyBytes(archive.entries);
    const uint32_t firstLevelEnd = static_cast<uint32_t>(archive.body.size() - 70000 - 123457);
    std::vector<uint8_t> stored = archive.body;
    if (compressed)
    {
        stored = XzLzmaAlone(archive.body);
        if (knownSize)
            SetLzmaAloneSize(stored, archive.body.size());
    }
    HeaderFields fields;
    fields.signature = compressed ? "OrvelWeb" : "OrvelRaw";
    fields.formatVersion = formatVersion;
    fields.levelsRequired = 1;
    fields.levels = {{0, firstLevelEnd}, {0, static_cast<uint32_t>(archive.body.size())}};
    const size_t headerSize = fields.Bytes().size();
    fields.completeFileSize = static_cast<uint32_t>(headerSize + stored.size());
    archive.bytes = fields.Bytes();
    archive.bytes.insert(archive.bytes.end(), stored.begin(), stored.end());
    return archive;
}

// An archive of `body` (stored as it is, or LZMA-coded with its size) behind
// a header of one level that asks for no body bytes.
inline std::vector<uint8_t> ArchiveAroundBody(bool compressed, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> stored = body;
    if (compressed)
    {
        stored = XzLzmaAlone(body);
        SetLzmaAloneSize(stored, body.size());
    }
    HeaderFields fields;
    fields.signature = compressed ? "OrvelWeb" : "OrvelRaw";
    fields.levels = {{0, 0}};
    fields.completeFileSize = static_cast<uint32_t>(fields.Bytes().size() + stored.size());
    std::vector<uint8_t> bytes = fields.Bytes();
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return bytes;
}

// The download's bytes up to the end of the archive's header: a download cut
// off there.
inline std::vector<uint8_t> HeaderOnly(std::vector<uint8_t> bytes)
{
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size()) == kWebStreamHeaderParsed)
        bytes.resize(header.headerSize);
    return bytes;
}

// Holds a reader made the way the download makes it, and releases it.
struct Reader
{
    explicit Reader(uint32_t crc = 0, const char* url = nullptr, uint32_t version = 0)
    {
        stream = static_cast<WebStreamReader*>(WebStream::Create(url, version, crc));
        stream->AddReference();
    }
    ~Reader() { stream->Release(); }
    void FeedAll(const std::vector<uint8_t>& bytes, size_t piece)
    {
        for (size_t at = 0; at < bytes.size(); at += piece)
        {
            const size_t count = std::min(piece, bytes.size() - at);
            stream->Feed(bytes.data() + at, count, at + count == bytes.size());
        }
    }
    WebStreamReader* stream;
};

inline bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 400; ++i)
    {
        UpdateWebStreams();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace web_archive_test
