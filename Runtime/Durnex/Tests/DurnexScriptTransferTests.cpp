// Script assets without the runtime: defaults, the serialized form (byte
// layout, round trip, damaged data) and the type tree.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/TestSupport/EngineStringTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Builds the expected stream by hand: little-endian words, strings as a
// length word, the bytes and zero padding to 4.
class ByteBuilder
{
public:
    ByteBuilder& Int32(int32_t value) { return Raw(&value, 4); }
    ByteBuilder& UInt32(uint32_t value) { return Raw(&value, 4); }
    ByteBuilder& Byte(uint8_t value) { return Raw(&value, 1); }
    ByteBuilder& AlignedString(const std::string& text)
    {
        Int32(static_cast<int32_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    ByteBuilder& Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

struct ScriptFields
{
    const char* label;
    std::string name;
    int32_t executionOrder;
    uint32_t propertiesHash;
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    bool isEditorScript;
};

// Lengths 0-5 in the names cover every padding amount.
const ScriptFields kCases[] = {
    {"all empty", "", 0, 0, "", "", "", false},
    {"top-level behaviour", "Player", 100, 0x12345678u, "Player", "", "GameScripts.dll", false},
    {"namespaced, runs early", "Enemy", -200, 0xFFFFFFFFu, "Enemy", "Game.Actors", "ScriptAssets.dll", true},
    {"odd lengths", "abcde", std::numeric_limits<int32_t>::min(), 1, "A", "Bc", "Def.dll", true},
    {"four-byte names", "Four", std::numeric_limits<int32_t>::max(), 0x80000000u, "Abcd", "Ns12", "x.dl", false},
    {"bytes past ASCII", "\xC3\xA4", 7, 42, "Gr\xC3\xBC\xC3\x9F", "\xE2\x82\xAC", "A.dll", true},
};

// A script with the fields set the way a loaded one has them.
void Fill(DurnexScript& script, const ScriptFields& fields)
{
    script.SetName(fields.name.c_str());
    script.SetExecutionOrder(fields.executionOrder);
    // Only a read sets the properties hash: bring it in through the stream.
    std::vector<uint8_t> bytes = ByteBuilder()
                                     .AlignedString(fields.name)
                                     .Int32(fields.executionOrder)
                                     .UInt32(fields.propertiesHash)
                                     .AlignedString(fields.className)
                                     .AlignedString(fields.nameSpace)
                                     .AlignedString(fields.assemblyName)
                                     .Byte(fields.isEditorScript ? 1 : 0)
                                     .Bytes();
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { script.ReadObjectData(transfer); })) << fields.label;
}

std::vector<uint8_t> Write(DurnexScript& script)
{
    return WriteBytes(0, [&](BinaryWriteTransfer& transfer) { script.WriteObjectData(transfer); });
}

bool Read(const std::vector<uint8_t>& bytes, DurnexScript& script)
{
    return ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { script.ReadObjectData(transfer); });
}

