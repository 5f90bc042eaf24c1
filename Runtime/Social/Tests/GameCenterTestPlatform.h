/*
 * Supplies the script classes that the callback tests call into, written as C++ and registered
 * with the script runtime by name. A call through the runtime lands in a static method of Platform
 * or a method of Leaderboard, which turns its arguments into a number and text and appends them to
 * one list guarded by a mutex. A test empties that list with TakeCalls and compares it. Static
 * hooks in Platform let a test queue, drain or clear from inside a running call. PlatformFixture
 * starts the runtime before each test and clears queue and list around it.
 */
#pragma once
// A GameCenterPlatform written in C++ for the native half's tests: each
// static method records its call (name, argument, thread, whether the thread
// was attached to the script runtime), and the transfer record classes have
// the layout of the script side's. The script side itself is tested with the
// engine's script classes (ScriptAPI).
#include <gtest/gtest.h>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Social/GameCenterCallbacks.h"
#include "Runtime/Social/GameCenterTransferRecords.h"

namespace GameCenterTest
{
using Durnex::Ref;

// One recorded call. The two thread flags are taken on the calling thread at the time of the call,
// since the test looks at them later from its own thread.
struct Call
{
    std::string name;
    // Empty for a method without a number to report. Setters store their index here, array methods
    // the array's length, and bool methods 1 or 0.
    std::optional<int32_t> value;
    bool mainThread;
    bool attached;
    std::string text; // what a record or array argument carried
};

// A static inside an inline function is one object for the whole program, so every source file
// that includes this header shares the same mutex and, below, the same list.
inline std::mutex& CallsMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}
inline std::vector<Call>& Calls()
{
    static std::vector<Call> s_Calls;
    return s_Calls;
}
// May be called from any thread. The lock is released on return, so code that runs after it in a
// callback can record or take calls without deadlock.
inline void Record(const char* name, std::optional<int32_t> value, std::string text = std::string())
{
    std::lock_guard<std::mutex> lock(CallsMutex());
    // The braces fill Call by position, so this order has to follow the order of its fields.
    Calls().push_back({name, value, CurrentThreadIsMainThread(), CurrentScriptThread() != nullptr, std::move(text)});
}
// Swapping with an empty vector hands over the calls and empties the shared list in one locked
// step. A second call returns only what was recorded in between.
inline std::vector<Call> TakeCalls()
{
    std::lock_guard<std::mutex> lock(CallsMutex());
    std::vector<Call> calls;
    calls.swap(Calls());
    return calls;
}
// A null reference becomes "<null>", so the expected text can tell it from an empty string.
inline std::string Text(const Ref<System::String>& text)
{
    return text.Get() == nullptr ? std::string("<null>") : Durnex::StringToUtf8(text);
}

// Textures are engine objects with script objects of the engine image's
// Texture2D class, which this image lacks: the engine image's tests check
// them (ScriptAPI/Tests/SocialPlatformScriptTests.cpp).
// The script layout of the transfer records (checked against the native one).
struct UserProfileData
{
    Ref<System::String> userName;
    Ref<System::String> userID;
    int32_t isFriend;
    Ref<System::Object> image;
};
struct DescriptionData
{
    Ref<System::String> identifier;
    Ref<System::String> title;
    Ref<System::Object> image;
    Ref<System::String> achieved;
    Ref<System::String> unachieved;
    int32_t hidden;
    int32_t points;
};
struct AchievementData
{
    Ref<System::String> identifier;
    double percent;
    int32_t completed;
    int32_t hidden;
    int32_t date;
};
struct ScoreData
{
    Ref<System::String> category;
    // The two halves of one 64-bit score; ScoreText joins them.
    int32_t low;
    int32_t high;
    int32_t date;
    Ref<System::String> formatted;
    Ref<System::String> playerID;
    int32_t rank;
};
// Compares total sizes only, so the order of the fields needs its own care when a record changes.
static_assert(sizeof(ScoreData) == sizeof(GcScoreDataFields) && sizeof(AchievementData) == sizeof(GcAchievementDataFields) &&
              sizeof(DescriptionData) == sizeof(GcAchievementDescriptionDataFields) &&
              sizeof(UserProfileData) == sizeof(GcUserProfileDataFields));

