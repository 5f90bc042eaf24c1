// Single script fields in their binary forms: exact bytes, padding, value
// types, strings, enumerations, references and nested classes.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
using namespace ScriptFieldTest;

// Compares single script fields with the exact bytes they are stored as, then reads those bytes
// into a second object. WriteScript and ReadScript do the transfers, and the outcome of a read
// gives the position reached and whether the data ran out. Many tests put a field after the one in
// question, because the form holds no names: a wrong size or missing padding shows up as a wrong
// value further on. The later tests feed damaged or missing input and expect fields to end up
// empty or zero, not partly filled.
class ScriptFieldReadWriteTest : public ScriptFieldFixture
{
};

TEST_F(ScriptFieldReadWriteTest, IntBoolAndStringGiveTheDocumentedSixteenBytes)
{
    Packet* packet = NewScript<Packet>("Packet");
    packet->count = 5;
    packet->flag = true;
    packet->label = Durnex::NewString("hi");
    // Four bytes for the count, one for the flag with three of padding, four for the string length
    // 2, then the two letters with two of padding.
    EXPECT_EQ(WriteScript(packet, GameClass("Packet")),
              (std::vector<uint8_t>{0x05, 0, 0, 0, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x68, 0x69, 0, 0}));

    Packet* copy = NewScript<Packet>("Packet");
    const ReadOutcome outcome = ReadScript(WriteScript(packet, GameClass("Packet")), copy, GameClass("Packet"));
    EXPECT_FALSE(outcome.outOfRange);
    // The end position includes the padding after the last string.
    EXPECT_EQ(outcome.end, 16u);
    EXPECT_EQ(copy->count, 5);
    EXPECT_TRUE(copy->flag);
    EXPECT_EQ(Utf8(copy->label), "hi");
}

TEST_F(ScriptFieldReadWriteTest, NullStringIsWrittenEmptyAndReadsBackAsEmptyNotNull)
{
    Packet* packet = NewScript<Packet>("Packet");
    packet->count = -1;
    const std::vector<uint8_t> bytes = WriteScript(packet, GameClass("Packet"));
    // The count -1, the flag with its padding and a string length of 0. An empty string has
    // neither text nor padding after its length.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    Packet* copy = NewScript<Packet>("Packet");
    // Set beforehand so that the empty result must come from the read and not from a field that
    // was never touched.
    copy->label = Durnex::NewString("old");
    ReadScript(bytes, copy, GameClass("Packet"));
    ASSERT_NE(copy->label.Get(), nullptr);
    EXPECT_EQ(Utf8(copy->label), "");
}

TEST_F(ScriptFieldReadWriteTest, SmallNumbersArePaddedToFourBytes)
{
    Padded* padded = NewScript<Padded>("Padded");
    padded->tiny = -2;
    padded->number = 0x01020304;
    padded->small = 200;
    padded->precise = 2.5;
    padded->ratio = 0.75F;
    std::vector<uint8_t> expected;
    // Padding is zeros and not an extension of the sign: -2 is stored as FE 00 00 00, not as FE FF
    // FF FF.
    AppendBytes(expected, {0xFE, 0, 0, 0});
    AppendValue<int32_t>(expected, 0x01020304);
    AppendBytes(expected, {200, 0, 0, 0});
    // The double starts at byte 12, after three values of four bytes. Values are aligned to four
    // bytes only, so no gap is added to bring it to a multiple of eight.
    AppendValue<double>(expected, 2.5);
    AppendValue<float>(expected, 0.75F);
    const std::vector<uint8_t> bytes = WriteScript(padded, GameClass("Padded"));
    EXPECT_EQ(bytes, expected);

    Padded* copy = NewScript<Padded>("Padded");
    // Read across small blocks: values that straddle a block still arrive whole.
    ReadScript(bytes, copy, GameClass("Padded"), 4);
    EXPECT_EQ(copy->tiny, -2);
    EXPECT_EQ(copy->number, 0x01020304);
    EXPECT_EQ(copy->small, 200);
    EXPECT_EQ(copy->precise, 2.5);
    EXPECT_EQ(copy->ratio, 0.75F);
}

