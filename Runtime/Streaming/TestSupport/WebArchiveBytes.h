/*
 * Appends big-endian words and zero-terminated text to byte vectors to build an archive header and
 * an uncompressed body. A header starts from usable defaults; a test changes the fields it cares
 * about and then asks for the bytes. The body builder works from a list of named entries and
 * counts its offsets from the start of the body, not of the archive. Values are written as given,
 * so a header may contradict itself where a test wants that.
 */
#pragma once
// Streamed web archives built byte by byte, so that tests and fuzz seeds
// describe headers and directories in the format's own terms.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace web_archive_test
{
inline void AppendBigEndian(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}
inline void AppendText(std::vector<uint8_t>& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

struct HeaderFields
{
    std::string signature = "OrvelRaw";
    uint32_t formatVersion = 3;
    std::string firstText = "3.x.x";
    std::string secondText = "1.0.0f1";
    uint32_t reservedValue = 0;
    // 0: the size of the fields themselves (plus `padding`).
    uint32_t headerSize = 0;
    uint32_t padding = 0;
    uint32_t levelsRequired = 1;
    // Written as the level count unless `levelCount` overrides it.
    std::vector<std::pair<uint32_t, uint32_t>> levels = {{0, 0}};
    // Negative means not overridden. The wider signed type leaves room for a forced count of any
    // 32-bit value, 0 included, even one that disagrees with the pairs written.
    int64_t levelCount = -1;
    uint32_t completeFileSize = 0;
    uint32_t trailingValue = 0xCAFEF00D;

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        AppendText(bytes, signature);
        AppendBigEndian(bytes, formatVersion);
        AppendText(bytes, firstText);
        AppendText(bytes, secondText);
        AppendBigEndian(bytes, reservedValue);
        // The texts vary in length, so the position is noted here; with the defaults it is 9 + 4 +
        // 6 + 8 + 4 = 31.
        const size_t headerSizeAt = bytes.size();
        AppendBigEndian(bytes, headerSize);
        AppendBigEndian(bytes, levelsRequired);
        AppendBigEndian(bytes, levelCount >= 0 ? static_cast<uint32_t>(levelCount) : static_cast<uint32_t>(levels.size()));
        for (const auto& [first, second] : levels)
        {
            AppendBigEndian(bytes, first);
            AppendBigEndian(bytes, second);
        }
        if (formatVersion >= 2)
            AppendBigEndian(bytes, completeFileSize);
        if (formatVersion >= 3)
            AppendBigEndian(bytes, trailingValue);
        // Padding comes before the size is measured, so a computed header size includes it.
        bytes.resize(bytes.size() + padding, 0);
        if (headerSize == 0)
        {
            // Overwrites the 0 written above. The defaults make 59 bytes, stored as 0, 0, 0, 59.
            const uint32_t size = static_cast<uint32_t>(bytes.size());
            for (int i = 0; i < 4; ++i)
                bytes[headerSizeAt + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        }
        return bytes;
    }
};

struct DirectoryEntry
{
    std::string name;
    std::vector<uint8_t> data;
};

// An uncompressed body: the directory, then each entry's data in listed order.
inline std::vector<uint8_t> BodyBytes(const std::vector<DirectoryEntry>& entries)
{
    // The first data offset must be known before the directory is written. One entry named "a"
    // gives 4 + (1 + 1 + 8) = 14, so its data starts at byte 14.
    size_t directorySize = 4;
    for (const DirectoryEntry& entry : entries)
        directorySize += entry.name.size() + 1 + 8;
    std::vector<uint8_t> body;
    AppendBigEndian(body, static_cast<uint32_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(directorySize);
    for (const DirectoryEntry& entry : entries)
    {
        AppendText(body, entry.name);
        AppendBigEndian(body, offset);
        AppendBigEndian(body, static_cast<uint32_t>(entry.data.size()));
        // An entry without data leaves the offset alone and shares it with the next one.
        offset += static_cast<uint32_t>(entry.data.size());
    }
    for (const DirectoryEntry& entry : entries)
        body.insert(body.end(), entry.data.begin(), entry.data.end());
    return body;
}
} // namespace web_archive_test
