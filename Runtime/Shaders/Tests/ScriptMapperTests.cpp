// Shaders found by name through the script mapper, as loaded from a data
// file through the PersistentManager.
#include <gtest/gtest.h>
#include <cstring>
#include <iterator>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Checks how shaders are looked up by name: the fixed translation of old names to new ones, the
// choice among several shaders mapped under one name, and lookups that load shaders while they
// run. The fixture sets up a temporary folder as base directory and a PersistentManager over it.
// LoadMapper writes shaders and a hand-built mapper body into a new file there and loads the
// mapper back; ShaderAt then reads shaders from that same file, so it must follow a LoadMapper
// call. One test bypasses these helpers and fills a live mapper itself, in order to destroy a
// shader in the middle of a search.
class ScriptMapperTest : public SceneTest
{
protected:
    ScriptMapperTest() : m_Folder("script-mapper") {}

    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        CGProgram::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // The manager goes first, and only then is the base directory that its files were resolved
        // against cleared.
        DestroyPersistentManager();
        ClearBaseDirectory();
        // The first shader made the global property sheet: the shaders go,
        // then the sheet, while the engine that made them still runs.
        std::vector<Object*> shaders;
        // The shaders are gathered into a list before any is destroyed, so destruction never
        // disturbs the search that finds them.
        FindAllObjectsOfClass(Shader::kClassID, &shaders, false);
        for (Object* shader : shaders)
            DestroyObjectImmediate(shader);
        Teolin::PropertySheet::ReleaseGlobals();
        SceneTest::TearDown();
    }

    struct MappedEntry
    {
        int32_t pathId;
        const char* name;
    };

    // A file with shaders at path ids 1..shaderCount (hide flags per shader)
    // and a script mapper at path id 100 whose entries are written as given.
    ScriptMapper* LoadMapper(int shaderCount, const std::vector<MappedEntry>& entries)
    {
        // Each call gets a file name of its own, so path id 1 of one call never names the same
        // stored object as path id 1 of an earlier call. This matters to a test that loads several
        // mappers in a row. The shader count must stay below 100, because path id 100 belongs to
        // the mapper.
        const std::string file = "sharedassets" + std::to_string(++m_FileNumber) + ".assets";
        SerializedFileWriter writer;
        for (int i = 1; i <= shaderCount; ++i)
        {
            Shader& shader = Make<Shader>();
            writer.AddObject(i, shader);
            // The shader is destroyed before WriteFile runs, so AddObject must have taken its
            // contents by now.
            DestroyObjectImmediate(&shader);
        }
        ScriptMapper& empty = Make<ScriptMapper>();
        // Writing a real empty mapper yields whatever fields come before the map without spelling
        // them out here. If a field were ever written after the map, cutting four bytes off the
        // end would remove the wrong thing and the entries would land in the wrong place.
        std::vector<uint8_t> body = WriteObjectBody(empty);
        DestroyObjectImmediate(&empty);
        // The empty map's count is the body's last field: replaced by ours.
        body.resize(body.size() - 4);
        Append(body, static_cast<int32_t>(entries.size()));
        for (const MappedEntry& entry : entries)
        {
            // An entry is a reference followed by a string. The reference is file index 0, meaning
            // the same file, and a path id. The string is its length, its characters without a
            // terminator, and zeros up to the next multiple of four: "Diffuse" takes 4 bytes of
            // length, 7 of text and 1 of padding.
            Append(body, int32_t(0));
            Append(body, entry.pathId);
            const int32_t length = static_cast<int32_t>(std::strlen(entry.name));
            Append(body, length);
            body.insert(body.end(), entry.name, entry.name + length);
            while (body.size() % 4 != 0)
                body.push_back(0);
        }
        // The body is passed as raw bytes with its class id, since no live mapper holds these
        // entries. That allows input such as one shader listed twice.
        writer.AddObject(100, ScriptMapper::kClassID, body);
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(file)));
        // Remembered for ShaderAt, which therefore reads from the latest file only.
        m_File = file;
        return dynamic_cast<ScriptMapper*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(file, 100)));
    }
    Shader* ShaderAt(int32_t pathId)
    {
        return dynamic_cast<Shader*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(m_File, pathId)));
    }
    template<class T>
    static void Append(std::vector<uint8_t>& bytes, T value)
    {
        // Copies the value's bytes as they lie in memory, so the argument's type fixes the width.
        // Callers cast to int32_t because passing a size_t would write eight bytes on a 64-bit
        // build and shift everything after it.
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    std::string m_File;
    int m_FileNumber = 0;
};
} // namespace

