// Text assets: contents and path through the serialized form, the script
// text operations and the type tree.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Durnex/TestSupport/EngineStringTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Calls WriteObjectData directly, so the result is the object's own data with nothing in front of
// it. The layout test relies on this when it compares whole streams.
std::vector<uint8_t> WriteAsset(TextAsset& asset)
{
    return WriteBytes(0, [&](BinaryWriteTransfer& transfer) { asset.WriteObjectData(transfer); });
}

// Returns false when the bytes run out before the object is complete; the truncation test depends
// on that result.
bool ReadAsset(const std::vector<uint8_t>& bytes, TextAsset& asset)
{
    return ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { asset.ReadObjectData(transfer); });
}

// Little-endian length, the bytes, zero padding to 4.
void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
{
    const int32_t length = static_cast<int32_t>(text.size());
    uint8_t raw[4];
    std::memcpy(raw, &length, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Pads the whole vector, which equals padding this string because each call starts at a
    // multiple of 4. Five characters take 4 + 5 = 9 bytes, then three zeros bring them to 12.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// Records what reaches SetScriptText, as a script asset overriding it would.
class RecordingTextAsset : public TextAsset
{
public:
    RecordingTextAsset() : TextAsset(kMemBaseObject, kCreateObjectDefault) {}
    bool SetScriptText(const EngineString& text) override
    {
        ++m_Calls;
        // Still stores through the base class, so tests can check the text as well as the number
        // of calls.
        return TextAsset::SetScriptText(text);
    }
    int m_Calls = 0;
};

struct RoundTripCase
{
    const char* label;
    std::string name;
    std::string script;
    std::string path;
};

TEST(TextAssetTest, ContentsAndPathSurviveAWriteAndReadWithEveryByteKept)
{
    // Holds 256 bytes, starting with NUL and including values that are not valid UTF-8, so a text
    // conversion or a stop at NUL would change it.
    std::string allBytes;
    for (int value = 0; value < 256; ++value)
        allBytes.push_back(static_cast<char>(value));
    // Strings containing NUL are given an explicit length, since the plain constructor would stop
    // at the first one and turn "abc\0def" into "abc".
    const RoundTripCase cases[] = {
        {"empty", "", "", ""},
        {"plain text", "readme", "hello world", "Assets/readme.txt"},
        {"NUL inside", "font", std::string("abc\0def", 7), "Assets/font.fnt"},
        {"NUL first and last", "edge", std::string("\0x\0", 3), ""},
        {"every byte value", "binary", allBytes, "Assets/blob.bytes"},
        {"multi-byte text", "utf8", "gr\xC3\xBC\xC3\x9F dich \xE2\x82\xAC", "Assets/\xC3\xA4.txt"},
    };
    for (const RoundTripCase& c : cases)
    {
        TextAsset source(kMemBaseObject, kCreateObjectDefault);
        // The name is passed as a C string and would end at a NUL, so the NUL cases vary the
        // script only.
        source.SetName(c.name.c_str());
        source.SetScriptText(EngineString(c.script.data(), c.script.size()));
        source.SetPathName(EngineString(c.path.data(), c.path.size()));
        const std::vector<uint8_t> bytes = WriteAsset(source);

        TextAsset copy(kMemBaseObject, kCreateObjectDefault);
        // Filled with old text first, so a read that skipped an empty string would leave "stale"
        // behind and fail the first case.
        copy.SetScriptText(EngineString("stale"));
        copy.SetPathName(EngineString("stale"));
        ASSERT_TRUE(ReadAsset(bytes, copy)) << c.label;
        EXPECT_EQ(std::string(copy.GetName()), c.name) << c.label;
        EXPECT_EQ(EngineStringText(copy.GetScriptText()), c.script) << c.label;
        EXPECT_EQ(copy.GetScriptText().size(), c.script.size()) << c.label;
        EXPECT_EQ(EngineStringText(copy.GetPathName()), c.path) << c.label;
        EXPECT_EQ(bytes.size() % 4, 0u) << c.label;
    }
}

TEST(TextAssetTest, StreamHoldsNameThenContentsThenPathEachPaddedToFour)
{
    struct LayoutCase
    {
        std::string name;
        std::string script;
        std::string path;
    };
    // With length words and padding, the streams come to 16, 28, 20 and 28 bytes. The second, for
    // example, is 8 for the name, 12 for the five script bytes and 8 for the path.
    const LayoutCase cases[] = {
        // An empty script is a zero length with no padding: the path follows at once.
        {"", "", "ab"},
        {"n", std::string("a\0c\0e", 5), "path"},
        {"four", "abcd", ""},
        {"x", "abc", "xyz12"},
    };
    for (const LayoutCase& c : cases)
    {
        TextAsset asset(kMemBaseObject, kCreateObjectDefault);
        asset.SetName(c.name.c_str());
        asset.SetScriptText(EngineString(c.script.data(), c.script.size()));
        asset.SetPathName(EngineString(c.path.data(), c.path.size()));

        // Built by hand and not through the transfer code, so a mistake shared by the writer and
        // the reader still shows up here.
        std::vector<uint8_t> expected;
        AppendString(expected, c.name);
        AppendString(expected, c.script);
        AppendString(expected, c.path);
        EXPECT_EQ(WriteAsset(asset), expected) << c.script.size() << " script bytes";
    }
}

TEST(TextAssetTest, DataThatEndsEarlyIsReportedShortAndLeavesNoGarbage)
{
    TextAsset source(kMemBaseObject, kCreateObjectDefault);
    source.SetScriptText(EngineString("abcdefgh"));
    source.SetPathName(EngineString("p"));
    // The full stream is 4 bytes for the empty name, 4 + 8 for the script and 4 + 1 + 3 for the
    // path, 24 in all. Cut to 8, it announces eight script characters and holds none.
    std::vector<uint8_t> bytes = WriteAsset(source);
    // Keep the name and the script's length word, drop the rest.
    bytes.resize(8);

    TextAsset copy(kMemBaseObject, kCreateObjectDefault);
    EXPECT_FALSE(ReadAsset(bytes, copy));
    // The text may be empty or partly filled after a failed read, but never longer than the
    // announced length.
    EXPECT_LE(copy.GetScriptText().size(), 8u);
}

TEST(TextAssetTest, PlainTextAssetNamesNoScriptClass)
{
    TextAsset asset(kMemBaseObject, kCreateObjectDefault);
    EXPECT_TRUE(asset.ClassNameOfScript().empty());
    EXPECT_TRUE(asset.GetScriptText().empty());
    EXPECT_TRUE(asset.GetPathName().empty());
    EXPECT_EQ(asset.GetClassID(), 49);
}

// SetScriptTextPlain has to go through the virtual setter. If it wrote the member itself, m_Calls
// would stay at 0 and an overriding class would miss the change.
TEST(TextAssetTest, PlainSettingGoesThroughTheOverridableSetter)
{
    RecordingTextAsset asset;
    EXPECT_TRUE(asset.SetScriptTextPlain(EngineString("first")));
    EXPECT_EQ(asset.m_Calls, 1);
    EXPECT_EQ(EngineStringText(asset.GetScriptText()), "first");
    // The length is passed explicitly to keep the NUL, and the temporary string outlives the call
    // that reads its pointer.
    EXPECT_TRUE(asset.SetScriptText(EngineString(std::string("x\0y", 3).c_str(), 3)));
    EXPECT_EQ(asset.m_Calls, 2);
    EXPECT_EQ(asset.GetScriptText().size(), 3u);
}

TEST(TextAssetTest, TypeTreeDescribesNameScriptAndPathAsAlignedStrings)
{
    TextAsset asset(kMemBaseObject, kCreateObjectDefault);
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &asset, static_cast<int32_t>(sizeof(TextAsset)));
    asset.BuildObjectTypeTree(builder);

    EXPECT_EQ(std::string(root.m_Name.c_str()), "Base");
    EXPECT_EQ(std::string(root.m_Type.c_str()), "TextAsset");
    std::vector<std::string> names;
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Name.c_str());
    // The order matters as much as the names: it is the order in which the strings stand in the
    // stream, with the base class's name first.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Script", "m_PathName"}));

    // m_Name is left out because the base class transfers it; these two are the fields that
    // TextAsset adds.
    for (const char* field : {"m_Script", "m_PathName"})
    {
        const TypeTree* node = root.FindChild(field);
        // Stops the test here, because the checks below dereference the node.
        ASSERT_NE(node, nullptr) << field;
        EXPECT_EQ(std::string(node->m_Type.c_str()), "string") << field;
        // This is the bit TextAsset passes for both strings, and it is expected on the string node
        // and on its Array child alike.
        EXPECT_NE(node->m_MetaFlag & 1, 0) << field;
        const TypeTree* array = node->FindChild("Array");
        ASSERT_NE(array, nullptr) << field;
        EXPECT_NE(array->m_MetaFlag & 1, 0) << field;
        EXPECT_NE(array->m_IsArray, 0) << field;
        // The characters are padded to 4 after the array.
        EXPECT_NE(array->m_MetaFlag & kAlignBytesFlag, 0) << field;
        const TypeTree* data = array->FindChild("data");
        ASSERT_NE(data, nullptr) << field;
        EXPECT_EQ(std::string(data->m_Type.c_str()), "char") << field;
    }
}
} // namespace
