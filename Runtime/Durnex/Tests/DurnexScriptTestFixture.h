#pragma once
// A player-like set-up for script-asset tests: classes registered, the
// runtime started over the test images and a woken DurnexManager in slot 5.
// Scripts made through the fixture are deleted before the manager goes.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/Tests/DurnexScriptTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

class DurnexScriptFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        ASSERT_TRUE(ScriptAssetTest::StartWithScriptAssetImages());
        m_Manager = ScriptAssetTest::InstallManagerOverScriptAssetImages();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        for (DurnexScript* script : m_Owned)
            DeleteObject(script);
        std::vector<DurnexScript*>().swap(m_Owned);
        if (m_Manager != nullptr)
            DurnexTest::RemoveDurnexManager(m_Manager);
        ShutdownEngine();
    }

    // A registered script asset naming a class, as a loaded one does before
    // it is woken.
    DurnexScript* NewScript(const char* assembly, const char* nameSpace, const char* name, int32_t executionOrder = 0)
    {
        auto* script = static_cast<DurnexScript*>(CreateObjectOfClass(DurnexScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(script, nullptr);
        if (script == nullptr)
            return nullptr;
        m_Owned.push_back(script);
        script->Init(EngineString(), EngineString(name), EngineString(nameSpace), EngineString(assembly), false);
        script->SetExecutionOrder(executionOrder);
        return script;
    }
    DurnexScript* Adopt(DurnexScript* script)
    {
        if (script != nullptr)
            m_Owned.push_back(script);
        return script;
    }
    // Deletes a script made through the fixture now.
    void Destroy(DurnexScript* script)
    {
        std::erase(m_Owned, script);
        DeleteObject(script);
    }

    static ScriptClass Class(const char* image, const char* nameSpace, const char* name)
    {
        return ScriptAssetTest::FindTestClass(image, nameSpace, name);
    }

    DurnexManager* m_Manager = nullptr;
    std::vector<DurnexScript*> m_Owned;
};
