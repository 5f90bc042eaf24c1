// Uniform access to array-like fields: plain arrays and generic lists, and
// the objects held in class-typed fields.
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayElementCursor.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayFieldAccess.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"

namespace
{
using namespace ScriptFieldTest;

// Checks the access layer that lets serialization treat plain arrays and generic lists alike. Init
// binds an access to one field of a target object, after which Get reads an array with its count
// and Set stores one back. ScriptArrayElementCursor then walks such an array and yields a target
// for each element, on which the element class's field commands can run. The tests pin down when
// null fields and null elements are filled with new objects, and when those are stored.
class ScriptFieldArrayAccessTest : public ScriptFieldFixture
{
protected:
    static ScriptTransferTarget TargetOf(ScriptingObjectPtr object, ScriptClass klass)
    {
        ScriptTransferTarget target;
        // The data pointer is the start of the script object itself, so the class given alongside
        // must be the object's own for its fields to be found.
        target.data = reinterpret_cast<uint8_t*>(object);
        target.scriptClass = klass;
        return target;
    }
};

TEST_F(ScriptFieldArrayAccessTest, ListReportsItsCountNotItsItemArrayLength)
{
    Enemy* enemy = NewScript<Enemy>("Enemy");
    enemy->waypoints = Durnex::New<List<Vector3>>();
    // Three additions leave spare room in the list's item array, which the last check of this test
    // relies on. Serializing by array length would write unused slots as elements.
    for (int i = 0; i < 3; ++i)
        enemy->waypoints->Add(Vector3{float(i), 0, 0});
    ScriptArrayFieldAccess access;
    ScriptArrayFieldAccess::Init(access, TargetOf(enemy, GameClass("Enemy")), FindScriptField(GameClass("Enemy"), "waypoints"));
    EXPECT_EQ(access.plainArray, 0);
    EXPECT_EQ(ScriptArrayFieldAccess::ElementClass(access), EngineClass("Vector3"));
    const ScriptArraySlot slot = ScriptArrayFieldAccess::Get(access);
    EXPECT_EQ(slot.count, 3);
    ASSERT_NE(slot.array, nullptr);
    EXPECT_GT(ScriptArrayLength(slot.array), 3);
}

TEST_F(ScriptFieldArrayAccessTest, NullListGetsAFreshListThatIsStoredOnlyBySet)
{
    Enemy* enemy = NewScript<Enemy>("Enemy");
    ScriptArrayFieldAccess access;
    ScriptArrayFieldAccess::Init(access, TargetOf(enemy, GameClass("Enemy")), FindScriptField(GameClass("Enemy"), "waypoints"));
    // Init has already made the list although the field is still null, so merely looking at a
    // field does not change the object.
    ASSERT_NE(access.holderData, nullptr);
    EXPECT_EQ(enemy->waypoints.Get(), nullptr);

    ScriptArraySlot slot;
    slot.array = NewScriptArray(EngineClass("Vector3"), 5);
    slot.count = 5;
    ScriptArrayFieldAccess::Set(access, slot);
    ASSERT_NE(enemy->waypoints.Get(), nullptr);
    // Set puts the very list made by Init into the field, rather than creating another.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(enemy->waypoints.Get()), access.holderData);
    EXPECT_EQ(enemy->waypoints->get_Count(), 5);
    // The array is taken over, not copied: the list now uses the same array that was passed in.
    EXPECT_EQ(ScriptArrayFieldAccess::Get(access).array, slot.array);
}

TEST_F(ScriptFieldArrayAccessTest, PlainArrayUsesItsLengthAndNullIsMinusOne)
{
    FilterProbe* probe = NewScript<FilterProbe>("FilterProbe");
    ScriptField field = FindScriptField(GameClass("FilterProbe"), "intArray");
    ScriptArrayFieldAccess access;
    ScriptArrayFieldAccess::Init(access, TargetOf(probe, GameClass("FilterProbe")), field);
    EXPECT_EQ(access.plainArray, 1);
    EXPECT_EQ(ScriptArrayFieldAccess::ElementClass(access), ScriptArrayFieldAccess::ElementClassOfField(field));
    // The count of -1 keeps a null array apart from an empty one, whose length is 0.
    const ScriptArraySlot none = ScriptArrayFieldAccess::Get(access);
    EXPECT_EQ(none.array, nullptr);
    EXPECT_EQ(none.count, -1);

    probe->intArray = Durnex::Array<int32_t>::New(4);
    // The same access is used without another Init: Get reads the field anew each time and so sees
    // the array assigned since.
    const ScriptArraySlot four = ScriptArrayFieldAccess::Get(access);
    EXPECT_EQ(four.count, 4);
    EXPECT_EQ(four.array, reinterpret_cast<ScriptingArrayPtr>(probe->intArray.Get()));
}

TEST_F(ScriptFieldArrayAccessTest, FieldObjectOrNewStoresOnlyWhenAsked)
{
    Soldier* soldier = NewScript<Soldier>("Soldier");
    ScriptField field = FindScriptField(GameClass("Soldier"), "loadout");
    const ScriptTransferTarget target = TargetOf(soldier, GameClass("Soldier"));
    // With false the caller gets a usable object while the field stays null; the object is lost
    // unless the caller keeps it.
    const ScriptFieldObject unstored = ScriptFieldObjectOrNew(field, target, false);
    ASSERT_NE(unstored.object, nullptr);
    EXPECT_EQ(unstored.klass, GameClass("Loadout"));
    EXPECT_EQ(soldier->loadout.Get(), nullptr);
    const ScriptFieldObject stored = ScriptFieldObjectOrNew(field, target, true);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(soldier->loadout.Get()), stored.object);
    // Once stored, the object is reused, so asking again does not replace what the field holds.
    EXPECT_EQ(ScriptFieldObjectOrNew(field, target, true).object, stored.object);

