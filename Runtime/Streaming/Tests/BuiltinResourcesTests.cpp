// The table of built-in resources: its rows and their order, the exact
// lookup, reading each object once from the built-in file, and what a
// missing, damaged or mismatched file gives.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Streaming/BuiltinResourceRows.h"
#include "Runtime/Streaming/TestSupport/BuiltinResourcesFixture.h"

namespace builtin_test
{
namespace
{
// Checks the table of built-in resources against the rows it is made from, then runs lookups
// against small files written for the case at hand. A lookup leads from class and name to a row,
// from the row to an instance id and from there to an object read from the file, and the tests
// disturb one of these steps at a time. The captured log tells a plain miss, which is silent, from
// a row whose object cannot be had, which is an error. Tests that restart the engine drop the log
// first and attach it again afterwards.
const char kLoadError[] = "The resource Arial.ttf could not be loaded from the resource file!";

using BuiltinResourcesTable = BuiltinResourcesFixture;

TEST_F(BuiltinResourcesTable, HoldsTheSeventyRowsSortedByteWiseByNameThenByClass)
{
    const BuiltinResources::EntryList& entries = BuiltinResourcesInstance()->GetEntries();
    ASSERT_EQ(entries.size(), 70u);
    EXPECT_STREQ(BuiltinResourcesInstance()->GetResourceFilePath().c_str(), "Library/orvel default resources");
    for (size_t i = 1; i < entries.size(); ++i)
    {
        // Each neighbour must be strictly smaller: an equal name needs a rising class id, so the
        // same name and class appearing twice fails here too.
        const int byName = std::strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(byName < 0 || (byName == 0 && entries[i - 1].classId < entries[i].classId))
            << entries[i - 1].name << " / " << entries[i].name;
    }
    // Upper case sorts before lower case: the three lower-case meshes close the table.
    EXPECT_STREQ(entries.front().name, "Arial.ttf");
    EXPECT_STREQ(entries[entries.size() - 3].name, "icosahedron.fbx");
    EXPECT_STREQ(entries.back().name, "pyramid.fbx");

    // Every row, with its class resolved through the registry and its id
    // taken from the PersistentManager for (file, path id).
    std::set<int32_t> pathIds;
    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
    {
        SCOPED_TRACE(std::string(row.name) + " " + row.className);
        const ClassID classId = ClassNameToId(row.className);
        ASSERT_NE(classId, -1);
        // Counting the matches instead of stopping at the first one catches a row that is missing
        // and also one that was registered twice.
        int found = 0;
        for (const BuiltinResources::Entry& entry : entries)
        {
            if (std::strcmp(entry.name, row.name) != 0 || entry.classId != classId)
                continue;
            ++found;
            EXPECT_EQ(entry.pathId, row.pathId);
            EXPECT_EQ(entry.instanceId, RowInstanceId(row.pathId));
            EXPECT_NE(entry.instanceId, 0);
        }
        EXPECT_EQ(found, 1);
        // The second member of insert's result is false when the set already holds the id, which
        // is how a repeated path id shows up.
        EXPECT_TRUE(pathIds.insert(row.pathId).second) << "path id used twice";
    }
}

TEST_F(BuiltinResourcesTable, TheDefaultFontsNameStandsUnderThreeClasses)
{
    // The order follows the class ids, not the path ids: 10103 stands before 10102.
    const std::pair<ClassID, int32_t> expected[] = {{kMaterial, 10100}, {kTexture2D, 10103}, {kFont, 10102}};
    const BuiltinResources::EntryList& entries = BuiltinResourcesInstance()->GetEntries();
    ASSERT_GE(entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(entries[i].name, "Arial.ttf");
        EXPECT_EQ(entries[i].classId, expected[i].first);
        EXPECT_EQ(entries[i].pathId, expected[i].second);
    }
}

TEST_F(BuiltinResourcesTable, RegisteringAgainAddsNothing)
{
    // The table is already full when the test starts, so a second registration must leave 70
    // entries and not 140.
    BuiltinResourcesInstance()->RegisterAll();
    EXPECT_EQ(BuiltinResourcesInstance()->GetEntries().size(), 70u);
}

struct LookupCase
{
    const char* what;
    ClassID classId;
    const char* name;
    int32_t expectedPathId; // 0: null
};

// The first three rows share one name and differ by class alone, so the class has to pick the
// entry. The base class row shows that the class must match exactly: asking for a texture does not
// find the 2D texture.
const LookupCase kLookups[] = {
    {"the font", kFont, "Arial.ttf", 10102},
    {"the font's texture", kTexture2D, "Arial.ttf", 10103},
    {"the font's material", kMaterial, "Arial.ttf", 10100},
    {"a base class of the texture's", kTexture, "Arial.ttf", 0},
    {"the name in another case", kFont, "arial.ttf", 0},
    {"a class the name has no row under", kMesh, "Arial.ttf", 0},
    {"a name without a row", kFont, "Arial", 0},
    {"an empty name", kFont, "", 0},
    {"no name", kFont, nullptr, 0},
};

TEST_F(BuiltinResourcesTable, FindsExactlyTheRowOfTheClassAndNameAndOtherwiseNothingSilently)
{
    // The file holds the font's objects, so a null below comes from the lookup and not from a file
    // that could not be read.
    WriteBuiltinFile(DefaultFontObjects());
    for (const LookupCase& lookup : kLookups)
    {
        SCOPED_TRACE(lookup.what);
        Object* found = BuiltinResourcesInstance()->FindResource(lookup.classId, lookup.name);
        if (lookup.expectedPathId == 0)
        {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetClassID(), lookup.classId);
        EXPECT_EQ(found->GetInstanceID(), RowInstanceId(lookup.expectedPathId));
        EXPECT_TRUE(found->IsPersistent());
    }
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

TEST_F(BuiltinResourcesTable, TheFileIsReadOnceAndLaterLookupsGiveTheSameObject)
{
    WriteBuiltinFile(DefaultFontObjects());
    Object* first = FindBuiltinResource(kFont, "Arial.ttf");
    ASSERT_NE(first, nullptr);
    // Were the object read again, the file now on disk would give a texture.
    WriteBuiltinFile({{10102, kTexture2D}});
    EXPECT_EQ(FindBuiltinResource(kFont, "Arial.ttf"), first);
    EXPECT_EQ(FindBuiltinResource(kFont, "Arial.ttf"), first);
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

TEST_F(BuiltinResourcesTable, ARowReadAsAnotherClassIsAnErrorAndNull)
{
    // The row promises a font at path id 10102, but the file has a texture there. The object read
    // is refused because of its class and must not reach a caller who expects a font.
    WriteBuiltinFile({{10102, kTexture2D}});
    EXPECT_EQ(FindBuiltinResource(kFont, "Arial.ttf"), nullptr);
    const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, kLoadError);
    EXPECT_EQ(entries[0].mode, kLogModeError);
}

// One way for the file to fail. The makers return void because ASSERT_TRUE leaves the function
// with a plain return, which would not compile in a function that returns a value.
struct BrokenFile
{
    const char* what;
    // Writes the file (or not) at the path.
    void (*make)(const std::string& path);
};

void WriteNothing(const std::string&) {}

void WriteGarbage(const std::string& path)
{
    const std::vector<uint8_t> bytes(200, 0xA5);
    ASSERT_TRUE(WriteBufferToNewFile(bytes.data(), bytes.size(), path));
}

void WriteTruncated(const std::string& path)
{
    SerializedFileWriter writer;
    writer.AddObject(10102, static_cast<int16_t>(kFont), std::vector<uint8_t>(64, 0));
    // The object's data alone is 64 bytes, so a file cut to 30 bytes cannot hold it.
    writer.Damage().truncateTo = 30;
    ASSERT_TRUE(writer.WriteFile(path));
}

void WriteWithoutTheRow(const std::string& path)
{
    SerializedFileWriter writer;
    // This file is well formed and has an object at 10103, so only the search for 10102 fails, not
    // the opening of the file.
    writer.AddObject(10103, static_cast<int16_t>(kTexture2D), std::vector<uint8_t>(4, 0));
    ASSERT_TRUE(writer.WriteFile(path));
}

const BrokenFile kBrokenFiles[] = {
    {"no file", &WriteNothing},
    {"bytes that are no serialized file", &WriteGarbage},
    {"a file cut short", &WriteTruncated},
    {"a file without the row's object", &WriteWithoutTheRow},
};

TEST_F(BuiltinResourcesTable, AFileThatCannotGiveTheRowLogsTheErrorAndGivesNull)
{
    for (const BrokenFile& broken : kBrokenFiles)
    {
        SCOPED_TRACE(broken.what);
        // A fresh engine per file: the first one opened would stay open.
        m_Log.reset();
        // The log is dropped before the engine stops and attached again once the table is
        // registered, so messages from the restart do not mix with those of the lookup.
        StopEngine();
        StartEngine();
        RegisterTable();
        m_Log.emplace();
        broken.make(BuiltinFilePath());

        EXPECT_EQ(FindBuiltinResource(kFont, "Arial.ttf"), nullptr);
        const std::vector<std::string> messages = LoggedMessages();
        ASSERT_FALSE(messages.empty());
        // Only the last message is compared: a broken file may cause others before it, but the
        // lookup's own error has to close the list.
        EXPECT_EQ(messages.back(), kLoadError);
        // The engine carries on: a second lookup answers the same.
        EXPECT_EQ(FindBuiltinResource(kFont, "Arial.ttf"), nullptr);
    }
}

TEST_F(BuiltinResourcesTable, WithoutATableLookupsGiveNull)
{
    m_Log.reset();
    StopEngine();
    // With the engine stopped there is no table object at all, so the free function has to cope
    // with a null instance.
    EXPECT_EQ(BuiltinResourcesInstance(), nullptr);
    EXPECT_EQ(FindBuiltinResource(kFont, "Arial.ttf"), nullptr);
    StartEngine();
    m_Log.emplace();
    // Started but not yet registered: empty, and silent.
    ASSERT_NE(BuiltinResourcesInstance(), nullptr);
    // Starting the engine creates the table but does not fill it; RegisterTable is left out here
    // on purpose, so a lookup meets an empty list and reports nothing.
    EXPECT_TRUE(BuiltinResourcesInstance()->GetEntries().empty());
    EXPECT_EQ(FindBuiltinResource(kFont, "Arial.ttf"), nullptr);
    EXPECT_TRUE(m_Log->Entries().empty());
}
} // namespace
} // namespace builtin_test