// Gives category/value/player/rank/formatted, with null strings as "<null>". The date is not part
// of the text, so a test of this text says nothing about it.
inline std::string ScoreText(const ScoreData& score)
{
    // The low half goes through uint32_t so that its sign bit does not spread into the high half:
    // high 0 and low -1 give 4294967295, not -1. High 1 and low 2 give 4294967298.
    const int64_t value = (int64_t(score.high) << 32) | int64_t(uint32_t(score.low));
    return Text(score.category) + "/" + std::to_string(value) + "/" + Text(score.playerID) + "/" + std::to_string(score.rank) + "/" +
           Text(score.formatted);
}

struct Platform
{
    // What a queued method queues while it runs (empty: nothing).
    static inline const char* s_RequeueName = nullptr;

    static void NoArgument() { Record("NoArgument", std::nullopt); }
    static void Answer(int32_t value) { Record("Answer", value); }
    // Queues value + 1 so that a test can tell the follow-up from the original: 10 is followed by
    // 11. If the name set is "Requeue" itself, each delivery queues another one.
    static void Requeue(int32_t value)
    {
        Record("Requeue", value);
        if (s_RequeueName != nullptr)
            QueueGameCenterCallback(s_RequeueName, value + 1);
    }
    // What a queued method does to the queue while it runs: 1 drains once
    // more, 2 clears it (0: nothing).
    static inline int s_ReenterAction = 0;
    // Records first and acts second, so a nested delivery appears after this call in the list.
    static void Reenter(int32_t value)
    {
        Record("Reenter", value);
        const int action = s_ReenterAction;
        // Cleared before acting: a nested drain that lands in Reenter again then does nothing
        // further, instead of draining once more.
        s_ReenterAction = 0;
        if (action == 1)
            DeliverQueuedGameCenterCallback();
        else if (action == 2)
            ClearGameCenterCallbacks();
    }
    // Throws without recording, so the call leaves no trace in the list and is seen only through
    // the exception log.
    static void Raising(int32_t) { Durnex::ThrowInvalidOperationException("the callback failed"); }
    static void AuthenticateCallbackWrapper(int32_t result) { Record("AuthenticateCallbackWrapper", result); }
    static void ClearFriends(int32_t size) { Record("ClearFriends", size); }
    static void ClearUsers(int32_t size) { Record("ClearUsers", size); }
    // The index goes into the call's value and the record into its text as name/id/friend flag,
    // for example "Ann/7/1". The image is not reported.
    static void SetFriends(UserProfileData data, int32_t index)
    {
        Record("SetFriends", index, Text(data.userName) + "/" + Text(data.userID) + "/" + std::to_string(data.isFriend));
    }
    static void SetUser(UserProfileData data, int32_t index)
    {
        Record("SetUser", index, Text(data.userName) + "/" + Text(data.userID) + "/" + std::to_string(data.isFriend));
    }
    // Runs after an image setter recorded its call (empty: nothing): lets a
    // test start another load between the answers of one.
    static inline std::function<void(const char* name, int32_t index)> s_AfterImage;
    // Called after Record has released its lock, so the hook may cause further calls or take the
    // list. The check is needed because calling an empty std::function throws.
    static void AfterImage(const char* name, int32_t index)
    {
        if (s_AfterImage)
            s_AfterImage(name, index);
    }
    // The image itself is ignored; the record shows only that an image call came for this index.
    static void SetFriendImage(Ref<System::Object>, int32_t index)
    {
        Record("SetFriendImage", index);
        AfterImage("SetFriendImage", index);
    }
    static void SetUserImage(Ref<System::Object>, int32_t index)
    {
        Record("SetUserImage", index);
        AfterImage("SetUserImage", index);
    }
    static void TriggerFriendsCallbackWrapper(int32_t result) { Record("TriggerFriendsCallbackWrapper", result); }
    static void TriggerUsersCallbackWrapper() { Record("TriggerUsersCallbackWrapper", std::nullopt); }
    static void ClearAchievementDescriptions(int32_t size) { Record("ClearAchievementDescriptions", size); }
    // The text is identifier/title/achieved/unachieved/hidden/points, such as "a/b/c/d/0/10". It
    // ends in "/image" only when the record already carries an image.
    static void SetAchievementDescription(DescriptionData data, int32_t index)
    {
        Record("SetAchievementDescription", index,
               Text(data.identifier) + "/" + Text(data.title) + "/" + Text(data.achieved) + "/" + Text(data.unachieved) + "/" +
                   std::to_string(data.hidden) + "/" + std::to_string(data.points) + (data.image.Get() != nullptr ? "/image" : ""));
    }
    static void SetAchievementDescriptionImage(Ref<System::Object>, int32_t index)
    {
        Record("SetAchievementDescriptionImage", index);
        AfterImage("SetAchievementDescriptionImage", index);
    }
    static void TriggerAchievementDescriptionCallback() { Record("TriggerAchievementDescriptionCallback", std::nullopt); }
    // Joins the entries into one text, each closed by a semicolon, and stores the length as the
    // value. An empty array gives value 0 and empty text.
    static void AchievementCallbackWrapper(Ref<Durnex::Array<AchievementData>> list)
    {
        std::string text;
        for (int32_t i = 0; i < Durnex::ArrayLength(list.Get()); ++i)
        {
            const AchievementData& data = list->Data()[i];
            // The cast cuts off the fraction, so 99.9 percent appears as 99.
            text += Text(data.identifier) + ":" + std::to_string(int(data.percent)) + ":" + std::to_string(data.completed) + ":" +
                    std::to_string(data.hidden) + ":" + std::to_string(data.date) + ";";
        }
        Record("AchievementCallbackWrapper", Durnex::ArrayLength(list.Get()), text);
    }
    // The bool is stored as 1 or 0 because a call's value holds an integer.
    static void ProgressCallbackWrapper(bool value) { Record("ProgressCallbackWrapper", value ? 1 : 0); }
    static void ScoreCallbackWrapper(bool value) { Record("ScoreCallbackWrapper", value ? 1 : 0); }
    // Like the achievement list: the length as value, then one ScoreText per entry, each closed by
    // a semicolon.
    static void ScoreLoaderCallbackWrapper(Ref<Durnex::Array<ScoreData>> list)
    {
        std::string text;
        for (int32_t i = 0; i < Durnex::ArrayLength(list.Get()); ++i)
            text += ScoreText(list->Data()[i]) + ";";
        Record("ScoreLoaderCallbackWrapper", Durnex::ArrayLength(list.Get()), text);
    }
    static void LeaderboardCallbackWrapper(bool value) { Record("LeaderboardCallbackWrapper", value ? 1 : 0); }
    static void TriggerResetAchievementCallback(bool value) { Record("TriggerResetAchievementCallback", value ? 1 : 0); }
};

