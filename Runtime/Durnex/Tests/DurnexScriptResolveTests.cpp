// Script assets over the runtime: resolving the class by assembly,
// namespace and name, the awake and read steps, the shared method cache and
// the scripts made for a class at run time.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Durnex/Tests/DurnexScriptTestFixture.h"
#include "Runtime/Durnex/TestSupport/EngineStringTestSupport.h"

namespace
{
class DurnexScriptResolveTest : public DurnexScriptFixture
{
};

TEST_F(DurnexScriptResolveTest, ResolvesByAssemblyNamespaceAndNameThroughTheRuntime)
{
    struct ResolveCase
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
        const char* image; // where the class lives; null when it does not exist
        int32_t type;
    };
    const ResolveCase cases[] = {
        {"GameScripts.dll", "", "Player", "GameScripts.dll", 0},
        {"ScriptAssets.dll", "Game.Actors", "Enemy", "ScriptAssets.dll", 0},
        {"ScriptAssets.dll", "Game.Data", "LevelTable", "ScriptAssets.dll", 1},
        {"GameScripts.dll", "", "Settings", "GameScripts.dll", 1},
        {"ScriptAssets.dll", "Game.Actors", "ActorBase", "ScriptAssets.dll", -4},
        {"ScriptAssets.dll", "Game", "MathHelpers", "ScriptAssets.dll", -2},
        // The namespace is part of the name: the right name elsewhere is not found.
        {"ScriptAssets.dll", "Game", "Enemy", nullptr, -7},
        {"ScriptAssets.dll", "Game.Actors", "Ghost", nullptr, -7},
        {"", "", "", nullptr, -7},
    };
    for (const ResolveCase& c : cases)
    {
        DurnexScript* script = NewScript(c.assembly, c.nameSpace, c.name);
        ASSERT_NE(script, nullptr);
        script->ResolveScriptClass();
        const ScriptClass expected = c.image != nullptr ? Class(c.image, c.nameSpace, c.name) : nullptr;
        if (c.image != nullptr)
        {
            ASSERT_NE(expected, nullptr) << c.name;
        }
        ASSERT_NE(script->GetScriptCache(), nullptr) << c.name;
        EXPECT_EQ(script->GetScriptClass(), expected) << c.nameSpace << "." << c.name;
        EXPECT_EQ(script->GetScriptType(), c.type) << c.nameSpace << "." << c.name;
        if (c.image == nullptr)
        {
            EXPECT_EQ(DurnexScriptCache::KeyText(script->GetScriptClass()), "ClassNotFound") << c.name;
        }
    }
}

TEST_F(DurnexScriptResolveTest, ScriptsWhoseClassIsMissingShareTheClassNotFoundCache)
{
    DurnexScript* first = NewScript("ScriptAssets.dll", "Game.Actors", "Ghost");
    DurnexScript* second = NewScript("GameScripts.dll", "", "Phantom");
    first->ResolveScriptClass();
    second->ResolveScriptClass();
    ASSERT_NE(first->GetScriptCache(), nullptr);
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(first->GetScriptType(), kScriptTypeClassNotFound);
    EXPECT_EQ(first->GetScriptCache()->GetKeyHash(), DurnexScriptCache::KeyHash(nullptr));
}

TEST_F(DurnexScriptResolveTest, AwakeResolvesUnlessTheModeHasBitTwo)
{
    const ScriptClass enemy = Class("ScriptAssets.dll", "Game.Actors", "Enemy");
    ASSERT_NE(enemy, nullptr);
    struct ModeCase
    {
        int mode;
        bool resolves;
    };
    const ModeCase cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}, {6, false}, {8, true}, {0x12, false}};
    for (const ModeCase& c : cases)
    {
        DurnexScript* script = NewScript("ScriptAssets.dll", "Game.Actors", "Enemy");
        // Mode words combine bits; the table lists some beside the named ones.
        script->AwakeAfterLoad(static_cast<AwakeMode>(c.mode));
        EXPECT_EQ(script->GetScriptClass(), c.resolves ? enemy : nullptr) << "mode " << c.mode;
        EXPECT_EQ(script->GetScriptType(), c.resolves ? 0 : -1) << "mode " << c.mode;
        EXPECT_EQ(script->GetScriptCache() != nullptr, c.resolves) << "mode " << c.mode;
    }
}

