// Hierarchy links: lazy ids, resolution in place and their transfers.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/LazyRef.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/BaseObject/Tests/TestClasses.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Checks LazyRef, a link whose one word holds either an object's address or, with bit 0 set, an
// instance id not yet looked up. The tests read, resolve, remap and write links, mostly through a
// component's m_GameObject, and then compare the raw word to see which state the link is in.
// Objects from Make belong to the fixture, which deletes them in TearDown, while components
// declared on the stack end with their test.
class LazyRefTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    // The result stays in m_Objects and is deleted at TearDown, so a test must not delete it as
    // well. A test that needs an object to die early calls test::Create instead.
    template<class T>
    T* Make()
    {
        T* object = test::Create<T>();
        m_Objects.push_back(object);
        return object;
    }
    std::vector<Object*> m_Objects;
};

// Counts load requests: reading must never resolve anything.
class CountingLoader : public PersistentObjectLoader
{
public:
    // Installs itself as the loader for as long as it lives. The destructor sets null rather than
    // the loader that was there before, so two of these must not overlap.
    CountingLoader() { SetPersistentObjectLoader(this); }
    ~CountingLoader() override { SetPersistentObjectLoader(nullptr); }
    // The comma operator counts the request and then answers null.
    Object* LoadObject(InstanceID) override { return ++m_Loads, nullptr; }
    Object* LoadObjectOnLoadingThread(InstanceID) override { return ++m_Loads, nullptr; }
    bool IsObjectLoadable(InstanceID) override { return false; }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}
    int m_Loads = 0;
};

// Signed, so that tagged negative ids can be written as plain numbers: -30 with bit 0 set reads as
// -29.
intptr_t RawWord(const LazyRef<test::GameObject>& link)
{
    return static_cast<intptr_t>(link.GetRawWord());
}
} // namespace

TEST_F(LazyRefTest, ALinkReadFromDataStaysAnIdUntilFirstUse)
{
    test::GameObject* go = Make<test::GameObject>();
    test::Component* component = Make<test::Component>();
    EXPECT_TRUE(ReadBytes(Int32Words({go->GetInstanceID(), 0}), 0,
                          [&](BinaryReadTransfer& transfer) { component->ReadObjectData(transfer); }));
    LazyRef<test::GameObject>& link = component->m_GameObject;
    EXPECT_TRUE(link.IsLazy());
    // The tag takes bit 0, so an id has to be even to come back unchanged: 40 is stored as 41 and
    // read as 40.
    EXPECT_EQ(RawWord(link), go->GetInstanceID() | 1);
    EXPECT_EQ(link.GetInstanceID(), go->GetInstanceID());
    // Using it stores the address.
    EXPECT_EQ(link->GetInstanceID(), go->GetInstanceID());
    EXPECT_FALSE(link.IsLazy());
    EXPECT_EQ(link.GetRawWord(), reinterpret_cast<uintptr_t>(go));
    EXPECT_EQ(link.GetInstanceID(), go->GetInstanceID()) << "read from the object now";
}

TEST_F(LazyRefTest, AGameObjectReadAsIdZeroIsStoredAsOneAndResolvesToNone)
{
    test::Component* component = Make<test::Component>();
    EXPECT_TRUE(ReadBytes(Int32Words({0, 0}), 0, [&](BinaryReadTransfer& transfer) { component->ReadObjectData(transfer); }));
    // Id 0 still carries the tag, so the word is 1. That differs from the resolved null link,
    // whose word is 0 after Resolve below.
    EXPECT_EQ(RawWord(component->m_GameObject), 1);
    EXPECT_EQ(component->m_GameObject.GetInstanceID(), 0);
    EXPECT_EQ(component->m_GameObject.Resolve(), nullptr);
    EXPECT_EQ(RawWord(component->m_GameObject), 0);
}

TEST_F(LazyRefTest, ALinkToAnObjectThatIsGoneResolvesToNone)
{
    test::GameObject* go = test::Create<test::GameObject>();
    LazyRef<test::GameObject> link;
    link.SetInstanceIDLazy(go->GetInstanceID());
    DeleteObject(go);
    EXPECT_EQ(link.Resolve(), nullptr);
    // The failed lookup is stored as well: the word becomes a null address and the id is gone.
    EXPECT_EQ(link.GetRawWord(), 0u);
}

