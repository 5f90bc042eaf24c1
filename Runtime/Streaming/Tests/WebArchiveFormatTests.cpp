// The streamed web archive's header, directory, level accounting and CRC.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Streaming/TestSupport/WebArchiveBytes.h"
#include "Runtime/Streaming/WebArchiveFormat.h"

using namespace web_archive_test;

namespace
{
// Passes the whole vector as a begin and end pointer pair. The caller keeps the header, so a test
// can also look at what a parse that did not finish left in it.
WebStreamHeaderResult Parse(const std::vector<uint8_t>& bytes, WebStreamHeader& header)
{
    return ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
}
// For tests that only need the result; the header filled on the way is thrown away.
WebStreamHeaderResult Parse(const std::vector<uint8_t>& bytes)
{
    WebStreamHeader header;
    return Parse(bytes, header);
}
// Copies the first `length` bytes, as if the download had got no further. `length` must not exceed
// the size, since the iterator would run past the end.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t length)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + length);
}
// Where the second text's zero byte lies in a header's bytes.
size_t SecondTextZero(const HeaderFields& fields)
{
    // Signature and its zero, the four-byte version, the first text and its zero, then the second
    // text's length. With "OrvelWeb", "3.x.x" and "1.0.0f1" that is 8 + 1 + 4 + 5 + 1 + 7 = 26.
    return fields.signature.size() + 1 + 4 + fields.firstText.size() + 1 + fields.secondText.size();
}
} // namespace

TEST(WebStreamHeaderParse, ReadsEveryFieldOfBothSignaturesAndSkipsToTheHeaderSize)
{
    for (const char* signature : {"OrvelWeb", "OrvelRaw"})
    {
        SCOPED_TRACE(signature);
        HeaderFields fields;
        fields.signature = signature;
        fields.reservedValue = 77;
        fields.levelsRequired = 2;
        // Each pair's second number is the byte count the level needs. All six numbers differ, so
        // a swapped or shifted read would show.
        fields.levels = {{1, 100}, {2, 250}, {3, 900}};
        fields.completeFileSize = 4242;
        // Twelve bytes behind the last field make the declared header size differ from the place
        // where the fields end.
        fields.padding = 12;
        const std::vector<uint8_t> bytes = fields.Bytes();
        WebStreamHeader header;
        ASSERT_EQ(Parse(bytes, header), kWebStreamHeaderParsed);
        EXPECT_TRUE(header.headerComplete);
        EXPECT_EQ(header.compressed, std::string(signature) == "OrvelWeb");
        EXPECT_EQ(header.formatVersion, 3u);
        EXPECT_EQ(header.firstText, "3.x.x");
        EXPECT_EQ(header.secondText, "1.0.0f1");
        EXPECT_EQ(header.reservedValue, 77u);
        EXPECT_EQ(header.headerSize, bytes.size()) << "the padding belongs to the header";
        EXPECT_EQ(header.levelsRequired, 2u);
        EXPECT_EQ(header.levels, fields.levels);
        EXPECT_EQ(header.completeFileSize, 4242u);
    }
}

TEST(WebStreamHeaderParse, EveryTruncationAsksForMoreData)
{
    HeaderFields fields;
    fields.levels = {{0, 10}, {0, 20}};
    const std::vector<uint8_t> bytes = fields.Bytes();
    // Starts at zero, so an empty range must wait too, and stops one short of the full length,
    // which would parse.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        WebStreamHeader header;
        EXPECT_EQ(Parse(Prefix(bytes, length), header), kWebStreamHeaderNeedsMoreData) << length;
        // The flag must stay false on every early return, as fields read before the data ran out
        // may already be filled in.
        EXPECT_FALSE(header.headerComplete) << length;
    }
    // Stopping just before the second text's zero is an archive still arriving.
    EXPECT_EQ(Parse(Prefix(bytes, SecondTextZero(fields))), kWebStreamHeaderNeedsMoreData);
    // One byte further the text is complete, but the fields behind it are still missing, so the
    // answer does not change.
    EXPECT_EQ(Parse(Prefix(bytes, SecondTextZero(fields) + 1)), kWebStreamHeaderNeedsMoreData);
}