TEST_F(ScriptMapperTest, LegacyNamesTranslateExactly)
{
    // The leading space is part of the old name: " Diffuse" translates while "Diffuse" does not. A
    // null result means the name is not an old one, and the cases below show that letter case and
    // a trailing space also count.
    EXPECT_STREQ(ScriptMapper::TranslateLegacyName(" Diffuse"), "Diffuse");
    EXPECT_STREQ(ScriptMapper::TranslateLegacyName(" Diffuse (fast)"), "Legacy Shaders/Diffuse Fast");
    EXPECT_STREQ(ScriptMapper::TranslateLegacyName("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"), "Nature/Terrain/Diffuse");
    EXPECT_STREQ(ScriptMapper::TranslateLegacyName("Lightmapped/Bumped Specular"), "Legacy Shaders/Lightmapped/Bumped Specular");
    EXPECT_STREQ(ScriptMapper::TranslateLegacyName("Self-Illumin/Glossy"), "Self-Illumin/Specular");
    EXPECT_STREQ(ScriptMapper::TranslateLegacyName(" Decal"), "Decal");
    for (const char* notLegacy : {"Diffuse", "diffuse", " diffuse", "Alpha/glossy", "", " Diffuse "})
        EXPECT_EQ(ScriptMapper::TranslateLegacyName(notLegacy), nullptr) << '"' << notLegacy << '"';
}

