// The saved properties and the serialized form of a material: written order,
// reading, defaults, the type tree, and files loaded through the
// PersistentManager.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

using namespace materialtest;

namespace
{
// Checks how a material's saved properties travel to and from bytes, by laying out bodies by hand
// and comparing them with what the objects load or write. MaterialFileBytes appends the raw
// values, MaterialBody and ShaderBody build object bodies from them, and MaterialFileTest packs
// bodies into a file in a temporary folder and loads objects back by path id. Because the layout
// is spelled out here, a change to the field order or alignment of the material's serialization
// must be made in MaterialBody::Build as well.
class MaterialFileBytes
{
public:
    template<class T>
    MaterialFileBytes& Put(T value)
    {
        // Copies the value's memory as it stands, in the host's byte order and without padding, so
        // T must be a plain value type whose size is the size in the file.
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), raw, raw + sizeof(T));
        return *this;
    }
    // A string is its length as a 32-bit int, its characters, then zeros up to a multiple of four.
    // At the start of a buffer "mat" takes 4 + 3 bytes and one zero, 8 in all; an empty string is
    // just its zero length.
    MaterialFileBytes& Text(const std::string& text)
    {
        Put(static_cast<int32_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        // The padding is measured from the start of the buffer, not of the string, so earlier
        // single-byte values count towards it.
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    std::vector<uint8_t> data;
};

struct SavedTexEnv
{
    std::string name;
    // Path id in the same file; 0 stands for no texture.
    int32_t pathId;
    float scaleX, scaleY, offsetX, offsetY;
};

// A material's body as a file holds it; the shader is object `shaderPathId`
// of the same file.
struct MaterialBody
{
    std::string name = "mat";
    int32_t shaderPathId = 0;
    std::vector<std::string> keywords;
    int32_t customQueue = -1;
    std::vector<SavedTexEnv> texEnvs;
    // A list of pairs and not a map, so a test decides the order of the entries and can give a
    // name twice.
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, ColorRGBA>> colors;

    std::vector<uint8_t> Build() const
    {
        // The order of the calls is the file's field order: name, shader, keywords, queue, then
        // texture slots, floats and colours, each list led by its 32-bit count.
        MaterialFileBytes b;
        // An object reference is two ints, file id and path id; file id 0 means the file that
        // holds the reference. The explicit int32_t fixes the written width.
        b.Text(name).Put<int32_t>(0).Put(shaderPathId);
        b.Put(static_cast<int32_t>(keywords.size()));
        for (const std::string& keyword : keywords)
            b.Text(keyword);
        b.Put(customQueue);
        b.Put(static_cast<int32_t>(texEnvs.size()));
        for (const SavedTexEnv& env : texEnvs)
            b.Text(env.name).Put<int32_t>(0).Put(env.pathId).Put(env.scaleX).Put(env.scaleY).Put(env.offsetX).Put(env.offsetY);
        b.Put(static_cast<int32_t>(floats.size()));
        for (const auto& entry : floats)
            b.Text(entry.first).Put(entry.second);
        b.Put(static_cast<int32_t>(colors.size()));
        for (const auto& entry : colors)
            b.Text(entry.first).Put(entry.second.r).Put(entry.second.g).Put(entry.second.b).Put(entry.second.a);
        return b.data;
    }
};

// After the three strings come one int and four single bytes, so the body ends on a four-byte
// boundary again.
std::vector<uint8_t> ShaderBody(const std::string& text)
{
    MaterialFileBytes b;
    b.Text("asset").Text(text).Text("");
    b.Put<int32_t>(0).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0);
    return b.data;
}

// Ids of loaded objects written back as references into their file.
class LoadedFileMapper : public PersistentReferenceMapper
{
public:
    // Instance id to path id, filled by the test once the objects are loaded and their instance
    // ids are known.
    std::map<int32_t, int32_t> pathIds;
    PersistentReference InstanceIdToReference(int32_t instanceId) override
    {
        // An id that was not entered is written as a default reference instead of failing.
        const auto found = pathIds.find(instanceId);
        return found == pathIds.end() ? PersistentReference() : PersistentReference{0, found->second};
    }
    // The mapper is installed only around a write, so the reading direction needs no answer.
    int32_t ReferenceToInstanceId(const PersistentReference&) override { return 0; }
};

