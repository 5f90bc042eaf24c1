// Array-like script fields in the read and write lists: stream forms,
// padding, reuse or replacement of the managed array, arrays of nested
// classes and damaged counts.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"

namespace
{
using namespace ScriptFieldTest;

// Runs managed script objects through WriteScript and ReadScript and compares the results with
// byte streams built by hand. The ArrayHolder tests share one layout: eight array fields in a
// fixed order, each opening with an int32 count, so HolderBytes can fill in one field and leave
// the other seven as zero counts. A second fixture covers arrays of nested classes, whose elements
// may be reused, newly made or without any data of their own. Tests with damaged counts check the
// outOfRange flag, the array the field is left with, or both.
class ScriptFieldArrayTest : public ScriptFieldFixture
{
protected:
    static ArrayHolder* NewHolder() { return NewScript<ArrayHolder>("ArrayHolder"); }

    // The bytes of an ArrayHolder whose other arrays are all null (written
    // as count 0), with `field` replaced by `body`.
    static std::vector<uint8_t> HolderBytes(const std::string& field, const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> bytes;
        // The names stand in stream order, so this list must change together with the fields of
        // ArrayHolder. A 12-byte body for `flags` gives 12 + 7 * 4 = 40 bytes. A name that matches
        // no entry, such as the empty one, gives eight zero counts, 32 bytes; a misspelt name does
        // the same without failing here.
        for (const char* name : {"flags", "names", "numbers", "shorts", "tiny", "points", "matrices", "textures"})
        {
            if (field == name)
                bytes.insert(bytes.end(), body.begin(), body.end());
            else
                AppendValue<int32_t>(bytes, 0);
        }
        return bytes;
    }
};

// Bools take one byte each and the padding comes once, after the last element: 4 bytes of count, 5
// of data and 3 of padding make 12. Without the padding the count of `names` would start at offset
// 9 instead of 12.
TEST_F(ScriptFieldArrayTest, BoolArrayOfFiveTakesTwelveBytes)
{
    ArrayHolder* holder = NewHolder();
    holder->flags = Durnex::Array<bool>::New(5);
    const bool values[5] = {true, false, true, true, false};
    std::copy(values, values + 5, holder->flags->Data());
    std::vector<uint8_t> body;
    AppendValue<int32_t>(body, 5);
    AppendBytes(body, {1, 0, 1, 1, 0, 0, 0, 0});
    ASSERT_EQ(body.size(), 12u);
    EXPECT_EQ(WriteScript(holder, GameClass("ArrayHolder")), HolderBytes("flags", body));

    ArrayHolder* copy = NewHolder();
    const ReadOutcome outcome = ReadScript(HolderBytes("flags", body), copy, GameClass("ArrayHolder"));
    EXPECT_FALSE(outcome.outOfRange);
    ASSERT_NE(copy->flags.Get(), nullptr);
    ASSERT_EQ(copy->flags->Length(), 5);
    EXPECT_TRUE(std::equal(values, values + 5, copy->flags->Data()));
}

// Strings inside an array keep their own length and their own padding, so the body is 4 bytes of
// array count, 4 of length, "ab" with two zeros, and 4 of zero length for the null element: 16
// bytes.
TEST_F(ScriptFieldArrayTest, StringArrayPadsEachStringAndWritesNullAsEmpty)
{
    ArrayHolder* holder = NewHolder();
    holder->names = Durnex::Array<Ref<System::String>>::New(2);
    (*holder->names)[0] = Durnex::NewString("ab");
    std::vector<uint8_t> body;
    AppendValue<int32_t>(body, 2);
    AppendValue<int32_t>(body, 2);
    AppendBytes(body, {'a', 'b', 0, 0});
    AppendValue<int32_t>(body, 0);
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("ArrayHolder"));
    EXPECT_EQ(bytes, HolderBytes("names", body));

    ArrayHolder* copy = NewHolder();
    ReadScript(bytes, copy, GameClass("ArrayHolder"));
    ASSERT_NE(copy->names.Get(), nullptr);
    ASSERT_EQ(copy->names->Length(), 2);
    EXPECT_EQ(Utf8((*copy->names)[0]), "ab");
    // Null does not survive the round trip. Its zero length is the same as that of an empty
    // string, so the element comes back as a string object with no characters.
    ASSERT_NE((*copy->names)[1].Get(), nullptr);
    EXPECT_EQ(Utf8((*copy->names)[1]), "");
}