TEST(DurnexScriptTest, StartsWithoutACacheAndWithEmptyDefaults)
{
    DurnexScript script(kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(script.GetClassID(), 115);
    EXPECT_EQ(script.GetExecutionOrder(), 0);
    EXPECT_EQ(script.GetPropertiesHash(), 0u);
    EXPECT_EQ(script.GetScriptCache(), nullptr);
    EXPECT_EQ(script.GetScriptClass(), nullptr);
    EXPECT_EQ(script.GetScriptType(), -1);
    EXPECT_TRUE(script.GetClassName().empty());
    EXPECT_TRUE(script.GetNamespace().empty());
    EXPECT_TRUE(script.GetAssemblyName().empty());
    EXPECT_FALSE(script.IsEditorScript());
    EXPECT_TRUE(script.QueryAssetTrait());
    EXPECT_TRUE(script.GetFullClassName().empty());
}

TEST(DurnexScriptTest, WritesNameThenOrderHashTheThreeAlignedNamesAndOneUnalignedByte)
{
    for (const ScriptFields& c : kCases)
    {
        DurnexScript script(kMemBaseObject, kCreateObjectDefault);
        Fill(script, c);
        // The text and path of a text asset are no part of a script's stream.
        script.SetScriptText(EngineString("class Player {}"));
        script.SetPathName(EngineString("Assets/Player.cs"));

        const std::vector<uint8_t> expected = ByteBuilder()
                                                  .AlignedString(c.name)
                                                  .Int32(c.executionOrder)
                                                  .UInt32(c.propertiesHash)
                                                  .AlignedString(c.className)
                                                  .AlignedString(c.nameSpace)
                                                  .AlignedString(c.assemblyName)
                                                  .Byte(c.isEditorScript ? 1 : 0)
                                                  .Bytes();
        const std::vector<uint8_t> written = Write(script);
        EXPECT_EQ(written, expected) << c.label;
        // Nothing pads the flag: the stream ends one byte past a multiple of 4.
        EXPECT_EQ(written.size() % 4, 1u) << c.label;
    }
}

TEST(DurnexScriptTest, ReadingBackGivesEqualFieldsAndLeavesTextAndPathAlone)
{
    for (const ScriptFields& c : kCases)
    {
        DurnexScript source(kMemBaseObject, kCreateObjectDefault);
        Fill(source, c);
        const std::vector<uint8_t> bytes = Write(source);

        DurnexScript copy(kMemBaseObject, kCreateObjectDefault);
        copy.SetScriptText(EngineString("kept text"));
        copy.SetPathName(EngineString("kept/path"));
        copy.SetExecutionOrder(999);
        ASSERT_TRUE(Read(bytes, copy)) << c.label;
        EXPECT_EQ(std::string(copy.GetName()), c.name) << c.label;
        EXPECT_EQ(copy.GetExecutionOrder(), c.executionOrder) << c.label;
        EXPECT_EQ(copy.GetPropertiesHash(), c.propertiesHash) << c.label;
        EXPECT_EQ(EngineStringText(copy.GetClassName()), c.className) << c.label;
        EXPECT_EQ(EngineStringText(copy.GetNamespace()), c.nameSpace) << c.label;
        EXPECT_EQ(EngineStringText(copy.GetAssemblyName()), c.assemblyName) << c.label;
        EXPECT_EQ(copy.IsEditorScript(), c.isEditorScript) << c.label;
        EXPECT_EQ(EngineStringText(copy.GetScriptText()), "kept text") << c.label;
        EXPECT_EQ(EngineStringText(copy.GetPathName()), "kept/path") << c.label;
        // Reading transfers fields only; resolving is the awake step's.
        EXPECT_EQ(copy.GetScriptCache(), nullptr) << c.label;
        EXPECT_EQ(Write(copy), bytes) << c.label;
    }
}

TEST(DurnexScriptTest, EveryCutShortStreamIsReportedAndReadsNoGarbage)
{
    const ScriptFields& c = kCases[2];
    DurnexScript source(kMemBaseObject, kCreateObjectDefault);
    Fill(source, c);
    const std::vector<uint8_t> bytes = Write(source);
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        TestSupport::LogCapture log;
        DurnexScript copy(kMemBaseObject, kCreateObjectDefault);
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(Read(cut, copy)) << length << " bytes";
        EXPECT_GT(log.CountContaining(" is corrupted!"), 0u) << length << " bytes";
        // A name is either read whole or not at all.
        for (const EngineString* name : {&copy.GetClassName(), &copy.GetNamespace(), &copy.GetAssemblyName()})
        {
            const std::string text = EngineStringText(*name);
            EXPECT_TRUE(text.empty() || text == c.className || text == c.nameSpace || text == c.assemblyName)
                << length << " bytes: '" << text << "'";
        }
    }
}

