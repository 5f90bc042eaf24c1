/*
 * Tests a table that files old field names under a pair of class name and new field name, so a
 * renamed field can still be looked up by what it was once called. The tests register names, then
 * read the table back through its ordered entries or by a lookup. Most run it both ways: keeping
 * the callers' pointers, or owning copies. Ownership is checked by counting live blocks under the
 * serialization memory label, which works only as a difference from a count taken earlier in the
 * same test.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/FieldRenameTable.h"

namespace
{
// Holds the arguments of one Register call in call order. A null member is allowed and stands for
// a missing name.
struct Rename
{
    const char* className;
    const char* oldName;
    const char* newName;
};

// The table as "class/new: old old ...", keys and names in the table's order.
std::vector<std::string> Dump(const FieldRenameTable& table)
{
    std::vector<std::string> lines;
    // Entries are walked in the map's own order and never sorted here, so comparing the result
    // checks the order as well as the contents. Registering "old" as the former name of m_Field in
    // class B gives "B/m_Field: old".
    for (const FieldRenameTable::Map::value_type& entry : table.Entries())
    {
        std::string line = std::string(entry.first.className) + "/" + entry.first.newName + ":";
        for (const char* oldName : entry.second)
            line += std::string(" ") + oldName;
        lines.push_back(line);
    }
    return lines;
}

// The count covers whatever is alive under this label, not one table, so callers subtract a
// baseline.
int32_t SerializationBlocks()
{
    return AccessMemoryManager().AllocatorForLabel(kMemSerialization)->BlockCount();
}

// GoogleTest builds a new fixture for each test, so the runtime is initialized before every body
// runs.
class FieldRenameTableTest : public ::testing::Test, private ShutsRuntimeDownAtEnd
{
protected:
    void SetUp() override { RuntimeInitialize(); }
};

TEST_F(FieldRenameTableTest, KeysAndOldNamesAreOrderedByteWiseAndHeldOnce)
{
    // Byte order: upper case before lower case, a prefix before its
    // extensions, bytes above 0x7F after plain letters.
    const Rename renames[] = {
        {"b", "zeta", "m_Field"},   {"B", "old", "m_Field"},       {"b", "alpha", "m_Field"},
        {"b", "zeta", "m_Field"},   {"b", "\xc3\xa9t\xc3\xa9", "m_Field"}, {"b", "Zeta", "m_Field"},
        {"b", "x", "m_FieldB"},     {"b", "y", "m_Field_"},        {"b", "w", "m_FieldA"},
        {"a\xff", "x", "m"},        {"a", "x", "m"},               {"B", "old", "m_Field"},
    };
    // Order and uniqueness must not depend on whether the table compares its own copies or the
    // callers' strings.
    for (bool owns : {false, true})
    {
        SCOPED_TRACE(owns ? "owning" : "keeping the callers' strings");
        FieldRenameTable table(owns);
        EXPECT_EQ(table.OwnsStrings(), owns);
        for (const Rename& rename : renames)
            table.Register(rename.className, rename.oldName, rename.newName);
        // Twelve registrations hold two repeats, leaving ten old names under seven keys. The class
        // name decides first, then the new name: A (0x41) and B (0x42) come before the underscore
        // (0x5F), so m_FieldB precedes m_Field_.
        const std::vector<std::string> expected = {
            "B/m_Field: old",
            "a/m: x",
            "a\xff/m: x",
            "b/m_Field: Zeta alpha zeta \xc3\xa9t\xc3\xa9",
            "b/m_FieldA: w",
            "b/m_FieldB: x",
            "b/m_Field_: y",
        };
        EXPECT_EQ(Dump(table), expected);
    }
}

TEST_F(FieldRenameTableTest, EqualTextIsOneNameWhateverItsAddress)
{
    // Local arrays have addresses of their own, so a table that compared pointers would hold two
    // old names and two keys here.
    char className[] = "Camera";
    char oldName[] = "is ortho graphic";
    char newName[] = "orthographic";
    FieldRenameTable table(false);
    table.Register("Camera", "is ortho graphic", "orthographic");
    table.Register(className, oldName, newName);
    const FieldRenameTable::OldNameSet* oldNames = table.FindOldNames(className, newName);
    ASSERT_NE(oldNames, nullptr);
    ASSERT_EQ(oldNames->size(), 1u);
    EXPECT_STREQ(*oldNames->begin(), "is ortho graphic");
    EXPECT_NE(*oldNames->begin(), static_cast<const char*>(oldName)) << "the first registration's string is kept";
    EXPECT_EQ(table.Entries().size(), 1u);
}

TEST_F(FieldRenameTableTest, FindOldNamesAnswersOnlyForTheExactKey)
{
    FieldRenameTable table(false);
    table.Register("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    table.Register("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
    struct Case
    {
        const char* className;
        const char* newName;
        const char* oldName; // null: nothing found
    };
    // The misses cover an old name given as the new one, a class differing only in case, a prefix
    // of a known name, another class, and a null in either place. Null must answer with nothing
    // found, not crash.
    const Case cases[] = {
        {"Projector", "m_Orthographic", "m_IsOrthoGraphic"},
        {"Projector", "m_OrthographicSize", "m_OrthoGraphicSize"},
        {"Projector", "m_IsOrthoGraphic", nullptr},
        {"projector", "m_Orthographic", nullptr},
        {"Projector", "m_Orthographi", nullptr},
        {"Camera", "m_Orthographic", nullptr},
        {nullptr, "m_Orthographic", nullptr},
        {"Projector", nullptr, nullptr},
    };
    for (const Case& entry : cases)
    {
        const FieldRenameTable::OldNameSet* oldNames = table.FindOldNames(entry.className, entry.newName);
        // Building a std::string from a null pointer is undefined, so nulls are replaced by text
        // before the trace is made.
        SCOPED_TRACE(std::string(entry.className ? entry.className : "null") + "/" + (entry.newName ? entry.newName : "null"));
        if (entry.oldName == nullptr)
        {
            EXPECT_EQ(oldNames, nullptr);
            continue;
        }
        ASSERT_NE(oldNames, nullptr);
        ASSERT_EQ(oldNames->size(), 1u);
        EXPECT_STREQ(*oldNames->begin(), entry.oldName);
    }
}

TEST_F(FieldRenameTableTest, AnOwningTableCopiesItsStringsAndFreesADuplicatesCopy)
{
    // Taken before the table exists, so the same number must come back once the table is
    // destroyed.
    const int32_t before = SerializationBlocks();
    {
        FieldRenameTable table(true);
        char className[32] = "Animation";
        char oldName[32] = "m_PlayFixedFrameRate";
        char newName[32] = "m_AnimatePhysics";
        table.Register(className, oldName, newName);
        // Three copies, the key's node and the name's node.
        EXPECT_EQ(SerializationBlocks() - before, 5);
        table.Register(className, oldName, newName);
        EXPECT_EQ(SerializationBlocks() - before, 5) << "the duplicate's copy is freed";

        // The lookup below can succeed only if the table holds its own copies, because the buffers
        // it was given now read differently.
        std::strcpy(className, "Overwritten");
        std::strcpy(oldName, "Overwritten");
        std::strcpy(newName, "Overwritten");
        const FieldRenameTable::OldNameSet* oldNames = table.FindOldNames("Animation", "m_AnimatePhysics");
        ASSERT_NE(oldNames, nullptr);
        ASSERT_EQ(oldNames->size(), 1u);
        EXPECT_STREQ(*oldNames->begin(), "m_PlayFixedFrameRate");
        EXPECT_EQ(table.FindOldNames("Overwritten", "Overwritten"), nullptr);

        // The key is already there, so its class and new name add no lasting copies: 5 blocks plus
        // one string and one set node make 7.
        table.Register("Animation", "m_AnimateIfVisible", "m_AnimatePhysics");
        EXPECT_EQ(SerializationBlocks() - before, 7) << "a new old name: its copy and its node";
    }
    EXPECT_EQ(SerializationBlocks(), before) << "the table frees its copies and nodes";

    {
        FieldRenameTable table(false);
        table.Register("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
        EXPECT_EQ(SerializationBlocks() - before, 2) << "nodes only; the strings are the caller's";
        table.Register("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
        EXPECT_EQ(SerializationBlocks() - before, 2);
    }
    EXPECT_EQ(SerializationBlocks(), before);
}

TEST_F(FieldRenameTableTest, AMissingNameIsReportedAndNotRecorded)
{
    const Rename renames[] = {
        {nullptr, "old", "new"},
        {"Class", nullptr, "new"},
        {"Class", "old", nullptr},
    };
    for (bool owns : {false, true})
    {
        FieldRenameTable table(owns);
        // Taken after the table is built, so the difference shows what the refused registrations
        // leave behind. An owning table must not keep copies of the two names that were present.
        const int32_t before = SerializationBlocks();
        TestSupport::LogCapture log;
        for (const Rename& rename : renames)
            table.Register(rename.className, rename.oldName, rename.newName);
        EXPECT_TRUE(table.Entries().empty());
        EXPECT_EQ(SerializationBlocks(), before);
        size_t errors = 0;
        for (const TestSupport::LoggedEntry& entry : log.Entries())
        {
            // A result of 0 means the message starts with this text; whatever follows it is not
            // checked.
            if (entry.message.find("A renamed field needs a class name, an old name and a new name") == 0)
                ++errors;
        }
        EXPECT_EQ(errors, 3u);
    }
}

TEST_F(FieldRenameTableTest, TheEngineTableExistsFromStartUpAndKeepsTheCallersStrings)
{
    FieldRenameTable* table = GetFieldRenameTable();
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->OwnsStrings());
    // The table keeps these pointers and outlives this function, so the strings need static
    // storage. Automatic arrays would leave dangling entries behind.
    static const char kClass[] = "TestClass";
    static const char kOld[] = "m_Old";
    static const char kNew[] = "m_New";
    RegisterRenamedField(kClass, kOld, kNew);
    RegisterRenamedField(kClass, kOld, kNew);
    const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("TestClass", "m_New");
    ASSERT_NE(oldNames, nullptr);
    ASSERT_EQ(oldNames->size(), 1u);
    // Compares addresses, not text: the stored pointer must be the very one registered.
    EXPECT_EQ(*oldNames->begin(), static_cast<const char*>(kOld));
    // The key is found by text from separate literals, and its pointers are then compared with the
    // registered arrays.
    const FieldRenameTable::Map::const_iterator key = table->Entries().find(FieldRenameTable::Key{"TestClass", "m_New"});
    ASSERT_NE(key, table->Entries().end());
    EXPECT_EQ(key->first.className, static_cast<const char*>(kClass));
    EXPECT_EQ(key->first.newName, static_cast<const char*>(kNew));
    // Lookup goes from new name to old names, never the other way.
    EXPECT_EQ(FindRenamedFieldOldNames("TestClass", "m_Old"), nullptr);
}
} // namespace