// A stored count equal to the held length fills the existing managed array, so script code that
// kept a reference to it sees the new values. Any other count puts a new array in the field; a
// stored 0 over a held 3 gives a new empty array, not null.
TEST_F(ScriptFieldArrayTest, SameCountKeepsTheArrayAnotherCountReplacesIt)
{
    struct Case
    {
        int32_t held;
        int32_t stored;
        bool sameArray;
    };
    for (const Case& c : {Case{3, 3, true}, Case{3, 4, false}, Case{3, 0, false}})
    {
        ArrayHolder* holder = NewHolder();
        holder->numbers = Durnex::Array<int32_t>::New(c.held);
        // Kept only to compare identity after the read. Equal contents would not tell a reused
        // array from a replaced one.
        Durnex::Array<int32_t>* before = holder->numbers.Get();
        std::vector<uint8_t> body;
        AppendValue<int32_t>(body, c.stored);
        for (int32_t i = 0; i < c.stored; ++i)
            AppendValue<int32_t>(body, 10 + i);
        ReadScript(HolderBytes("numbers", body), holder, GameClass("ArrayHolder"));
        ASSERT_NE(holder->numbers.Get(), nullptr);
        EXPECT_EQ(holder->numbers.Get() == before, c.sameArray) << c.stored;
        ASSERT_EQ(holder->numbers->Length(), c.stored);
        for (int32_t i = 0; i < c.stored; ++i)
            EXPECT_EQ((*holder->numbers)[i], 10 + i);
    }
}

// Writing and reading treat null differently. The write puts out a zero count and must not touch
// the object, while the read turns the same zero count into an empty array or list. The null check
// therefore has to stand between the two calls.
TEST_F(ScriptFieldArrayTest, NullArraysReadAsArraysAndWriteAsCountZeroLeavingTheFieldNull)
{
    ArrayHolder* holder = NewHolder();
    EXPECT_EQ(WriteScript(holder, GameClass("ArrayHolder")), HolderBytes("", {}));
    EXPECT_EQ(holder->numbers.Get(), nullptr);
    ReadScript(HolderBytes("", {}), holder, GameClass("ArrayHolder"));
    ASSERT_NE(holder->numbers.Get(), nullptr);
    EXPECT_EQ(holder->numbers->Length(), 0);
    ASSERT_NE(holder->shorts.Get(), nullptr);
    EXPECT_EQ(holder->shorts->get_Count(), 0);
}

// A List is stored like an array, as its count and elements: 4 + 3 * 2 = 10 bytes, padded to 12.
// The middle value, 0xBEEF or 48879, is above the int16 range, so a signed element type would show
// up in the comparison.
TEST_F(ScriptFieldArrayTest, ListOfUInt16TakesTwoByteElementsAndPadding)
{
    ArrayHolder* holder = NewHolder();
    holder->shorts = Durnex::New<List<uint16_t>>();
    for (uint16_t value : {uint16_t(1), uint16_t(0xBEEF), uint16_t(3)})
        holder->shorts->Add(value);
    std::vector<uint8_t> body;
    AppendValue<int32_t>(body, 3);
    AppendValue<uint16_t>(body, 1);
    AppendValue<uint16_t>(body, 0xBEEF);
    AppendValue<uint16_t>(body, 3);
    AppendBytes(body, {0, 0});
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("ArrayHolder"));
    EXPECT_EQ(bytes, HolderBytes("shorts", body));

    ArrayHolder* copy = NewHolder();
    ReadScript(bytes, copy, GameClass("ArrayHolder"));
    ASSERT_NE(copy->shorts.Get(), nullptr);
    ASSERT_EQ(copy->shorts->get_Count(), 3);
    EXPECT_EQ((*copy->shorts)[1], 0xBEEF);
}

