// A material whose sheet is rebuilt on the way to a draw or a property
// call: the rebuild may log (a saved texture slot naming an object of another
// class, a shader read again from its file that logs while it loads), and a
// script log handler may destroy the shader or the material meanwhile.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

using namespace materialtest;

namespace
{
// Stands in for the texture class, so that a saved slot naming the shader is
// logged as a reference of the wrong class while the sheet is built.
class SetPassTextureStandIn : public NamedObject
{
    ORVEL_OBJECT_CLASS(SetPassTextureStandIn, NamedObject, kTexEnvTextureClassID)
public:
    SetPassTextureStandIn(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<SetPassTextureStandIn>(&ProduceObject<SetPassTextureStandIn>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

class MaterialSetPassLogHandlerTest : public MaterialTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        MaterialTest::RegisterExtraClassCallbacks();
        SetPassTextureStandIn::RegisterClassCallbacks();
    }
};

// Every way into a pass that builds the missing sheet first; the address
// sanitizer shows a shader used after the handler destroyed it.
TEST_F(MaterialSetPassLogHandlerTest, AShaderDestroyedWhileTheSheetIsRebuiltIsNotUsed)
{
    struct Case
    {
        const char* what;
        const ChannelAssigns* (*draw)(Material& material, Shader* given);
        // The shader given is another than the material's own.
        bool replacement;
        // The material's own pass draws with the error shader then; a pass
        // of a shader that went draws nothing.
        bool draws;
    };
    const Case cases[] = {
        {"SetPass", [](Material& m, Shader*) { return m.SetPass(0, 0); }, false, true},
        {"SetPassOfShader", [](Material& m, Shader* s) { return m.SetPassOfShader(s, 0, 0); }, false, true},
        {"SetPassWithShader", [](Material& m, Shader* s) { return m.SetPassWithShader(0, s, 0); }, true, false},
        {"SetShadowCasterPassWithShader", [](Material& m, Shader* s) { return m.SetShadowCasterPassWithShader(s, 0); },
         false, false},
        {"SetShadowCollectorPassWithShader",
         [](Material& m, Shader* s) { return m.SetShadowCollectorPassWithShader(s, 0); }, true, false},
    };
    for (const Case& c : cases)
    {
        Shader& own = MakeShader();
        Shader& given = c.replacement ? MakeShader() : own;
        Material& material = MakeMaterial(own);
        ASSERT_NE(material.GetPropertySheet(), nullptr) << c.what;
        // The slot names the shader that goes: resolving it logs.
        material.GetSavedProperties().m_TexEnvs[kMainTex].m_Texture = given.GetInstanceID();
        material.DropPropertySheet();
        const InstanceID goneId = given.GetInstanceID();
        const ChannelAssigns* channels = nullptr;
        {
            TestSupport::LogReaction reaction(kLogKindError, "A reference to a",
                                              [goneId] { DestroyObjectImmediate(FindLiveObject(goneId)); });
            channels = c.draw(material, &given);
            EXPECT_TRUE(reaction.Ran()) << c.what;
        }
        EXPECT_EQ(FindLiveObject(goneId), nullptr) << c.what;
        EXPECT_EQ(material.GetShader(), c.replacement ? &own : m_Error) << c.what;
        EXPECT_NE(material.GetPropertySheetIfBuilt(), nullptr) << c.what;
        EXPECT_EQ(channels != nullptr, c.draws) << c.what;
        DestroyObjectImmediate(&material);
    }
}

// The material's shader lies in a data file and is read again when the
// material next resolves it; reading it logs its undefined queue.
class MaterialShaderReloadLogHandlerTest : public MaterialTest
{
protected:
    MaterialShaderReloadLogHandlerTest() : m_Folder("material-log-handler") {}
    void SetUp() override
    {
        MaterialTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID});
        DestroyPersistentManager();
        ClearBaseDirectory();
        MaterialTest::TearDown();
    }
    Shader* LoadLoggingShader()
    {
        Shader& written = Make<Shader>();
        written.SetScriptText("Shader \"Logs\" { SubShader { Tags { \"Queue\" = \"Bogus\" } "
                              "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } } }");
        const std::string file = "shaders" + std::to_string(++m_FileNumber) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, written);
        DestroyObjectImmediate(&written);
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(file)));
        return dynamic_cast<Shader*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(file, 1)));
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    int m_FileNumber = 0;
};