TEST(WebStreamHeaderParse, AHeaderSizeBeyondTheBytesWaitsEvenWithEveryFieldPresent)
{
    HeaderFields fields;
    const size_t fieldBytes = fields.Bytes().size();
    // Declares one byte more than the fields take. The assertion below confirms that this changes
    // only the number written and not the length.
    fields.headerSize = static_cast<uint32_t>(fieldBytes + 1);
    const std::vector<uint8_t> bytes = fields.Bytes();
    ASSERT_EQ(bytes.size(), fieldBytes);
    EXPECT_EQ(Parse(bytes), kWebStreamHeaderNeedsMoreData);
    std::vector<uint8_t> oneMore = bytes;
    // Now the range ends exactly at the declared size, which is enough; no byte beyond the header
    // is needed.
    oneMore.push_back(0);
    EXPECT_EQ(Parse(oneMore), kWebStreamHeaderParsed);
}

TEST(WebStreamHeaderParse, MoreLevelsRequiredThanListedIsNoArchiveBeforeTheTableIsRead)
{
    HeaderFields fields;
    // Three levels required of two listed can never be met, however much data follows, so waiting
    // would be pointless.
    fields.levelsRequired = 3;
    fields.levels = {{0, 1}, {0, 2}};
    const std::vector<uint8_t> bytes = fields.Bytes();
    EXPECT_EQ(Parse(bytes), kWebStreamHeaderNotAnArchive);
    // The table, the size and the trailing word are not there yet, and the
    // answer is the same: the count decides first.
    fields.headerSize = 1;
    // Drops two table entries of 8 bytes and the two closing words, 24 bytes in all, so the data
    // ends right after the level count. The header size of 1 keeps the size check from asking for
    // more.
    const std::vector<uint8_t> cut = Prefix(fields.Bytes(), bytes.size() - 2 * 8 - 8);
    EXPECT_EQ(Parse(cut), kWebStreamHeaderNotAnArchive);
}

TEST(WebStreamHeaderParse, ZeroLevelsParse)
{
    HeaderFields fields;
    fields.levelsRequired = 0;
    fields.levels = {};
    WebStreamHeader header;
    ASSERT_EQ(Parse(fields.Bytes(), header), kWebStreamHeaderParsed);
    EXPECT_TRUE(header.levels.empty());
    // Without levels the count stays 0 for any number of bytes, so it cannot tell that an archive
    // is complete.
    EXPECT_EQ(WebArchiveLevelsAvailable(header, 1000), 0u);
}

TEST(WebStreamHeaderParse, TheVersionDecidesTheFieldsAfterTheTable)
{
    // Version 1 ends with the table, version 2 adds the complete file size and version 3 one more
    // word. Version 9 stands for later ones, which are read like version 3.
    const struct
    {
        uint32_t version;
        uint32_t expectedSize;
        size_t wordsAfterTable;
    } cases[] = {{1, 0, 0}, {2, 555, 1}, {3, 555, 2}, {9, 555, 2}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.version);
        HeaderFields fields;
        fields.formatVersion = entry.version;
        fields.completeFileSize = 555;
        std::vector<uint8_t> bytes = fields.Bytes();
        WebStreamHeader header;
        // A value left from earlier use: for version 1, which has no such field, the parser must
        // set it to 0 and not leave the 99.
        header.completeFileSize = 99;
        ASSERT_EQ(Parse(bytes, header), kWebStreamHeaderParsed);
        EXPECT_EQ(header.completeFileSize, entry.expectedSize);
        // Each word the version adds is read: without it the header waits.
        if (entry.wordsAfterTable > 0)
        {
            // With a declared size of 1 the header size is reached at once, so only the last
            // word's missing byte can make the parser wait.
            fields.headerSize = 1;
            const std::vector<uint8_t> full = fields.Bytes();
            EXPECT_EQ(Parse(Prefix(full, full.size() - 1)), kWebStreamHeaderNeedsMoreData);
        }
    }
    // A version 1 header followed by more bytes still ends after its table.
    HeaderFields version1;
    version1.formatVersion = 1;
    // Eight bytes are just enough for the two words a version 3 header would have there, so the
    // version alone keeps them from being read.
    version1.padding = 8;
    WebStreamHeader header;
    ASSERT_EQ(Parse(version1.Bytes(), header), kWebStreamHeaderParsed);
    EXPECT_EQ(header.completeFileSize, 0u);
}

TEST(WebStreamHeaderParse, OtherDataIsNoArchive)
{
    // The lengths are given because a string built from a bare literal would stop at the first
    // zero byte. "OrvelWebs" begins with a whole signature, but its ninth byte is an 's' where the
    // zero must be.
    const std::vector<std::string> texts = {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::string("OrvelZip\0xxxx", 13),
                                            std::string("OrvelWebs\0", 10), std::string("{\"json\": true}")};
    for (const std::string& text : texts)
        EXPECT_EQ(Parse(std::vector<uint8_t>(text.begin(), text.end())), kWebStreamHeaderNotAnArchive) << text;
    // The start of a signature may still become one.
    for (const std::string text : {"", "Orv", "OrvelWeb", "OrvelR"})
        EXPECT_EQ(Parse(std::vector<uint8_t>(text.begin(), text.end())), kWebStreamHeaderNeedsMoreData) << text;
}