TEST_F(ScriptFieldReadWriteTest, BoolByteOtherThanZeroOrOneReadsAsTrueStoredAsOne)
{
    // 0x20 was met in a damaged level; every byte reads as 0 or 1.
    for (const uint8_t stored : {uint8_t{0x7F}, uint8_t{0x20}, uint8_t{0xFF}, uint8_t{1}, uint8_t{0}})
    {
        // Built by hand in the layout of Packet: count, flag with padding, length of an empty
        // string. A writer would not produce the odd flag bytes.
        std::vector<uint8_t> bytes;
        AppendValue<int32_t>(bytes, 1);
        AppendBytes(bytes, {stored, 0, 0, 0});
        AppendValue<int32_t>(bytes, 0);
        Packet* packet = NewScript<Packet>("Packet");
        ReadScript(bytes, packet, GameClass("Packet"));
        uint8_t raw;
        // The byte is copied out instead of being compared as a bool, since any nonzero byte could
        // pass for true and hide that it was not brought to 1.
        std::memcpy(&raw, &packet->flag, 1);
        EXPECT_EQ(raw, stored != 0 ? 1 : 0) << int(stored);
    }
}

TEST_F(ScriptFieldReadWriteTest, MatrixIsStoredRowByRowFromColumnMemory)
{
    MathHolder* holder = NewScript<MathHolder>("MathHolder");
    // Treats the matrix as 16 floats in memory order, where the first four are the first column.
    float* m = &holder->transform.m00;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    // Each float holds its own memory index, so a stored value tells where it came from. Row 1,
    // column 2 is float 6 in the data and must hold 9, from memory index 2 * 4 + 1.
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("MathHolder"));
    // position 12, offset 8, tint 16, area 16, rotation 16: the matrix starts at 68.
    ASSERT_GE(bytes.size(), 68u + 64u);
    float stored[16];
    std::memcpy(stored, bytes.data() + 68, sizeof(stored));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(stored[row * 4 + column], m[column * 4 + row]) << row << "," << column;

    MathHolder* copy = NewScript<MathHolder>("MathHolder");
    ReadScript(bytes, copy, GameClass("MathHolder"));
    // Reading has to turn the rows back into columns, or the two matrices would differ in memory.
    EXPECT_EQ(std::memcmp(&copy->transform, &holder->transform, sizeof(Matrix4x4)), 0);
}

TEST_F(ScriptFieldReadWriteTest, MathValueTypesTakeTheirMembersAsThirtyTwoBitUnits)
{
    MathHolder* holder = NewScript<MathHolder>("MathHolder");
    // Every float member gets a different number, so swapped or shifted members cannot go
    // unnoticed.
    holder->position = {1, 2, 3};
    holder->offset = {4, 5};
    holder->tint = {6, 7, 8, 9};
    holder->area = {10, 11, 12, 13};
    holder->rotation = {14, 15, 16, 17};
    holder->box = {{18, 19, 20}, {21, 22, 23}};
    holder->color = {0.1F, 0.2F, 0.3F, 0.4F};
    holder->packed = {1, 2, 3, 4};
    holder->mask = {0x00FF00FF};
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("MathHolder"));
    // One term for each field in order, 180 bytes in all. The 64 is the matrix, which this test
    // leaves unset, and the last two fours are packed and mask.
    const size_t expectedSize = 12 + 8 + 16 + 16 + 16 + 64 + 24 + 16 + 4 + 4;
    ASSERT_EQ(bytes.size(), expectedSize);
    float first[3];
    std::memcpy(first, bytes.data(), sizeof(first));
    EXPECT_EQ(first[2], 3.0F);
    // The packed colour begins at byte 172, eight from the end, because mask takes the last four.
    // Its fourth byte is thus at 175.
    EXPECT_EQ(bytes[expectedSize - 8], 1); // Color32 bytes r, g, b, a
    EXPECT_EQ(bytes[expectedSize - 5], 4);

    MathHolder* copy = NewScript<MathHolder>("MathHolder");
    const ReadOutcome outcome = ReadScript(bytes, copy, GameClass("MathHolder"));
    EXPECT_EQ(outcome.end, expectedSize);
    // The comparison starts 16 bytes into the objects, so what stands before that may differ
    // between the two. From there on they must match byte for byte.
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(copy) + 16, reinterpret_cast<uint8_t*>(holder) + 16, sizeof(MathHolder) - 16), 0);
}

TEST_F(ScriptFieldReadWriteTest, EnumsUseTheirUnderlyingTypesForm)
{
    EnumHolder* holder = NewScript<EnumHolder>("EnumHolder");
    holder->mood = Mood::Angry;
    holder->tier = Tier::High;
    // A plain number behind the two enumerations, which would be misread if either had the wrong
    // size.
    holder->after = 9;
    std::vector<uint8_t> expected;
    AppendValue<int32_t>(expected, 7);
    // Tier is stored as a single byte, so High becomes 200 and three bytes of padding, whereas
    // Mood takes a full 32-bit value.
    AppendBytes(expected, {200, 0, 0, 0});
    AppendValue<int32_t>(expected, 9);
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("EnumHolder"));
    EXPECT_EQ(bytes, expected);
    EnumHolder* copy = NewScript<EnumHolder>("EnumHolder");
    ReadScript(bytes, copy, GameClass("EnumHolder"));
    EXPECT_EQ(copy->mood, Mood::Angry);
    EXPECT_EQ(copy->tier, Tier::High);
    EXPECT_EQ(copy->after, 9);
}

