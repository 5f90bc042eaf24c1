// Persistent references: resolution, type names and the four transfers.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
using TestSupport::LogCapture;
#include "Runtime/BaseObject/Tests/TestClasses.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Loads objects that "live in a file" on request: each id in the list is
// created when asked for.
class CreatingLoader : public PersistentObjectLoader
{
public:
    CreatingLoader() { SetPersistentObjectLoader(this); }
    ~CreatingLoader() override { SetPersistentObjectLoader(nullptr); }
    // Notes the id before searching, so requests that find nothing are recorded too. A match
    // creates an object of the listed class under the requested id: the entry {40, 4} turns a
    // request for 40 into a Transform with id 40.
    Object* LoadObject(InstanceID id) override
    {
        m_Loads.push_back(id);
        for (const auto& entry : m_Files)
        {
            if (entry.first == id)
                return CreateObjectOfClass(entry.second, id, kMemBaseObject, kCreateObjectDefault);
        }
        return nullptr;
    }
    Object* LoadObjectOnLoadingThread(InstanceID) override { return nullptr; }
    bool IsObjectLoadable(InstanceID) override { return false; }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}

    // Pairs of instance id and class id that stand for the contents of files. Tests fill this in
    // after construction; an id not listed here loads as null.
    std::vector<std::pair<InstanceID, ClassID>> m_Files;
    std::vector<InstanceID> m_Loads;
};

struct Holder
{
    // The two fields differ in target class and in flags, as just m_Target passes flags of its
    // own. The remapping and type tree tests use that to tell them apart.
    PPtr<test::Transform> m_Target;
    PPtr<Object> m_Any;

    static const char* TypeName() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Target, "m_Target", 0x40);
        transfer.Transfer(m_Any, "m_Any");
    }
};

class PPtrTest : public EngineFixture
{
};
} // namespace

TEST_F(PPtrTest, ResolvesLiveObjectsAndNothingForNone)
{
    Object* transform = test::Create<test::Transform>();
    PPtr<test::Transform> reference(transform->GetInstanceID());
    EXPECT_EQ(reference.Get(), transform);
    EXPECT_EQ(reference->GetInstanceID(), transform->GetInstanceID());
    EXPECT_EQ(static_cast<test::Transform*>(reference), transform);

    EXPECT_EQ(PPtr<test::Transform>().Get(), nullptr);
    EXPECT_EQ(PPtr<test::Transform>::Dereference(0), nullptr);
    PPtr<test::Transform> fromObject(static_cast<test::Transform*>(transform));
    EXPECT_EQ(fromObject.GetInstanceID(), transform->GetInstanceID());
    // A reference to a derived class converts to one to its base and keeps the id, so it resolves
    // to the same object.
    PPtr<test::Component> widened = fromObject;
    EXPECT_EQ(widened.Get(), transform);

    // Saved before the deletion, so that the last check can build a reference to an id that used
    // to resolve.
    const InstanceID id = transform->GetInstanceID();
    DeleteObject(transform);
    EXPECT_EQ(PPtr<test::Transform>(id).Get(), nullptr) << "an id that stopped resolving gives null, silently";
}

TEST_F(PPtrTest, AnObjectThatIsNotLoadedIsLoadedFromItsFile)
{
    CreatingLoader loader;
    loader.m_Files = {{40, 4}};
    LogCapture log;
    Object* loaded = PPtr<test::Transform>(40).Get();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 40);
    EXPECT_EQ(PPtr<test::Transform>(40).Get(), loaded);
    EXPECT_EQ(loader.m_Loads, (std::vector<InstanceID>{40})) << "the second use finds it in the table";
    // 42 is not listed in m_Files, so the loader is asked and returns null.
    EXPECT_EQ(PPtr<test::Transform>(42).Get(), nullptr);
    // Run-time ids never belong to a file.
    EXPECT_EQ(PPtr<test::Transform>(-40).Get(), nullptr);
    // 42 shows up because the loader was asked about it, while -40 is missing: a negative id is
    // settled as null before the loader is reached.
    EXPECT_EQ(loader.m_Loads, (std::vector<InstanceID>{40, 42}));
    EXPECT_EQ(log.Count(), 0u);
    DeleteObject(loaded);
}

TEST_F(PPtrTest, AReferenceToAnObjectOfAnotherClassResolvesToNone)
{
    Object* camera = test::Create<test::Camera>();
    LogCapture log;
    // The id resolves to a live object, but a Camera is not a Transform, so the result is null and
    // a message names the actual class.
    EXPECT_EQ(PPtr<test::Transform>(camera->GetInstanceID()).Get(), nullptr);
    EXPECT_EQ(log.CountContaining("which is a Camera"), 1u);
    // Base classes and Object accept it.
    EXPECT_EQ(PPtr<test::Component>(camera->GetInstanceID()).Get(), camera);
    EXPECT_EQ(PPtr<test::Behaviour>(camera->GetInstanceID()).Get(), camera);
    EXPECT_EQ(PPtr<Object>(camera->GetInstanceID()).Get(), camera);
    // Still the one message from the failed reference; the three accepted ones added none.
    EXPECT_EQ(log.Count(), 1u);
    DeleteObject(camera);
}

