#pragma once
// A started runtime over the method-cache test image, a woken script manager
// and a built message registry; caches taken through Hold are released when
// the test ends.
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/Tests/ScriptCacheTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace ScriptCacheTest
{
// The mode word of the cache's messages.
constexpr int kCacheProblemMode = 0x804;

class CacheFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        ASSERT_TRUE(StartWithTestImages());
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kGameImage});
        m_Log.emplace();
    }
    void TearDown() override
    {
        for (DurnexScriptCache* cache : m_Held)
            DurnexScriptCache::Release(cache);
        std::vector<DurnexScriptCache*>().swap(m_Held);
        if (m_Manager != nullptr)
            DurnexTest::RemoveDurnexManager(m_Manager);
        m_Log.reset();
        ShutdownEngine();
    }

    static ScriptClass Game(const char* name)
    {
        return FindScriptClassInImage(Durnex::FindOpenImage(kGameImage), "", name);
    }
    static ScriptClass Engine(const char* name)
    {
        return FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", name);
    }

    // What a script or behaviour does to hold the cache of a class.
    DurnexScriptCache* Hold(ScriptClass klass, Object* context = nullptr)
    {
        DurnexScriptCache* cache = DurnexScriptCache::FindOrBuild(klass, context);
        DurnexScriptCache::Retain(cache);
        if (cache != nullptr)
            m_Held.push_back(cache);
        return cache;
    }
    void Drop(DurnexScriptCache* cache)
    {
        auto found = std::find(m_Held.begin(), m_Held.end(), cache);
        ASSERT_NE(found, m_Held.end());
        m_Held.erase(found);
        DurnexScriptCache::Release(cache);
    }

    // The messages the cache builds logged since the last call.
    std::vector<std::string> TakeProblems()
    {
        std::vector<std::string> problems;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            if (entry.mode == kCacheProblemMode)
                problems.push_back(entry.message);
        m_Log->Clear();
        return problems;
    }

    static int MessageId(const char* name) { return GetMessageRegistry().MessageIDFromName(name); }

    std::optional<TestSupport::LogCapture> m_Log;
    DurnexManager* m_Manager = nullptr;
    std::vector<DurnexScriptCache*> m_Held;
};
} // namespace ScriptCacheTest