TEST_F(DurnexScriptResolveTest, AReadScriptResolvesAfterTheReadAndCarriesItsExecutionOrder)
{
    const ScriptClass boss = Class("ScriptAssets.dll", "Game.Actors", "Boss");
    DurnexScript* source = NewScript("ScriptAssets.dll", "Game.Actors", "Boss", -150);
    const std::vector<uint8_t> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { source->WriteObjectData(transfer); });

    auto* loaded = Adopt(static_cast<DurnexScript*>(CreateObjectOfClass(DurnexScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { loaded->ReadObjectData(transfer); }));
    EXPECT_EQ(loaded->GetScriptClass(), nullptr);
    loaded->AfterRead();
    EXPECT_EQ(loaded->GetScriptClass(), boss);
    EXPECT_EQ(loaded->GetScriptType(), 0);
    EXPECT_EQ(loaded->GetExecutionOrder(), -150);
    EXPECT_EQ(EngineStringText(loaded->GetFullClassName()), "Game.Actors.Boss");
    // Waking it afterwards keeps the one cache it already holds.
    DurnexScriptCache* cache = loaded->GetScriptCache();
    const int32_t references = cache->GetReferenceCount();
    loaded->AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(loaded->GetScriptCache(), cache);
    EXPECT_EQ(cache->GetReferenceCount(), references);
}

TEST_F(DurnexScriptResolveTest, TwoScriptsOfOneClassShareOneCacheThatGoesWithTheLastOfThem)
{
    const ScriptClass enemy = Class("ScriptAssets.dll", "Game.Actors", "Enemy");
    DurnexScript* first = NewScript("ScriptAssets.dll", "Game.Actors", "Enemy", 5);
    DurnexScript* second = NewScript("ScriptAssets.dll", "Game.Actors", "Enemy", -5);
    first->AwakeAfterLoad(kAwakeFromCode);
    second->AwakeAfterLoad(kAwakeFromCode);
    DurnexScriptCache* shared = first->GetScriptCache();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(second->GetScriptCache(), shared);
    EXPECT_EQ(shared->GetClass(), enemy);
    // The registry's reference and one per script.
    EXPECT_EQ(shared->GetReferenceCount(), 3);
    EXPECT_EQ(m_Manager->FindMethodCache(shared->GetKeyHash(), enemy), shared);
    // Each asset keeps its own order.
    EXPECT_EQ(first->GetExecutionOrder(), 5);
    EXPECT_EQ(second->GetExecutionOrder(), -5);

    Destroy(first);
    EXPECT_EQ(shared->GetReferenceCount(), 2);
    EXPECT_EQ(m_Manager->FindMethodCache(shared->GetKeyHash(), enemy), shared);
    const uint32_t key = shared->GetKeyHash();
    Destroy(second);
    EXPECT_EQ(m_Manager->FindMethodCache(key, enemy), nullptr);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 0u);

    // A later script of the class builds a cache again.
    DurnexScript* third = NewScript("ScriptAssets.dll", "Game.Actors", "Enemy");
    third->AwakeAfterLoad(kAwakeFromCode);
    ASSERT_NE(third->GetScriptCache(), nullptr);
    EXPECT_EQ(third->GetScriptClass(), enemy);
    EXPECT_EQ(third->GetScriptCache()->GetReferenceCount(), 2);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 1u);
}