TEST_F(PPtrTest, TypeNamesAreBuiltOnceAndKept)
{
    const char* first = PPtr<test::GameObject>::GetTypeString();
    EXPECT_STREQ(first, "PPtr<GameObject>");
    // Compares addresses, not text. The same pointer comes back on a later call, so the name is
    // not rebuilt and code may hold on to it.
    EXPECT_EQ(PPtr<test::GameObject>::GetTypeString(), first);
    EXPECT_STREQ(PPtr<test::Component>::GetTypeString(), "PPtr<Component>");
    EXPECT_STREQ(PPtr<test::Transform>::GetTypeString(), "PPtr<Transform>");
    EXPECT_STREQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");
    EXPECT_EQ(SerializeTraits<PPtr<test::GameObject>>::TypeName(), first);
}

TEST_F(PPtrTest, FileTransfersWriteFileReferences)
{
    // Maps id 20 to file 2, path 7, and id -30 to file 0, path 3. It is not passed to the
    // transfers, so it has to stay in scope while they run.
    TableReferenceMapper mapper({{20, {2, 7}}, {-30, {0, 3}}});
    struct Case
    {
        InstanceID id;
        int32_t fileId;
        int32_t pathId;
        // Differs from the id in just one case: -12 has no mapping, goes out as {0, 0} and comes
        // back as 0. A file id of 0 alone does not mean none, as {0, 3} reads back as -30.
        InstanceID readBack;
    };
    // A run-time object without a file is written as {0, 0}, which reads back as none.
    const Case cases[] = {{20, 2, 7, 20}, {-30, 0, 3, -30}, {-12, 0, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        PPtr<test::Transform> reference(c.id);
        EXPECT_EQ(WriteField(reference, kSerializeForFile), Int32Words({c.fileId, c.pathId})) << c.id;
        // Starts at 99, which none of the cases expects, so a read that left the field untouched
        // would fail even where the result should be 0.
        PPtr<test::Transform> back(99);
        EXPECT_TRUE(ReadField(Int32Words({c.fileId, c.pathId}), back, kSerializeForFile));
        EXPECT_EQ(back.GetInstanceID(), c.readBack) << c.id;
    }
}

TEST_F(PPtrTest, MemoryTransfersCarryTheInstanceId)
{
    // 20 has a mapping here on purpose. Without kSerializeForFile it must not be used: the words
    // written are 20 and 0, not 2 and 7.
    TableReferenceMapper mapper({{20, {2, 7}}});
    PPtr<test::Transform> reference(20);
    EXPECT_EQ(WriteField(reference), Int32Words({20, 0}));
    PPtr<test::Transform> back;
    EXPECT_TRUE(ReadField(Int32Words({-12, 55}), back));
    EXPECT_EQ(back.GetInstanceID(), -12) << "the second word is ignored";
    // Data that ends early reads as none and is reported by the reader.
    PPtr<test::Transform> shortRead(5);
    // Two bytes are too few even for the first four-byte word, so the read has to report failure.
    EXPECT_FALSE(ReadField(std::vector<uint8_t>{1, 0}, shortRead));
}

TEST_F(PPtrTest, RemappingPassesTheIdWithTheFieldFlags)
{
    Holder holder;
    holder.m_Target.SetInstanceID(20);
    holder.m_Any.SetInstanceID(-12);
    MappingIdFunctor functor({{20, -30}, {-12, 44}});
    // The pass without write-back has to come first. It leaves 20 and -12 in place for the second
    // pass to ask about; the other way round, the second pass would ask about -30 and 44.
    for (bool writeBack : {false, true})
    {
        functor.m_Asked.clear();
        ReferenceRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        // Flags pushed here are combined with those of each field below: m_Target is asked with
        // 0x100 | 0x40 = 0x140, and m_Any, which has none of its own, with 0x100.
        transfer.PushFieldFlags(0x100);
        transfer.Transfer(holder);
        transfer.PopFieldFlags();
        EXPECT_EQ(functor.m_Asked, (std::vector<std::pair<int32_t, FieldMetaFlags>>{{20, 0x140}, {-12, 0x100}}));
        // The functor is asked in both passes, but its answer reaches the field just when
        // writeBack is set.
        EXPECT_EQ(holder.m_Target.GetInstanceID(), writeBack ? -30 : 20);
        EXPECT_EQ(holder.m_Any.GetInstanceID(), writeBack ? 44 : -12);
    }
}

TEST_F(PPtrTest, TheTypeTreeNodeHoldsFileAndPathIds)
{
    Holder holder;
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &holder, sizeof(holder), [&](TypeTreeBuilder& builder) { builder.Transfer(holder, "Base"); });
    const TypeTree* node = tree.FindChild("m_Target");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_Type, "PPtr<Transform>");
    EXPECT_EQ(node->m_MetaFlag, 0x40u);
    // Two four-byte integers make 8 bytes, and the offset of 0 follows from m_Target being
    // Holder's first member.
    EXPECT_EQ(node->m_ByteSize, 8);
    EXPECT_EQ(node->m_ByteOffset, 0);
    ASSERT_EQ(node->m_Children.size(), 2u);
    // File id before path id, the same order in which the two words are written by the file
    // transfers.
    const char* names[] = {"m_FileID", "m_PathID"};
    int i = 0;
    for (const TypeTree& child : node->m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i++]);
        EXPECT_EQ(child.m_Type, "int");
        EXPECT_EQ(child.m_ByteSize, 4);
        // Tests the lowest bit by itself, so other flags on the children don't matter here.
        EXPECT_EQ(child.m_MetaFlag & 1u, 1u);
    }
    EXPECT_EQ(tree.FindChild("m_Any")->m_Type, "PPtr<Object>");
}
