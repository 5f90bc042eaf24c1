// A data file the reader refuses is named once, with what is wrong with it,
// when an object of it is first asked for; none of its objects load, and
// asking again says nothing new.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Runtime/Persistence/Tests/PersistentManagerTestSupport.h"

namespace
{
using persistent_test::kNoReference;
using persistent_test::RecordedAsset;

// Both callbacks take the undamaged size because it is known only once the test has built the
// file, so the expected text is computed from it.
struct UnreadableFileCase
{
    const char* what;
    // Damages the file, given the size it has undamaged.
    std::function<void(SerializedFileDamage&, size_t fileSize)> damage;
    // What the report says is wrong, given that size.
    std::function<std::string(size_t fileSize)> reason;
};

// Each row sets a single field of the damage, so the reason it expects can come from that field
// alone. The first two rows fall short of a header and share a wording, while a file that lacks
// only its last byte is measured against the size in its header.
const UnreadableFileCase kUnreadableFiles[] = {
    {"empty", [](SerializedFileDamage& d, size_t) { d.truncateTo = 0; },
     [](size_t) { return std::string("it is cut short: 0 bytes, less than a file header"); }},
    {"cut inside its header", [](SerializedFileDamage& d, size_t) { d.truncateTo = 12; },
     [](size_t) { return std::string("it is cut short: 12 bytes, less than a file header"); }},
    {"cut by one byte", [](SerializedFileDamage& d, size_t size) { d.truncateTo = size - 1; },
     [](size_t size) {
         // With an undamaged size of 500, the file is cut to 499 bytes and the text reads "499 of
         // the 500 bytes its header names".
         return "it is cut short: " + std::to_string(size - 1) + " of the " + std::to_string(size) +
                " bytes its header names";
     }},
    {"a format version past the newest", [](SerializedFileDamage& d, size_t) { d.headerVersion = 10; },
     [](size_t) { return std::string("its header names no format this engine reads (version 10)"); }},
    {"metadata as large as the whole file",
     [](SerializedFileDamage& d, size_t size) { d.metadataSize = static_cast<uint32_t>(size); },
     [](size_t) { return std::string("its header's sizes do not fit each other"); }},
    {"an endianness byte neither 0 nor 1", [](SerializedFileDamage& d, size_t) { d.endiannessByte = 2; },
     [](size_t) { return std::string("its header is damaged"); }},
    {"an object count past its table", [](SerializedFileDamage& d, size_t) { d.objectCount = 1000000; },
     [](size_t) { return std::string("its object table is damaged"); }},
};

class UnreadableFileReportTest : public PersistentManagerTest
{
};
} // namespace

TEST_F(UnreadableFileReportTest, TheFileIsNamedOnceWithWhatIsWrongAndNoneOfItsObjectsLoad)
{
    for (const UnreadableFileCase& c : kUnreadableFiles)
    {
        SCOPED_TRACE(c.what);
        // The row's index gives each case its own file, damaged-0.assets to damaged-6.assets. One
        // manager serves the whole loop, and a name used twice would meet the report already made
        // for it.
        const std::string name = std::string("damaged-") + std::to_string(&c - kUnreadableFiles) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, RecordedAsset::kClassID, persistent_test::RecordedAssetBody({1, 3, kNoReference, kNoReference}));
        writer.AddObject(2, RecordedAsset::kClassID, persistent_test::RecordedAssetBody({2, 4, kNoReference, kNoReference}));
        // Measured before the damage is set, since both callbacks expect the size of the sound
        // file.
        const size_t size = writer.Build().size();
        c.damage(writer.Damage(), size);
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(name)));
        // The log is shared by all rows, so without this the count below would include earlier
        // cases.
        m_Log.Clear();

        const InstanceID first = m_Manager->InstanceIdFromPathAndPathId(name, 1);
        const InstanceID second = m_Manager->InstanceIdFromPathAndPathId(name, 2);
        EXPECT_EQ(m_Manager->LoadObject(first), nullptr);
        // The second object shows that the report is made per file, and the repeated first one
        // that a failed load is not reported again.
        EXPECT_EQ(m_Manager->LoadObject(second), nullptr);
        EXPECT_EQ(m_Manager->LoadObject(first), nullptr);
        EXPECT_FALSE(m_Manager->IsFileOpen(name));

        const std::string report =
            "The data file '" + m_Folder.File(name) + "' cannot be read: " + c.reason(size) + "; none of its objects load";
        // Counting by a fragment also catches a second report that gives another reason.
        EXPECT_EQ(m_Log.CountContaining("cannot be read"), 1u) << ::testing::PrintToString(Errors());
        EXPECT_TRUE(m_Log.HasError(report)) << report << "\n" << ::testing::PrintToString(Errors());
        // The manager returns the bare reason, without the sentence and full path that the log
        // wraps around it.
        EXPECT_EQ(m_Manager->ReadErrorOfPath(name), c.reason(size));
    }
}