TEST_F(ScriptMapperTest, EveryLegacyNameFindsItsNewShader)
{
    // The row order matters as well as the pairs: row i is stored as the shader at path id i + 1
    // and mapped under the row's new name.
    const std::pair<const char*, const char*> legacy[] = {
        {" VertexLit", "VertexLit"},
        {" Diffuse", "Diffuse"},
        {" Glossy", "Specular"},
        {" Bumped", "Bumped Diffuse"},
        {" BumpedSpecular", "Bumped Specular"},
        {"ParallaxBump/Diffuse", "Parallax Diffuse"},
        {"ParallaxBump/Specular", "Parallax Specular"},
        {"Alpha/VertexLit", "Transparent/VertexLit"},
        {"Alpha/Diffuse", "Transparent/Diffuse"},
        {"Alpha/Glossy", "Transparent/Specular"},
        {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
        {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
        {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
        {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
        {"Reflective/Glossy", "Reflective/Specular"},
        {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
        {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
        {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
        {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
        {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
        {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
        {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
        {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
        {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
        {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
        {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
        {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
        {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
        {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
        {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
        {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
        {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
        {" DiffuseDetail", "Diffuse Detail"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {" Decal", "Decal"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    };
    // The loops below and the shader count use 37 as a literal, so a row added or removed must
    // stop the test here rather than go unchecked or be read past the end.
    ASSERT_EQ(sizeof(legacy) / sizeof(legacy[0]), 37u);
    std::vector<MappedEntry> entries;
    for (size_t i = 0; i < 37; ++i)
        entries.push_back({static_cast<int32_t>(i + 1), legacy[i].second});
    ScriptMapper* mapper = LoadMapper(37, entries);
    ASSERT_NE(mapper, nullptr);
    for (size_t i = 0; i < 37; ++i)
    {
        EXPECT_STREQ(ScriptMapper::TranslateLegacyName(legacy[i].first), legacy[i].second);
        // Several old names share a new one: the last shader mapped under it answers.
        size_t last = i;
        // Works out the expected row by scanning to the end without stopping at a match.
        // "Lightmapped/Glossy" is row 19 and "Lightmapped/Specular" is row 24, and both become
        // "Legacy Shaders/Lightmapped/Specular", so both must find the shader at path id 25.
        for (size_t j = 0; j < 37; ++j)
            if (std::strcmp(legacy[j].second, legacy[i].second) == 0)
                last = j;
        EXPECT_EQ(mapper->FindShader(legacy[i].first), ShaderAt(static_cast<int32_t>(last + 1))) << legacy[i].first;
    }
}

TEST_F(ScriptMapperTest, ALoadedMapperFindsShadersAndLegacyNames)
{
    ScriptMapper* mapper = LoadMapper(2, {{1, "Diffuse"}, {2, "Specular"}});
    ASSERT_NE(mapper, nullptr);
    EXPECT_EQ(mapper->FindShader("Diffuse"), ShaderAt(1));
    EXPECT_EQ(mapper->FindShader(" Diffuse"), ShaderAt(1));
    // " Glossy" becomes "Specular", which is mapped to the second shader.
    EXPECT_EQ(mapper->FindShader(" Glossy"), ShaderAt(2));
    EXPECT_EQ(mapper->FindShader("Missing"), nullptr);
    // A translation alone is not enough: " Bumped" becomes "Bumped Diffuse", and no shader is
    // mapped under that name here.
    EXPECT_EQ(mapper->FindShader(" Bumped"), nullptr);
}

TEST_F(ScriptMapperTest, ARepeatedReferenceKeepsItsFirstName)
{
    ScriptMapper* mapper = LoadMapper(1, {{1, "First"}, {1, "Second"}});
    ASSERT_NE(mapper, nullptr);
    // The map is keyed by the shader, so the second entry for path id 1 adds nothing and its name
    // cannot be found afterwards.
    ASSERT_EQ(mapper->GetObjectToName().size(), 1u);
    EXPECT_EQ(mapper->GetObjectToName().begin()->second, "First");
    EXPECT_EQ(mapper->FindShader("First"), ShaderAt(1));
    EXPECT_EQ(mapper->FindShader("Second"), nullptr);
}

TEST_F(ScriptMapperTest, HiddenLaterShadersDoNotReplaceAnEarlierOne)
{
    // The flags are bit sets. 13 is 1 + 4 + 8 and counts as hidden; 5 is 1 + 4 and lacks the 8, so
    // a shader with it still replaces an earlier one.
    struct Case
    {
        int firstFlags;
        int secondFlags;
        int32_t expected;
    } cases[] = {
        {0, 13, 1},  // the later one hidden: the first stays
        {13, 0, 2},  // the first hidden, the later one not: the later one wins
        {0, 0, 2},   // the last unhidden one of a name wins
        {0, 5, 2},   // only all three bits hide
        {13, 13, 1}, // every later one hidden: the first found
    };
    for (const Case& c : cases)
    {
        ScriptMapper* mapper = LoadMapper(2, {{1, "Same"}, {2, "Same"}});
        ASSERT_NE(mapper, nullptr);
        // The flags are set on the loaded objects after the mapper is read and are not stored in
        // the file. The search must therefore look at them when it is asked, not when the mapper
        // loads.
        ShaderAt(1)->SetHideFlags(c.firstFlags);
        ShaderAt(2)->SetHideFlags(c.secondFlags);
        EXPECT_EQ(mapper->FindShader("Same"), ShaderAt(c.expected)) << c.firstFlags << " " << c.secondFlags;
    }
}

// Built-in resources load with every hide flag. Resolving a later entry of a
// name loads its shader from file, and a log handler run by that load destroys
// a shader resolved before it: the answer is chosen among the ones still alive.
// Without a sanitizer a use of the destroyed one may pass unseen; the address
// sanitizer build reports it.
TEST_F(ScriptMapperTest, AShaderDestroyedWhileALaterOneOfItsNameLoadsIsNotTheAnswer)
{
    const char kQuietText[] = "Shader \"Same\" { SubShader { Pass { } } }";
    // The unknown queue name makes parsing this text log an error, which is the hook for the
    // handler below. The shader still loads and carries the same name as the quiet one.
    const char kLoggingText[] = "Shader \"Same\" { SubShader { Tags { \"Queue\" = \"Bogus\" } Pass { } } }";
    const struct
    {
        const char* what;
        std::vector<bool> builtin; // per shader mapped under the name, in order
        size_t loaded;             // unloaded first; its load logs
        size_t destroyed;          // by the handler
        size_t expected;
    } cases[] = {
        {"a hidden later one is all that is left", {false, true}, 1, 0, 1},
        {"every one hidden", {true, true}, 1, 0, 1},
        {"the first stays when the later unhidden one goes", {false, false, true}, 2, 1, 0},
    };
    const std::string projectFile = "sharedassets-names.assets";
    const std::string builtinPath = "library/orvel default resources";
    // Loads that ask for the built-in path are served from a file in the temporary folder, yet the
    // shaders in it still count as built-in and receive their hide flags.
    m_Manager->AddPathRemap(builtinPath, m_Folder.File("builtin-names.assets"));
    SerializedFileWriter project;
    SerializedFileWriter builtin;
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        for (size_t i = 0; i < cases[c].builtin.size(); ++i)
        {
            Shader& shader = Make<Shader>();
            // One shader per case logs when parsed. It also logs here and at the first load below,
            // but no handler is installed yet, so nothing is destroyed too early.
            shader.SetScriptText(i == cases[c].loaded ? kLoggingText : kQuietText);
            (cases[c].builtin[i] ? builtin : project).AddObject(static_cast<int64_t>(10 * c + i + 1), shader);
            DestroyObjectImmediate(&shader);
        }
    }
    ASSERT_TRUE(project.WriteFile(m_Folder.File(projectFile)));
    ASSERT_TRUE(builtin.WriteFile(m_Folder.File("builtin-names.assets")));

    for (size_t c = 0; c < std::size(cases); ++c)
    {
        SCOPED_TRACE(cases[c].what);
        ScriptMapper& mapper = Make<ScriptMapper>();
        std::vector<InstanceID> ids;
        for (size_t i = 0; i < cases[c].builtin.size(); ++i)
        {
            // Ten path ids are set aside per case so that cases can share the two files: case 0
            // uses 1 and 2, case 1 uses 11 and 12, case 2 uses 21 to 23. The same formula numbered
            // the shaders when they were written.
            const InstanceID id = m_Manager->InstanceIdFromPathAndPathId(cases[c].builtin[i] ? builtinPath : projectFile,
                                                                         static_cast<int32_t>(10 * c + i + 1));
            auto* shader = dynamic_cast<Shader*>(m_Manager->LoadObject(id));
            ASSERT_NE(shader, nullptr);
            mapper.AddShader(shader, "Same");
            ids.push_back(id);
        }
        // Confirms the setup the case depends on: 0xF contains all the bits of 13, so a built-in
        // shader is hidden and a project one is not.
        ASSERT_EQ(FindLiveObject(ids[cases[c].loaded])->GetHideFlags(), cases[c].builtin[cases[c].loaded] ? 0xF : 0);
        // Unloaded as unused assets are: resolving its entry reads it from the file again.
        DestroyObjectsByInstanceId(&ids[cases[c].loaded], 1);
        // Shader::Find takes its mapper from this slot, so the mapper under test has to be
        // installed before the search.
        SetManagerInContext(kScriptMapperSlot, &mapper);
        const InstanceID victim = ids[cases[c].destroyed];
        Shader* found = nullptr;
        {
            // The handler lives only for this block, so it can fire only during the search. It
            // looks the victim up by instance id when it runs instead of holding a pointer.
            TestSupport::LogReaction reaction(kLogKindError, "Undefined Queue",
                                              [victim] { DestroyObjectImmediate(FindLiveObject(victim)); });
            found = Shader::Find("Same");
            // If the load had logged nothing, no shader would have been destroyed and the checks
            // below would prove little.
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(victim), nullptr);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetInstanceID(), ids[cases[c].expected]);
        // The slot is emptied before the mapper is destroyed, so that it never points at a dead
        // object.
        SetManagerInContext(kScriptMapperSlot, nullptr);
        DestroyObjectImmediate(&mapper);
    }
}

TEST_F(ScriptMapperTest, CGProgramNamesItsScriptClassByItsNameText)
{
    CGProgram& program = Make<CGProgram>();
    EXPECT_TRUE(program.ClassNameOfScript().empty());
    program.SetNameText("MyProgram");
    EXPECT_EQ(std::string(program.ClassNameOfScript().c_str()), "MyProgram");
    DestroyObjectImmediate(&program);
}
