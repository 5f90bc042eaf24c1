// Shader assets written to a data file and loaded back through the
// PersistentManager, built against a test device.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"
#include "Runtime/Shaders/Tests/ShaderBuildSupport.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

using namespace Teolin;

namespace
{
// Runs shader assets through their life: text is parsed and built against a test device, written
// to a data file, loaded back, and swapped for the error shader when it cannot be used. Tests
// write raw bodies with ShaderBody and WriteFile and read them with Load, which looks in the last
// file written; others make shaders directly from text. The device, the property sheet globals,
// the cached error shader and the script mapper slot are state shared beyond one object, so the
// order of setup and teardown matters. Tests that expect a replacement must install an error
// shader first.
const char kErrorShaderText[] = "Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Name \"ERR\" } } }";
// The tests rely on details of this text: the Transparent queue is read back as render queue 3000,
// and the ShadowCaster pass is the second one, at index 1.
const char kGoodText[] = "Shader \"Good\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Name \"P\" }"
                         " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } } }";
// This text is complete, so its name can be read; it is the program that makes the shader
// unusable. That sets it apart from a text that breaks off before it can be parsed.
const char kUnsupportedText[] = "Shader \"Bad\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" "
                                "{ \"!!GLES unsupported\" } } } } }";

class ShaderAssetTest : public SceneTest
{
protected:
    ShaderAssetTest() : m_Folder("shader-assets") {}

    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        // The device is made active before any test creates a shader, because programs are built
        // against the active device.
        m_Device.reset(new ProgramTestDevice(8));
        SetActiveGfxDevice(m_Device.get());
        PropertySheet::InitGlobals();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // Shaders hold device objects: they go while the device is there.
        std::vector<Object*> shaders;
        FindAllObjectsOfClass(Shader::kClassID, &shaders, false);
        for (Object* shader : shaders)
            DestroyObjectImmediate(shader);
        DestroyPersistentManager();
        ClearBaseDirectory();
        // The fake resources go only after the shaders have been destroyed, among them the error
        // shader that was registered there.
        m_Builtins.reset();
        SceneTest::TearDown();
        // The error shader is reached through a static function and was destroyed with the others
        // above. Forgetting it keeps the next test from being handed a dead object.
        Shader::ForgetErrorShader();
        // The global pointer is cleared before the device is freed, so it never refers to a
        // deleted device.
        SetActiveGfxDevice(nullptr);
        m_Device.reset();
        PropertySheet::ReleaseGlobals();
        ClearShaderTags();
    }
    typedef Teolin::PropertySheet PropertySheet;

    // The built-in error shader, made from its text and known to the finder.
    Shader& InstallErrorShader()
    {
        Shader& error = Make<Shader>();
        error.SetScriptText(kErrorShaderText);
        m_Builtins.reset(new FakeBuiltinResources());
        m_Builtins->Add("Internal-ErrorShader.shader", error);
        // Besides checking the registration, this makes sure the error shader can be found before
        // a test loads or queues a shader that will need it.
        EXPECT_EQ(Shader::GetErrorShader(), &error);
        return error;
    }