// Fills three fields and leaves five as zero counts, one of them from an array of length 0. The
// expected size is eight counts of 4 bytes, two points of 12 and one matrix of 64: 32 + 24 + 64 =
// 120.
TEST_F(ScriptFieldArrayTest, ValueAndMatrixElementsRoundTrip)
{
    ArrayHolder* holder = NewHolder();
    holder->points = Durnex::Array<Vector3>::New(2);
    (*holder->points)[0] = {1, 2, 3};
    (*holder->points)[1] = {4, 5, 6};
    holder->matrices = Durnex::Array<Matrix4x4>::New(1);
    // Walks the matrix as 16 consecutive floats in memory order and gives each one its index as
    // value, so any change of order between memory and stream can be read off the numbers.
    float* m = &(*holder->matrices)[0].m00;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    holder->tiny = Durnex::Array<int8_t>::New(0);
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("ArrayHolder"));
    // An empty int8 array is a bare count.
    EXPECT_EQ(bytes.size(), 8 * 4 + 24 + 64u);

    ArrayHolder* copy = NewHolder();
    ReadScript(bytes, copy, GameClass("ArrayHolder"));
    ASSERT_NE(copy->points.Get(), nullptr);
    EXPECT_EQ((*copy->points)[1].z, 6.0F);
    ASSERT_NE(copy->matrices.Get(), nullptr);
    EXPECT_EQ(std::memcmp(&(*copy->matrices)[0], &(*holder->matrices)[0], sizeof(Matrix4x4)), 0);
    // The stream holds the matrix row by row.
    float second;
    // The offset skips the six counts from `flags` to `points` (24 bytes), the point data (24),
    // the matrix count (4) and the first matrix float (4), which is byte 56.
    std::memcpy(&second, bytes.data() + 6 * 4 + 24 + 4 + 4, 4);
    // In memory the neighbour of m00 in the same row lies four floats on, so the second float of
    // the stream is 4.0 and not 1.0. The round trip above cannot show this, because an order used
    // by both directions cancels out.
    EXPECT_EQ(second, m[4]);
}

// Compares whole name lists, so an extra command, a lost one or a changed order fails as well. The
// order has to match the one in HolderBytes.
TEST_F(ScriptFieldArrayTest, ArraysOfArraysGetNoCommandInAnyList)
{
    for (ScriptFieldCommandKey key : {kScriptFieldReadKey, kScriptFieldWriteKey, kScriptFieldTypeTreeKey})
    {
        const std::vector<std::string> names = CommandNames(BuildList(GameClass("ArrayHolder"), key));
        EXPECT_EQ(names, (std::vector<std::string>{"flags", "names", "numbers", "shorts", "tiny", "points", "matrices", "textures"}))
            << int(key.kind);
    }
    // The remap list keeps only fields that can hold object references, and of these arrays only
    // `textures` does.
    EXPECT_EQ(CommandNames(BuildList(GameClass("ArrayHolder"), kScriptFieldRemapKey)), (std::vector<std::string>{"textures"}));
}

// Each reference takes two int32 values, so the null first element gives 0, 0 and the second gives
// 55, 0. The script object carries id 55, but no engine object is created for it here, so the id
// leads to nothing on reading and the element stays null while the array keeps its length of 2.
TEST_F(ScriptFieldArrayTest, ReferenceArrayIsWrittenAsIdsAndUnknownIdsReadAsNull)
{
    ArrayHolder* holder = NewHolder();
    holder->textures = Durnex::Array<Ref<Texture2D>>::New(2);
    ScriptingObjectPtr texture = NewScriptObject(EngineClass("Texture2D"));
    SetScriptObjectInstanceId(texture, 55);
    (*holder->textures)[1] = static_cast<Texture2D*>(texture);
    std::vector<uint8_t> body;
    AppendValue<int32_t>(body, 2);
    for (int32_t id : {0, 0, 55, 0})
        AppendValue<int32_t>(body, id);
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("ArrayHolder"));
    EXPECT_EQ(bytes, HolderBytes("textures", body));
    ArrayHolder* copy = NewHolder();
    ReadScript(bytes, copy, GameClass("ArrayHolder"));
    ASSERT_NE(copy->textures.Get(), nullptr);
    ASSERT_EQ(copy->textures->Length(), 2);
    EXPECT_EQ((*copy->textures)[1].Get(), nullptr);
}