    // A target without data has no field to read or fill, so both results are null even though
    // storing was asked for.
    ScriptTransferTarget empty;
    const ScriptFieldObject none = ScriptFieldObjectOrNew(field, empty, true);
    EXPECT_EQ(none.object, nullptr);
    EXPECT_EQ(none.klass, nullptr);
}

// The element class's commands run once per element: value elements in
// place, class elements as their objects.
TEST_F(ScriptFieldArrayAccessTest, ElementCursorRunsTheElementCommandsOncePerElement)
{
    ScriptingArrayPtr stats = NewScriptArray(GameClass("Stats"), 2);
    // Value elements lie directly in the array, so this address can be used as a plain Stats array
    // and compared with the cursor's targets later.
    auto* values = static_cast<Stats*>(ScriptArrayElementAddress(stats, 0, sizeof(Stats)));
    values[0] = {1, 1.5F};
    values[1] = {2, 2.5F};
    const ScriptFieldCommandList list = BuildList(GameClass("Stats"), kScriptFieldWriteKey);
    ASSERT_EQ(list.Size(), 2u);
    ScriptArrayElementCursor cursor;
    ScriptArrayElementCursor::Begin(cursor, ScriptArraySlot{stats, 2}, GameClass("Stats"),
                                    ScriptCommandCursor::Over(list.Begin(), static_cast<int32_t>(list.Size())));
    EXPECT_EQ(cursor.valueElements, 1);
    EXPECT_EQ(cursor.elementSize, static_cast<int32_t>(sizeof(Stats)));

    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer transfer(0, sink);
    // The writer is started on the sink before any command runs, and Finish comes before the
    // sink's length is read, so that everything written is counted.
    transfer.GetWriter().Begin(sink);
    for (int32_t i = 0; i < 2; ++i)
    {
        ScriptTransferTarget element = ScriptArrayElementCursor::Seek(cursor, i, &transfer);
        EXPECT_EQ(element.data, reinterpret_cast<uint8_t*>(&values[i]));
        // The same commands serve both elements, so each run has to begin at the first command
        // again.
        RunScriptFieldCommands(cursor.commands, element);
    }
    transfer.GetWriter().Finish();
    // The sink stores its output in blocks; the reader copies them into one continuous buffer for
    // the comparison.
    std::vector<uint8_t> bytes(sink.GetFileLength());
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
    source.ReadRange(bytes.data(), 0, bytes.size());
    // Four values of four bytes, 16 in all: the elements follow each other with no count or
    // separator, since the cursor only runs the element commands.
    std::vector<uint8_t> expected;
    AppendValue<int32_t>(expected, 1);
    AppendValue<float>(expected, 1.5F);
    AppendValue<int32_t>(expected, 2);
    AppendValue<float>(expected, 2.5F);
    EXPECT_EQ(bytes, expected);
}

TEST_F(ScriptFieldArrayAccessTest, ElementCursorFillsNullClassElementsAndKeepsOthers)
{
    ScriptingArrayPtr loadouts = NewScriptArray(GameClass("Loadout"), 2);
    ScriptingObjectPtr existing = NewScriptObject(GameClass("Loadout"));
    // Only slot 1 is filled, which leaves slot 0 null for the cursor to deal with.
    SetScriptArrayRef(loadouts, 1, existing);
    ScriptArrayElementCursor cursor;
    // No commands and no transfer are needed here, because the test only seeks.
    ScriptArrayElementCursor::Begin(cursor, ScriptArraySlot{loadouts, 2}, GameClass("Loadout"), ScriptCommandCursor());
    EXPECT_EQ(cursor.valueElements, 0);
    const ScriptTransferTarget first = ScriptArrayElementCursor::Seek(cursor, 0, nullptr);
    ASSERT_NE(first.data, nullptr);
    // The new object must be stored in the array too, not just returned, or data read into it
    // would be lost.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(first.data), GetScriptArrayRef(loadouts, 0));
    EXPECT_EQ(first.isObject, 1);
    const ScriptTransferTarget second = ScriptArrayElementCursor::Seek(cursor, 1, nullptr);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(second.data), existing);
}
} // namespace