// Every call that builds the missing sheet or resolves the shader for a draw;
// the address sanitizer shows a use of the destroyed material.
TEST_F(MaterialShaderReloadLogHandlerTest, AMaterialDestroyedWhileItsShaderIsReadAgainIsLeftAlone)
{
    struct Case
    {
        const char* what;
        // The material keeps its sheet, or builds it again in the call.
        bool keepSheet;
        void (*call)(Material& material, FastPropertyName property);
    };
    const Case cases[] = {
        {"SetPass", false, [](Material& m, FastPropertyName) { EXPECT_EQ(m.SetPass(0, 0), nullptr); }},
        {"SetPass with its sheet", true, [](Material& m, FastPropertyName) { EXPECT_EQ(m.SetPass(0, 0), nullptr); }},
        {"SetShadowCasterPass", false,
         [](Material& m, FastPropertyName) { EXPECT_EQ(m.SetShadowCasterPass(0), nullptr); }},
        {"SetShadowCollectorPassWithShader", true,
         [](Material& m, FastPropertyName) { EXPECT_EQ(m.SetShadowCollectorPassWithShader(nullptr, 0), nullptr); }},
        {"SetPassWithShader", true,
         [](Material& m, FastPropertyName) { EXPECT_EQ(m.SetPassWithShader(0, nullptr, 0), nullptr); }},
        {"SetFloat", false, [](Material& m, FastPropertyName p) { m.SetFloat(p, 2.0F); }},
        {"SetFloat with its sheet", true, [](Material& m, FastPropertyName p) { m.SetFloat(p, 2.0F); }},
        {"SetColor", false, [](Material& m, FastPropertyName p) { m.SetColor(p, ColorRGBA(1, 1, 1, 1)); }},
        {"SetTexture with its sheet", true, [](Material& m, FastPropertyName p) { m.SetTexture(p, nullptr); }},
        {"SetShaderKeywords with its sheet", true,
         [](Material& m, FastPropertyName) { m.SetShaderKeywords({"SPOT"}); }},
        {"GetFloat", false, [](Material& m, FastPropertyName p) { EXPECT_EQ(m.GetFloat(p), 0.0F); }},
        {"HasProperty", false, [](Material& m, FastPropertyName p) { EXPECT_FALSE(m.HasProperty(p)); }},
    };
    for (const Case& c : cases)
    {
        Shader* shader = LoadLoggingShader();
        ASSERT_NE(shader, nullptr) << c.what;
        Material& material = MakeMaterial(*shader);
        const InstanceID materialId = material.GetInstanceID();
        // Unloaded as unused assets are; the material's reference reads it again.
        const InstanceID shaderId = shader->GetInstanceID();
        DestroyObjectsByInstanceId(&shaderId, 1);
        if (!c.keepSheet)
            material.DropPropertySheet();
        {
            TestSupport::LogReaction reaction(kLogKindError, "Undefined Queue",
                                              [materialId] { DestroyObjectImmediate(FindLiveObject(materialId)); });
            c.call(material, kCutoff);
            EXPECT_TRUE(reaction.Ran()) << c.what;
        }
        EXPECT_EQ(FindLiveObject(materialId), nullptr) << c.what;
    }
}
// Reloading every shader brings each material's state up to date; a
// material whose shader is read again from its file then logs, and a log
// handler may destroy other materials still to come (the address sanitizer
// shows a use of one).
TEST_F(MaterialShaderReloadLogHandlerTest, MaterialsDestroyedWhileShadersReloadAreLeftAlone)
{
    std::vector<InstanceID> materialIds;
    for (int i = 0; i < 3; ++i)
    {
        Shader* shader = LoadLoggingShader();
        ASSERT_NE(shader, nullptr);
        materialIds.push_back(MakeMaterial(*shader).GetInstanceID());
        // Unloaded as unused assets are; the material reads it again.
        const InstanceID shaderId = shader->GetInstanceID();
        DestroyObjectsByInstanceId(&shaderId, 1);
    }
    {
        TestSupport::LogReaction reaction(kLogKindError, "Undefined Queue", [&materialIds] {
            for (InstanceID id : materialIds)
                DestroyObjectImmediate(FindLiveObject(id));
        });
        Shader::ReloadAll();
        EXPECT_TRUE(reaction.Ran());
    }
    for (InstanceID id : materialIds)
        EXPECT_EQ(FindLiveObject(id), nullptr);
}

