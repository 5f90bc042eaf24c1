#pragma once
// The package over the scripted kit, once per completion delivery (the
// main-thread pump and the kit's worker threads): answers recorded by the
// host stand-in, frames as pump turns.
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/GameServicePackage/TestSupport/FakeGameServiceHost.h"
#include "Platform/SocialKit/SocialKit.h"

namespace GameServicePackageTesting
{
using Outcome = SocialKit::SignInOutcome;

class GameServicePackageTest : public ::testing::TestWithParam<SocialKit::Delivery>
{
protected:
    void SetUp() override
    {
        ResetGameServicePackage();
        FakeGameServiceHost::Install();
        SocialKit::Get().SetDelivery(GetParam());
        SocialKit::Get().SetLocalPlayer("Ada", "G:42", false);
    }
    void TearDown() override
    {
        ResetGameServicePackage();
        FakeGameServiceHost::Remove();
    }
    // One later frame: the kit's completions run, then the answers are read.
    std::vector<RecordedAnswer> NextFrame()
    {
        SocialKit::Get().PumpCompletions();
        return FakeGameServiceHost::TakeAnswers();
    }
    // Every turn until nothing is pending: on worker threads a completion may
    // answer before the turn that waits for it.
    std::vector<RecordedAnswer> Settle()
    {
        while (SocialKit::Get().PendingCompletions() > 0)
            SocialKit::Get().PumpCompletions();
        return FakeGameServiceHost::TakeAnswers();
    }
    // Nothing answered inside the call. (On the kit's worker threads an
    // answer may come at any moment; the engine's queue still holds it for a
    // later frame.)
    void ExpectNothingYet()
    {
        if (GetParam() == SocialKit::Delivery::kMainThreadPump)
        {
            EXPECT_TRUE(FakeGameServiceHost::TakeAnswers().empty());
        }
    }
    static RecordedAnswer Answer(const char* method, const char* payload) { return {"GameCenterManager", method, payload}; }
    static std::vector<int32_t> Pauses()
    {
        std::lock_guard<std::mutex> lock(FakeGameServiceHost::Mutex());
        return FakeGameServiceHost::PauseRequests();
    }
    void SignIn()
    {
        SocialKit::Get().ScriptSignIn(Outcome::kAccepted);
        _gcsAuthenticateLocalPlayer(1);
        Settle();
    }
};
} // namespace GameServicePackageTesting
