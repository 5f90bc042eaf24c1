// Every class the player registers, as made and reset to its defaults (and
// read once from its own bytes, so that what reading repairs is repaired):
// written, read back into a fresh object of its class and written again,
// with its type tree walked over the bytes, with and without hierarchy
// links. Catches a class whose transfer body disagrees with itself before
// any test of that class is written.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Misc/Tests/SettingsTestSupport.h"

using namespace settings_test;

namespace
{
using EveryClassRoundTrip = SettingsFixture;
} // namespace

TEST_F(EveryClassRoundTrip, DefaultsOfEveryCreatableClass)
{
    int classes = 0;
    for (ClassID classId = 0; classId < 236; ++classId)
    {
        const ClassRecord* record = FindClassRecord(classId);
        if (record == nullptr || record->isAbstract || record->factory == nullptr)
            continue;
        SCOPED_TRACE(record->name);
        Object* source = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
        if (source == nullptr)
            continue;
        source->ResetToDefaults();
        const std::vector<uint8_t> own = WriteObjectBytes(*source, 0);
        ASSERT_TRUE(ReadBytes(own, 0, [&](BinaryReadTransfer& transfer) { source->ReadObjectData(transfer); }));
        ++classes;
        for (TransferOptions options : {TransferOptions(0), TransferOptions(kSkipHierarchyLinks)})
        {
            SCOPED_TRACE(options);
            Object* copy = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(copy, nullptr);
            ExpectObjectRoundTrip(*source, *copy, options);
            DeleteObject(copy);
        }
        DeleteObject(source);
    }
    EXPECT_GT(classes, 100) << "the player's classes were not all registered";
}