TEST(WebStreamHeaderParse, AHugeLevelCountWaitsForItsTableWithoutSizingIt)
{
    HeaderFields fields;
    fields.levelsRequired = 0;
    fields.levels = {{0, 1}};
    // At 8 bytes an entry, 0x20000000 entries take 2^32 bytes, which wraps to 0 in 32 bits and
    // would pass for an empty table. Three entries need 24 bytes, but only 16 follow the count:
    // one entry and the two closing words.
    for (uint32_t count : {0xFFFFFFFFu, 0x20000000u, 3u})
    {
        fields.levelCount = count;
        WebStreamHeader header;
        EXPECT_EQ(Parse(fields.Bytes(), header), kWebStreamHeaderNeedsMoreData) << count;
        // The table may only be sized once its bytes are known to be there; otherwise a count from
        // the download would decide how much memory is taken.
        EXPECT_TRUE(header.levels.empty()) << count;
    }
}

TEST(WebArchiveReaders, FailedReadsLeaveTheCursorWhereItWas)
{
    // A text with its zero, a big-endian word and one byte left over, which is too little for
    // either reader.
    const uint8_t bytes[] = {'a', 'b', 0, 0x01, 0x02, 0x03, 0x04, 'c'};
    const uint8_t* cursor = bytes;
    std::string text;
    ASSERT_TRUE(ReadCString(cursor, bytes + sizeof(bytes), text));
    EXPECT_EQ(text, "ab");
    // The cursor has moved past the zero as well, so the next read starts right at the word.
    EXPECT_EQ(cursor, bytes + 3);
    uint32_t value = 0;
    ASSERT_TRUE(ReadBigEndianU32(cursor, bytes + sizeof(bytes), value));
    EXPECT_EQ(value, 0x01020304u);
    const uint8_t* before = cursor;
    EXPECT_FALSE(ReadCString(cursor, bytes + sizeof(bytes), text));
    EXPECT_FALSE(ReadBigEndianU32(cursor, bytes + sizeof(bytes), value));
    EXPECT_EQ(cursor, before);
    // The zero must lie before the end.
    cursor = bytes;
    // The end is exclusive and points at the zero itself, so the text counts as unfinished
    // although the zero is in memory.
    EXPECT_FALSE(ReadCString(cursor, bytes + 2, text));
    EXPECT_EQ(cursor, bytes);
}

TEST(WebArchiveLevels, CountLeadingSatisfiedLevelsOnly)
{
    WebStreamHeader header;
    // The third level needs less than the second. At 49 bytes it would be satisfied by itself, yet
    // the count stays 1; at 50 the second level is met and the count jumps to 3.
    header.levels = {{0, 10}, {0, 50}, {0, 20}};
    const struct
    {
        uint64_t available;
        uint32_t levels;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {49, 1}, {50, 3}, {1u << 20, 3}};
    for (const auto& entry : cases)
        EXPECT_EQ(WebArchiveLevelsAvailable(header, entry.available), entry.levels) << entry.available;
}

