// The notification script calls given bad input: indices outside the queues,
// destroyed records, user info that is not a JSON object, dates that are not
// finite. Each is refused with an exception or a logged error, never a crash.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/UIKit/ApplicationNotifications.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/NotificationStore.h"

namespace
{
// Calls the script-facing notification functions directly through their registered entry points,
// with no script code in between. The suite registers the calls first, then each test's fixture
// resolves them by signature into function pointers and starts with an empty store. Records travel
// as opaque handles, which the tests obtain from the Create or Get calls and give back with
// Destroy. Bad input is checked in two ways: RaisedBy turns a script exception into text, and a
// log capture counts the logged errors.
typedef void* Handle;

// Takes a function type such as Handle(int32_t) and returns a pointer to it. A failed lookup is
// reported with its name but still returns null, so a test must not go on to call such an entry.
template<class Signature>
Signature* Entry(const char* lookup)
{
    Signature* entry = ResolveTypedInternalCall<Signature>(lookup);
    EXPECT_NE(entry, nullptr) << lookup;
    return entry;
}

// Gives a null string its own spelling so that tests can tell it from an empty one. The copy goes
// by size, so a NUL inside the text would not cut it.
std::string Text(ScriptingStringPtr s)
{
    if (s == nullptr)
        return "(null)";
    const EngineString utf8 = ScriptStringToUtf8(s);
    return std::string(utf8.c_str(), utf8.size());
}

class NotificationScriptCallTest : public ::testing::Test
{
protected:
    // Before the fixture's members resolve their entries.
    static void SetUpTestSuite() { RegisterNotificationInternalCalls(); }
    // The runtime the cases share (and the calls it binds) goes with the
    // suite, not on into the suites after it.
    static void TearDownTestSuite() { StopScriptingRuntime(); }
    void SetUp() override
    {
        // Runs before every test although the runtime is stopped only once, after the suite, so
        // from the second test on it must succeed with the runtime already up.
        ASSERT_NE(StartScriptingRuntime("Notification Call Tests"), nullptr);
        GetNotificationStore().Reset();
        ResetApplicationNotifications();
    }
    void TearDown() override
    {
        GetNotificationStore().Reset();
        ResetApplicationNotifications();
    }

    // "Class: message" of the script exception the call raised.
    template<class Call>
    static std::string RaisedBy(Call&& call)
    {
        // Only script exceptions are turned into text. Any other C++ exception passes through and
        // fails the test, and a call that raises nothing returns a phrase that matches no expected
        // message.
        try
        {
            call();
        }
        catch (const DurnexExceptionWrapper& wrapper)
        {
            ScriptClass klass = ScriptObjectClass(wrapper.Exception());
            return std::string(ScriptClassName(klass)) + ": " + ScriptExceptionMessage(wrapper.Exception()).c_str();
        }
        return "nothing raised";
    }

