// Every command of the stream with the records it carries, written and read
// back in step across a ring small enough to wrap many times.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <vector>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

namespace
{
// One reservation of a command: A4 or A8 records, U unaligned bytes, P a
// payload (inline at these sizes), C a chunked array, R the read-back.
enum CommandTableKind
{
    // WriteBytes and ReadRecord both get an alignment of 4 for this kind. The two sides must name
    // the same alignment, or the padding before the record differs and the rest of the stream
    // shifts.
    kCmdTableA4,
    kCmdTableA8,
    // Alignment 1, so no padding goes before these bytes. Whatever follows has to realign itself
    // after an odd length, such as the 3 bytes of 10034.
    kCmdTableU,
    kCmdTablePayload,
    kCmdTableChunked,
    // Becomes one int32 chunk-size word in the recording. The byte count listed with it is neither
    // sent nor compared.
    kCmdTableReadBack,
};
struct CommandTableRecord
{
    CommandTableKind kind;
    // Size without padding. It may be 0, as for the payload of 10069, and then the size is
    // compared but not the data.
    uint32_t bytes;
};
struct CommandTableEntry
{
    uint32_t id;
    // The order is the order in the stream. A record's position in this list also goes into its
    // test bytes, so two swapped records of equal size are noticed.
    std::vector<CommandTableRecord> records;
};

const CommandTableRecord CmdTableA4(uint32_t n)
{
    return {kCmdTableA4, n};
}
const CommandTableRecord CmdTableA8(uint32_t n)
{
    return {kCmdTableA8, n};
}
const CommandTableRecord CmdTableU(uint32_t n)
{
    return {kCmdTableU, n};
}
const CommandTableRecord CmdTableP(uint32_t n)
{
    return {kCmdTablePayload, n};
}
const CommandTableRecord CmdTableC(uint32_t n)
{
    return {kCmdTableChunked, n};
}

// The records after each id, with example counts where a record's size
// depends on an earlier field (two texture stages, a two-character name,
// one property of two values, two shader stages of 16 and 8 value bytes...).
const std::vector<CommandTableEntry>& CommandTable()
{
    // Built on the first call and shared by both tests, so the writer and the reader walk the same
    // order. Gaps in the ids, such as 10002 and 10076, count as unused: the first test fails if
    // IsGfxCommandId accepts one. A new command needs an entry here with its records in stream
    // order; 10116, for instance, is a 20-byte record aligned to 4, followed by chunked arrays of
    // 36 and 6 bytes.
    static const std::vector<CommandTableEntry> table = {
        {10001, {}}, {10003, {CmdTableA4(4)}}, {10004, {CmdTableA4(28)}}, {10005, {CmdTableA4(4)}}, {10006, {CmdTableA4(4)}},
        {10008, {CmdTableA8(8)}}, {10009, {CmdTableA8(8)}}, {10010, {CmdTableA8(8)}}, {10011, {CmdTableA8(8)}},
        {10012, {CmdTableA8(8), CmdTableA4(4)}}, {10013, {CmdTableA8(8)}}, {10014, {CmdTableA8(8), CmdTableA4(4)}}, {10015, {CmdTableA8(8)}},
        {10016, {CmdTableA4(4)}}, {10017, {CmdTableA4(64)}}, {10018, {CmdTableA4(64)}}, {10019, {CmdTableA4(64)}}, {10020, {CmdTableA4(4)}},
        {10021, {CmdTableA4(8)}}, {10022, {CmdTableA4(8)}}, {10023, {CmdTableA4(68)}}, {10024, {CmdTableA4(16)}}, {10025, {CmdTableA4(16)}},
        {10026, {CmdTableA4(16)}}, {10027, {}}, {10028, {CmdTableA8(8), CmdTableA4(8)}}, {10029, {CmdTableA8(8)}},
        {10030, {CmdTableA8(8), CmdTableA8(176), CmdTableA4(32)}}, {10031, {CmdTableA8(32)}}, {10032, {CmdTableA8(32)}}, {10033, {CmdTableA4(80)}},
        {10034, {CmdTableA8(16), CmdTableU(3)}}, {10035, {CmdTableA4(8), CmdTableA4(16), CmdTableA4(8)}}, {10036, {CmdTableA8(24)}},
        {10037, {CmdTableA8(120), CmdTableU(16), CmdTableU(8)}}, {10038, {CmdTableA8(16)}}, {10039, {CmdTableA8(8)}}, {10040, {CmdTableA4(4), CmdTableA4(4)}},
        {10041, {CmdTableA4(4)}}, {10042, {CmdTableA4(4), CmdTableA4(64)}}, {10043, {CmdTableA4(16)}}, {10044, {CmdTableA4(32)}}, {10045, {}},
        {10046, {CmdTableA4(4)}}, {10047, {CmdTableA8(120), CmdTableA8(8)}}, {10048, {}}, {10049, {CmdTableA4(44)}}, {10050, {CmdTableA8(32)}},
        {10051, {CmdTableA8(80)}}, {10052, {CmdTableA8(72)}}, {10053, {CmdTableA8(184)}}, {10054, {CmdTableA8(96)}}, {10055, {CmdTableA4(4)}},
        {10056, {CmdTableA4(12)}}, {10057, {CmdTableA8(8), CmdTableA8(40)}}, {10058, {CmdTableA8(8), CmdTableA8(32)}}, {10059, {CmdTableA8(8)}},
        {10060, {CmdTableA8(8)}}, {10061, {CmdTableA8(56)}}, {10062, {CmdTableA8(56), CmdTableA4(4)}}, {10063, {CmdTableA8(8), CmdTableA8(8)}},
        {10064, {CmdTableA8(16)}}, {10065, {CmdTableA8(16)}}, {10066, {CmdTableA8(48), CmdTableP(100)}}, {10067, {CmdTableA8(40), CmdTableP(64)}},
        {10068, {CmdTableA8(40), CmdTableP(96)}}, {10069, {CmdTableA8(40), CmdTableP(0)}}, {10070, {CmdTableA8(8)}}, {10071, {CmdTableA8(40)}},
        {10072, {CmdTableA8(32), CmdTableP(20)}}, {10073, {}}, {10074, {}}, {10075, {CmdTableA4(8), CmdTableA4(40)}}, {10077, {}},
        {10078, {}}, {10079, {CmdTableA4(12)}}, {10080, {CmdTableA4(12)}}, {10081, {CmdTableA4(16)}}, {10082, {CmdTableA4(12)}},
        {10083, {CmdTableA4(16)}}, {10084, {CmdTableA4(4)}}, {10085, {}}, {10086, {CmdTableA8(32)}}, {10087, {CmdTableA8(40)}},
        {10088, {CmdTableA8(32)}}, {10089, {CmdTableA8(8)}}, {10090, {}}, {10091, {}}, {10092, {}}, {10093, {}},
        {10094, {}}, {10095, {}}, {10097, {CmdTableA4(4)}}, {10099, {}}, {10100, {CmdTableA8(8), CmdTableA8(88), CmdTableP(36)}},
        {10101, {CmdTableA8(8), CmdTableA4(4), CmdTableA4(4), CmdTableP(6)}}, {10102, {CmdTableA8(72)}}, {10103, {CmdTableA8(72), CmdTableC(6)}}, {10104, {CmdTableA8(8)}},
        {10105, {CmdTableA8(16), CmdTableC(36)}}, {10107, {CmdTableA8(16)}}, {10108, {CmdTableA8(16)}}, {10113, {CmdTableA8(8)}}, {10114, {CmdTableA8(8)}},
        {10115, {CmdTableA8(8)}}, {10116, {CmdTableA4(20), CmdTableC(36), CmdTableC(6)}}, {10117, {CmdTableA4(40)}}, {10118, {CmdTableA8(8), CmdTableA4(16)}},
        {10119, {}}, {10126, {}}, {10127, {}}, {10137, {CmdTableA4(4)}}, {10138, {CmdTableA8(8), CmdTableA8(8), CmdTableC(10)}},
        {10139, {CmdTableA8(8), CmdTableA8(8), CmdTableA8(8)}}, {10140, {CmdTableA8(8), CmdTableA8(8), CmdTableA4(4)}}, {10141, {CmdTableA4(4), CmdTableA8(8)}},
        {10142, {CmdTableA4(4), CmdTableA8(8)}}, {10143, {}}, {10144, {CmdTableA8(8), CmdTableA8(8), CmdTableC(10)}}, {10145, {CmdTableA8(8)}},
        {10146, {CmdTableA4(4), CmdTableA8(8), CmdTableA8(8)}}, {10147, {CmdTableA4(4), CmdTableA8(8), CmdTableA8(8)}}, {10148, {CmdTableA8(8), CmdTableA8(8), CmdTableA8(8), CmdTableA4(4)}},
        {10149, {CmdTableA8(8)}}, {10150, {CmdTableA4(4), CmdTableA4(4), CmdTableA8(8), CmdTableA4(4), CmdTableA4(4), CmdTableA4(4), CmdTableA8(8), CmdTableC(12)}},
        {10151, {CmdTableA4(4), CmdTableA8(8), CmdTableA4(4), CmdTableA4(4), CmdTableA4(4), CmdTableA4(4), CmdTableA4(4)}}, {10152, {CmdTableA8(8), CmdTableA4(4), CmdTableA4(4), CmdTableA4(4)}},
        {10153, {CmdTableA4(4), CmdTableA4(4), CmdTableA4(4)}}, {10154, {CmdTableA4(4), CmdTableA8(8), CmdTableA4(4)}}, {10155, {{kCmdTableReadBack, 288}}},
        {10157, {CmdTableA8(8)}}, {10158, {CmdTableA8(8), CmdTableA8(8), CmdTableU(1)}}, {10159, {CmdTableA8(8), CmdTableA8(8), CmdTableA8(8), CmdTableU(1)}},
        {10160, {CmdTableA8(8), CmdTableA4(4), CmdTableA4(128)}}, {10162, {CmdTableA4(4)}}, {10163, {CmdTableA4(4)}},
    };
    return table;
}

// Derives a byte from where it stands, so the reader can check a record without a copy of what was
// written. For id 10012, record 1, byte 0 the sum is 70084 + 31 + 0 = 70115, whose low eight bits
// are 227. The same byte of record 0 is 196, so records taken in the wrong order show up.
uint8_t CommandTableByte(uint32_t id, size_t record, size_t at)
{
    return static_cast<uint8_t>(id * 7 + record * 31 + at);
}

// The caller must provide room for the given number of bytes, as nothing here checks it; a count
// of 0 writes nothing.
void CommandTableFill(uint8_t* out, uint32_t id, size_t record, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out[i] = CommandTableByte(id, record, i);
}

// Stops at the first byte that differs. With a count of 0 it returns true without touching data.
bool CommandTableHolds(const uint8_t* data, uint32_t id, size_t record, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
    {
        if (data[i] != CommandTableByte(id, record, i))
            return false;
    }
    return true;
}

} // namespace