TEST_F(ScriptFieldReadWriteTest, Int64EnumIsReportedAndLeftOutOncePerListBuilt)
{
    WideHolder* holder = NewScript<WideHolder>("WideHolder");
    holder->before = 1;
    // Given a value so that it would show in the bytes if the field were written after all.
    holder->range = Wide::Far;
    holder->after = 2;
    std::vector<uint8_t> expected;
    AppendValue<int32_t>(expected, 1);
    AppendValue<int32_t>(expected, 2);
    // Only the two numbers around the field remain, with no gap where it stood.
    EXPECT_EQ(WriteScript(holder, GameClass("WideHolder")), expected);
    const std::string message = "Unsupported enum type 'Wide' used for field 'range' in class 'WideHolder'";
    // The message comes from building a list, and the write above built one.
    EXPECT_EQ(ErrorsContaining(message), 1);
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
    {
        if (entry.message == message)
        {
            // The line number and the instance id passed to the log are part of what is expected,
            // so this fails if either changes.
            EXPECT_EQ(entry.line, 190);
            EXPECT_EQ(entry.instanceId, 0);
        }
    }
    // A cache builds four lists: one message each.
    std::atomic<void*> slot{nullptr};
    uint8_t reported = 0;
    // Asking for the read list alone fills the whole cache. The reported flag concerns the depth
    // message and does not hold this one back.
    ScriptFieldTransfer::GetCommandList(slot, GameClass("WideHolder"), kScriptFieldReadKey, reported);
    EXPECT_EQ(ErrorsContaining(message), 1 + 4);
    // The cache was created for this test's slot and is released here.
    FreeScriptFieldCommandCache(slot.load());
}

TEST_F(ScriptFieldReadWriteTest, NestedStructureIsTransferredInPlaceAndNullNestedClassIsFilled)
{
    Soldier* soldier = NewScript<Soldier>("Soldier");
    soldier->stats = {12, 1.5F};
    soldier->rank = 3;
    ASSERT_EQ(soldier->loadout.Get(), nullptr);
    // The loadout is still null at this point. The write must create one, as the stored form has
    // no mark for a missing nested object.
    const std::vector<uint8_t> bytes = WriteScript(soldier, GameClass("Soldier"));
    // Writing fills the empty class field with a new default instance.
    ASSERT_NE(soldier->loadout.Get(), nullptr);
    // Strength and speed, then ammo 0 and the weapon's length 0 from the new default loadout, then
    // the rank. Nothing marks where a nested class begins or ends.
    std::vector<uint8_t> expected;
    AppendValue<int32_t>(expected, 12);
    AppendValue<float>(expected, 1.5F);
    AppendValue<int32_t>(expected, 0);
    AppendValue<int32_t>(expected, 0);
    AppendValue<int32_t>(expected, 3);
    EXPECT_EQ(bytes, expected);

    // Works only after the first write, which created the loadout.
    soldier->loadout->ammo = 30;
    soldier->loadout->weapon = Durnex::NewString("rifle");
    Soldier* copy = NewScript<Soldier>("Soldier");
    ReadScript(WriteScript(soldier, GameClass("Soldier")), copy, GameClass("Soldier"));
    EXPECT_EQ(copy->stats.strength, 12);
    EXPECT_EQ(copy->stats.speed, 1.5F);
    ASSERT_NE(copy->loadout.Get(), nullptr);
    EXPECT_EQ(copy->loadout->ammo, 30);
    EXPECT_EQ(Utf8(copy->loadout->weapon), "rifle");
    EXPECT_EQ(copy->rank, 3);
}