// Each test gets its own folder as base directory and its own persistent manager, so the relative
// file names made by WriteFile resolve inside that folder.
class MaterialFileTest : public MaterialTest
{
protected:
    MaterialFileTest() : m_Folder("material-files") {}
    void SetUp() override
    {
        MaterialTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the manager
        // without checking it.
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the manager goes while the base directory is still set,
        // and the base fixture comes last.
        DestroyPersistentManager();
        ClearBaseDirectory();
        MaterialTest::TearDown();
    }

    // Takes path id, class and body for each object, and makes the new file the one Load reads
    // from.
    void WriteFile(const std::vector<std::pair<int32_t, std::pair<ClassID, std::vector<uint8_t>>>>& objects)
    {
        // Each call gets a new name, sharedassets1.assets first, so a test that writes several
        // files does not address one the manager has already loaded from.
        m_File = "sharedassets" + std::to_string(++m_FileNumber) + ".assets";
        SerializedFileWriter writer;
        for (const auto& object : objects)
            writer.AddObject(object.first, static_cast<int16_t>(object.second.first), object.second.second);
        // A failing ASSERT_TRUE returns from this helper only; the calling test goes on.
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(m_File)));
    }
    template<class T>
    T* Load(int32_t pathId)
    {
        // Gives null both when nothing could be loaded and when the object is of another class
        // than T.
        return dynamic_cast<T*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(m_File, pathId)));
    }
    static std::vector<std::string> WrittenFloatNames(Material& material)
    {
        std::vector<std::string> names;
        for (const auto& entry : material.GetSavedProperties().ListFloatsByName())
            names.push_back(entry.first.NameText());
        return names;
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    std::string m_File;
    int m_FileNumber = 0;
};

TEST_F(MaterialFileTest, SavedEntriesAreWrittenSortedByNameText)
{
    Material* material = Material::CreateFromCode();
    ASSERT_NE(material, nullptr);
    // Registered in this order, so their ids run the other way.
    for (const char* name : {"_StencilOp", "_Stencil", "_Cutoff"})
        material->GetSavedProperties().m_Floats[FastPropertyName(name)] = 1.0F;
    material->GetSavedProperties().m_Colors[FastPropertyName("_B")] = ColorRGBA(1, 2, 3, 4);
    material->GetSavedProperties().m_Colors[FastPropertyName("_A")] = ColorRGBA(5, 6, 7, 8);
    material->SetName("m");
    material->SetCustomRenderQueue(2001);

    MaterialBody expected;
    expected.name = "m";
    expected.customQueue = 2001;
    // Build keeps the order given here, so these literals state the sorting rule: "_Cutoff" comes
    // first, and "_Stencil" comes before "_StencilOp" because a prefix sorts before the longer
    // name.
    expected.floats = {{"_Cutoff", 1.0F}, {"_Stencil", 1.0F}, {"_StencilOp", 1.0F}};
    expected.colors = {{"_A", ColorRGBA(5, 6, 7, 8)}, {"_B", ColorRGBA(1, 2, 3, 4)}};
    EXPECT_EQ(WriteObjectBody(*material), expected.Build());
    // Writing again gives the same bytes.
    EXPECT_EQ(WriteObjectBody(*material), expected.Build());
}