TEST_F(LazyRefTest, RemappingWritesBackALazyIdOnlyWhenAsked)
{
    struct Case
    {
        bool writeBack;
        intptr_t word;
    };
    // Id 20 is stored as 21 and mapped to -30. With write-back the word becomes -30 | 1 = -29;
    // without it the functor is still asked, but the word stays 21.
    const Case cases[] = {{true, -29}, {false, 21}};
    for (const Case& c : cases)
    {
        test::Component component(kMemBaseObject, kCreateObjectDefault);
        component.m_GameObject.SetInstanceIDLazy(20);
        MappingIdFunctor functor({{20, -30}});
        ReferenceRemapTransfer transfer(0, c.writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        component.RemapObjectReferences(transfer);
        EXPECT_EQ(RawWord(component.m_GameObject), c.word) << c.writeBack;
        ASSERT_EQ(functor.m_Asked.size(), 1u);
        EXPECT_EQ(functor.m_Asked[0].first, 20);
        EXPECT_EQ(functor.m_Asked[0].second, 65601u) << "with the owner's field flags";
    }
}

TEST_F(LazyRefTest, RemappingAResolvedLinkPassesTheObjectsId)
{
    test::GameObject* go = Make<test::GameObject>();
    test::Component component(kMemBaseObject, kCreateObjectDefault);
    component.m_GameObject = go;
    MappingIdFunctor functor({{go->GetInstanceID(), 80}});
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    component.RemapObjectReferences(transfer);
    // The functor is asked with the id read from the object. Its answer is stored as a lazy id, 80
    // | 1 = 81, so the link no longer holds the address.
    EXPECT_EQ(RawWord(component.m_GameObject), 81);
}

TEST_F(LazyRefTest, WritingALinkDoesNotResolveIt)
{
    test::Component component(kMemBaseObject, kCreateObjectDefault);
    component.m_GameObject.SetInstanceIDLazy(-500);
    const std::vector<uint8_t> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { component.WriteObjectData(transfer); });
    // Without the file flag the id itself is written, followed by a zero word. No object is needed
    // for id -500.
    EXPECT_EQ(bytes, Int32Words({-500, 0}));
    EXPECT_TRUE(component.m_GameObject.IsLazy());

    // The mapper is not passed to the transfers, so it has to stay in scope for both the write and
    // the read below. With the file flag, the pair 1, 9 takes the place of id -500.
    TableReferenceMapper mapper({{-500, {1, 9}}});
    EXPECT_EQ(WriteBytes(kSerializeForFile, [&](BinaryWriteTransfer& transfer) { component.WriteObjectData(transfer); }),
              Int32Words({1, 9}));
    test::Component back(kMemBaseObject, kCreateObjectDefault);
    EXPECT_TRUE(ReadBytes(Int32Words({1, 9}), kSerializeForFile, [&](BinaryReadTransfer& transfer) { back.ReadObjectData(transfer); }));
    // The pair maps back to -500, and -500 | 1 is -499.
    EXPECT_EQ(RawWord(back.m_GameObject), -499);
}

TEST_F(LazyRefTest, TheTypeTreeDescribesALinkAsAReference)
{
    test::Component component(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &component, sizeof(component),
                         [&](TypeTreeBuilder& builder) { component.BuildObjectTypeTree(builder); });
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Component");
    const TypeTree* link = tree.FindChild("m_GameObject");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->m_Type, "PPtr<GameObject>");
    EXPECT_EQ(link->m_MetaFlag, 65601u);
    // Matches the two 32-bit words that a link takes up in the data.
    EXPECT_EQ(link->m_ByteSize, 8);
    // The offset counts from the start of the component, whose address was given to the builder.
    EXPECT_EQ(link->m_ByteOffset, static_cast<int32_t>(reinterpret_cast<const char*>(&component.m_GameObject) -
                                                       reinterpret_cast<const char*>(&component)));
    EXPECT_EQ(tree.CountNodes(), 4u);
}

TEST_F(LazyRefTest, AListOfLinksIsReadLazilyInOrder)
{
    CountingLoader loader;
    TableReferenceMapper mapper({{40, {0, 7}}, {-60, {2, 3}}});
    // Starts with one element to show that reading sets the size from the data.
    std::vector<LazyRef<test::GameObject>> links(1);
    // Objects that are read later or live in other files: nothing resolves now.
    EXPECT_TRUE(ReadField(Int32Words({3, 0, 7, 2, 3, 0, 0}), links, kSerializeForFile));
    ASSERT_EQ(links.size(), 3u);
    // The leading 3 is the length. The pair 0, 7 maps to 40 and is stored as 41; 2, 3 maps to -60
    // and becomes -59; 0, 0 is id 0 and becomes 1.
    EXPECT_EQ(RawWord(links[0]), 41);
    EXPECT_EQ(RawWord(links[1]), -59);
    EXPECT_EQ(RawWord(links[2]), 1);
    EXPECT_EQ(loader.m_Loads, 0);
    // Writing turns the lazy ids back into the same pairs, again without asking the loader.
    EXPECT_EQ(WriteField(links, kSerializeForFile), Int32Words({3, 0, 7, 2, 3, 0, 0}));
    EXPECT_EQ(loader.m_Loads, 0);
}