// Found by the script-field fuzz target (its corpus keeps the input): a bool
// list's bytes reached the script unchanged.
TEST_F(ScriptFieldArrayTest, EveryByteOfABoolListReadsAsZeroOrOne)
{
    // Four one-byte elements end on a 4-byte boundary, so no padding follows. Besides 0 and 1 the
    // data has 0x20 and 0xFF, which must both become 1: a C++ bool with any other byte in it has
    // no defined value.
    std::vector<uint8_t> body;
    AppendValue<int32_t>(body, 4);
    AppendBytes(body, {1, 0x20, 0xFF, 0});
    ArrayHolder* copy = NewHolder();
    ReadScript(HolderBytes("flags", body), copy, GameClass("ArrayHolder"));
    ASSERT_NE(copy->flags.Get(), nullptr);
    ASSERT_EQ(copy->flags->Length(), 4);
    std::vector<uint8_t> stored;
    for (int32_t i = 0; i < copy->flags->Length(); ++i)
    {
        uint8_t raw = 0;
        // Copies the raw byte, because reading the element as a bool could hide a wrong one: 0x20
        // may simply test as true.
        std::memcpy(&raw, &(*copy->flags)[i], 1);
        stored.push_back(raw);
    }
    EXPECT_EQ(stored, (std::vector<uint8_t>{1, 1, 1, 0}));
}

// Found by a flipped bit of the game's shared assets: the list's id named
// an object the list's class cannot hold, and storing it raised out of the
// loading thread's read, which ended the player.
TEST_F(ScriptFieldArrayTest, AReferenceToAnObjectOfAnotherClassLeavesItsElementEmptyWithAnError)
{
    Object* other = CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(other, nullptr);
    // The object must have its script object before the read, so that the id leads to a live
    // object of the wrong class and not merely to nothing, which would be the silent case of an
    // unknown id.
    ASSERT_NE(GetOrCreateScriptObject(other), nullptr);
    ArrayHolder* copy = NewHolder();
    std::vector<uint8_t> body;
    AppendValue<int32_t>(body, 2);
    for (int32_t id : {other->GetInstanceID(), 0, 0, 0})
        AppendValue<int32_t>(body, id);
    // Both ways of reading must leave the element null and carry on. The same holder serves twice,
    // and one error per pass gives the 2 counted after the loop.
    for (TransferOptions options : {kNoTransferOptions, kReadOnLoadingThread})
    {
        ReadScript(HolderBytes("textures", body), copy, GameClass("ArrayHolder"), 256, options);
        ASSERT_NE(copy->textures.Get(), nullptr);
        ASSERT_EQ(copy->textures->Length(), 2);
        EXPECT_EQ((*copy->textures)[0].Get(), nullptr);
    }
    EXPECT_EQ(ErrorsContaining("A list of Texture2D names instance id"), 2);
    DeleteObject(other);
}

TEST_F(ScriptFieldArrayTest, DamagedCountsAreRejectedBeforeAnythingIsAllocated)
{
    for (const char* field : {"flags", "names", "numbers", "shorts", "matrices", "textures"})
    {
        ArrayHolder* holder = NewHolder();
        std::vector<uint8_t> body;
        // With 4-byte elements this count needs 0x1FFFFFFC0 bytes, more than 32 bits can hold, so
        // the size check must work in a wider type or divide the remaining bytes instead.
        AppendValue<int32_t>(body, 0x7FFFFFF0);
        const ReadOutcome outcome = ReadScript(HolderBytes(field, body), holder, GameClass("ArrayHolder"));
        EXPECT_TRUE(outcome.outOfRange) << field;
    }
    ArrayHolder* holder = NewHolder();
    std::vector<uint8_t> body;
    // A negative count ends as an empty array, not as null and not as a huge unsigned length.
    AppendValue<int32_t>(body, -3);
    ReadScript(HolderBytes("numbers", body), holder, GameClass("ArrayHolder"));
    ASSERT_NE(holder->numbers.Get(), nullptr);
    EXPECT_EQ(holder->numbers->Length(), 0);
}