TEST(WebArchiveDirectory, ReadsNormalisedNamesInListedOrder)
{
    // The names cover doubled slashes, "." and leading ".." parts, a drive with backslashes and an
    // absolute path. All come out relative with forward slashes, and a trailing slash is kept.
    const std::vector<uint8_t> body =
        BodyBytes({{"a//b/./c", {1, 2}}, {"../up/./x", {3}}, {"C:\\win\\name", {}}, {"/abs/dir/", {4, 5, 6}}});
    std::vector<WebArchiveEntry> entries;
    ASSERT_TRUE(ReadWebArchiveDirectory(body.data(), body.size(), entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "a/b/c");
    EXPECT_EQ(entries[1].name, "up/x");
    EXPECT_EQ(entries[2].name, "win/name");
    EXPECT_EQ(entries[3].name, "abs/dir/");
    EXPECT_EQ(entries[0].size, 2u);
    // The data lies back to back in listed order, so the second entry starts where the first one's
    // two bytes end.
    EXPECT_EQ(entries[1].offset, entries[0].offset + 2);

    // Read into the vector that still holds four entries, so success with an empty directory must
    // clear it.
    const std::vector<uint8_t> empty = BodyBytes({});
    EXPECT_TRUE(ReadWebArchiveDirectory(empty.data(), empty.size(), entries));
    EXPECT_TRUE(entries.empty());
}

TEST(WebArchiveDirectory, ADirectoryRunningPastItsRangeIsRefused)
{
    const std::vector<uint8_t> body = BodyBytes({{"first.bin", {1}}, {"second.bin", {2}}});
    // A four-byte count, then for each entry its name, a zero and two four-byte words: 4 + 18 + 19
    // = 41.
    const size_t directoryEnd = 4 + (9 + 1 + 8) + (10 + 1 + 8);
    std::vector<WebArchiveEntry> entries;
    for (size_t length = 0; length < directoryEnd; ++length)
    {
        // Puts in a leftover entry, so the check below proves that a refused read empties the
        // list.
        entries.assign(1, WebArchiveEntry{});
        EXPECT_FALSE(ReadWebArchiveDirectory(body.data(), length, entries)) << length;
        EXPECT_TRUE(entries.empty()) << length;
    }
    // The directory alone is enough: the entries' data may still be missing, which lets the names
    // be read while the archive downloads.
    EXPECT_TRUE(ReadWebArchiveDirectory(body.data(), directoryEnd, entries));
    // A count far beyond the bytes is refused before anything is sized.
    std::vector<uint8_t> huge;
    AppendBigEndian(huge, 0xFFFFFFFFu);
    EXPECT_FALSE(ReadWebArchiveDirectory(huge.data(), huge.size(), entries));
}

TEST(WebArchiveCrc, IsZlibsCrcOverTheEntriesInDirectoryOrder)
{
    // The entries' data lies in the body in the opposite order of the
    // directory; bytes between them are not covered.
    std::vector<uint8_t> body;
    // Four bytes where a body has its entry count; they also keep the first data from lying at
    // offset 0.
    AppendBigEndian(body, 0);
    const size_t second = body.size();
    const std::string tail = "56789";
    body.insert(body.end(), tail.begin(), tail.end());
    body.push_back('X');
    const size_t first = body.size();
    const std::string head = "1234";
    body.insert(body.end(), head.begin(), head.end());
    // Directory order joins "1234" at offset 10 and "56789" at offset 4 into "123456789". Going by
    // offset, or including the 'X' at 9, would give another value.
    const std::vector<WebArchiveEntry> entries = {{"a", static_cast<uint32_t>(first), 4},
                                                  {"b", static_cast<uint32_t>(second), 5}};
    // Starts at a value other than 0, so a result that builds on the caller's number would be
    // noticed.
    uint32_t crc = 1;
    ASSERT_TRUE(ComputeWebArchiveCrc(body.data(), body.size(), entries, crc));
    EXPECT_EQ(crc, 0xCBF43926u) << "the check value of \"123456789\"";

    ASSERT_TRUE(ComputeWebArchiveCrc(body.data(), body.size(), {}, crc));
    EXPECT_EQ(crc, 0u) << "no entries: the complemented initial value";

    // Five bytes from offset 10 end at 15, one past the 14-byte body, so the entry must be refused
    // before its last byte is read.
    const std::vector<WebArchiveEntry> outside = {{"c", static_cast<uint32_t>(first), 5}};
    EXPECT_FALSE(ComputeWebArchiveCrc(body.data(), body.size(), outside, crc));
}

// Formatting with real arguments checks their order and number as well as the wording.
TEST(WebArchiveTexts, AreTheFormatsErrorTexts)
{
    char text[256];
    std::snprintf(text, sizeof(text), kWebArchiveLzmaHeaderTooShortFormat, 7, 13);
    EXPECT_STREQ(text, "Invalid Orvel Web File (LZMA header to short, got 7, needed 13).");
    // The error number comes first, then the five property bytes, each as two hex digits, so zeros
    // are kept: 5d 00 00 10 00.
    std::snprintf(text, sizeof(text), kWebArchiveLzmaPropertiesFormat, 4, 0x5d, 0, 0, 0x10, 0);
    EXPECT_STREQ(text, "Invalid Orvel Web File (Couldn't Decode LZMA Header, Error 4, props: 5d00001000)");
    std::snprintf(text, sizeof(text), kWebArchiveCrcMismatchFormat, 0xabcu, 0x12u);
    EXPECT_STREQ(text, "CRC Mismatch. Provided abc, calculated 12 from downloaded data. Will not load AssetBundle");
    // An LZMA-alone header is five property bytes and an eight-byte unpacked size.
    EXPECT_EQ(kWebArchiveLzmaHeaderSize, 13u);
}
