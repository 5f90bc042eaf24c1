// "OrvelEngine.Shader::Find" called as script code calls it, with a script
// mapper in its manager slot.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderScriptCalls.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Used both to start the script runtime and to install its manager, which must agree on the name.
constexpr const char* kEngineImage = "OrvelEngine.dll";

// Adds the two classes these tests need to the common engine image. Object is looked up after the
// common registration, since the new classes are built on it.
void RegisterEngineImageWithShader(Durnex::Image* image)
{
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::Class* object = Durnex::FindClass(image, "OrvelEngine", "Object");
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Shader", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Material", object);
}

// Has to match the signature of the registered call, because the entry is called through this
// type.
typedef ScriptingObjectPtr FindCall(ScriptingStringPtr);

// Brings up the engine, a script runtime holding the engine image, and a script mapper in its
// manager slot, so that calls run as they would from script. TearDown takes these apart again and
// must keep its order.
class ShaderScriptCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterScriptLayerClasses();
        // The callbacks of the three classes are registered before CallAllClassRegistrations runs,
        // and objects are created only after it.
        Shader::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        CallAllClassRegistrations();
        CommonClassesTest::ResetRecords();
        // A failed assertion only leaves SetUp. TearDown still runs, so the pointers it uses start
        // out as null.
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{kEngineImage, &RegisterEngineImageWithShader}}));
        m_ScriptManager = DurnexTest::InstallDurnexManager({kEngineImage});
        ASSERT_NE(m_ScriptManager, nullptr);
        m_Mapper = static_cast<ScriptMapper*>(CreateObjectOfClass(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Mapper, nullptr);
        // Find has no mapper argument; it gets the mapper from this slot, so the slot must be
        // filled before a test calls it.
        SetManagerInContext(kScriptMapperSlot, m_Mapper);
        // Comes before the lookup in the next line, which finds the call by its registered name.
        RegisterShaderInternalCalls();
        m_Find = DurnexTest::ScriptCallEntry<FindCall>("OrvelEngine.Shader::Find");
    }
    void TearDown() override
    {
        {
            // Freed before the engine's memory goes down with it.
            std::vector<Object*> materials;
            // Materials are collected by class because the tests create them through script calls
            // and the fixture keeps no list of them. They go before the shaders they refer to.
            FindAllObjectsOfClass(Material::kClassID, &materials, false);
            for (Object* material : materials)
                DestroyObjectImmediate(material);
        }
        // Emptied before the mapper is destroyed, so the slot never points to a dead object.
        SetManagerInContext(kScriptMapperSlot, nullptr);
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediate(shader);
        // Freed before the engine's memory goes down with it.
        std::vector<Shader*>().swap(m_Shaders);
        DestroyObjectImmediate(m_Mapper);
        DurnexTest::RemoveDurnexManager(m_ScriptManager);
        // The first shader made the global sheet; the player's teardown frees it.
        Teolin::PropertySheet::ReleaseGlobals();
        ShutdownEngine();
    }

    // Makes a shader from the text and enters it in the mapper under the name, where Find can see
    // it. The fixture keeps the shader and destroys it in TearDown, so a test must not destroy it
    // itself.
    Shader& MapShader(const char* text, const char* name)
    {
        auto* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScriptText(text);
        m_Mapper->AddShader(shader, name);
        m_Shaders.push_back(shader);
        return *shader;
    }
    // Goes through the instance id instead of a stored pointer, so a script object whose native
    // object has been destroyed gives null, as does a null script object.
    Object* NativeOf(ScriptingObjectPtr object)
    {
        return object != nullptr ? FindLiveObject(GetScriptObjectInstanceId(object)) : nullptr;
    }

    DurnexManager* m_ScriptManager = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    // The shaders made by MapShader, kept so that TearDown can destroy them.
    std::vector<Shader*> m_Shaders;
    FindCall* m_Find = nullptr;
};

// Material calls on a material whose shader lies in a data file and is read
// again through the PersistentManager when the material next resolves it.
class ShaderScriptCallFileTest : public ShaderScriptCallTest
{
protected:
    ShaderScriptCallFileTest() : m_Folder("shader-script-calls") {}

