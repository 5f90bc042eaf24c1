// The serialized form of script components: Behaviour's fields, the script
// reference and the name; reading and remapping set the script.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Durnex/TestSupport/ScriptBindingTestImage.h"

namespace BindingTest
{
namespace
{
using DurnexBehaviourTransferTest = Fixture;

// The stream without the game-object link: m_Enabled (one byte, padded),
// the reference (instance id, 0), the name (length, bytes, padding).
std::vector<uint8_t> ExpectedBytes(bool enabled, int32_t scriptId, const std::string& name)
{
    // For id 7 and the name "A" the flag takes 4 bytes, the three words 12 and the letter 1;
    // padding then brings 17 up to 20.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(enabled ? 1 : 0), 0, 0, 0};
    const std::vector<uint8_t> words = Int32Words({scriptId, 0, static_cast<int32_t>(name.size())});
    bytes.insert(bytes.end(), words.begin(), words.end());
    bytes.insert(bytes.end(), name.begin(), name.end());
    // An empty name ends at 16 and "Abcd" at 20, so neither gets padding; "Level Settings" ends at
    // 30 and gets two zeros.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

TEST_F(DurnexBehaviourTransferTest, WritingGivesTheBehaviourFieldsThenScriptThenAlignedName)
{
    DurnexScript* script = MakeScript("", "Counter");
    // The lengths 0, 1, 4 and 14 cover an empty name, one that needs padding, one that fills its
    // word exactly and one longer than a word.
    for (const std::string name : {"", "A", "Abcd", "Level Settings"})
    {
        DurnexBehaviour* behaviour = MakeBehaviour();
        behaviour->SetScript(script->GetInstanceID());
        behaviour->SetBehaviourName(EngineString(name.c_str()));
        const std::vector<uint8_t> bytes =
            WriteBytes(kSkipHierarchyLinks, [&](BinaryWriteTransfer& transfer) { behaviour->WriteObjectData(transfer); });
        EXPECT_EQ(bytes, ExpectedBytes(true, script->GetInstanceID(), name)) << '"' << name << '"';
    }
}

TEST_F(DurnexBehaviourTransferTest, ReadingSetsTheScriptAndMakesTheInstance)
{
    DurnexScript* script = MakeScript("", "Counter");
    DurnexBehaviour* behaviour = MakeBehaviour();
    // A new component is enabled, so writing false here shows that the flag really comes from the
    // stream.
    const std::vector<uint8_t> bytes = ExpectedBytes(false, script->GetInstanceID(), "Saved");
    ASSERT_TRUE(ReadBytes(bytes, kSkipHierarchyLinks, [&](BinaryReadTransfer& transfer) { behaviour->ReadObjectData(transfer); }));
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(behaviour->GetScriptId(), script->GetInstanceID());
    EXPECT_EQ(std::string(behaviour->GetBehaviourName().c_str()), "Saved");
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(GetScriptObjectNativePtr(behaviour->GetInstance()), behaviour);
    EXPECT_EQ(LastConstructor().runs, 1);

    // Reading the same script again keeps the instance.
    ScriptingObjectPtr instance = behaviour->GetInstance();
    // The stream names the script that is already set, so the read must not replace the instance
    // or run its constructor again; script code may hold on to that object.
    ASSERT_TRUE(ReadBytes(bytes, kSkipHierarchyLinks, [&](BinaryReadTransfer& transfer) { behaviour->ReadObjectData(transfer); }));
    EXPECT_EQ(behaviour->GetInstance(), instance);
    EXPECT_EQ(LastConstructor().runs, 1);
    EXPECT_EQ(m_Log->Count(), 0u);
}

TEST_F(DurnexBehaviourTransferTest, ReadingAReferenceToNoScriptReportsTheMissingScript)
{
    DurnexBehaviour* behaviour = MakeBehaviour();
    // A reference of 0 is reported when it is read, although a new component with the same id of 0
    // says nothing.
    const std::vector<uint8_t> bytes = ExpectedBytes(true, 0, "");
    ASSERT_TRUE(ReadBytes(bytes, kSkipHierarchyLinks, [&](BinaryReadTransfer& transfer) { behaviour->ReadObjectData(transfer); }));
    EXPECT_EQ(Warnings(), std::vector<std::string>{"The referenced script on this Behaviour is missing!"});
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
}

TEST_F(DurnexBehaviourTransferTest, RemappingTheScriptReferenceSetsTheRemappedScript)
{
    DurnexScript* first = MakeScript("", "Counter");
    DurnexScript* second = MakeScript("", "Settings");
    DurnexBehaviour* behaviour = MakeBehaviour();
    behaviour->SetScript(first->GetInstanceID());

    // Both passes share this functor, so its list of requests has to be checked before the second
    // pass adds to it.
    MappingIdFunctor functor({{first->GetInstanceID(), second->GetInstanceID()}});
    {
        // Without write-back the reference is only visited.
        ReferenceRemapTransfer visit(kSkipHierarchyLinks, false);
        visit.SetGenerateIDFunctor(&functor);
        behaviour->RemapObjectReferences(visit);
        EXPECT_EQ(behaviour->GetScriptId(), first->GetInstanceID());
    }
    // Hierarchy links are skipped, which leaves the script as the one reference to ask about. The
    // visit asks for the mapping even though it doesn't store the answer.
    ASSERT_EQ(functor.m_Asked.size(), 1u);
    EXPECT_EQ(functor.m_Asked[0].first, first->GetInstanceID());

    ReferenceRemapTransfer remap(kSkipHierarchyLinks, true);
    remap.SetGenerateIDFunctor(&functor);
    behaviour->RemapObjectReferences(remap);
    // Write-back does more than replace the id: the component takes the class of the new script
    // and gets an instance of it, as SetScript would do.
    EXPECT_EQ(behaviour->GetScriptId(), second->GetInstanceID());
    EXPECT_EQ(behaviour->GetScriptClass(), GameClass("", "Settings"));
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(ScriptObjectClass(behaviour->GetInstance()), GameClass("", "Settings"));
}

TEST_F(DurnexBehaviourTransferTest, TypeTreeHasTheBehaviourNodesThenScriptAndName)
{
    DurnexBehaviour* behaviour = MakeBehaviour();
    TypeTree root;
    // The builder gets the component and its size, so that nodes can be given byte offsets within
    // it; the m_Script check below relies on this.
    TypeTreeBuilder builder(root, kNoTransferOptions, behaviour, static_cast<int32_t>(sizeof(DurnexBehaviour)));
    behaviour->BuildObjectTypeTree(builder);

    EXPECT_EQ(std::string(root.m_Name.c_str()), "Base");
    EXPECT_EQ(std::string(root.m_Type.c_str()), "DurnexBehaviour");
    std::vector<std::string> names, types;
    for (const TypeTree& child : root.m_Children)
    {
        names.push_back(child.m_Name.c_str());
        types.push_back(child.m_Type.c_str());
    }
    // The order is the stream's order: after the game-object link come the flag, the script and
    // the name, as in ExpectedBytes. No transfer options are set here, so the link is present.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name"}));
    EXPECT_EQ(types, (std::vector<std::string>{"PPtr<GameObject>", "UInt8", "PPtr<DurnexScript>", "string"}));

    const TypeTree* script = root.FindChild("m_Script");
    ASSERT_NE(script, nullptr);
    // The reference is made of whole 4-byte words and needs no padding after it.
    EXPECT_EQ(script->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_NE(script->FindChild("m_FileID"), nullptr);
    EXPECT_NE(script->FindChild("m_PathID"), nullptr);
    EXPECT_NE(script->m_ByteOffset, -1) << "described from the member itself";

    const TypeTree* name = root.FindChild("m_Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_MetaFlag & 1u, 1u);
    const TypeTree* array = name->FindChild("Array");
    ASSERT_NE(array, nullptr);
    EXPECT_NE(array->m_IsArray, 0);
    // The flag is looked for on the inner array node, not on m_Name itself; it corresponds to the
    // zero bytes that ExpectedBytes adds after the letters.
    EXPECT_NE(array->m_MetaFlag & kAlignBytesFlag, 0u) << "the name is padded to 4";
    const TypeTree* data = array->FindChild("data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data->m_Type.c_str()), "char");
}
} // namespace
} // namespace BindingTest