// A leaderboard record's setters, as the bridge calls them on its owner.
class Leaderboard : public System::Object
{
public:
    // Does nothing, as the class has no state; it is there to be registered as the script
    // constructor.
    void ctor() {}
    void SetScores(Ref<Durnex::Array<ScoreData>> list)
    {
        std::string text;
        for (int32_t i = 0; i < Durnex::ArrayLength(list.Get()); ++i)
            text += ScoreText(list->Data()[i]) + ";";
        Record("SetScores", Durnex::ArrayLength(list.Get()), text);
    }
    // Leaves the value empty, as a single score has neither index nor length; everything is in the
    // text.
    void SetLocalScore(ScoreData score) { Record("SetLocalScore", std::nullopt, ScoreText(score)); }
    void SetMaxRange(uint32_t range) { Record("SetMaxRange", static_cast<int32_t>(range)); }
    void SetTitle(Ref<System::String> title) { Record("SetTitle", std::nullopt, Text(title)); }
};

// Builds the script image when the fixture starts the runtime. The strings are the names that
// script lookups use, so a C++ member can be renamed freely while its string stays as it is.
inline void RegisterEngine(Durnex::Image* image)
{
    using namespace Durnex;
    constexpr const char* kNamespace = "OrvelEngine.SocialPlatforms.GameCenter";
    // Each Field ties a script field name to a C++ member. A member added to a record needs its
    // line here as well.
    ClassBuilder<UserProfileData>(image, kNamespace, "GcUserProfileData")
        .Field("m_UserName", &UserProfileData::userName)
        .Field("m_UserID", &UserProfileData::userID)
        .Field("m_IsFriend", &UserProfileData::isFriend)
        .Field("m_Image", &UserProfileData::image)
        .Build();
    ClassBuilder<DescriptionData>(image, kNamespace, "GcAchievementDescriptionData")
        .Field("m_Identifier", &DescriptionData::identifier)
        .Field("m_Title", &DescriptionData::title)
        .Field("m_Image", &DescriptionData::image)
        .Field("m_AchievedDescription", &DescriptionData::achieved)
        .Field("m_UnachievedDescription", &DescriptionData::unachieved)
        .Field("m_Hidden", &DescriptionData::hidden)
        .Field("m_Points", &DescriptionData::points)
        .Build();
    ClassBuilder<AchievementData>(image, kNamespace, "GcAchievementData")
        .Field("m_Identifier", &AchievementData::identifier)
        .Field("m_PercentCompleted", &AchievementData::percent)
        .Field("m_Completed", &AchievementData::completed)
        .Field("m_Hidden", &AchievementData::hidden)
        .Field("m_LastReportedDate", &AchievementData::date)
        .Build();
    ClassBuilder<ScoreData>(image, kNamespace, "GcScoreData")
        .Field("m_Category", &ScoreData::category)
        .Field("m_ValueLow", &ScoreData::low)
        .Field("m_ValueHigh", &ScoreData::high)
        .Field("m_Date", &ScoreData::date)
        .Field("m_FormattedValue", &ScoreData::formatted)
        .Field("m_PlayerID", &ScoreData::playerID)
        .Field("m_Rank", &ScoreData::rank)
        .Build();
    // Registered as a static class because its methods take no instance. A method missing from
    // this list cannot be found by name: queueing it then behaves like the unknown name in the
    // queue tests.
    ClassBuilder<StaticClass>(image, kNamespace, "GameCenterPlatform")
        .Method<&Platform::NoArgument>("NoArgument")
        .Method<&Platform::Answer>("Answer")
        .Method<&Platform::Requeue>("Requeue")
        .Method<&Platform::Reenter>("Reenter")
        .Method<&Platform::Raising>("Raising")
        .Method<&Platform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper")
        .Method<&Platform::ClearFriends>("ClearFriends")
        .Method<&Platform::ClearUsers>("ClearUsers")
        .Method<&Platform::SetFriends>("SetFriends")
        .Method<&Platform::SetUser>("SetUser")
        .Method<&Platform::SetFriendImage>("SetFriendImage")
        .Method<&Platform::SetUserImage>("SetUserImage")
        .Method<&Platform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper")
        .Method<&Platform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper")
        .Method<&Platform::ClearAchievementDescriptions>("ClearAchievementDescriptions")
        .Method<&Platform::SetAchievementDescription>("SetAchievementDescription")
        .Method<&Platform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage")
        .Method<&Platform::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback")
        .Method<&Platform::AchievementCallbackWrapper>("AchievementCallbackWrapper")
        .Method<&Platform::ProgressCallbackWrapper>("ProgressCallbackWrapper")
        .Method<&Platform::ScoreCallbackWrapper>("ScoreCallbackWrapper")
        .Method<&Platform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper")
        .Method<&Platform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper")
        .Method<&Platform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback")
        .Build();
    // Unlike the platform class this one has instances, hence the constructor and the member
    // functions.
    ClassBuilder<Leaderboard>(image, kNamespace, "GcLeaderboard")
        .Constructor<&Leaderboard::ctor>()
        .Method<&Leaderboard::SetScores>("SetScores")
        .Method<&Leaderboard::SetLocalScore>("SetLocalScore")
        .Method<&Leaderboard::SetMaxRange>("SetMaxRange")
        .Method<&Leaderboard::SetTitle>("SetTitle")
        .Build();
}