    void SetUp() override
    {
        ShaderScriptCallTest::SetUp();
        // Set before the persistent manager is used, so that bare file names such as
        // shaders1.assets lead into the temporary folder.
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        std::vector<Object*> shaders;
        // Shaders loaded from files are not in m_Shaders, so they are found by class. The search
        // does not tell them from shaders made by MapShader, which the base TearDown destroys
        // itself; tests on this fixture should therefore get their shaders from LoadShaderFromFile
        // alone.
        FindAllObjectsOfClass(Shader::kClassID, &shaders, false);
        for (Object* shader : shaders)
            DestroyObjectImmediate(shader);
        DestroyPersistentManager();
        ClearBaseDirectory();
        // Comes last, because the steps above still need the running engine.
        ShaderScriptCallTest::TearDown();
    }

    // The shader at path id 1 of a new file, loaded from it.
    Shader* LoadShaderFromFile(const char* text)
    {
        auto* written = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        written->SetScriptText(text);
        // The number goes up with each call, so a loop that loads several shaders reads each from
        // a file of its own.
        const std::string file = "shaders" + std::to_string(++m_FileNumber) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, *written);
        // Destroyed before the file is written, which relies on AddObject having taken the
        // object's data already. The shader returned below is thus a different object, one that
        // the manager can load again from the file.
        DestroyObjectImmediate(written);
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(file)));
        // Null if the object could not be loaded or is not a Shader, so callers have to check it.
        return dynamic_cast<Shader*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(file, 1)));
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    int m_FileNumber = 0;
};
} // namespace

TEST_F(ShaderScriptCallTest, FindAnswersTheMappedShaderByNameOrLegacyName)
{
    Shader& diffuse = MapShader("Shader \"Diffuse\" { SubShader { Pass { } } }", "Diffuse");
    Shader& custom = MapShader("Shader \"Custom/Mine\" { SubShader { Pass { } } }", "Custom/Mine");
    ASSERT_NE(m_Find, nullptr);
    EXPECT_EQ(NativeOf(m_Find(NewScriptString("Custom/Mine"))), &custom);
    EXPECT_EQ(NativeOf(m_Find(NewScriptString("Diffuse"))), &diffuse);
    // The legacy name with its leading blank, exactly.
    EXPECT_EQ(NativeOf(m_Find(NewScriptString(" Diffuse"))), &diffuse);
    // Case counts: diffuse does not find Diffuse. An unknown name and a null string both answer
    // null.
    EXPECT_EQ(m_Find(NewScriptString("diffuse")), nullptr);
    EXPECT_EQ(m_Find(NewScriptString("Missing")), nullptr);
    EXPECT_EQ(m_Find(nullptr), nullptr);
}