TEST(GfxCommandTable, EveryUsedIdIsInTheTableAndNoUnusedOne)
{
    std::set<uint32_t> listed;
    for (const CommandTableEntry& entry : CommandTable())
    {
        EXPECT_TRUE(IsGfxCommandId(entry.id)) << entry.id;
        // The second member of the result is false when the id was already in the set, which is
        // how a repeated entry is caught.
        EXPECT_TRUE(listed.insert(entry.id).second) << "listed twice: " << entry.id;
    }
    // Walks the whole range, last id included, and compares in both directions: a listed id that
    // IsGfxCommandId refuses fails, and so does an accepted id that has no entry.
    for (uint32_t id = kGfxCmd_First; id <= kGfxCmd_Last; ++id)
        EXPECT_EQ(listed.count(id) != 0, IsGfxCommandId(id)) << id;
    // The neighbours just outside the range pin both of its ends, which the loop above cannot do
    // because it never leaves the range.
    EXPECT_FALSE(IsGfxCommandId(kGfxCmd_First - 1));
    EXPECT_FALSE(IsGfxCommandId(kGfxCmd_Last + 1));
}

// Written into a recording and read back from it, so that a reader out of
// step fails at once instead of waiting for data that never comes. The
// read-back of 10155 is its chunk-size word here; the exchange itself is the
// read-back test of the stream.
TEST(GfxCommandTable, EveryCommandIsReadBackInStep)
{
    CommandStreamBuffer recording;
    // Starts at size 0 and grows, because the whole table is written before the first command is
    // read and nothing drains the buffer meanwhile.
    recording.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter out(recording, true);
    // Must hold the largest record of the table, 288 bytes at present, since CommandTableFill
    // writes into it without a bounds check.
    std::vector<uint8_t> source(4096);
    for (const CommandTableEntry& entry : CommandTable())
    {
        out.WriteCommand(entry.id);
        for (size_t r = 0; r < entry.records.size(); ++r)
        {
            const CommandTableRecord& record = entry.records[r];
            // The same memory is refilled for the next record, so the comparison on the reading
            // side holds only if each write has taken its bytes by the time it returns.
            CommandTableFill(source.data(), entry.id, r, record.bytes);
            switch (record.kind)
            {
            case kCmdTableA4:
                out.WriteBytes(source.data(), record.bytes, 4);
                break;
            case kCmdTableA8:
                out.WriteBytes(source.data(), record.bytes, 8);
                break;
            case kCmdTableU:
                out.WriteBytes(source.data(), record.bytes, 1);
                break;
            case kCmdTablePayload:
                out.WritePayload(source.data(), record.bytes);
                break;
            case kCmdTableChunked:
                out.WriteChunkedArray(source.data(), record.bytes);
                break;
            case kCmdTableReadBack:
                out.WriteValue<int32_t>(GfxCommandStream::kReadBackChunkSize);
                break;
            }
        }
    }

    CommandStreamBuffer played;
    // Covers just the used bytes, so the last check can compare the reader's position with
    // UsedSize: a zero-byte read with alignment 1 adds no padding, and its distance from
    // played.Data() is the number of bytes consumed.
    played.CreateReadOnly(recording.Data(), recording.UsedSize());
    GfxCommandReader in(played, false);
    std::vector<uint8_t> scratch;
    for (const CommandTableEntry& entry : CommandTable())
    {
        // An assertion that ends the test, because after one wrong id the following reads would
        // take record bytes for commands and bury the first error under others.
        ASSERT_EQ(in.ReadCommand(), entry.id) << "out of step before " << entry.id;
        for (size_t r = 0; r < entry.records.size(); ++r)
        {
            const CommandTableRecord& record = entry.records[r];
            const uint8_t* data = nullptr;
            // Starts as the expected size and is handed to the chunked read alone, so the
            // comparison after the switch tests the count found in the stream for that kind and
            // holds trivially for the others.
            uint32_t bytes = record.bytes;
            switch (record.kind)
            {
            case kCmdTableA4:
                data = static_cast<const uint8_t*>(in.ReadRecord(record.bytes, 4));
                break;
            case kCmdTableA8:
                data = static_cast<const uint8_t*>(in.ReadRecord(record.bytes, 8));
                break;
            case kCmdTableU:
                data = static_cast<const uint8_t*>(in.ReadRecord(record.bytes, 1));
                break;
            case kCmdTablePayload:
                data = in.ReadPayload(record.bytes, scratch);
                break;
            case kCmdTableChunked:
                data = in.ReadCountedChunkedArray(scratch, bytes);
                break;
            case kCmdTableReadBack:
                EXPECT_EQ(in.ReadValue<int32_t>(), int32_t(GfxCommandStream::kReadBackChunkSize)) << entry.id;
                // Goes on with the next record of the loop, not just out of the switch: data is
                // still null here and the checks below would fail on it.
                continue;
            }
            EXPECT_EQ(bytes, record.bytes) << entry.id << " record " << r;
            // No demand is made on the pointer of an empty record; null is as good as any other.
            if (record.bytes != 0)
            {
                ASSERT_NE(data, nullptr) << entry.id << " record " << r;
                EXPECT_TRUE(CommandTableHolds(data, entry.id, r, record.bytes)) << entry.id << " record " << r;
            }
        }
    }
    // Nothing left over: the reader made exactly the writer's reservations.
    EXPECT_EQ(static_cast<const uint8_t*>(in.ReadRecord(0, 1)) - played.Data(), ptrdiff_t(recording.UsedSize()));
}