// A script may hand a material any id for a property, a built-in one past
// its table among them. Such an id has no name; the texture vectors it
// links while a sheet is changed or copied are made without a message, so
// that no log handler runs in the middle of the change (the address
// sanitizer shows a use of the material it destroyed).
TEST_F(MaterialTest, ABuiltinIdPastItsTableChangesAndCopiesWithoutAMessage)
{
    struct Case
    {
        const char* what;
        // Changes `target`, reading `source` (whose sheet holds the id's texture).
        void (*call)(Material& target, Material& source, FastPropertyName id);
    };
    const Case cases[] = {
        {"CopyPropertiesFrom", [](Material& t, Material& s, FastPropertyName) { t.CopyPropertiesFrom(s); }},
        {"SetTexture", [](Material& t, Material&, FastPropertyName id) { t.SetTexture(id, nullptr); }},
        {"SetTextureOffset", [](Material& t, Material&, FastPropertyName id) { t.SetTextureOffset(id, 0.5F, 0.5F); }},
        {"SetTextureScale", [](Material& t, Material&, FastPropertyName id) { t.SetTextureScale(id, 2.0F, 2.0F); }},
        {"SetTextureScaleOffsetComponent",
         [](Material& t, Material&, FastPropertyName id) { t.SetTextureScaleOffsetComponent(id, 2, 0.5F); }},
    };
    const uint32_t ids[] = {0xC0000000u | 100u, 0x40000000u | 500u, 0x80000000u | 0x3FFFFFFFu};
    for (uint32_t raw : ids)
    {
        FastPropertyName id;
        id.index = static_cast<int32_t>(raw);
        for (const Case& c : cases)
        {
            Shader& shader = MakeShader();
            Material& source = MakeMaterial(shader);
            source.SetTextureOffset(id, 0.25F, 0.75F);
            Material& target = MakeMaterial(shader);
            const InstanceID targetId = target.GetInstanceID();
            {
                TestSupport::LogReaction reaction(kLogKindError, "",
                                                  [targetId] { DestroyObjectImmediate(FindLiveObject(targetId)); });
                c.call(target, source, id);
                EXPECT_FALSE(reaction.Ran()) << c.what << std::hex << " " << raw;
            }
            ASSERT_EQ(FindLiveObject(targetId), &target) << c.what;
            EXPECT_TRUE(target.HasProperty(id)) << c.what << std::hex << " " << raw;
            DestroyObjectImmediate(&target);
            DestroyObjectImmediate(&source);
        }
        // The renderer's own copy, made from the sheet as it stands.
        Material& shared = MakeMaterial(MakeShader());
        shared.SetTextureOffset(id, 0.25F, 0.75F);
        Object& renderer = Make<TextAsset>();
        Material* copy = nullptr;
        {
            TestSupport::LogReaction reaction(kLogKindError, "", [] {});
            copy = Material::InstantiateForRenderer(&shared, &renderer, 1);
            EXPECT_FALSE(reaction.Ran()) << std::hex << raw;
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetTextureScaleOffsetComponent(id, 3), 0.75F) << std::hex << raw;
    }
}
} // namespace