TEST_F(ShaderScriptCallTest, MaterialCallsReachTheMaterial)
{
    Shader& shader = MapShader("Shader \"Lit\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _Gloss (\"G\", Float) = 1 }"
                               " SubShader { Pass { } Pass { } } }", "Lit");
    // These types mirror the native signatures. Properties travel as the integer index of a
    // FastPropertyName, not as text, and the colour setter takes a pointer while the getter
    // returns a value.
    typedef void CreateCall(ScriptingObjectPtr, ScriptingObjectPtr);
    typedef void SetColorCall(ScriptingObjectPtr, int32_t, const ColorRGBA*);
    typedef ColorRGBA GetColorCall(ScriptingObjectPtr, int32_t);
    typedef void SetFloatCall(ScriptingObjectPtr, int32_t, float);
    typedef bool HasPropertyCall(ScriptingObjectPtr, int32_t);
    typedef int32_t PassCountCall(ScriptingObjectPtr);
    typedef bool SetPassCall(ScriptingObjectPtr, int32_t);

    // The script object alone has no material yet. Internal_CreateWithShader makes one and ties it
    // to self, which is why NativeOf(self) is asked only after that call.
    ScriptingObjectPtr self = NewScriptObjectForClassId(Material::kClassID);
    ASSERT_NE(self, nullptr);
    DurnexTest::ScriptCallEntry<CreateCall>("OrvelEngine.Material::Internal_CreateWithShader")(self, m_Find(NewScriptString("Lit")));
    auto* material = dynamic_cast<Material*>(NativeOf(self));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShaderID(), shader.GetInstanceID());

    // These values are exact in binary, so the checks below can compare floats for equality.
    const ColorRGBA color(0.25F, 0.5F, 0.75F, 1.0F);
    DurnexTest::ScriptCallEntry<SetColorCall>("OrvelEngine.Material::INTERNAL_CALL_SetColor")(self, FastPropertyName("_Color").index, &color);
    const ColorRGBA read = DurnexTest::ScriptCallEntry<GetColorCall>("OrvelEngine.Material::GetColor")(self, FastPropertyName("_Color").index);
    EXPECT_EQ(read.g, 0.5F);
    DurnexTest::ScriptCallEntry<SetFloatCall>("OrvelEngine.Material::SetFloat")(self, FastPropertyName("_Gloss").index, 0.25F);
    EXPECT_EQ(material->GetFloat(FastPropertyName("_Gloss")), 0.25F);
    auto* has = DurnexTest::ScriptCallEntry<HasPropertyCall>("OrvelEngine.Material::HasProperty");
    EXPECT_TRUE(has(self, FastPropertyName("_Gloss").index));
    EXPECT_FALSE(has(self, FastPropertyName("_Missing").index));
    EXPECT_EQ(DurnexTest::ScriptCallEntry<PassCountCall>("OrvelEngine.Material::get_passCount")(self), 2);

    // The name appears in the expected message below.
    material->SetName("Lit");
    // Must exist before SetPass is called, in order to catch what it logs.
    TestSupport::LogCapture log;
    // The shader has two passes, so 0 and 1 are valid and 2 is the first index out of range. The
    // call answers false and logs exactly one entry.
    EXPECT_FALSE(DurnexTest::ScriptCallEntry<SetPassCall>("OrvelEngine.Material::SetPass")(self, 2));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Trying to access pass 2, but material 'Lit' subshader (0) has only 2 valid passes.");

    // A copy of the material: same values, its own object.
    ScriptingObjectPtr copySelf = NewScriptObjectForClassId(Material::kClassID);
    DurnexTest::ScriptCallEntry<CreateCall>("OrvelEngine.Material::Internal_CreateWithMaterial")(copySelf, self);
    auto* copy = dynamic_cast<Material*>(NativeOf(copySelf));
    ASSERT_NE(copy, nullptr);
    // Guards against the copy being the same object, which would make the value check below pass
    // by itself.
    EXPECT_NE(copy, material);
    // Copies take the saved values; _Gloss was saved when the sheet was built.
    EXPECT_EQ(copy->GetFloat(FastPropertyName("_Gloss")), 0.25F);
    // A null material raises the script null reference.
    EXPECT_NE(DurnexTest::RaisedBy([&] { DurnexTest::ScriptCallEntry<PassCountCall>("OrvelEngine.Material::get_passCount")(nullptr); }),
              nullptr);
}