// Makes the nested objects for lists of Spawning::Enemy. The class is looked up with its namespace
// because a plain Enemy class exists as well. Only `health` is set, so the target reference is
// written as two zeros.
class ScriptFieldNestedArrayTest : public ScriptFieldFixture
{
protected:
    static Spawning::Enemy* NewEnemy(int32_t health)
    {
        auto* enemy = static_cast<Spawning::Enemy*>(NewScriptObject(GameClass("Enemy", "Spawning")));
        enemy->health = health;
        return enemy;
    }
};

// The stream has no mark for a null nested element, so each element takes its full 12 bytes: 4 + 3
// * 12 + 4 = 44 in all.
TEST_F(ScriptFieldNestedArrayTest, NullElementBecomesANewInstanceWhenWritten)
{
    WaveSpawner* spawner = NewScript<WaveSpawner>("WaveSpawner");
    spawner->waves = Durnex::New<List<Ref<Spawning::Enemy>>>();
    spawner->waves->Add(NewEnemy(10));
    spawner->waves->Add(nullptr);
    spawner->waves->Add(NewEnemy(30));
    std::vector<uint8_t> expected;
    AppendValue<int32_t>(expected, 3);
    for (int32_t health : {10, 0, 30})
    {
        AppendValue<int32_t>(expected, health);
        AppendValue<int32_t>(expected, 0); // target: file id
        AppendValue<int32_t>(expected, 0); // target: path id
    }
    AppendValue<int32_t>(expected, 0); // cells
    EXPECT_EQ(WriteScript(spawner, GameClass("WaveSpawner")), expected);
    // The write changes the script itself: the new instance is stored in the list, unlike a null
    // array field, which stays null.
    ASSERT_NE((*spawner->waves)[1].Get(), nullptr);
    EXPECT_EQ((*spawner->waves)[1]->health, 0);
}

// With an equal count the fields are read into the objects already in the list, so references to
// them held elsewhere stay valid. With another count even the elements that would still fit are
// made anew.
TEST_F(ScriptFieldNestedArrayTest, ReadingTheSameCountReusesElementsAnotherCountMakesNewOnes)
{
    std::vector<uint8_t> bytes;
    AppendValue<int32_t>(bytes, 2);
    for (int32_t health : {7, 8})
    {
        AppendValue<int32_t>(bytes, health);
        AppendValue<int64_t>(bytes, 0);
    }
    AppendValue<int32_t>(bytes, 0);
    WaveSpawner* spawner = NewScript<WaveSpawner>("WaveSpawner");
    spawner->waves = Durnex::New<List<Ref<Spawning::Enemy>>>();
    Spawning::Enemy* first = NewEnemy(1);
    spawner->waves->Add(first);
    spawner->waves->Add(NewEnemy(2));
    ReadScript(bytes, spawner, GameClass("WaveSpawner"));
    ASSERT_EQ(spawner->waves->get_Count(), 2);
    EXPECT_EQ((*spawner->waves)[0].Get(), first);
    EXPECT_EQ((*spawner->waves)[0]->health, 7);
    EXPECT_EQ((*spawner->waves)[1]->health, 8);

    // Turns the stored count from 2 into 1 by its lowest byte, which comes first in the stream.
    bytes[0] = 1;
    // Cuts out the second enemy: 4 bytes of count and 12 of the first one put it at bytes 16 to
    // 27. Left in, its health of 8 would be read as the count of `cells`.
    bytes.erase(bytes.begin() + 16, bytes.begin() + 28);
    ReadScript(bytes, spawner, GameClass("WaveSpawner"));
    ASSERT_EQ(spawner->waves->get_Count(), 1);
    EXPECT_NE((*spawner->waves)[0].Get(), first);
    EXPECT_EQ((*spawner->waves)[0]->health, 7);
    ASSERT_NE(spawner->cells.Get(), nullptr);
}