TEST_F(MaterialFileTest, ARepeatedNameKeepsItsFirstValueAndUnknownNamesSurvive)
{
    MaterialBody body;
    body.keywords = {"KW_ONE", "KW_TWO"};
    body.customQueue = 2500;
    // Three entries but two names: "_Twice" must load as 1.0, and the later 2.0 is dropped rather
    // than overwriting it.
    body.floats = {{"_Twice", 1.0F}, {"_Never_Seen_Before", 3.0F}, {"_Twice", 2.0F}};
    body.colors = {{"_Tint", ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F)}};
    body.texEnvs = {{"_Detail", 0, 2, 3, 0.5F, 0.25F}};
    // The body's shader path id is still 0, so the material loads without a shader of its own.
    WriteFile({{1, {Material::kClassID, body.Build()}}});
    Material* material = Load<Material>(1);
    ASSERT_NE(material, nullptr);
    const OrvelPropertySheet& saved = material->GetSavedProperties();
    EXPECT_EQ(saved.m_Floats.size(), 2u);
    EXPECT_EQ(saved.m_Floats.at(FastPropertyName("_Twice")), 1.0F);
    EXPECT_EQ(saved.m_Floats.at(FastPropertyName("_Never_Seen_Before")), 3.0F);
    EXPECT_EQ(saved.m_Colors.at(FastPropertyName("_Tint")).b, 0.3F);
    const OrvelTexEnv& detail = saved.m_TexEnvs.at(FastPropertyName("_Detail"));
    EXPECT_EQ(detail.m_Scale.x, 2.0F);
    EXPECT_EQ(detail.m_Offset.y, 0.25F);
    EXPECT_EQ(detail.m_Texture, 0);
    EXPECT_EQ(material->GetCustomRenderQueue(), 2500);
    // Each keyword sets the bit of its index, so the mask does not depend on the order in the
    // file.
    EXPECT_EQ(material->GetShaderKeywordMask(),
              ShaderKeywordBit(GetShaderKeywordIndex("KW_ONE")) | ShaderKeywordBit(GetShaderKeywordIndex("KW_TWO")));
    // Unknown to the (error) shader: kept, not applied.
    EXPECT_FALSE(material->HasProperty(FastPropertyName("_Never_Seen_Before")));
}

TEST_F(MaterialFileTest, TextureDefaultsAddOneEntryAndNoColours)
{
    Shader& shader = MakeShader("Shader \"T\" { Properties { _MainTex (\"Tex\", 2D) = \"white\" {} } SubShader { Pass { } } }");
    OrvelPropertySheet saved;
    // The result tells whether an entry was added: true for the empty sheet, and false in the
    // second call below, where "_MainTex" is already there.
    EXPECT_TRUE(saved.AddShaderDefaults(*shader.GetParsedShader()->defaultSheet));
    EXPECT_EQ(saved.m_TexEnvs.size(), 1u);
    EXPECT_TRUE(saved.m_Colors.empty());
    const OrvelTexEnv& env = saved.m_TexEnvs.at(FastPropertyName("_MainTex"));
    EXPECT_EQ(env.m_Scale.x, 1.0F);
    EXPECT_EQ(env.m_Scale.y, 1.0F);
    EXPECT_EQ(env.m_Offset.x, 0.0F);
    EXPECT_EQ(env.m_Texture, 0);
    EXPECT_FALSE(saved.AddShaderDefaults(*shader.GetParsedShader()->defaultSheet));

    // A new slot starts with scale 1 and offset 0, which leaves texture coordinates as they are; a
    // scale of 0 would collapse them to one point.
    OrvelTexEnv& fresh = saved.FindOrAddTexEnv(FastPropertyName("_Fresh"));
    EXPECT_EQ(fresh.m_Scale.y, 1.0F);
    EXPECT_EQ(fresh.m_Offset.x, 0.0F);
    EXPECT_EQ(fresh.m_Texture, 0);
}

TEST_F(MaterialFileTest, AMaterialWithoutSheetStillWritesEveryDeclaredProperty)
{
    Material& material = MakeMaterial(MakeShader());
    // With the saved values cleared and the sheet dropped, the shader's declarations are the only
    // source left for what is written.
    material.GetSavedProperties().Clear();
    material.DropPropertySheet();
    // Must run before the checks below, since it is the write that fills the saved properties
    // again.
    const std::vector<uint8_t> body = WriteObjectBody(material);
    EXPECT_EQ(WrittenFloatNames(material), (std::vector<std::string>{"_Cutoff", "_Shiny", "_Src"}));
    EXPECT_EQ(material.GetSavedProperties().m_Colors.size(), 2u); // _Color and _Offs, not the texture's vectors
    EXPECT_EQ(material.GetSavedProperties().m_TexEnvs.size(), 1u);
    // Writing must not build a property sheet as a side effect.
    EXPECT_EQ(material.GetPropertySheetIfBuilt(), nullptr);
    // Only a rough lower bound, to show that the entries reached the bytes; the exact layout is
    // compared in other tests.
    EXPECT_GT(body.size(), 100u);
}

