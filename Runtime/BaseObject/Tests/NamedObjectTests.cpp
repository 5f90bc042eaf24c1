// Named assets: the name field, its serialized form and its memory label.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/Tests/CountingAllocator.h"
#include "Runtime/BaseObject/Tests/TestClasses.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// The fixture adds nothing to EngineFixture. Tests that count blocks install a CountingAllocator
// and create the asset under kCountingTestLabel, so the object's own block is part of every count
// they check. An asset from test::Create must go back through DeleteObject, while one on the stack
// ends with its scope.
class NamedObjects : public EngineFixture
{
};

// Builds the bytes a name should serialize to: a 32-bit length, the characters without their
// terminator, then zeros. "A" gives 4 + 1 + 3 = 8 bytes, and the empty name gives just the 4
// length bytes.
std::vector<uint8_t> NameBytes(const char* text)
{
    std::vector<uint8_t> bytes = Int32Words({static_cast<int32_t>(std::strlen(text))});
    bytes.insert(bytes.end(), text, text + std::strlen(text));
    // The length prefix is itself 4 bytes, so padding the whole buffer pads the characters by the
    // same amount. "Sword of Dawn" has 13 characters: 4 + 13 = 17, padded to 20.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}
} // namespace

TEST_F(NamedObjects, NamedObjectIsAnAbstractClassBelowEditorExtension)
{
    const ClassRecord* record = FindClassRecord(130);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "NamedObject");
    EXPECT_EQ(GetBaseClassId(130), 18);
    EXPECT_TRUE(record->isAbstract);
    EXPECT_EQ(record->factory, nullptr);
    test::TextAsset asset(kMemBaseObject, kCreateObjectDefault);
    // The qualified call bypasses virtual dispatch and so reaches NamedObject's own answer.
    EXPECT_EQ(asset.NamedObject::GetClassID(), 130);
    EXPECT_EQ(static_cast<Object&>(asset).GetClassID(), 49) << "virtual: the most derived class answers";
}

TEST_F(NamedObjects, ANewObjectHasTheEmptyName)
{
    Object* asset = test::Create<test::TextAsset>();
    EXPECT_STREQ(asset->GetName(), "");
    // The empty name must not cost an allocation for each new object.
    EXPECT_FALSE(static_cast<NamedObject*>(asset)->GetInternedName().IsHeapCopy());
    DeleteObject(asset);
}