// The engine with the test platform as the common class, started on the
// test's thread (the main thread); shut down at the end.
class PlatformFixture : public ::testing::Test, protected ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        // The list and the hooks are static and outlive a test, so leftovers are dropped before
        // anything can record.
        TakeCalls();
        Platform::s_RequeueName = nullptr;
        Platform::s_ReenterAction = 0;
        // A failure returns from SetUp at once. GoogleTest still runs TearDown, which then finds a
        // null manager and no log.
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", RegisterEngine}}));
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
        // Created last, so the messages of starting the runtime come before the capture and do not
        // disturb a test's counts.
        m_Log.emplace();
    }
    void TearDown() override
    {
        // Empties the queue while the runtime is still up, so no entry of this test is delivered
        // in the next one.
        ClearGameCenterCallbacks();
        m_Log.reset();
        // Null when SetUp stopped before installing the manager.
        if (m_Manager != nullptr)
            DurnexTest::RemoveDurnexManager(m_Manager);
        TakeCalls();
    }
    // Runs the queue's drain as the player loop does, `frames` times.
    static void Drain(int frames)
    {
        // Each pass delivers at most one entry, apart from what a callback drains itself, and an
        // empty queue makes it a no-op.
        for (int i = 0; i < frames; ++i)
            DeliverQueuedGameCenterCallback();
    }

    // Set by SetUp and given back in TearDown; the fixture does not delete it.
    DurnexManager* m_Manager = nullptr;
    // Optional so that the capture can begin at the end of SetUp and end within TearDown, rather
    // than last as long as the fixture object.
    std::optional<TestSupport::LogCapture> m_Log;
};
} // namespace GameCenterTest