TEST_F(MaterialFileTest, TheTypeTreeDescribesEveryNode)
{
    Material* material = Material::CreateFromCode();
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, material, sizeof(Material), [&](TypeTreeBuilder& builder) { material->BuildObjectTypeTree(builder); });
    // Pre-order: depth, name, type, version, own meta flags that must be set.
    struct Node
    {
        // Distance from the root, which is 0; together with the pre-order it fixes the shape of
        // the tree without storing parents.
        int depth;
        std::string name, type;
        int32_t version;
        FieldMetaFlags flags;
    };
    std::vector<Node> nodes;
    // A std::function because the lambda calls itself. A node is added before its children, which
    // gives the order of the list below.
    std::function<void(const TypeTree&, int)> walk = [&](const TypeTree& node, int depth) {
        nodes.push_back({depth, node.m_Name.c_str(), node.m_Type.c_str(), node.m_Version, node.m_MetaFlag});
        for (const TypeTree& child : node.m_Children)
            walk(child, depth + 1);
    };
    walk(tree, 0);
    // The tree written out flat. A string takes four nodes wherever it occurs: itself, its Array,
    // and that array's size and data. A vector or map has the same Array, size and data below it,
    // with the element type as data.
    const std::vector<std::tuple<int, std::string, std::string>> name = {
        {0, "Base", "Material"},
        {1, "m_Name", "string"}, {2, "Array", "Array"}, {3, "size", "int"}, {3, "data", "char"},
        {1, "m_Shader", "PPtr<Shader>"}, {2, "m_FileID", "int"}, {2, "m_PathID", "int"},
        {1, "m_ShaderKeywords", "vector"}, {2, "Array", "Array"}, {3, "size", "int"}, {3, "data", "string"},
        {4, "Array", "Array"}, {5, "size", "int"}, {5, "data", "char"},
        {1, "m_CustomRenderQueue", "int"},
        {1, "m_SavedProperties", "OrvelPropertySheet"},
        {2, "m_TexEnvs", "map"}, {3, "Array", "Array"}, {4, "size", "int"}, {4, "data", "pair"},
        {5, "first", "FastPropertyName"}, {6, "name", "string"}, {7, "Array", "Array"}, {8, "size", "int"}, {8, "data", "char"},
        {5, "second", "OrvelTexEnv"}, {6, "m_Texture", "PPtr<Texture>"}, {7, "m_FileID", "int"}, {7, "m_PathID", "int"},
        {6, "m_Scale", "Vector2f"}, {7, "x", "float"}, {7, "y", "float"},
        {6, "m_Offset", "Vector2f"}, {7, "x", "float"}, {7, "y", "float"},
        {2, "m_Floats", "map"}, {3, "Array", "Array"}, {4, "size", "int"}, {4, "data", "pair"},
        {5, "first", "FastPropertyName"}, {6, "name", "string"}, {7, "Array", "Array"}, {8, "size", "int"}, {8, "data", "char"},
        {5, "second", "float"},
        {2, "m_Colors", "map"}, {3, "Array", "Array"}, {4, "size", "int"}, {4, "data", "pair"},
        {5, "first", "FastPropertyName"}, {6, "name", "string"}, {7, "Array", "Array"}, {8, "size", "int"}, {8, "data", "char"},
        {5, "second", "ColorRGBA"}, {6, "r", "float"}, {6, "g", "float"}, {6, "b", "float"}, {6, "a", "float"},
    };
    // Must be fatal, because the loop uses one index for both lists.
    ASSERT_EQ(nodes.size(), name.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(nodes[i].depth, std::get<0>(name[i])) << i;
        EXPECT_EQ(nodes[i].name, std::get<1>(name[i])) << i;
        EXPECT_EQ(nodes[i].type, std::get<2>(name[i])) << i;
    }
    // Returns the first match in pre-order, so a repeated name means its earliest use: "m_FileID"
    // is the shader reference's and "x" belongs to m_Scale. The type is needed as well, since
    // "second" occurs with three types.
    auto find = [&](const std::string& nodeName, const std::string& type, size_t from = 0) -> const Node& {
        for (size_t i = from; i < nodes.size(); ++i)
        {
            if (nodes[i].name == nodeName && nodes[i].type == type)
                return nodes[i];
        }
        // Static, so the returned reference stays valid after the call. A failed lookup is
        // reported and the checks go on with an empty node.
        static const Node none{};
        ADD_FAILURE() << nodeName;
        return none;
    };
    EXPECT_EQ(nodes[0].version, 3);
    EXPECT_EQ(find("m_SavedProperties", "OrvelPropertySheet").version, 2);
    // These checks look at single bits, so other flags on the node may change freely.
    EXPECT_NE(find("m_FileID", "int").flags & 1u, 0u);
    EXPECT_NE(find("m_PathID", "int").flags & 1u, 0u);
    EXPECT_NE(find("m_Scale", "Vector2f").flags & 0x200000u, 0u);
    EXPECT_NE(find("m_Offset", "Vector2f").flags & 0x200000u, 0u);
    EXPECT_NE(find("second", "ColorRGBA").flags & 0x200000u, 0u);
    EXPECT_NE(find("r", "float").flags & 1u, 0u);
    // The counterpart of the check on "r": the components of a vector do not carry the bit that
    // those of a colour do.
    EXPECT_EQ(find("x", "float").flags & 1u, 0u);
    EXPECT_NE(find("name", "string").flags & kAlignBytesFlag, 0u);
    EXPECT_EQ(find("m_CustomRenderQueue", "int").flags & 0x200000u, 0u);
    DestroyObjectImmediate(material);
}