TEST(DurnexScriptTest, ImpossibleLengthsAreLoggedAndRandomBytesNeverCrash)
{
    struct LengthCase
    {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    const LengthCase cases[] = {
        {"huge class name", ByteBuilder().AlignedString("n").Int32(1).UInt32(2).Int32(0x7FFFFFFF).Bytes()},
        {"negative namespace", ByteBuilder().AlignedString("n").Int32(1).UInt32(2).AlignedString("A").Int32(-5).Bytes()},
        {"assembly longer than the rest",
         ByteBuilder().AlignedString("").Int32(0).UInt32(0).AlignedString("A").AlignedString("").Int32(64).Bytes()},
    };
    for (const LengthCase& c : cases)
    {
        TestSupport::LogCapture log;
        DurnexScript script(kMemBaseObject, kCreateObjectDefault);
        EXPECT_FALSE(Read(c.bytes, script)) << c.label;
        EXPECT_GT(log.CountContaining(" is corrupted!"), 0u) << c.label;
        EXPECT_LE(script.GetClassName().size() + script.GetNamespace().size() + script.GetAssemblyName().size(), c.bytes.size())
            << c.label;
    }

    std::mt19937 random(20261217u);
    for (int round = 0; round < 300; ++round)
    {
        TestSupport::LogCapture log;
        std::vector<uint8_t> bytes(random() % 64);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        DurnexScript script(kMemBaseObject, kCreateObjectDefault);
        const bool complete = Read(bytes, script);
        EXPECT_LE(script.GetClassName().size() + script.GetNamespace().size() + script.GetAssemblyName().size(), bytes.size());
        if (!complete)
        {
            EXPECT_GT(log.CountContaining(" is corrupted!"), 0u) << "round " << round;
        }
    }
}

TEST(DurnexScriptTest, FullClassNameJoinsANamespaceWithADot)
{
    struct NameCase
    {
        std::string nameSpace;
        std::string className;
        std::string expected;
    };
    const NameCase cases[] = {
        {"", "Player", "Player"},
        {"Game", "Enemy", "Game.Enemy"},
        {"Game.Actors", "Boss", "Game.Actors.Boss"},
        {"Ns", "", "Ns."},
    };
    for (const NameCase& c : cases)
    {
        DurnexScript script(kMemBaseObject, kCreateObjectDefault);
        script.Init(EngineString(), EngineString(c.className.c_str()), EngineString(c.nameSpace.c_str()), EngineString("A.dll"), false);
        EXPECT_EQ(EngineStringText(script.GetFullClassName()), c.expected);
        EXPECT_EQ(EngineStringText(script.ClassNameOfScript()), c.className);
    }
}

TEST(DurnexScriptTest, InitSetsTextNamesAndFlagAndClearsThePropertiesHash)
{
    DurnexScript script(kMemBaseObject, kCreateObjectDefault);
    Fill(script, kCases[1]);
    ASSERT_NE(script.GetPropertiesHash(), 0u);
    const std::string text("using X;\0tail", 13);
    script.Init(EngineString(text.data(), text.size()), EngineString("Boss"), EngineString("Game.Actors"), EngineString("ScriptAssets.dll"),
                true);
    EXPECT_EQ(EngineStringText(script.GetScriptText()), text);
    EXPECT_EQ(EngineStringText(script.GetClassName()), "Boss");
    EXPECT_EQ(EngineStringText(script.GetNamespace()), "Game.Actors");
    EXPECT_EQ(EngineStringText(script.GetAssemblyName()), "ScriptAssets.dll");
    EXPECT_TRUE(script.IsEditorScript());
    EXPECT_EQ(script.GetPropertiesHash(), 0u);
    // The order belongs to the asset, not to the class it names.
    EXPECT_EQ(script.GetExecutionOrder(), kCases[1].executionOrder);
}

TEST(DurnexScriptTest, TypeTreeDescribesTheNamedObjectFieldsThenTheScriptFields)
{
    DurnexScript script(kMemBaseObject, kCreateObjectDefault);
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &script, static_cast<int32_t>(sizeof(DurnexScript)));
    script.BuildObjectTypeTree(builder);

    EXPECT_EQ(std::string(root.m_Name.c_str()), "Base");
    EXPECT_EQ(std::string(root.m_Type.c_str()), "DurnexScript");
    EXPECT_EQ(root.m_Version, 4);

    struct NodeCase
    {
        const char* name;
        const char* type;
        FieldMetaFlags flag;
        bool isString;
    };
    const NodeCase nodes[] = {
        {"m_Name", "string", 0, true},
        {"m_ExecutionOrder", "int", 0x10, false},
        {"m_PropertiesHash", "unsigned int", 0x10, false},
        {"m_ClassName", "string", 0x10, true},
        {"m_Namespace", "string", 0x10, true},
        {"m_AssemblyName", "string", 0x10, true},
        {"m_IsEditorScript", "bool", 1, false},
    };
    ASSERT_EQ(root.m_Children.size(), std::size(nodes));
    size_t index = 0;
    for (const TypeTree& child : root.m_Children)
    {
        const NodeCase& expected = nodes[index++];
        EXPECT_EQ(std::string(child.m_Name.c_str()), expected.name);
        EXPECT_EQ(std::string(child.m_Type.c_str()), expected.type) << expected.name;
        if (expected.flag != 0)
        {
            EXPECT_NE(child.m_MetaFlag & expected.flag, 0u) << expected.name;
        }
        if (!expected.isString)
        {
            // Plain values: no padding after them, the flag included.
            EXPECT_EQ(child.m_MetaFlag & kAlignBytesFlag, 0u) << expected.name;
            EXPECT_TRUE(child.m_Children.empty()) << expected.name;
            continue;
        }
        const TypeTree* array = child.FindChild("Array");
        ASSERT_NE(array, nullptr) << expected.name;
        EXPECT_NE(array->m_IsArray, 0) << expected.name;
        EXPECT_NE(array->m_MetaFlag & kAlignBytesFlag, 0u) << expected.name;
        const TypeTree* data = array->FindChild("data");
        ASSERT_NE(data, nullptr) << expected.name;
        EXPECT_EQ(std::string(data->m_Type.c_str()), "char") << expected.name;
        EXPECT_EQ(data->m_MetaFlag & expected.flag, expected.flag) << expected.name;
    }
    // TextAsset's own fields are not described.
    EXPECT_EQ(root.FindChild("m_Script"), nullptr);
    EXPECT_EQ(root.FindChild("m_PathName"), nullptr);
}
} // namespace
