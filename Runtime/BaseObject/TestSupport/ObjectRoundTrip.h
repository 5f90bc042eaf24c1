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
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/TestSupport/TypeTreeWalk.h"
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
// writes the same bytes again, that the type tree of `source` describes the
// bytes, and that every field the tree places in the object holds the same
// bytes in both. The caller then compares the fields of both.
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

    const TypeTree tree = BuildObjectTree(source, options);
    for (const std::string& problem : TypeTreeMismatches(tree, bytes, &source))
        ADD_FAILURE() << "type tree: " << problem;
    const uint8_t* sourceMemory = reinterpret_cast<const uint8_t*>(&source);
    const uint8_t* copyMemory = reinterpret_cast<const uint8_t*>(&copy);
    const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
    for (const WalkedField& field : walk.fields)
    {
        const TypeTree& node = *field.node;
        const bool arraySize = node.m_Father != nullptr && node.m_Father->m_IsArray != 0;
        if (node.m_Children.empty() && !arraySize && node.m_ByteOffset >= 0 && node.m_ByteSize > 0)
        {
            EXPECT_EQ(std::memcmp(sourceMemory + node.m_ByteOffset, copyMemory + node.m_ByteOffset, static_cast<size_t>(node.m_ByteSize)), 0)
                << "the field " << field.path << " differs after reading";
        }
    }
}

// Gives every fixed-size value the object streams a value other than the one
// it has, by changing the object's own bytes and reading them back into it:
// for the classes whose fields have no setters. Numbers grow, flags flip,
// characters become letters. Array sizes stay, and so does the second word
// of a reference, which is 0 in a stream that is not a file.
inline void ChangeEveryStreamedValue(Object& object, TransferOptions options = 0)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(object, options);
    const TypeTree tree = BuildObjectTree(object, options);
    const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
    ASSERT_TRUE(walk.error.empty()) << walk.error;
    int step = 0;
    for (const WalkedField& field : walk.fields)
    {
        const TypeTree& node = *field.node;
        const bool arraySize = node.m_Father != nullptr && node.m_Father->m_IsArray != 0 && node.m_Name == "size";
        const bool referencePath = node.m_Father != nullptr && node.m_Father->m_Type.compare(0, 5, "PPtr<") == 0 && node.m_Name == "m_PathID";
        if (!node.m_Children.empty() || arraySize || referencePath)
            continue;
        ++step;
        uint8_t* value = bytes.data() + field.begin;
        if (node.m_Type == "char")
            *value = static_cast<uint8_t>('a' + step % 26);
        else if (node.m_ByteSize == 1)
            *value = *value == 0 ? 1 : 0;
        else if (node.m_Type == "float")
        {
            float number = 0;
            std::memcpy(&number, value, 4);
            number += 1.5F + static_cast<float>(step);
            std::memcpy(value, &number, 4);
        }
        else
            value[0] = static_cast<uint8_t>(value[0] + 3 + step % 200);
    }
    ASSERT_TRUE(ReadBytes(bytes, options, [&](BinaryReadTransfer& transfer) { object.ReadObjectData(transfer); }));
    const std::vector<uint8_t> kept = WriteObjectBytes(object, options);
    for (size_t i = 0; i < kept.size() && i < bytes.size(); ++i)
        ASSERT_EQ(kept[i], bytes[i]) << "the changed value at stream byte " << i << " did not stay";
    ASSERT_EQ(kept.size(), bytes.size()) << "the changed values did not all stay";
}