TEST_F(MaterialFileTest, ASavedMaterialLoadsWithItsShaderAndWritesTheSameBytes)
{
    MaterialBody body;
    body.name = "Painted";
    body.shaderPathId = 1;
    body.customQueue = -1;
    body.texEnvs = {{"_MainTex", 0, 2, 2, 0.5F, 0.5F}};
    // Entries are listed sorted by name in each map, because the write at the end sorts them and
    // must give these same bytes.
    body.floats = {{"_Cutoff", 0.25F}, {"_Shiny", 0.7F}, {"_Src", 5}};
    body.colors = {{"_Color", ColorRGBA(0.5F, 0.25F, 1, 1)}, {"_Offs", ColorRGBA(1, 2, 3, 4)}};
    const std::vector<uint8_t> written = body.Build();
    // Both objects share a file: the shader is path id 1, which is what the body's shaderPathId
    // names, and the material is path id 2.
    WriteFile({{1, {Shader::kClassID, ShaderBody(kMaterialShaderText)}}, {2, {Material::kClassID, written}}});

    // Set before the load, because the material's sheet is built while loading and takes its
    // converted colours then.
    UseColorSpace(1);
    Material* material = Load<Material>(2);
    ASSERT_NE(material, nullptr);
    // Loaded after the material on purpose: it must be the same instance the material's reference
    // already points to.
    Shader* shader = Load<Shader>(1);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(material->GetShaderID(), shader->GetInstanceID());
    PropertySheet* sheet = material->GetPropertySheetIfBuilt();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetFloat(kCutoff), 0.25F);
    EXPECT_EQ(sheet->GetFloat(kSrc), 5.0F);
    // The saved 0.5 is converted from sRGB to linear: ((0.5 + 0.055) / 1.055) ^ 2.4 is about
    // 0.214. This value is computed, hence the tolerant comparison; the plain floats are compared
    // exactly.
    EXPECT_FLOAT_EQ(sheet->GetVector(kColor).x, 0.21404114F);
    // A vector property is no colour, so its 2.0 passes through unconverted.
    EXPECT_EQ(sheet->GetVector(kOffs).y, 2.0F);
    const Teolin::TexEnv* env = sheet->FindTexEnv(kMainTex);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetScale()[0], 2.0F);
    EXPECT_EQ(env->GetOffset()[1], 0.5F);
    // The saved custom queue is -1 and 3000 appears nowhere in the body, so the queue is not taken
    // from the saved data.
    EXPECT_EQ(material->GetRenderQueue(), 3000);
    EXPECT_EQ(material->GetStateKeyHash(),
              Teolin::ComputeStateKeyHash(shader->GetParsedShader()->stateProperties, sheet));

    LoadedFileMapper mapper;
    // The write sees the shader by instance id; this entry turns it back into path id 1, as in the
    // original body.
    mapper.pathIds[shader->GetInstanceID()] = 1;
    // The mapper is a local object, so the previous one must be put back before the test ends or a
    // dangling pointer would stay installed.
    PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
    SetPersistentReferenceMapper(&mapper);
    // The saved values are written, not the sheet's: "_Color" goes out as 0.5 although the sheet
    // holds 0.214. A mismatch does not end the test, so the restore below still runs.
    EXPECT_EQ(WriteObjectBody(*material), written);
    SetPersistentReferenceMapper(previous);
}