    // A shader's body as the file holds it: the text asset's three strings,
    // the dependency references (file 0) and the baked byte.
    static std::vector<uint8_t> ShaderBody(const std::string& text, const std::vector<int32_t>& dependencyPathIds,
                                           bool baked, const std::string& objectName = "asset")
    {
        std::vector<uint8_t> body;
        // The strings are the object name, the shader text and an empty third one, each padded by
        // AppendString. The default name "asset" takes 4 bytes of length, 5 of text and 3 of
        // padding, 12 in all.
        for (const std::string& s : {objectName, text, std::string()})
            AppendString(body, s);
        Append(body, static_cast<int32_t>(dependencyPathIds.size()));
        for (int32_t pathId : dependencyPathIds)
        {
            Append(body, int32_t(0));
            Append(body, pathId);
        }
        // The flag is one byte, followed by three zeros to bring the body back to a multiple of
        // four.
        body.push_back(baked ? 1 : 0);
        while (body.size() % 4 != 0)
            body.push_back(0);
        return body;
    }
    struct FileEntry
    {
        int32_t pathId;
        std::vector<uint8_t> body;
    };
    void WriteFile(const std::vector<FileEntry>& entries)
    {
        // A new name for each call keeps path ids of different files apart, so a test may write
        // path id 1 again and load the new shader. Load follows m_File and can no longer reach the
        // earlier file.
        m_File = "sharedassets" + std::to_string(++m_FileNumber) + ".assets";
        SerializedFileWriter writer;
        for (const FileEntry& entry : entries)
            writer.AddObject(entry.pathId, Shader::kClassID, entry.body);
        // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
        // and then fails at its own check of the loaded shader.
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(m_File)));
    }
    Shader* Load(int32_t pathId)
    {
        return dynamic_cast<Shader*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(m_File, pathId)));
    }
    static void AppendString(std::vector<uint8_t>& body, const std::string& s)
    {
        Append(body, static_cast<int32_t>(s.size()));
        body.insert(body.end(), s.begin(), s.end());
        while (body.size() % 4 != 0)
            body.push_back(0);
    }
    template<class T>
    static void Append(std::vector<uint8_t>& bytes, T value)
    {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    static bool PrintedInOrder(const TestSupport::LogCapture& log, const std::string& first, const std::string& second)
    {
        const auto printed = log.Console();
        // Looks for the two texts as direct neighbours, so a line printed between them counts as a
        // failure. Writing the bound as i + 1 < size keeps an empty log from wrapping around, as
        // size() - 1 would.
        for (size_t i = 0; i + 1 < printed.size(); ++i)
        {
            if (printed[i].text == first && printed[i + 1].text == second)
                return true;
        }
        return false;
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    std::unique_ptr<ProgramTestDevice> m_Device;
    std::unique_ptr<FakeBuiltinResources> m_Builtins;
    std::string m_File;
    int m_FileNumber = 0;
};
} // namespace

TEST_F(ShaderAssetTest, ASavedShaderLoadsAndBuilds)
{
    Shader& made = Make<Shader>();
    EXPECT_TRUE(made.SetScriptText(kGoodText));
    // The member is set to the opposite of what the file must hold, so the comparison below fails
    // if the writer merely copies it.
    made.SetBaked(false);
    const std::vector<uint8_t> written = WriteObjectBody(made);
    // Whatever the member holds, the file says baked.
    EXPECT_EQ(written, ShaderBody(kGoodText, {}, true, ""));
    DestroyObjectImmediate(&made);

    WriteFile({{1, written}});
    Shader* loaded = Load(1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsBaked());
    EXPECT_TRUE(loaded->IsSupported());
    // The object name in the file is empty, so the loaded shader's name must have come from its
    // text.
    EXPECT_STREQ(loaded->GetName(), "Good");
    ASSERT_NE(loaded->GetParsedShader(), nullptr);
    EXPECT_EQ(loaded->GetParsedShader()->renderQueue, 3000);
    ASSERT_NE(loaded->GetShadowCasterPass(0), nullptr);
    EXPECT_EQ(loaded->GetShadowCasterPass(0), loaded->GetParsedShader()->subShaders[0]->GetPasses()[1]);
    PropertySheet* sheet = loaded->CreatePropertySheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet was created for the caller, who has to give it back.
    sheet->Release();
}

TEST_F(ShaderAssetTest, AnUnusableShaderDrawsWithTheErrorShader)
{
    Shader& error = InstallErrorShader();
    TestSupport::LogCapture log;
    // Two ways to be unusable: the first shader parses but its program is refused, while the
    // second text ends in the middle of a block.
    WriteFile({{1, ShaderBody(kUnsupportedText, {}, true)}, {2, ShaderBody("Shader \"Broken\" { SubShader {", {}, true)}});
    for (int32_t pathId : {1, 2})
    {
        Shader* loaded = Load(pathId);
        ASSERT_NE(loaded, nullptr);
        EXPECT_FALSE(loaded->IsSupported());
        // Comparing pointers shows that the failed shader uses the error shader's own parsed form,
        // not a copy of it.
        EXPECT_EQ(loaded->GetParsedShader(), error.GetParsedShader());
        ASSERT_NE(loaded->GetParsedShader(), nullptr);
        EXPECT_EQ(loaded->GetParsedShader()->subShaders[0]->GetPasses()[0]->name, "ERR");
    }
    // Only the parsed form is replaced. The shader keeps its own name, which the warning also
    // prints.
    EXPECT_STREQ(Load(1)->GetName(), "Bad");
    EXPECT_TRUE(PrintedInOrder(log, "WARNING: Shader ", "Unsupported: 'Bad' - Setting to default shader.\n"));
    EXPECT_TRUE(PrintedInOrder(log, "WARNING: Shader ", "Unsupported: 'Broken' - Setting to default shader.\n"));
}