// A log handler run while SetPass reads the material's shader from its file
// destroys the material: the call answers false and touches it no more.
// Without a sanitizer a use of the destroyed material may pass unseen; the
// address sanitizer build reports it.
TEST_F(ShaderScriptCallFileTest, SetPassEndsWhenLoadingTheShaderDestroysTheMaterial)
{
    typedef void CreateCall(ScriptingObjectPtr, ScriptingObjectPtr);
    typedef bool SetPassCall(ScriptingObjectPtr, int32_t);
    auto* create = DurnexTest::ScriptCallEntry<CreateCall>("OrvelEngine.Material::Internal_CreateWithShader");
    auto* setPass = DurnexTest::ScriptCallEntry<SetPassCall>("OrvelEngine.Material::SetPass");
    ASSERT_NE(create, nullptr);
    ASSERT_NE(setPass, nullptr);
    // In range, out of range past the end and below it.
    for (const int32_t pass : {0, 2, -1})
    {
        SCOPED_TRACE("pass " + std::to_string(pass));
        // The unknown queue name makes reading this shader log an "Undefined Queue" error. That
        // error is the hook on which the material is destroyed in the middle of SetPass.
        Shader* shader = LoadShaderFromFile(
            "Shader \"Logs\" { SubShader { Tags { \"Queue\" = \"Bogus\" } Pass { } Pass { } } }");
        ASSERT_NE(shader, nullptr);
        ScriptingObjectPtr self = NewScriptObjectForClassId(Material::kClassID);
        create(self, GetOrCreateScriptObject(shader));
        auto* material = dynamic_cast<Material*>(NativeOf(self));
        ASSERT_NE(material, nullptr);
        // Taken while the objects are alive: later steps look the material up by id, since its
        // pointer is dead once the reaction has run.
        const InstanceID id = material->GetInstanceID();
        // Unloaded as unused assets are: the material reads it from the file again.
        const InstanceID shaderId = shader->GetInstanceID();
        // The material stays alive and finds its shader gone, so SetPass has to load it again, and
        // the load logs the error.
        DestroyObjectsByInstanceId(&shaderId, 1);
        TestSupport::LogCapture log;
        // Starts as true so that the false expected below can only come from the call.
        bool answer = true;
        {
            // The scope limits the reaction to the one call. The lambda holds the id by value and
            // looks the material up at the moment it runs.
            TestSupport::LogReaction reaction(kLogKindError, "Undefined Queue",
                                              [id] { DestroyObjectImmediate(FindLiveObject(id)); });
            answer = setPass(self, pass);
            // Shows that the load and the destruction really happened inside SetPass; otherwise
            // the checks below would prove nothing about that case.
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_FALSE(answer);
        EXPECT_EQ(FindLiveObject(id), nullptr);
        // For passes 2 and -1 a range message would mean that the call went on to judge the pass
        // for a material that no longer exists.
        for (const auto& entry : log.Entries())
            EXPECT_EQ(entry.message.find("Trying to access pass"), std::string::npos) << entry.message;
    }
}

// An immediate draw may come well after Material.SetPass: by then the shader
// may have a new form (new text, a reload of every shader), and the pass the
// channels came from is gone. The draw still gets the channels the pass
// returned (the address sanitizer shows a read of the freed pass).
TEST_F(ShaderScriptCallTest, ThePreparedPassChannelsOutliveANewFormOfTheShader)
{
    typedef void CreateCall(ScriptingObjectPtr, ScriptingObjectPtr);
    typedef bool SetPassCall(ScriptingObjectPtr, int32_t);
    auto* create = DurnexTest::ScriptCallEntry<CreateCall>("OrvelEngine.Material::Internal_CreateWithShader");
    auto* setPass = DurnexTest::ScriptCallEntry<SetPassCall>("OrvelEngine.Material::SetPass");
    ASSERT_NE(create, nullptr);
    ASSERT_NE(setPass, nullptr);
    // Three channels are bound, so the pass has channels worth comparing after the shader is
    // renewed.
    const char* const kBound = "Shader \"Bound\" { SubShader { Pass { BindChannels { Bind \"vertex\", vertex "
                               "Bind \"normal\", normal Bind \"texcoord\", texcoord0 } } } }";
    // Two ways to replace the parsed form while the shader object stays. The new text has two
    // passes without bindings, so channels read from the new form would differ from the prepared
    // ones.
    const struct
    {
        const char* what;
        void (*renew)(Shader& shader);
    } cases[] = {
        {"new text",
         [](Shader& shader) { shader.SetScriptText("Shader \"Bound\" { SubShader { Pass { } Pass { } } }"); }},
        {"every shader reloaded", [](Shader&) { Shader::ReloadAll(); }},
    };
    for (const auto& c : cases)
    {
        // The second round maps another shader under the same name. The material is given the
        // shader object itself and not its name, so the earlier one does not interfere.
        Shader& shader = MapShader(kBound, "Bound");
        ScriptingObjectPtr self = NewScriptObjectForClassId(Material::kClassID);
        create(self, GetOrCreateScriptObject(&shader));
        ASSERT_NE(NativeOf(self), nullptr) << c.what;
        ASSERT_TRUE(setPass(self, 0)) << c.what;
        // A reference to the shared state and not a copy, so the checks after the renewal see the
        // state as it is then.
        const ImmediatePassState& prepared = GetImmediatePassState();
        ASSERT_NE(prepared.channels, nullptr) << c.what;
        // Copied by value before the renewal, to have something to compare with that does not
        // depend on the pass.
        const ChannelAssigns channels = *prepared.channels;
        // Makes sure the bindings arrived, so that the later comparison is not between two empty
        // sets.
        EXPECT_NE(channels.GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelNone) << c.what;
        c.renew(shader);
        ASSERT_NE(prepared.channels, nullptr) << c.what;
        EXPECT_TRUE(*prepared.channels == channels) << c.what;
        // Renewing changes the form and not the object, so the state must still lead to the same
        // shader.
        EXPECT_EQ(prepared.shader.Get(), &shader) << c.what;
    }
}
