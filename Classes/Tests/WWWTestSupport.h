#pragma once
// The engine started with the player classes and the delayed-call manager,
// the shell's web connections installed, and helpers that run the main loop
// (polling the loader, one delayed-call pass per frame) until a condition
// holds.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include "Classes/Orvel/WWWConnection.h"
#include "Platform/Foundation/URLConnection.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Misc/WWW.h"

class WWWFixture : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        RegisterPlayerClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        m_Calls = static_cast<DelayedCallManager*>(
            CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Calls, nullptr);
        SetManagerInContext(kDelayedCallManagerSlot, m_Calls);
        InstallWWWConnections();
    }
    void TearDown() override
    {
        // Every test drops its requests; the loader must have nothing left.
        EXPECT_EQ(URLLoader::Main().RunningCount(), 0u);
        DeleteObject(m_Calls);
        m_Calls = nullptr;
    }

    // One frame of the main loop: the loader's callbacks, then the delayed
    // calls of the frame.
    void Frame(int waitMilliseconds = 5)
    {
        URLLoader::Main().Poll(waitMilliseconds);
        m_Clock.SetFrameCount(m_Clock.GetFrameCount() + 1);
        m_Clock.SetTime(m_Clock.GetFrameTime() + 0.016);
        m_Calls->Update(RunAfterUpdate | NotBeforeNextFrame);
    }

    // Runs frames until the condition holds; false after 10 s.
    bool RunUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Frame();
        }
        return true;
    }
    bool RunUntilDone(WWW* request)
    {
        return RunUntil([request] { return WWW::IsDone(request); });
    }
    // Frames for about `milliseconds`, whatever happens.
    void RunFor(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
            Frame();
    }

    static WWW* Get(const std::string& url, const WWWHeaders& headers = {})
    {
        return WWW::Create(url.c_str(), nullptr, -1, headers);
    }
    static WWW* Post(const std::string& url, const std::string& body, const WWWHeaders& headers = {})
    {
        return WWW::Create(url.c_str(), reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()),
                           headers);
    }
    static std::string Body(WWW* request)
    {
        const uint8_t* bytes = request->ReceivedBytes();
        return bytes == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(bytes), request->ReceivedLength());
    }

    FakeTimeManager m_Clock;
    DelayedCallManager* m_Calls = nullptr;
};