TEST_F(ScriptFieldReadWriteTest, ReferenceIsWrittenAsInstanceIdAndNullAsZero)
{
    Shooter* shooter = NewScript<Shooter>("Shooter");
    shooter->shots = 4;
    // A reference takes two 32-bit values, both zero for null, and the number of shots follows at
    // byte 8.
    std::vector<uint8_t> expected;
    AppendValue<int32_t>(expected, 0);
    AppendValue<int32_t>(expected, 0);
    AppendValue<int32_t>(expected, 4);
    EXPECT_EQ(WriteScript(shooter, GameClass("Shooter")), expected);

    ScriptingObjectPtr target = NewScriptObject(GameClass("Target"));
    // The id is set directly on the script object. No native object is made for it, which is why
    // the read below finds nothing.
    SetScriptObjectInstanceId(target, 1234);
    shooter->target = static_cast<Target*>(target);
    const std::vector<uint8_t> bytes = WriteScript(shooter, GameClass("Shooter"));
    int32_t id;
    std::memcpy(&id, bytes.data(), 4);
    EXPECT_EQ(id, 1234);

    // An id whose object does not exist reads back as null.
    Shooter* copy = NewScript<Shooter>("Shooter");
    // Starts out holding a target, so the null afterwards shows that the read cleared the field.
    copy->target = static_cast<Target*>(target);
    ReadScript(bytes, copy, GameClass("Shooter"));
    EXPECT_EQ(copy->target.Get(), nullptr);
    // The field after the unresolved reference still arrives, so the reference took up its full
    // eight bytes.
    EXPECT_EQ(copy->shots, 4);
}

// Damaged data can name an object the field's class cannot hold; stored
// as it was, native calls on the field would take it for a Target.
TEST_F(ScriptFieldReadWriteTest, AReferenceToAnObjectOfAnotherClassLeavesTheFieldEmptyWithAnError)
{
    Object* other = CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(other, nullptr);
    // The object needs a script object of its own, so that the id leads to something real and only
    // its class is wrong for the field.
    ASSERT_NE(GetOrCreateScriptObject(other), nullptr);
    std::vector<uint8_t> bytes;
    AppendValue<int32_t>(bytes, other->GetInstanceID());
    AppendValue<int32_t>(bytes, 0);
    AppendValue<int32_t>(bytes, 6);
    ScriptingObjectPtr held = NewScriptObject(GameClass("Target"));
    // Both ways of reading must refuse the object, the plain one and the one for a loading thread.
    for (TransferOptions options : {kNoTransferOptions, kReadOnLoadingThread})
    {
        Shooter* copy = NewScript<Shooter>("Shooter");
        copy->target = static_cast<Target*>(held);
        ReadScript(bytes, copy, GameClass("Shooter"), 256, options);
        EXPECT_EQ(copy->target.Get(), nullptr);
        EXPECT_EQ(copy->shots, 6);
    }
    // One error for each of the two reads.
    EXPECT_EQ(ErrorsContaining("The field target of type Target names instance id"), 2);
    // The native object was created by the test and is deleted by it.
    DeleteObject(other);
}

// A damaged string length never sizes a buffer: it is checked against the
// bytes left, the string reads empty and the reader is marked out of range.
TEST_F(ScriptFieldReadWriteTest, StringLengthBeyondTheDataIsRefusedBeforeAllocating)
{
    struct Case
    {
        int32_t length;
        int32_t bytesFollowing;
    };
    // One length close to the largest 32-bit number, one that is a single byte more than the 8
    // present, and a negative one, which would turn into a huge size if taken as unsigned.
    const Case cases[] = {{0x7FFFFFF0, 4}, {9, 8}, {-5, 4}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        // Count and flag are sound, so the damage begins exactly at the string length.
        AppendValue<int32_t>(bytes, 5);
        AppendBytes(bytes, {1, 0, 0, 0});
        AppendValue<int32_t>(bytes, c.length);
        bytes.insert(bytes.end(), static_cast<size_t>(c.bytesFollowing), 'a');
        Packet* packet = NewScript<Packet>("Packet");
        const ReadOutcome outcome = ReadScript(bytes, packet, GameClass("Packet"));
        EXPECT_TRUE(outcome.outOfRange) << c.length;
        // What was read before the damaged length is kept.
        EXPECT_EQ(packet->count, 5);
        ASSERT_NE(packet->label.Get(), nullptr);
        EXPECT_EQ(Utf8(packet->label), "") << c.length;
    }
}

TEST_F(ScriptFieldReadWriteTest, StreamEndingEarlyReadsZeros)
{
    std::vector<uint8_t> bytes;
    // The data ends after the count, so both the flag and the string length lie beyond it.
    AppendValue<int32_t>(bytes, 77);
    Packet* packet = NewScript<Packet>("Packet");
    // Set to true so that the false below proves the missing byte was stored as zero and not just
    // skipped. The string length reads as zero in the same way and gives an empty text.
    packet->flag = true;
    const ReadOutcome outcome = ReadScript(bytes, packet, GameClass("Packet"));
    EXPECT_TRUE(outcome.outOfRange);
    EXPECT_EQ(packet->count, 77);
    EXPECT_FALSE(packet->flag);
    EXPECT_EQ(Utf8(packet->label), "");
}