TEST_F(DurnexScriptResolveTest, SettingAnotherClassReleasesTheOldCache)
{
    const ScriptClass enemy = Class("ScriptAssets.dll", "Game.Actors", "Enemy");
    const ScriptClass table = Class("ScriptAssets.dll", "Game.Data", "LevelTable");
    DurnexScript* script = NewScript("ScriptAssets.dll", "Game.Actors", "Enemy");
    script->SetScriptClass(enemy);
    const uint32_t enemyKey = script->GetScriptCache()->GetKeyHash();
    script->SetScriptClass(table);
    EXPECT_EQ(script->GetScriptClass(), table);
    EXPECT_EQ(script->GetScriptType(), 1);
    EXPECT_EQ(m_Manager->FindMethodCache(enemyKey, enemy), nullptr);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 1u);
    script->SetScriptClass(nullptr);
    EXPECT_EQ(script->GetScriptType(), -7);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 1u);
}

TEST_F(DurnexScriptResolveTest, InitFromClassTakesTheClassNamesAndItsAssemblyFile)
{
    struct FromClassCase
    {
        const char* image;
        const char* nameSpace;
        const char* name;
        const char* assemblyName;
    };
    const FromClassCase cases[] = {
        {"GameScripts.dll", "", "Player", "GameScripts.dll"},
        {"ScriptAssets.dll", "Game.Actors", "Enemy", "ScriptAssets.dll"},
        {"ScriptAssets.dll", "Game.Data", "LevelTable", "ScriptAssets.dll"},
        // An image named without the extension gets it; one extension only.
        {"BareTools", "Tools", "BareTool", "BareTools.dll"},
        {"UpperTools.DLL", "Tools", "UpperTool", "UpperTools.DLL"},
    };
    for (const FromClassCase& c : cases)
    {
        const ScriptClass klass = Class(c.image, c.nameSpace, c.name);
        ASSERT_NE(klass, nullptr) << c.name;
        DurnexScript* script = NewScript("", "", "");
        script->Init(EngineString("old text"), EngineString("Old"), EngineString("Old"), EngineString("Old.dll"), true);
        script->InitFromClass(klass);
        EXPECT_EQ(EngineStringText(script->GetClassName()), c.name);
        EXPECT_EQ(EngineStringText(script->GetNamespace()), c.nameSpace);
        // The assembly's file name, with one extension.
        EXPECT_EQ(EngineStringText(script->GetAssemblyName()), c.assemblyName);
        EXPECT_TRUE(script->GetScriptText().empty()) << c.name;
        EXPECT_FALSE(script->IsEditorScript()) << c.name;
        // The names written this way find the class again.
        script->ResolveScriptClass();
        EXPECT_EQ(script->GetScriptClass(), klass) << c.name;
    }
}

TEST_F(DurnexScriptResolveTest, AScriptMadeForAClassIsResolvedLiveAndFoundByTheManager)
{
    struct CreateCase
    {
        const char* image;
        const char* nameSpace;
        const char* name;
        int32_t type;
    };
    const CreateCase cases[] = {
        {"ScriptAssets.dll", "Game.Actors", "Boss", 0},
        {"GameScripts.dll", "", "Settings", 1},
    };
    for (const CreateCase& c : cases)
    {
        const ScriptClass klass = Class(c.image, c.nameSpace, c.name);
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(m_Manager->FindScriptForClass(klass), nullptr) << c.name;

        DurnexScript* script = Adopt(CreateDurnexScriptForClass(klass));
        ASSERT_NE(script, nullptr);
        EXPECT_NE(script->GetInstanceID(), 0);
        EXPECT_EQ(ObjectFromInstanceId(script->GetInstanceID()), script);
        EXPECT_EQ(script->GetStampedClassID(), 115);
        EXPECT_EQ(script->GetScriptClass(), klass);
        EXPECT_EQ(script->GetScriptType(), c.type);
        EXPECT_EQ(script->GetPropertiesHash(), 0u);
        EXPECT_EQ(script->GetExecutionOrder(), 0);
        EXPECT_EQ(EngineStringText(script->GetAssemblyName()), c.image);
        EXPECT_EQ(m_Manager->FindScriptForClass(klass), script) << c.name;
        EXPECT_EQ(m_Manager->FindScriptByClassName(c.name), script) << c.name;
    }
}
} // namespace