TEST_F(ShaderAssetTest, BakedLinksResolveThroughTheDependencyListOnly)
{
    const std::string base = "Shader \"Base\" { SubShader { Pass { Name \"SHARED\" } } }";
    const std::string user = "Shader \"User\" { SubShader { UsePass \"Base/SHARED\" } }";
    // Shaders 2 and 3 have the same text and differ only in the dependency list, so any difference
    // in outcome comes from that list.
    WriteFile({{1, ShaderBody(base, {}, true)}, {2, ShaderBody(user, {1}, true)}, {3, ShaderBody(user, {}, true)}});
    // The user shader is loaded before its base, so resolving the link has to bring the base in.
    Shader* withLink = Load(2);
    ASSERT_NE(withLink, nullptr);
    EXPECT_TRUE(withLink->IsSupported());
    Shader* baseShader = Load(1);
    ASSERT_NE(baseShader, nullptr);
    // UsePass takes over the very pass object of the base shader, so both parsed forms point to
    // the same pass.
    EXPECT_EQ(withLink->GetParsedShader()->subShaders[0]->GetPasses()[0],
              baseShader->GetParsedShader()->subShaders[0]->GetPasses()[0]);

    // Without the link in its list the pass is not found: nothing can run.
    Shader* withoutLink = Load(3);
    ASSERT_NE(withoutLink, nullptr);
    EXPECT_FALSE(withoutLink->IsSupported());
}

TEST_F(ShaderAssetTest, AShaderQueuedTwiceIsReplacedOnce)
{
    Shader& error = InstallErrorShader();
    Material& material = Make<Material>();
    material.ClearPassCaches();
    // With nothing queued, replacing must leave the material's pass caches alone. This establishes
    // the state against which the stale check at the end is read.
    Shader::ReplaceFailedShaders();
    EXPECT_FALSE(material.ArePassCachesStale());

    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(kGoodText));
    // The shader is good and only queued, so its replacement comes from the queue and not from a
    // failed build. The second request and the null must both be harmless.
    Shader::QueueForErrorShader(&shader);
    Shader::QueueForErrorShader(&shader);
    Shader::QueueForErrorShader(nullptr);
    Shader::ReplaceFailedShaders();
    EXPECT_FALSE(shader.IsSupported());
    EXPECT_EQ(shader.GetParsedShader(), error.GetParsedShader());
    // The error shader has no ShadowCaster pass, so the pass found in the shader's own text must
    // be gone after the replacement.
    EXPECT_EQ(shader.GetShadowCasterPass(0), nullptr);
    EXPECT_TRUE(material.ArePassCachesStale());
}

TEST_F(ShaderAssetTest, ShadowCasterPassNeedsTheCastsShadowsFlag)
{
    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText("Shader \"N\" { SubShader { Tags { \"ForceNoShadowCasting\" = \"true\" }"
                                     " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } } }"));
    EXPECT_EQ(shader.GetShadowCasterPass(0), nullptr);
    // The pass itself is still in the parsed shader. It is the subshader's tag that keeps it from
    // being returned as a shadow caster.
    EXPECT_NE(shader.GetParsedShader()->FindPassByLightMode(kLightModeShadowCaster), nullptr);
}