TEST_F(ScriptFieldNestedArrayTest, ValueElementsAreTransferredInPlace)
{
    WaveSpawner* spawner = NewScript<WaveSpawner>("WaveSpawner");
    spawner->cells = Durnex::Array<Cell>::New(2);
    (*spawner->cells)[0] = {1, 0.5F};
    (*spawner->cells)[1] = {2, 1.5F};
    const std::vector<uint8_t> bytes = WriteScript(spawner, GameClass("WaveSpawner"));
    ASSERT_EQ(bytes.size(), 4u + 4u + 2 * 8u);
    WaveSpawner* copy = NewScript<WaveSpawner>("WaveSpawner");
    // The array already has the stored length, so the read must fill it where it is. The cells are
    // values inside the array, with no objects of their own to make.
    copy->cells = Durnex::Array<Cell>::New(2);
    Durnex::Array<Cell>* before = copy->cells.Get();
    ReadScript(bytes, copy, GameClass("WaveSpawner"));
    EXPECT_EQ(copy->cells.Get(), before);
    EXPECT_EQ((*copy->cells)[1].x, 2);
    EXPECT_EQ((*copy->cells)[1].weight, 1.5F);
}

TEST_F(ScriptFieldNestedArrayTest, DamagedCountMakesNoElements)
{
    std::vector<uint8_t> bytes;
    // Twelve bytes for each enemy make 0x300000000, whose low 32 bits are 0. A product kept in 32
    // bits would seem to fit in the 4 bytes that remain.
    AppendValue<int32_t>(bytes, 0x40000000);
    AppendValue<int32_t>(bytes, 0);
    WaveSpawner* spawner = NewScript<WaveSpawner>("WaveSpawner");
    const ReadOutcome outcome = ReadScript(bytes, spawner, GameClass("WaveSpawner"));
    EXPECT_TRUE(outcome.outOfRange);
    ASSERT_NE(spawner->waves.Get(), nullptr);
    EXPECT_EQ(spawner->waves->get_Count(), 0);
}

// Elements of a class without serialized fields take no bytes: the array is a
// bare count, whatever follows it, and reading it makes that many instances.
TEST_F(ScriptFieldNestedArrayTest, ElementsWithoutFieldsAreABareCountEvenAtTheEndOfTheData)
{
    MarkerHolder* holder = NewScript<MarkerHolder>("MarkerHolder");
    // All three elements are null and stay without bytes in the stream, so only the count of 3 is
    // written.
    holder->markers = Durnex::Array<Ref<Marker>>::New(3);
    std::vector<uint8_t> expected;
    AppendValue<int32_t>(expected, 3);
    EXPECT_EQ(WriteScript(holder, GameClass("MarkerHolder")), expected);

    for (const int32_t count : {0, 3, 40})
    {
        std::vector<uint8_t> bytes;
        AppendValue<int32_t>(bytes, count);
        MarkerHolder* copy = NewScript<MarkerHolder>("MarkerHolder");
        const ReadOutcome outcome = ReadScript(bytes, copy, GameClass("MarkerHolder"));
        EXPECT_FALSE(outcome.outOfRange) << count;
        // The read must stop right after the 4 bytes of the count. The usual check against the
        // remaining bytes cannot apply here: 40 elements need no more data than none.
        EXPECT_EQ(outcome.end, bytes.size()) << count;
        ASSERT_NE(copy->markers.Get(), nullptr) << count;
        ASSERT_EQ(copy->markers->Length(), count);
        for (int32_t i = 0; i < count; ++i)
            EXPECT_NE((*copy->markers)[i].Get(), nullptr) << count << " " << i;
    }
    EXPECT_EQ(ErrorsContaining("corrupted"), 0);

    // Nothing in the data bounds such a count: a damaged one makes no elements.
    for (const int32_t count : {-1, 0x7FFFFFF0})
    {
        std::vector<uint8_t> bytes;
        AppendValue<int32_t>(bytes, count);
        MarkerHolder* copy = NewScript<MarkerHolder>("MarkerHolder");
        const ReadOutcome outcome = ReadScript(bytes, copy, GameClass("MarkerHolder"));
        // The limit for such counts lies above 40 and below 0x7FFFFFF0; the test does not fix it
        // more closely. The negative count must be flagged too, and both leave an empty array, not
        // null.
        EXPECT_TRUE(outcome.outOfRange) << count;
        ASSERT_NE(copy->markers.Get(), nullptr) << count;
        EXPECT_EQ(copy->markers->Length(), 0) << count;
    }
}
} // namespace