    // These pointers are resolved anew for each test, as the fixture is constructed. A Handle
    // stands where the script signature has System.IntPtr, and the lookup text must spell the
    // parameter types as well as the name.
    Handle (*m_GetLocal)(int32_t) = Entry<Handle(int32_t)>("OrvelEngine.NotificationServices::GetLocalNotificationHandle(System.Int32)");
    Handle (*m_GetRemote)(int32_t) = Entry<Handle(int32_t)>("OrvelEngine.NotificationServices::GetRemoteNotificationHandle(System.Int32)");
    Handle (*m_GetScheduled)(int32_t) =
        Entry<Handle(int32_t)>("OrvelEngine.NotificationServices::GetScheduledLocalNotificationHandle(System.Int32)");
    void (*m_Schedule)(Handle) = Entry<void(Handle)>("OrvelEngine.NotificationServices::ScheduleLocalNotification(System.IntPtr)");
    void (*m_Cancel)(Handle) = Entry<void(Handle)>("OrvelEngine.NotificationServices::CancelLocalNotification(System.IntPtr)");
    int32_t (*m_LocalCount)() = Entry<int32_t()>("OrvelEngine.NotificationServices::get_localNotificationCount()");
    int32_t (*m_ScheduledCount)() = Entry<int32_t()>("OrvelEngine.NotificationServices::get_scheduledLocalNotificationCount()");
    Handle (*m_Create)() = Entry<Handle()>("OrvelEngine.LocalNotification::Create()");
    void (*m_Destroy)(Handle) = Entry<void(Handle)>("OrvelEngine.LocalNotification::Destroy(System.IntPtr)");
    void (*m_RemoteDestroy)(Handle) = Entry<void(Handle)>("OrvelEngine.RemoteNotification::Destroy(System.IntPtr)");
    ScriptingStringPtr (*m_GetBody)(Handle) = Entry<ScriptingStringPtr(Handle)>("OrvelEngine.LocalNotification::get_alertBody(System.IntPtr)");
    void (*m_SetBody)(Handle, ScriptingStringPtr) =
        Entry<void(Handle, ScriptingStringPtr)>("OrvelEngine.LocalNotification::set_alertBody(System.IntPtr,System.String)");
    int32_t (*m_RemoteBadge)(Handle) = Entry<int32_t(Handle)>("OrvelEngine.RemoteNotification::get_applicationIconBadgeNumber(System.IntPtr)");
    ScriptingStringPtr (*m_GetUserInfo)(Handle) =
        Entry<ScriptingStringPtr(Handle)>("OrvelEngine.LocalNotification::GetUserInfoJSON(System.IntPtr)");
    void (*m_SetUserInfo)(Handle, ScriptingStringPtr) =
        Entry<void(Handle, ScriptingStringPtr)>("OrvelEngine.LocalNotification::SetUserInfoJSON(System.IntPtr,System.String)");
    double (*m_GetFireDate)(Handle) = Entry<double(Handle)>("OrvelEngine.LocalNotification::GetFireDate(System.IntPtr)");
    void (*m_SetFireDate)(Handle, double) = Entry<void(Handle, double)>("OrvelEngine.LocalNotification::SetFireDate(System.IntPtr,System.Double)");
};

TEST_F(NotificationScriptCallTest, IndicesOutsideTheQueuesRaise)
{
    // A plain exception here: these tests run without the engine's script
    // assembly, which holds the engine's own exception class.
    EXPECT_EQ(RaisedBy([&] { m_GetLocal(0); }), "Exception: Index out of bounds.");
    EXPECT_EQ(RaisedBy([&] { m_GetRemote(-1); }), "Exception: Index out of bounds.");
    EXPECT_EQ(RaisedBy([&] { m_GetScheduled(0); }), "Exception: Index out of bounds.");
    // With one notification queued, index 1 is the first one past the end and must raise, while
    // index 0 must work. This checks the upper bound on a queue that is not empty.
    EngineQueueRemoteNotification(PayloadValue::Dictionary({{"aps", PayloadValue::Dictionary({{"badge", PayloadValue::Integer(4)}})}}));
    EXPECT_EQ(RaisedBy([&] { m_GetRemote(1); }), "Exception: Index out of bounds.");
    Handle remote = m_GetRemote(0);
    EXPECT_EQ(m_RemoteBadge(remote), 4);
    m_RemoteDestroy(remote);
}

TEST_F(NotificationScriptCallTest, ADestroyedRecordRaisesNullReference)
{
    EXPECT_EQ(RaisedBy([&] { m_GetBody(nullptr); }), "NullReferenceException: The local notification has been destroyed.");
    EXPECT_EQ(RaisedBy([&] { m_RemoteBadge(nullptr); }), "NullReferenceException: The remote notification has been destroyed.");
    EXPECT_EQ(RaisedBy([&] { m_Schedule(nullptr); }), "NullReferenceException: The local notification has been destroyed.");
    // The refused call must leave no entry behind in the schedule.
    EXPECT_EQ(m_ScheduledCount(), 0);
    // Destroying a null handle is allowed, unlike reading from one. These calls stand outside
    // RaisedBy, so an exception from either would fail the test.
    m_Destroy(nullptr);
    m_RemoteDestroy(nullptr);
}

TEST_F(NotificationScriptCallTest, UserInfoMustBeAJsonObject)
{
    Handle n = m_Create();
    // A valid value is stored first, so the test can show that refused input leaves it untouched
    // instead of clearing it.
    m_SetUserInfo(n, NewScriptString(R"({"keep":1})"));
    TestSupport::LogCapture log;
    // An array, an object cut off, a bare string, an object followed by more text, and a bare
    // number. The second and fourth are not valid JSON; the others are valid but not objects. Each
    // must log one error, five in total.
    for (const char* bad : {"[1,2]", "{\"open\":", "\"text\"", "{} trailing", "42"})
        m_SetUserInfo(n, NewScriptString(bad));
    EXPECT_EQ(log.CountErrorsStartingWith("LocalNotification.userInfo"), 5u);
    EXPECT_EQ(Text(m_GetUserInfo(n)), R"({"keep":1})");
    // Null or empty removes it.
    m_SetUserInfo(n, nullptr);
    EXPECT_EQ(Text(m_GetUserInfo(n)), "(null)");
    // Set again so that the empty string has something to remove; otherwise the null left from the
    // step before would make the check pass by itself.
    m_SetUserInfo(n, NewScriptString(R"({"again":true})"));
    m_SetUserInfo(n, NewScriptString(""));
    EXPECT_EQ(Text(m_GetUserInfo(n)), "(null)");
    m_Destroy(n);
}

TEST_F(NotificationScriptCallTest, FireDatesKeepEverySecondAndFraction)
{
    // Seconds since 1970: the epoch itself, a date before it, one with a
    // fraction, one far ahead.
    const double dates[] = {0.0, -86400.0, 1767225600.5, 4102444800.0, 1e-3};
    Handle n = m_Create();
    for (double date : dates)
    {
        m_SetFireDate(n, date);
        // Exact equality is intended, since the date must come back as the same double. Passing
        // through a float would fail: near 1767225600 neighbouring floats are 128 seconds apart.
        EXPECT_EQ(m_GetFireDate(n), date);
    }
    m_Destroy(n);
}

TEST_F(NotificationScriptCallTest, AnInfiniteDateIsRefusedAndNaNClearsTheDate)
{
    Handle n = m_Create();
    TestSupport::LogCapture log;
    m_SetFireDate(n, 10.0);
    // Both infinities are refused with one error each, and the earlier date of 10 seconds stays in
    // force.
    m_SetFireDate(n, INFINITY);
    m_SetFireDate(n, -INFINITY);
    EXPECT_EQ(m_GetFireDate(n), 10.0);
    EXPECT_EQ(log.CountErrorsStartingWith("LocalNotification.fireDate"), 2u);
    m_SetFireDate(n, NAN);
    // NaN is how a missing date reads back. It compares unequal even to itself, so it has to be
    // tested with isnan.
    EXPECT_TRUE(std::isnan(m_GetFireDate(n)));

    // Without a date, scheduling presents it at once; it comes straight back.
    m_SetBody(n, NewScriptString("instant"));
    // Plays the part of the application: a notification presented to it is passed on to the
    // engine's queue, where the script calls can read it.
    class Forwarder : public ApplicationNotificationDelegate
    {
        void DidReceiveLocalNotification(const LocalNotification& notification) override { EngineQueueLocalNotification(notification); }
        void DidReceiveRemoteNotification(const PayloadValue&) override {}
        void DidRegisterForRemoteNotifications(const DataBuffer&) override {}
        void DidFailToRegisterForRemoteNotifications(const PlatformError&) override {}
    } forwarder;
    SetApplicationNotificationDelegate(&forwarder);
    m_Schedule(n);
    // The delegate is a local object, so it is unregistered before the test can leave this scope,
    // including through the assertion below.
    SetApplicationNotificationDelegate(nullptr);
    EXPECT_EQ(m_ScheduledCount(), 0);
    ASSERT_EQ(m_LocalCount(), 1);
    Handle back = m_GetLocal(0);
    EXPECT_EQ(Text(m_GetBody(back)), "instant");
    // The received record has a handle of its own, separate from the one that was scheduled, so
    // both are destroyed.
    m_Destroy(back);
    m_Destroy(n);
}
TEST_F(NotificationScriptCallTest, AReceivedDateThatIsNotFiniteIsDroppedAndTheScheduleStaysCancellable)
{
    TestSupport::LogCapture log;
    const double received[] = {NAN, INFINITY, -INFINITY};
    for (double date : received)
    {
        LocalNotification n;
        n.fireDate = date;
        n.alertBody = "received";
        EngineQueueLocalNotification(n);
    }
    // One error for each of the three dates. The notifications themselves are still queued, as the
    // count after this shows.
    EXPECT_EQ(log.CountErrorsStartingWith("Received a local notification whose fire date is not finite"), 3u);
    ASSERT_EQ(m_LocalCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        // Destroying a handle at the end of each round does not shorten the queue: index 2 is
        // still valid after two handles are gone.
        Handle n = m_GetLocal(i);
        EXPECT_TRUE(std::isnan(m_GetFireDate(n))) << i;
        EXPECT_EQ(Text(m_GetBody(n)), "received") << "nothing else of it is lost";
        // Given a real date again, it joins the schedule in its place.
        m_SetFireDate(n, 100.0 * (3 - i));
        m_Schedule(n);
        m_Destroy(n);
    }
    ASSERT_EQ(m_ScheduledCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        Handle scheduled = m_GetScheduled(i);
        // Reads 100, 200, 300, the reverse of the order in which they were scheduled, so the
        // schedule is sorted by fire date. A NaN left in it would break such an ordering, as it
        // compares false with every date.
        EXPECT_EQ(m_GetFireDate(scheduled), 100.0 * (i + 1));
        m_Destroy(scheduled);
    }
    for (int32_t left = 3; left > 0; --left)
    {
        // Fetches the first entry anew each round, since the rest move up after a cancel. The
        // handle is not the one used for scheduling, yet Cancel must find the entry it stands for;
        // the count falls to 2, 1 and 0.
        Handle first = m_GetScheduled(0);
        m_Cancel(first);
        m_Destroy(first);
        EXPECT_EQ(m_ScheduledCount(), left - 1);
    }
}
} // namespace
