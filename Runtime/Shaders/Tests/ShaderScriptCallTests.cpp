// "OrvelEngine.Shader::Find" called as script code calls it, with a script
// mapper in its manager slot.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderScriptCalls.h"

namespace
{
constexpr const char* kEngineImage = "OrvelEngine.dll";

void RegisterEngineImageWithShader(Durnex::Image* image)
{
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::Class* object = Durnex::FindClass(image, "OrvelEngine", "Object");
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Shader", object);
}

typedef ScriptingObjectPtr FindCall(ScriptingStringPtr);

class ShaderScriptCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterScriptLayerClasses();
        Shader::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
        CallAllClassRegistrations();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{kEngineImage, &RegisterEngineImageWithShader}}));
        m_ScriptManager = DurnexTest::InstallDurnexManager({kEngineImage});
        ASSERT_NE(m_ScriptManager, nullptr);
        m_Mapper = static_cast<ScriptMapper*>(CreateObjectOfClass(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Mapper, nullptr);
        SetManagerInContext(kScriptMapperSlot, m_Mapper);
        RegisterShaderInternalCalls();
        m_Find = DurnexTest::ScriptCallEntry<FindCall>("OrvelEngine.Shader::Find");
    }
    void TearDown() override
    {
        SetManagerInContext(kScriptMapperSlot, nullptr);
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediate(shader);
        // Freed before the engine's memory goes down with it.
        std::vector<Shader*>().swap(m_Shaders);
        DestroyObjectImmediate(m_Mapper);
        DurnexTest::RemoveDurnexManager(m_ScriptManager);
        ShutdownEngine();
    }

    Shader& MapShader(const char* text, const char* name)
    {
        auto* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScriptText(text);
        m_Mapper->AddShader(shader, name);
        m_Shaders.push_back(shader);
        return *shader;
    }
    Object* NativeOf(ScriptingObjectPtr object)
    {
        return object != nullptr ? FindLiveObject(GetScriptObjectInstanceId(object)) : nullptr;
    }

    DurnexManager* m_ScriptManager = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
    FindCall* m_Find = nullptr;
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
    EXPECT_EQ(m_Find(NewScriptString("diffuse")), nullptr);
    EXPECT_EQ(m_Find(NewScriptString("Missing")), nullptr);
    EXPECT_EQ(m_Find(nullptr), nullptr);
}