TEST_F(MaterialFileTest, CountsBeyondTheDataAreRefusedBeforeAllocating)
{
    // Each of the four counts claims far more entries than there are bytes.
    for (int damaged = 0; damaged < 4; ++damaged)
    {
        MaterialFileBytes b;
        b.Text("bad").Put<int32_t>(0).Put<int32_t>(0);
        // In round 0 the keyword count claims 2147483647 entries; in the other rounds it is an
        // honest 0.
        b.Put<int32_t>(damaged == 0 ? 0x7FFFFFFF : 0);
        b.Put<int32_t>(-1);
        // Rounds 1 to 3 damage the texture, float and colour counts in that order. With damaged =
        // 2 the texture count is 0, the float count 1073741823 and the colour count 0.
        for (int map = 1; map <= 3; ++map)
            b.Put<int32_t>(damaged == map ? 0x3FFFFFFF : 0);
        WriteFile({{1, {Material::kClassID, b.data}}});
        // Created before the load, so that it catches what the load logs.
        TestSupport::LogCapture log;
        Material* material = Load<Material>(1);
        // Loaded or refused, never read past its bytes: nothing was kept.
        if (material != nullptr)
        {
            EXPECT_TRUE(material->GetShaderKeywords().empty()) << damaged;
            EXPECT_TRUE(material->GetSavedProperties().m_Floats.empty()) << damaged;
        }
        // Required whether or not a material came back: a damaged count must not pass silently.
        EXPECT_FALSE(log.Entries().empty()) << damaged;
    }
}

// Stands in for the texture class, so that a saved slot naming anything else
// is logged as a reference of the wrong class.
class MaterialFileTextureStandIn : public NamedObject
{
    // Takes the class id that texture slots expect, so the class of a slot's target can be
    // compared with a registered class.
    ORVEL_OBJECT_CLASS(MaterialFileTextureStandIn, NamedObject, kTexEnvTextureClassID)
public:
    MaterialFileTextureStandIn(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass()
    {
        RegisterObjectClass<MaterialFileTextureStandIn>(&ProduceObject<MaterialFileTextureStandIn>, false);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

class MaterialFileLogHandlerTest : public MaterialFileTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        MaterialFileTest::RegisterExtraClassCallbacks();
        MaterialFileTextureStandIn::RegisterClassCallbacks();
    }
};

// What the load did with the destroyed material and its sheet shows under the
// address sanitizer.
TEST_F(MaterialFileLogHandlerTest, AHandlerDestroyingTheMaterialOverItsSavedTextureEndsItsLoad)
{
    MaterialBody body;
    body.name = "Broken";
    body.shaderPathId = 1;
    body.customQueue = -1;
    // The texture slot names the shader.
    body.texEnvs = {{"_MainTex", 1, 2, 2, 0.5F, 0.5F}, {"_Other", 0, 1, 1, 0, 0}};
    body.floats = {{"_Cutoff", 0.25F}};
    WriteFile({{1, {Shader::kClassID, ShaderBody(kMaterialShaderText)}}, {2, {Material::kClassID, body.Build()}}});
    // Loaded first, so the texture slot names a live object of the wrong class and not a missing
    // one.
    ASSERT_NE(Load<Shader>(1), nullptr);
    // The id is worked out from file and path id without loading, so the handler can find the
    // material while its load is still under way.
    const InstanceID id = m_Manager->InstanceIdFromPathAndPathId(m_File, 2);
    // Reacts to the error about the wrong class by destroying the material in the middle of its
    // own load.
    TestSupport::LogReaction reaction(kLogKindError, "A reference to a", [id] {
        DestroyObjectImmediate(FindLiveObject(id));
    });
    // The result is not used, because the object is expected to be gone by the time the call
    // returns.
    Load<Material>(2);
    // Needed beside the next check: a material that had failed to load for another reason would
    // not be found either.
    EXPECT_TRUE(reaction.Ran());
    EXPECT_EQ(FindLiveObject(id), nullptr);
}
} // namespace
