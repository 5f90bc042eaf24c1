// Tags, layers and sorting layers: the TagManager's serialized form and the
// process-wide tables that reading it fills.
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace manager_test;

namespace
{
// One entry of the sorting-layer list. Bytes writes the fields in this order: name, userID,
// uniqueID. The tests tell entries apart by userID, where 0 marks the default layer, so the name
// alone never makes an entry the default.
struct SortingLayer
{
    std::string name;
    uint32_t userID;
    uint32_t uniqueID;
};

// The TagManager's fields as they lie in a file.
struct TagFile
{
    std::vector<std::string> tags;
    // Must keep exactly 32 entries. The file format carries no count for layers, so one name too
    // few or too many would make the reader take the sorting-layer count from the wrong place.
    std::vector<std::string> layers = std::vector<std::string>(32);
    std::vector<SortingLayer> sortingLayers;
};

// Copies the word in the host's byte order and adds no padding. The buffer stays aligned because
// every field appended by these helpers ends on a multiple of 4.
void AppendWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    uint8_t raw[4];
    std::memcpy(raw, &word, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

// Writes the length, then the characters without a terminator, then zero bytes up to the next
// multiple of 4. "Enemy" takes 4 + 5 + 3 = 12 bytes; an empty string takes just the 4 length
// bytes.
void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendWord(bytes, static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    // The test is on the size of the whole buffer, not of the string. The two agree only while
    // whatever was written before ended on a 4-byte boundary.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// Lays the file out as tag count, tags, 32 layer names, sorting-layer count, entries. A default
// TagFile gives 4 + 32 * 4 + 4 = 136 bytes, all zero. The round-trip test compares these bytes
// with the writer's output, so the layout here has to match it exactly.
std::vector<uint8_t> Bytes(const TagFile& file)
{
    std::vector<uint8_t> bytes;
    AppendWord(bytes, static_cast<uint32_t>(file.tags.size()));
    for (const std::string& tag : file.tags)
        AppendString(bytes, tag);
    for (const std::string& layer : file.layers)
        AppendString(bytes, layer);
    AppendWord(bytes, static_cast<uint32_t>(file.sortingLayers.size()));
    for (const SortingLayer& entry : file.sortingLayers)
    {
        AppendString(bytes, entry.name);
        AppendWord(bytes, entry.userID);
        AppendWord(bytes, entry.uniqueID);
    }
    return bytes;
}

// The built-in layer names a written file carries.
std::vector<std::string> WrittenLayers(std::vector<std::string> userLayers)
{
    // Indices 0 to 7. The empty strings at 3, 6 and 7 are built-in layers without a name; they
    // still take up a place in the file.
    std::vector<std::string> layers = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    // Pads a short list with empty names, or cuts a long one, so that 8 + 24 = 32 layers come out.
    // Entry i of userLayers becomes layer 8 + i.
    userLayers.resize(24);
    layers.insert(layers.end(), userLayers.begin(), userLayers.end());
    return layers;
}

// Drives a TagManager through its own ReadObjectData and WriteObjectData, with the bytes built by
// hand above. The lookup functions the tests call take no manager: they answer from process-wide
// tables, or from the manager in the slot.
class TagManagerTest : public ManagerFixture
{
protected:
    void SetUp() override { StartEngine(); }

    TagManager* NewTagManager()
    {
        return static_cast<TagManager*>(CreateObjectOfClass(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }

    // Reads the file into a new TagManager, put in slot 2 first when asked.
    TagManager* Load(const TagFile& file, bool inSlot = true)
    {
        // The slot is filled before the read because reading already makes use of it: messages
        // logged on the way carry the ID of the manager found there, and the sorting-layer lookups
        // need it afterwards.
        TagManager* manager = NewTagManager();
        if (inSlot)
            SetManagerInContext(kTagManagerSlot, manager);
        // EXPECT rather than ASSERT, since gtest allows ASSERT only in functions that return void.
        // After a failed read the manager is still returned and the calling test goes on.
        EXPECT_TRUE(Read(*manager, Bytes(file)));
        return manager;
    }

    // Hands back the result of ReadBytes instead of checking it, so that a test can also expect a
    // read to fail, as the one with damaged data does.
    static bool Read(TagManager& manager, const std::vector<uint8_t>& bytes)
    {
        return ReadBytes(bytes, kSerializeForFile, [&](BinaryReadTransfer& transfer) { manager.ReadObjectData(transfer); });
    }

    static std::vector<uint8_t> Write(TagManager& manager)
    {
        return WriteBytes(kSerializeForFile, [&](BinaryWriteTransfer& transfer) { manager.WriteObjectData(transfer); });
    }
};

struct NamedNumber
{
    int32_t number;
    const char* name;
};

// Number 4 is absent: no built-in tag has it, and looking it up gives an empty name even after a
// read.
const NamedNumber kBuiltinTags[] = {{0, "Untagged"}, {1, "Respawn"},  {2, "Finish"},        {3, "EditorOnly"},
                                    {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
const NamedNumber kBuiltinLayers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
} // namespace

TEST_F(TagManagerTest, TheClassIsAConcreteGlobalManager)
{
    // The ID is written out as 78 instead of kClassID, so the checks also pin the constant to the
    // number under which the class is registered.
    const ClassRecord* record = FindClassRecord(78);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "TagManager");
    EXPECT_EQ(GetBaseClassId(78), GlobalGameManager::kClassID);
    EXPECT_FALSE(record->isAbstract);
    TagManager* manager = NewTagManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetClassID(), 78);
    EXPECT_TRUE(manager->QueryAssetTrait());
    EXPECT_STREQ(manager->GetName(), "TagManager");
    // Before the first read the list is empty while the default index is already 0, so the index
    // points at no entry yet. Code that indexes the list has to check for this.
    EXPECT_TRUE(manager->GetSortingLayers().empty());
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(GetManagerContext().classIds[kTagManagerSlot], 78);
    DeleteObject(manager);
}

// The built-in names are entered by reading a TagManager, not by starting the engine. As the
// tables belong to the process, this test also depends on them being empty again after any test
// that ran earlier in the same process.
TEST_F(TagManagerTest, EveryLookupFailsUntilATagManagerIsRead)
{
    TestSupport::LogCapture log;
    for (const NamedNumber& tag : kBuiltinTags)
    {
        EXPECT_EQ(TagNameToId(tag.name), -1) << tag.name;
        EXPECT_EQ(TagIdToName(static_cast<uint32_t>(tag.number)), "") << tag.number;
    }
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
        EXPECT_EQ(LayerIndexToName(layer), "") << layer;
    EXPECT_EQ(LayerNameToIndex("Default"), -1);
    EXPECT_EQ(LayerNameToIndex(""), -1);
    EXPECT_EQ(GetTagManager(), nullptr);
    // Without a manager the three sorting-layer lookups answer 0 and log nothing. That is also
    // what they answer for an ordinary "Default" layer, so a caller can't tell the two cases
    // apart.
    EXPECT_EQ(GetSortingLayerUserIDFromValue(0), 0u);
    EXPECT_EQ(GetSortingLayerValueFromUniqueId(5), 0);
    EXPECT_EQ(GetSortingLayerUniqueIDFromUserID(0), 0u);
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(TagManagerTest, ReadingEntersTheBuiltInTagsAndLayers)
{
    // Created before the read, so that anything logged while the tables are filled is caught.
    // Entering the built-in names into fresh tables must raise no duplicate message.
    TestSupport::LogCapture log;
    Load(TagFile());
    EXPECT_EQ(log.Entries().size(), 0u);
    for (const NamedNumber& tag : kBuiltinTags)
    {
        EXPECT_EQ(TagNameToId(tag.name), tag.number) << tag.name;
        EXPECT_EQ(TagIdToName(static_cast<uint32_t>(tag.number)), tag.name) << tag.number;
    }
    EXPECT_EQ(TagIdToName(4), "");
    EXPECT_EQ(TagNameToId("Enemy"), -1);
    for (const NamedNumber& layer : kBuiltinLayers)
    {
        EXPECT_EQ(LayerNameToIndex(layer.name), layer.number) << layer.name;
        EXPECT_EQ(LayerIndexToName(layer.number), layer.name) << layer.number;
    }
    for (int32_t unnamed : {3, 6, 7})
        EXPECT_EQ(LayerIndexToName(unnamed), "") << unnamed;
}

// The names at places 0 to 7 are read past but not entered, under their index or under their name.
// "Ground" at place 8 shows that they are still consumed, as otherwise the later names would
// shift.
TEST_F(TagManagerTest, NamesOfBuiltInLayersInTheFileAreIgnored)
{
    TagFile file;
    for (int layer = 0; layer < 8; ++layer)
        file.layers[static_cast<size_t>(layer)] = "Mine" + std::to_string(layer);
    file.layers[8] = "Ground";
    TestSupport::LogCapture log;
    Load(file);
    EXPECT_EQ(LayerIndexToName(3), "");
    EXPECT_EQ(LayerIndexToName(0), "Default");
    for (int layer = 0; layer < 8; ++layer)
        EXPECT_EQ(LayerNameToIndex(("Mine" + std::to_string(layer)).c_str()), -1) << layer;
    EXPECT_EQ(LayerIndexToName(8), "Ground");
    EXPECT_EQ(LayerNameToIndex("Ground"), 8);
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(TagManagerTest, UserLayersAreNamedByTheFile)
{
    TagFile file;
    // Multiplying by 3 keeps the number in the name different from the index: layer 8 is "L24" and
    // layer 31 is "L93". A mix-up between name and index would therefore show.
    for (int layer = 8; layer < 32; ++layer)
        file.layers[static_cast<size_t>(layer)] = "L" + std::to_string(layer * 3);
    Load(file);
    for (int layer = 8; layer < 32; ++layer)
    {
        const std::string name = "L" + std::to_string(layer * 3);
        EXPECT_EQ(LayerIndexToName(layer), name.c_str()) << layer;
        EXPECT_EQ(LayerNameToIndex(name.c_str()), layer) << layer;
    }
}

// A tag's number is 20000 plus its position in the file. The empty string at position 2 uses up
// 20002, so "Boss" gets 20003; skipping empty tags would renumber those behind them.
TEST_F(TagManagerTest, UserTagsAreNumberedFrom20000InFileOrder)
{
    TagFile file;
    file.tags = {"Enemy", "Pickup", "", "Boss"};
    Load(file);
    for (size_t i = 0; i < file.tags.size(); ++i)
    {
        EXPECT_EQ(TagIdToName(static_cast<uint32_t>(20000 + i)), file.tags[i].c_str()) << i;
        EXPECT_EQ(TagNameToId(file.tags[i].c_str()), static_cast<int32_t>(20000 + i)) << i;
    }
    EXPECT_EQ(TagIdToName(20004), "");
    EXPECT_EQ(TagNameToId("Boss"), 20003);
}

// The two directions are separate tables. Number 20001 is free, so it takes the name "Player", but
// the name already leads to 6 and stays there. Going from 20001 to its name and back therefore
// ends at 6.
TEST_F(TagManagerTest, AUserTagNamedPlayerKeepsTheBuiltInNumber)
{
    // Logged against the loaded TagManager, or no object when there is none.
    for (bool inSlot : {true, false})
    {
        // Empties the slot for the second pass. Otherwise the manager of the first pass would
        // still be in it, and the message would carry its ID instead of 0.
        SetManagerInContext(kTagManagerSlot, nullptr);
        TagFile file;
        file.tags = {"Enemy", "Player"};
        TestSupport::LogCapture log;
        TagManager* manager = Load(file, inSlot);
        const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << inSlot;
        EXPECT_EQ(entries[0].message, "Default GameObject Tag: Player already registered");
        EXPECT_EQ(entries[0].mode, kLogModeLog);
        EXPECT_EQ(entries[0].instanceId, inSlot ? manager->GetInstanceID() : 0);
        EXPECT_EQ(TagNameToId("Player"), 6);
        EXPECT_EQ(TagIdToName(20001), "Player");
        EXPECT_EQ(TagIdToName(6), "Player");
    }
}

// Each registration makes two entries, name to number and number to name, and each is refused on
// its own if its key is taken. The file can only clash by name, as every position has its own
// number; the direct calls further down also clash by number.
TEST_F(TagManagerTest, DuplicateNamesAndNumbersAreLoggedAndTheFirstEntryStays)
{
    TagFile file;
    file.tags = {"Enemy", "Enemy", "", ""};
    file.layers[9] = "Water";
    file.layers[10] = "Ground";
    file.layers[11] = "Ground";
    TestSupport::LogCapture log;
    Load(file);
    // The order is part of the check: tags are entered first, then the layers by rising index, so
    // "Water" at 9 is reported before "Ground" at 11.
    const std::vector<std::string> expected = {"Default GameObject Tag: Enemy already registered",
                                               "Default GameObject BitMask: Water already registered",
                                               "Default GameObject BitMask: Ground already registered"};
    EXPECT_EQ(log.Messages(), expected) << "an empty name repeated is not reported";
    EXPECT_EQ(TagNameToId("Enemy"), 20000);
    EXPECT_EQ(TagIdToName(20001), "Enemy");
    // The empty names at positions 2 and 3 follow the same rule as others, the first one keeping
    // the name, except that the repeat is not logged.
    EXPECT_EQ(TagNameToId(""), 20002);
    EXPECT_EQ(LayerNameToIndex("Water"), 4);
    EXPECT_EQ(LayerIndexToName(9), "Water") << "the layer still takes the name";
    EXPECT_EQ(LayerNameToIndex("Ground"), 10);
    EXPECT_EQ(LayerIndexToName(11), "Ground");

    log.Clear();
    // The opposite clash: the number is taken and the name is free. The message then has "for
    // name" in it, number 6 keeps "Player", and "Hero" becomes a second name that leads to 6.
    RegisterDefaultTag(kPlayerTag, "Hero");
    RegisterDefaultLayer(4, "Lava");
    // Both keys are taken here: index 9 got the name "Water" from the file, and the name "Water"
    // leads to 4. One call therefore logs two messages, the clash of the name first.
    RegisterDefaultLayer(9, "Water");
    const std::vector<std::string> second = {"Default GameObject Tag for name: Hero already registered",
                                             "Default GameObject BitMask for name: Lava already registered",
                                             "Default GameObject BitMask: Water already registered",
                                             "Default GameObject BitMask for name: Water already registered"};
    EXPECT_EQ(log.Messages(), second);
    for (const TestSupport::LoggedEntry& entry : log.Entries())
        EXPECT_EQ(entry.mode, kLogModeLog);
    EXPECT_EQ(TagIdToName(kPlayerTag), "Player");
    EXPECT_EQ(TagNameToId("Hero"), kPlayerTag) << "the name is entered on its own";
    EXPECT_EQ(LayerIndexToName(4), "Water");
    EXPECT_EQ(LayerNameToIndex("Lava"), 4);
}

TEST_F(TagManagerTest, LayerIndicesOutsideZeroTo31AreOutOfBounds)
{
    Load(TagFile());
    TestSupport::LogCapture log;
    for (int32_t layer : {32, -1, 33, 1000, INT_MIN, INT_MAX})
    {
        // Cleared on every pass, so that the comparison below sees the error of this one lookup
        // and not those of the indices before it.
        log.Clear();
        EXPECT_EQ(LayerIndexToName(layer), "") << layer;
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Layer index out of bounds"}) << layer;
    }
    log.Clear();
    // Registering checks the same range as looking up. The call is dropped as a whole: the name is
    // not entered either, which the two lookups by name confirm.
    RegisterDefaultLayer(32, "Beyond");
    RegisterDefaultLayer(-1, "Before");
    EXPECT_EQ(log.CountMessage("Layer index out of bounds"), 2u);
    EXPECT_EQ(LayerNameToIndex("Beyond"), -1);
    EXPECT_EQ(LayerNameToIndex("Before"), -1);
    // 31 is the last valid index; it gives an empty string because the file leaves it unnamed, not
    // because it is out of range.
    EXPECT_EQ(LayerIndexToName(31), "");
}

// Unnamed user layers are entered under the empty name, and the first one keeps it. With 8, 9 and
// 11 named, that is 10, although the built-in layer 3 is lower and unnamed too.
TEST_F(TagManagerTest, TheEmptyLayerNameFindsTheLowestUnnamedUserLayer)
{
    TagFile some;
    some.layers[8] = "Ground";
    some.layers[9] = "Props";
    some.layers[11] = "Sky";
    Load(some);
    EXPECT_EQ(LayerNameToIndex(""), 10);

    TagFile all;
    // Names all 24 user layers, which leaves only 3, 6 and 7 without a name. The read also has to
    // drop the empty name that the first file tied to layer 10.
    for (int layer = 8; layer < 32; ++layer)
        all.layers[static_cast<size_t>(layer)] = "User" + std::to_string(layer);
    Load(all);
    EXPECT_EQ(LayerNameToIndex(""), -1) << "the unnamed built-in layers are never entered";
}

// A layer's value is its place in the list minus the place of the default layer. With "Default" at
// 1, "Background" is 0 - 1 = -1 and "Foreground" is 2 - 1 = 1, so values may be negative.
TEST_F(TagManagerTest, SortingLayerValuesCountFromDefault)
{
    TagFile file;
    file.sortingLayers = {{"Background", 5, 11}, {"Default", 0, 0}, {"Foreground", 7, 22}};
    TagManager* manager = Load(file);
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 1);
    struct Case
    {
        int value;
        uint32_t userID;
        uint32_t uniqueID;
    };
    for (const Case& c : {Case{-1, 5, 11}, Case{0, 0, 0}, Case{1, 7, 22}})
    {
        EXPECT_EQ(GetSortingLayerUserIDFromValue(c.value), c.userID) << c.value;
        EXPECT_EQ(GetSortingLayerUniqueIDFromUserID(c.userID), c.uniqueID) << c.value;
        // The default entry has unique ID 0 and is left out here; the lookup of 0 is checked on
        // its own below.
        if (c.uniqueID != 0)
        {
            EXPECT_EQ(GetSortingLayerValueFromUniqueId(c.uniqueID), c.value) << c.value;
        }
    }
    EXPECT_EQ(GetSortingLayerUserIDFromValue(2), 0u) << "outside the list";
    EXPECT_EQ(GetSortingLayerUserIDFromValue(-2), 0u);
    // The extreme values matter because a value is turned back into a place by adding the default
    // index: INT_MAX + 1 does not fit an int, and the answer must still be 0.
    EXPECT_EQ(GetSortingLayerUserIDFromValue(INT_MIN), 0u);
    EXPECT_EQ(GetSortingLayerUserIDFromValue(INT_MAX), 0u);
    EXPECT_EQ(GetSortingLayerValueFromUniqueId(0), 0);
    // An unknown unique ID gives 0, the same value as the default layer, so 0 does not prove that
    // the ID exists.
    EXPECT_EQ(GetSortingLayerValueFromUniqueId(99), 0);
    EXPECT_EQ(GetSortingLayerUniqueIDFromUserID(99), 0u);
}

// The inserted entry has the name "Default" and both IDs 0. The file's own layers move back one
// place and, with the default at 0, get the values 1 and 2.
TEST_F(TagManagerTest, AListWithoutDefaultGetsItAtTheFront)
{
    TagFile file;
    file.sortingLayers = {{"Back", 3, 33}, {"Front", 4, 44}};
    TagManager* manager = Load(file);
    const TagManager::SortingLayers& layers = manager->GetSortingLayers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].name, "Default");
    EXPECT_EQ(layers[0].userID, 0u);
    EXPECT_EQ(layers[0].uniqueID, 0u);
    EXPECT_EQ(layers[1].name, "Back");
    EXPECT_EQ(layers[2].name, "Front");
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(GetSortingLayerValueFromUniqueId(33), 1);
    EXPECT_EQ(GetSortingLayerValueFromUniqueId(44), 2);
}

// User ID 0 decides, not the name: "Base" at place 2 is the default. "A" then has the value 0 - 2
// = -2. The second zero entry stays in the list as an ordinary layer with 3 - 2 = 1, but a lookup
// by user ID 0 stops at the first and gives 55.
TEST_F(TagManagerTest, TheFirstUserIdZeroEntryIsDefault)
{
    TagFile file;
    file.sortingLayers = {{"A", 3, 33}, {"B", 4, 44}, {"Base", 0, 55}, {"Other zero", 0, 66}};
    TagManager* manager = Load(file);
    EXPECT_EQ(manager->GetSortingLayers().size(), 4u) << "nothing inserted";
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 2);
    EXPECT_EQ(GetSortingLayerValueFromUniqueId(33), -2);
    EXPECT_EQ(GetSortingLayerValueFromUniqueId(66), 1);
    EXPECT_EQ(GetSortingLayerUniqueIDFromUserID(0), 55u);
}

TEST_F(TagManagerTest, ReadingAgainRebuildsEverythingFromScratch)
{
    TagFile first;
    first.tags = {"Enemy", "Pickup"};
    first.layers[8] = "Ground";
    first.sortingLayers = {{"Back", 3, 33}, {"Default", 0, 0}};
    TagManager* loaded = Load(first);

    TagFile second;
    second.tags = {"Coin"};
    second.layers[9] = "Sky";
    // This manager is not in the slot, yet reading it replaces the process-wide tags and layers
    // and also resets the sorting layers of the manager that is in the slot. Any read of a
    // TagManager thus affects the loaded one.
    TagManager* other = Load(second, false);
    EXPECT_EQ(TagNameToId("Enemy"), -1);
    EXPECT_EQ(TagIdToName(20001), "");
    EXPECT_EQ(TagNameToId("Coin"), 20000);
    EXPECT_EQ(LayerNameToIndex("Ground"), -1);
    EXPECT_EQ(LayerIndexToName(8), "");
    EXPECT_EQ(LayerNameToIndex("Sky"), 9);
    EXPECT_EQ(TagNameToId("Player"), 6) << "the built-in ones are back";

    // The loaded manager's sorting layers went back to "Default" alone.
    ASSERT_EQ(loaded->GetSortingLayers().size(), 1u);
    EXPECT_EQ(loaded->GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(loaded->GetDefaultSortingLayerIndex(), 0);
    // The second file lists no sorting layers, so this one entry is the inserted "Default".
    EXPECT_EQ(other->GetSortingLayers().size(), 1u);
}

// An empty tag is added at the end only when the list doesn't already end in one. An empty tag in
// the middle does not count: "Enemy", "", "Boss" still gets a fourth. Reading and writing again
// therefore adds nothing more.
TEST_F(TagManagerTest, WritingGivesBackWhatWasReadWithOneFreeTagAtTheEnd)
{
    struct Case
    {
        std::vector<std::string> read;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {{}, {""}},
        {{"Enemy"}, {"Enemy", ""}},
        {{"Enemy", ""}, {"Enemy", ""}},
        {{"Enemy", "", "Boss"}, {"Enemy", "", "Boss", ""}},
        {{"Player", "Enemy"}, {"Player", "Enemy", ""}},
    };
    for (const Case& c : cases)
    {
        TagFile file;
        file.tags = c.read;
        file.layers[8] = "Ground";
        file.layers[31] = "Last";
        // Layer 2 is built in, so this name is lost in the read and the written file has "Ignore
        // Raycast" there again.
        file.layers[2] = "Renamed";
        file.sortingLayers = {{"Back", 3, 33}, {"Default", 0, 0}, {"Front", 4, 44}};
        TagManager* manager = Load(file);

        TagFile expected;
        expected.tags = c.written;
        std::vector<std::string> user(24);
        // Places in this list start at layer 8: entry 0 is layer 8 and entry 23 is layer 31.
        user[0] = "Ground";
        user[23] = "Last";
        expected.layers = WrittenLayers(user);
        expected.sortingLayers = file.sortingLayers;
        // Has to come before the next manager is loaded, since that read resets the sorting layers
        // of the manager in the slot to "Default" alone.
        const std::vector<uint8_t> bytes = Write(*manager);
        EXPECT_EQ(bytes, Bytes(expected)) << c.read.size();

        // Reading the written form gives the same tables and writes the same again.
        TagManager* again = Load(TagFile(), false);
        // The empty file loaded just before has wiped "Last" from the tables, so finding it
        // afterwards proves that it came from the written bytes.
        EXPECT_TRUE(Read(*again, bytes));
        EXPECT_EQ(Write(*again), bytes);
        EXPECT_EQ(LayerNameToIndex("Last"), 31);
        EXPECT_EQ(again->GetSortingLayers().size(), 3u);
        DeleteObject(again);
        DeleteObject(manager);
    }
}

TEST_F(TagManagerTest, DamagedDataLeavesTheBuiltInTablesAndNoCrash)
{
    std::vector<uint8_t> bytes;
    // Each tag needs at least its 4 length bytes, so this count would call for 2^32 bytes, while
    // the buffer holds 4 + 12 = 16. The product also wraps to 0 in 32 bits, so a size check made
    // in that width would not notice.
    AppendWord(bytes, 0x40000000u);   // a tag count that cannot fit
    AppendString(bytes, "Enemy");
    TagManager* manager = NewTagManager();
    SetManagerInContext(kTagManagerSlot, manager);
    EXPECT_FALSE(Read(*manager, bytes));
    EXPECT_EQ(TagNameToId("Untagged"), 0);
    EXPECT_EQ(LayerNameToIndex("Water"), 4);
    // Fatal on failure, because the next line indexes the list. That line checks a rule that must
    // hold even after a failed read: the default index points at an entry with user ID 0.
    ASSERT_FALSE(manager->GetSortingLayers().empty());
    EXPECT_EQ(manager->GetSortingLayers()[static_cast<size_t>(manager->GetDefaultSortingLayerIndex())].userID, 0u);
}

TEST_F(TagManagerTest, TheTypeTreeDescribesTagsLayersAndSortingLayers)
{
    TagManager* manager = NewTagManager();
    TypeTree tree;
    BuildTypeTreeForData(tree, kSerializeForFile, manager, sizeof(TagManager),
                         [&](TypeTreeBuilder& builder) { manager->BuildObjectTypeTree(builder); });
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "TagManager");
    // Masks out bit 0x8000, so the root may carry that flag or not; no other flag may be set.
    EXPECT_EQ(tree.m_MetaFlag & ~0x8000u, 0u);
    // One node for the tags, 32 for the layers and one for the sorting layers. The layers are
    // separate string fields and not an array, which is why the file has no count for them.
    ASSERT_EQ(tree.m_Children.size(), 34u);

    // A single iterator walks all 34 children, so the order of the fields is checked as well as
    // their names. It must be moved exactly once per field.
    auto child = tree.m_Children.begin();
    EXPECT_EQ(child->m_Name, "tags");
    EXPECT_EQ(child->m_Type, "vector");
    EXPECT_EQ(child->m_MetaFlag & 0x800u, 0x800u);
    const TypeTree* tagArray = child->FindChild("Array");
    ASSERT_NE(tagArray, nullptr);
    const TypeTree* tagData = tagArray->FindChild("data");
    ASSERT_NE(tagData, nullptr);
    EXPECT_EQ(tagData->m_Type, "string");

    for (int layer = 0; layer < 32; ++layer)
    {
        // Moves before looking, as the iterator still stands on "tags" when the loop begins. After
        // the last pass it stands on layer 31, and one more step reaches the sorting layers.
        ++child;
        const bool builtin = layer < 8;
        const std::string name = (builtin ? "Builtin Layer " : "User Layer ") + std::to_string(layer);
        EXPECT_EQ(child->m_Name, name.c_str());
        EXPECT_EQ(child->m_Type, "string") << name;
        // Flag 0x10 sets the built-in layers 0 to 7 apart from the user layers, which must not
        // have it.
        EXPECT_EQ(child->m_MetaFlag & 0x10u, builtin ? 0x10u : 0u) << name;
        const TypeTree* array = child->FindChild("Array");
        ASSERT_NE(array, nullptr) << name;
        EXPECT_EQ(array->m_Type, "Array");
        EXPECT_NE(array->m_MetaFlag & 0x4000u, 0u) << name << ": aligned to 4";
        const TypeTree* data = array->FindChild("data");
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_Type, "char");
    }

    ++child;
    EXPECT_EQ(child->m_Name, "m_SortingLayers");
    EXPECT_EQ(child->m_Type, "vector");
    EXPECT_EQ(child->m_MetaFlag & ~0x8000u, 0u);
    const TypeTree* array = child->FindChild("Array");
    ASSERT_NE(array, nullptr);
    const TypeTree* entry = array->FindChild("data");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_Type, "SortingLayerEntry");
    ASSERT_EQ(entry->m_Children.size(), 3u);
    auto field = entry->m_Children.begin();
    EXPECT_EQ(field->m_Name, "name");
    EXPECT_EQ(field->m_Type, "string");
    ++field;
    EXPECT_EQ(field->m_Name, "userID");
    EXPECT_EQ(field->m_Type, "unsigned int");
    EXPECT_EQ(field->m_ByteSize, 4);
    ++field;
    EXPECT_EQ(field->m_Name, "uniqueID");
    EXPECT_EQ(field->m_Type, "unsigned int");
    EXPECT_EQ(field->m_ByteSize, 4);
    // The alignment flag sits on the last field of the entry, so the padding applies after the
    // whole entry.
    EXPECT_NE(field->m_MetaFlag & 0x4000u, 0u) << "the entry is padded to 4";
    DeleteObject(manager);
}
