#pragma once
// An object's serialized form checked end to end: written with the binary
// write transfer, read back into a fresh object of its class, written again,
// and its type tree walked over the bytes.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/Tests/TransferHelpers.h"
#include "Runtime/Serialize/Tests/TypeTreeWalk.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

inline std::vector<uint8_t> WriteObjectBytes(Object& object, TransferOptions options)
{
    return WriteBytes(options, [&](BinaryWriteTransfer& transfer) { object.WriteObjectData(transfer); });
}

inline TypeTree BuildObjectTree(Object& object, TransferOptions options)
{
    const ClassRecord* record = FindClassRecord(object.GetClassID());
    TypeTree tree;
    BuildTypeTreeForData(tree, options, &object, record != nullptr ? record->instanceSize : 0,
                         [&](TypeTreeBuilder& builder) { object.BuildObjectTypeTree(builder); });
    return tree;
}

// Writes `source`, reads the bytes into `copy` (a fresh object of the same
// class), and checks that the read took every byte and no more, that `copy`
// writes the same bytes again, and that the type tree of `source` describes
// the bytes. The caller then compares the fields of both.
inline void ExpectObjectRoundTrip(Object& source, Object& copy, TransferOptions options = 0)
{
    ASSERT_EQ(source.GetClassID(), copy.GetClassID());
    const std::vector<uint8_t> bytes = WriteObjectBytes(source, options);

    // Other data follows the object's bytes, as in a file.
    std::vector<uint8_t> block((bytes.size() + 16 + 3) / 4 * 4, 0x5A);
    if (!bytes.empty())
        std::memcpy(block.data(), bytes.data(), bytes.size());
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks sourceBlocks(blocks, static_cast<int32_t>(block.size()), block.size());
    BinaryReadTransfer read(options);
    read.GetReader().Begin(sourceBlocks, 0, bytes.size());
    copy.ReadObjectData(read);
    EXPECT_FALSE(read.GetReader().IsOutOfRange()) << "the read wanted more bytes than were written";
    EXPECT_EQ(read.GetReader().End(), bytes.size()) << "the read left bytes unread";

    EXPECT_EQ(WriteObjectBytes(copy, options), bytes) << "the object read back writes other bytes";

    for (const std::string& problem : TypeTreeMismatches(BuildObjectTree(source, options), bytes, &source))
        ADD_FAILURE() << "type tree: " << problem;
}