TEST_F(ScriptFieldReadWriteTest, EnemyWritesItsNumberAndPrivateString)
{
    Enemy* enemy = NewScript<Enemy>("Enemy");
    enemy->health = 100;
    enemy->m_Name = Durnex::NewString("orc");
    std::vector<uint8_t> expected;
    AppendValue<int32_t>(expected, 100);
    AppendValue<int32_t>(expected, 3);
    AppendBytes(expected, {'o', 'r', 'c', 0});
    const std::vector<uint8_t> bytes = WriteScript(enemy, GameClass("Enemy"));
    // Only the beginning is compared, since the waypoints list follows the string. The min keeps
    // the range inside the vector when too little was written, and the comparison then fails
    // normally.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(bytes.size(), expected.size())), expected);
    Enemy* copy = NewScript<Enemy>("Enemy");
    ReadScript(bytes, copy, GameClass("Enemy"));
    EXPECT_EQ(copy->health, 100);
    EXPECT_EQ(Utf8(copy->m_Name), "orc");
}

TEST_F(ScriptFieldReadWriteTest, MissingScriptObjectIsReportedAndNothingMoves)
{
    EXPECT_TRUE(WriteScript(nullptr, GameClass("Packet")).empty());
    std::vector<uint8_t> bytes;
    AppendValue<int32_t>(bytes, 5);
    // An end of 0 means that the reader did not move, although four bytes were there to be read.
    EXPECT_EQ(ReadScript(bytes, nullptr, GameClass("Packet")).end, 0u);
    ReferenceRemapTransfer remap(0, true);
    ScriptFieldTransfer::RemapReferences(remap, nullptr, GameClass("Shooter"), nullptr);
    // The write, the read and the remap each report once.
    EXPECT_EQ(ErrorsContaining("Script fields cannot be transferred without a script object"), 3);
}
// A script string may hold a lone surrogate (text cut inside a pair). Its
// bytes must still read back: the unit becomes U+FFFD and the rest of the
// text stays, for single fields and string arrays alike.
TEST_F(ScriptFieldReadWriteTest, LoneSurrogatesAreWrittenAsReplacementCharactersAndReadBack)
{
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows, and the letter b is one. The last row has a valid pair before the lone half: the
    // pair must stay one four-byte character and only the half is replaced.
    const struct
    {
        std::u16string units;
        const char* readBack;
    } cases[] = {
        {u"a\xD800" u"b", "a\xEF\xBF\xBD" "b"},
        {u"\xDC00", "\xEF\xBF\xBD"},
        {u"x\xDBFF", "x\xEF\xBF\xBD"},
        {u"\xD83D\xDE00\xDE00!", "\xF0\x9F\x98\x80\xEF\xBF\xBD!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.readBack);
        // The length is given in UTF-16 units, so the lone halves reach the string unchanged.
        Ref<System::String> text = Durnex::NewStringUtf16(c.units.data(), static_cast<int32_t>(c.units.size()));
        Packet* packet = NewScript<Packet>("Packet");
        packet->label = text;
        Packet* copy = NewScript<Packet>("Packet");
        ReadScript(WriteScript(packet, GameClass("Packet")), copy, GameClass("Packet"));
        EXPECT_EQ(Utf8(copy->label), c.readBack);

        ArrayHolder* holder = NewScript<ArrayHolder>("ArrayHolder");
        // The second element guards the length of the first: one replaced unit becomes three
        // bytes, and a length that missed this would make the next string start in the wrong
        // place.
        holder->names = Durnex::Array<Ref<System::String>>::New(2);
        (*holder->names)[0] = text;
        (*holder->names)[1] = Durnex::NewString("ok");
        ArrayHolder* arrays = NewScript<ArrayHolder>("ArrayHolder");
        ReadScript(WriteScript(holder, GameClass("ArrayHolder")), arrays, GameClass("ArrayHolder"));
        ASSERT_NE(arrays->names.Get(), nullptr);
        ASSERT_EQ(arrays->names->Length(), 2);
        EXPECT_EQ(Utf8((*arrays->names)[0]), c.readBack);
        EXPECT_EQ(Utf8((*arrays->names)[1]), "ok");
    }
    // Replacing a lone half is no error: no case above may have logged one.
    EXPECT_TRUE(m_Log->Errors().empty());
}
} // namespace