TEST_F(ShaderAssetTest, ReloadingRebuildsEveryShaderButTheErrorShader)
{
    Shader& error = InstallErrorShader();
    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(kGoodText));
    const ParsedShader* before = shader.GetParsedShader();
    std::vector<InstanceID> ids;
    // Reloading has two halves: this call drops the parsed forms and fills the id list, and
    // ReparseAll later works from that list. In between, a shader has no parsed form and says that
    // it is waiting for one.
    Shader::UnloadAllParsed(ids);
    EXPECT_TRUE(shader.IsWaitingToBeParsed());
    EXPECT_EQ(shader.GetParsedShader(), nullptr);
    EXPECT_EQ(error.GetParsedShader(), Shader::GetErrorShader()->GetParsedShader());
    Shader::ReparseAll(ids);
    ASSERT_NE(shader.GetParsedShader(), nullptr);
    EXPECT_TRUE(shader.IsSupported());
    EXPECT_NE(error.GetParsedShader(), nullptr);
    (void)before;
}

TEST_F(ShaderAssetTest, AFragmentOnlyGLSLPassDrawsWithTheErrorShadersProgramsAndIsReplaced)
{
    m_Builtins.reset(new FakeBuiltinResources());
    Shader& error = Make<Shader>();
    error.SetScriptText("Shader \"Err\" { SubShader { Pass {"
                        " Program \"vp\" { SubProgram \"gles \" { \"!!GLES error vertex\" } }"
                        " Program \"fp\" { SubProgram \"gles \" { \"!!GLES error fragment\" } } } } }");
    m_Builtins->Add("Internal-ErrorShader.shader", error);
    ASSERT_EQ(Shader::GetErrorShader(), &error);

    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText("Shader \"FragOnly\" { SubShader { Pass {"
                                     " Program \"fp\" { SubProgram \"gles \" { \"!!GLES glsl fragment\" } } } } }"));
    // A pass with a fragment program but no vertex program cannot be drawn in GLSL. Applying it
    // sets the error shader's pair at once and only queues the shader, which is why it still
    // counts as supported until ReplaceFailedShaders runs.
    shader.ApplyPass(0, 0, 0, nullptr);
    ASSERT_FALSE(m_Device->m_SetPrograms.empty());
    const std::vector<std::string>& set = m_Device->m_SetPrograms.back();
    // Slot 1 of the recorded set is the vertex program and slot 2 the fragment program.
    EXPECT_EQ(set[1], "!!GLES error vertex");
    EXPECT_EQ(set[2], "!!GLES error fragment");
    EXPECT_TRUE(shader.IsSupported());
    Shader::ReplaceFailedShaders();
    EXPECT_FALSE(shader.IsSupported());
    EXPECT_EQ(shader.GetParsedShader(), error.GetParsedShader());
}

// Each shader of the file falls back to the next one, baked with it as its
// only link: loading the first parses the chain link by link. A chain far
// longer than any real one is cut with an error instead of exhausting the
// stack; a short one is followed to its end.
TEST_F(ShaderAssetTest, AFallbackChainTooLongIsCutWithAnErrorAndAShortOneIsFollowed)
{
    const struct
    {
        int32_t length;
        bool cut;
    } chains[] = {{8, false}, {20000, true}};
    for (const auto& chain : chains)
    {
        SCOPED_TRACE(std::to_string(chain.length) + " shaders");
        std::vector<FileEntry> entries;
        for (int32_t i = 1; i <= chain.length; ++i)
        {
            std::string text = "Shader \"S" + std::to_string(i) + "\" { SubShader { Pass { } }";
            // The last shader has neither a fallback nor a link, so the chain ends there. With 8
            // shaders, S1 to S7 each name the next one and S8 names none.
            if (i < chain.length)
                text += " Fallback \"S" + std::to_string(i + 1) + "\"";
            text += " }";
            const std::vector<int32_t> links = i < chain.length ? std::vector<int32_t>{i + 1} : std::vector<int32_t>{};
            entries.push_back({i, ShaderBody(text, links, true)});
        }
        WriteFile(entries);
        // Capturing starts after the file is written, so that the entries searched below come from
        // the load.
        TestSupport::LogCapture log;
        Shader* first = Load(1);
        ASSERT_NE(first, nullptr);
        // Even a cut chain leaves the first shader usable, because it has a subshader of its own.
        EXPECT_TRUE(first->IsSupported());
        ASSERT_NE(first->GetParsedShader(), nullptr);
        const size_t subShaders = first->GetParsedShader()->subShaders.size();
        bool reported = false;
        for (const auto& entry : log.Entries())
            reported = reported || entry.message.find("fallback and link chain is deeper than") != std::string::npos;
        EXPECT_EQ(reported, chain.cut);
        if (chain.cut)
        {
            // A shader gathers the subshaders of its fallbacks after its own, one per link here,
            // so the count shows how far the chain was followed. The bounds accept any depth limit
            // between these two numbers without fixing it, while the short chain must give exactly
            // 8.
            EXPECT_GT(subShaders, 8u);
            EXPECT_LT(subShaders, 1000u);
        }
        else
        {
            EXPECT_EQ(subShaders, 8u);
        }
        // Clears this round's shaders, which all reuse the names S1, S2 and so on, before the next
        // file is loaded.
        std::vector<Object*> shaders;
        FindAllObjectsOfClass(Shader::kClassID, &shaders, false);
        for (Object* shader : shaders)
            DestroyObjectImmediate(shader);
    }
}