TEST_F(NamedObjects, SetNameStoresUnderTheObjectsLabelAndKeepsAnEqualName)
{
    CountingAllocator& allocator = InstallCountingAllocator();
    NamedObject* asset = test::Create<test::TextAsset>(kCountingTestLabel);
    // The object's own block is the first allocation, and the counts below build on it.
    ASSERT_EQ(allocator.Allocations(), 1);
    asset->SetName("Dialogue");
    EXPECT_STREQ(asset->GetName(), "Dialogue");
    EXPECT_EQ(allocator.Allocations(), 2);
    // Kept to compare addresses later: EXPECT_EQ on two char pointers compares the pointers, where
    // EXPECT_STREQ compares the text.
    const char* storage = asset->GetName();
    asset->SetName("Dialogue");
    EXPECT_EQ(asset->GetName(), storage) << "the same storage";
    EXPECT_EQ(allocator.Allocations(), 2);
    // "TextMesh" is a name from the common table, so replacing "Dialogue" with it drops the heap
    // copy without needing a new one.
    asset->SetName("TextMesh");
    EXPECT_EQ(allocator.Frees(), 1) << "the old copy went with its last holder";
    // A null name is accepted and reads back as the empty string, not as null.
    asset->SetName(nullptr);
    EXPECT_STREQ(asset->GetName(), "");
    DeleteObject(asset);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST_F(NamedObjects, TheNameIsWrittenAsAPaddedString)
{
    // The lengths 0, 1, 4 and 13 cover no characters, padding of three bytes, and an exact fit
    // that must get no padding.
    for (const char* text : {"", "A", "Four", "Sword of Dawn"})
    {
        test::TextAsset asset(kMemBaseObject, kCreateObjectDefault);
        asset.SetName(text);
        EXPECT_EQ(WriteBytes(0, [&](BinaryWriteTransfer& transfer) { asset.WriteObjectData(transfer); }), NameBytes(text)) << text;
    }
}

TEST_F(NamedObjects, AReadNameLivesUnderTheReadersLabelUntilItsLastHolderGoes)
{
    CountingAllocator& allocator = InstallCountingAllocator();
    NamedObject* asset = test::Create<test::TextAsset>(kCountingTestLabel);
    EXPECT_TRUE(ReadBytes(NameBytes("Loaded name"), kSerializeForFile,
                          [&](BinaryReadTransfer& transfer) { asset->ReadObjectData(transfer); }));
    EXPECT_STREQ(asset->GetName(), "Loaded name");
    // One block for the object and one for the name that was read.
    EXPECT_EQ(allocator.Allocations(), 2);
    // A second holder of the same name, so deleting the object frees the object's block but leaves
    // the name's.
    InternedName holder(asset->GetInternedName());
    DeleteObject(asset);
    EXPECT_EQ(allocator.LiveBlocks(), 1u) << "the name outlives the object while held";
    holder.Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST_F(NamedObjects, ReadingACommonNameSharesTheTableEntry)
{
    CountingAllocator& allocator = InstallCountingAllocator();
    NamedObject* asset = test::Create<test::TextAsset>(kCountingTestLabel);
    EXPECT_TRUE(ReadBytes(NameBytes("TextMesh"), 0, [&](BinaryReadTransfer& transfer) { asset->ReadObjectData(transfer); }));
    EXPECT_FALSE(asset->GetInternedName().IsHeapCopy());
    // The single allocation is the object; the name that was read added none.
    EXPECT_EQ(allocator.Allocations(), 1);
    DeleteObject(asset);
}

TEST_F(NamedObjects, ADamagedLengthReadsAsTheEmptyName)
{
    test::TextAsset asset(kMemBaseObject, kCreateObjectDefault);
    // An old name is set first, so the check below can tell a name that was cleared from one that
    // was left untouched.
    asset.SetName("Before");
    // The data claims 1 << 30 characters and then ends, so the read must fail.
    EXPECT_FALSE(ReadBytes(Int32Words({1 << 30}), 0, [&](BinaryReadTransfer& transfer) { asset.ReadObjectData(transfer); }));
    EXPECT_STREQ(asset.GetName(), "");
}

TEST_F(NamedObjects, TheTypeTreeHoldsTheNameAsAnAlignedString)
{
    test::TextAsset asset(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    // Qualified so that NamedObject describes just its own part, which the node count at the end
    // relies on.
    BuildTypeTreeForData(tree, 0, &asset, sizeof(asset), [&](TypeTreeBuilder& builder) { asset.NamedObject::BuildObjectTypeTree(builder); });
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "NamedObject");
    // The 0x8000 bit is masked out, so it may be set or clear, but no other flag may be set on the
    // root.
    EXPECT_EQ(tree.m_MetaFlag & ~0x8000u, 0u);
    const TypeTree* name = tree.FindChild("m_Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_Type, "string");
    EXPECT_EQ(name->m_MetaFlag & 1u, 1u);
    EXPECT_EQ(name->m_ByteSize, -1);
    const TypeTree* array = name->FindChild("Array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_IsArray, 1);
    EXPECT_NE(array->m_MetaFlag & 0x4000u, 0u) << "padding to 4 follows the characters";
    const TypeTree* data = array->FindChild("data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "char");
    EXPECT_EQ(data->m_ByteSize, 1);
    // Four of the five are checked by name above: Base, m_Name, Array and data.
    EXPECT_EQ(tree.CountNodes(), 5u);
}

TEST_F(NamedObjects, RemappingVisitsNothing)
{
    test::TextAsset asset(kMemBaseObject, kCreateObjectDefault);
    asset.SetName("Untouched");
    MappingIdFunctor functor({});
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    asset.RemapObjectReferences(transfer);
    // m_Asked stays empty because a name holds no object reference that the transfer could pass to
    // the functor.
    EXPECT_TRUE(functor.m_Asked.empty());
    EXPECT_STREQ(asset.GetName(), "Untouched");
}