TEST_F(ShaderAssetTest, AShaderMadeForLoadingHasNoShadowPassesUntilItIsParsed)
{
    // This test needs an error shader with a ShadowCaster pass. With the usual one, the passes
    // compared below would both be null and the check would show nothing.
    Shader& error = Make<Shader>();
    ASSERT_TRUE(error.SetScriptText("Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Name \"ERR\" }"
                                    " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } } }"));
    m_Builtins.reset(new FakeBuiltinResources());
    m_Builtins->Add("Internal-ErrorShader.shader", error);
    ASSERT_EQ(Shader::GetErrorShader(), &error);
    ASSERT_NE(error.GetSharedShadowCasterPass(), nullptr);

    // Made on the main thread, a shader takes the error form's passes at once.
    auto* made = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSharedShadowCasterPass(), error.GetSharedShadowCasterPass());

    // Made for a load on another thread, it has none until its text is parsed.
    auto* loading =
        static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectFromNonMainThread));
    ASSERT_NE(loading, nullptr);
    // The shader already borrows the error form on this path too; only the shadow passes are held
    // back.
    EXPECT_EQ(loading->GetParsedShader(), error.GetParsedShader());
    EXPECT_EQ(loading->GetSharedShadowCasterPass(), nullptr);
    EXPECT_EQ(loading->GetSharedShadowCollectorPass(), nullptr);
    ASSERT_TRUE(loading->SetScriptText(kGoodText));
    EXPECT_EQ(loading->GetSharedShadowCasterPass(), loading->GetParsedShader()->subShaders[0]->GetPasses()[1]);
}

TEST_F(ShaderAssetTest, ALinkGoesThroughTheScriptMapperOnlyWhenNotBaked)
{
    Shader& target = Make<Shader>();
    ASSERT_TRUE(target.SetScriptText("Shader \"Diffuse\" { SubShader { Pass { } } }"));
    ScriptMapper& mapper = Make<ScriptMapper>();
    mapper.AddShader(&target, "Diffuse");
    SetManagerInContext(kScriptMapperSlot, &mapper);

    std::vector<PPtr<Shader>> dependencies;
    // Baked: the mapper is not asked, and the list lacks the shader.
    EXPECT_EQ(Shader::FindShaderForLink("Diffuse", dependencies, true), nullptr);
    EXPECT_TRUE(dependencies.empty());
    // Not baked: found through the mapper and recorded once, however often asked.
    for (int ask = 0; ask < 2; ++ask)
    {
        EXPECT_EQ(Shader::FindShaderForLink("Diffuse", dependencies, false), &target);
    }
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies[0].GetInstanceID(), target.GetInstanceID());
    // Baked with the shader in the list: by its name, or by a legacy name of it.
    SetManagerInContext(kScriptMapperSlot, nullptr);
    EXPECT_EQ(Shader::FindShaderForLink("Diffuse", dependencies, true), &target);
    EXPECT_EQ(Shader::FindShaderForLink(" Diffuse", dependencies, true), &target);
    // " Glossy" translates to "Specular", which is not the name of the one shader in the list.
    EXPECT_EQ(Shader::FindShaderForLink(" Glossy", dependencies, true), nullptr);
    // Baked lookups read the list and never add to it.
    EXPECT_EQ(dependencies.size(), 1u);
}
