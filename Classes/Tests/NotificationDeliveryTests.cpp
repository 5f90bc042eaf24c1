// The whole road of a notification: the platform delivers it to the
// application delegate, which announces it in the process and hands it to the
// engine; scripts then read it through their script calls. Scripts schedule
// their own local notifications through the same calls.
#include <gtest/gtest.h>
#include <any>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Classes/Orvel/AppControllerNotifications.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/DeviceFacts.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/NotificationCalendars.h"
#include "Runtime/Misc/NotificationStore.h"
#include "ScriptAPI/ScriptBinding.h"

namespace
{
// Plays both ends of a notification's way: it hands payloads, tokens, failures and local
// notifications to the delivery functions, then reads the outcome through the calls that scripts
// use. The fixture's observer records the posts together with the engine's queue sizes at that
// moment, which lets tests prove that the announcement precedes the queueing. Script calls pass
// notifications as untyped handles, which the tests release with the matching Destroy call. The
// store, the schedule, the system version and the calendar tables are shared by the process, so
// the fixture clears or restores them around a test.
typedef void* Handle;

// The script side's calls, by the lookup names script code uses.
ScriptCall<int32_t()> s_LocalCount("OrvelEngine.NotificationServices::get_localNotificationCount()");
// Takes a zero-based index and gives a handle to a copy of the queued record. Clearing the queue
// does not release that copy, so the handle goes back through Destroy.
ScriptCall<Handle(int32_t)> s_GetLocal("OrvelEngine.NotificationServices::GetLocalNotificationHandle(System.Int32)");
ScriptCall<void()> s_ClearLocal("OrvelEngine.NotificationServices::ClearLocalNotifications()");
ScriptCall<int32_t()> s_RemoteCount("OrvelEngine.NotificationServices::get_remoteNotificationCount()");
ScriptCall<Handle(int32_t)> s_GetRemote("OrvelEngine.NotificationServices::GetRemoteNotificationHandle(System.Int32)");
ScriptCall<void()> s_ClearRemote("OrvelEngine.NotificationServices::ClearRemoteNotifications()");
// Null until a token has been delivered, then a script byte array with the latest one. The
// registration error likewise stays null until a registration fails.
ScriptCall<ScriptingArrayPtr()> s_DeviceToken("OrvelEngine.NotificationServices::get_deviceToken()");
ScriptCall<ScriptingStringPtr()> s_RegistrationError("OrvelEngine.NotificationServices::get_registrationError()");
ScriptCall<void(int32_t)> s_Register("OrvelEngine.NotificationServices::RegisterForRemoteNotificationTypes(OrvelEngine.RemoteNotificationType)");
ScriptCall<int32_t()> s_EnabledTypes("OrvelEngine.NotificationServices::get_enabledRemoteNotificationTypes()");
// Takes a handle but not its ownership: the script still cancels with the same handle and destroys
// it afterwards.
ScriptCall<void(Handle)> s_Schedule("OrvelEngine.NotificationServices::ScheduleLocalNotification(System.IntPtr)");
ScriptCall<void(Handle)> s_Cancel("OrvelEngine.NotificationServices::CancelLocalNotification(System.IntPtr)");
ScriptCall<int32_t()> s_ScheduledCount("OrvelEngine.NotificationServices::get_scheduledLocalNotificationCount()");
ScriptCall<Handle(int32_t)> s_GetScheduled("OrvelEngine.NotificationServices::GetScheduledLocalNotificationHandle(System.Int32)");

ScriptCall<Handle()> s_LocalCreate("OrvelEngine.LocalNotification::Create()");
ScriptCall<void(Handle)> s_LocalDestroy("OrvelEngine.LocalNotification::Destroy(System.IntPtr)");
// Seconds since 1970 in UTC, with fractions. A notification without a date reads as NaN, which is
// unequal even to itself and so needs std::isnan.
ScriptCall<double(Handle)> s_GetFireDate("OrvelEngine.LocalNotification::GetFireDate(System.IntPtr)");
ScriptCall<void(Handle, double)> s_SetFireDate("OrvelEngine.LocalNotification::SetFireDate(System.IntPtr,System.Double)");
ScriptCall<ScriptingStringPtr(Handle)> s_GetTimeZone("OrvelEngine.LocalNotification::get_timeZone(System.IntPtr)");
ScriptCall<void(Handle, ScriptingStringPtr)> s_SetTimeZone("OrvelEngine.LocalNotification::set_timeZone(System.IntPtr,System.String)");
// Calendars cross this boundary as the script's own numbers, which are translated to the
// platform's identifiers: 8 is scheduled as NSPersianCalendar and read back as 8.
ScriptCall<int32_t(Handle)> s_GetCalendar("OrvelEngine.LocalNotification::get_repeatCalendar(System.IntPtr)");
ScriptCall<void(Handle, int32_t)> s_SetCalendar("OrvelEngine.LocalNotification::set_repeatCalendar(System.IntPtr,OrvelEngine.CalendarIdentifier)");
ScriptCall<int32_t(Handle)> s_GetInterval("OrvelEngine.LocalNotification::get_repeatInterval(System.IntPtr)");
ScriptCall<void(Handle, int32_t)> s_SetInterval("OrvelEngine.LocalNotification::set_repeatInterval(System.IntPtr,OrvelEngine.CalendarUnit)");
ScriptCall<ScriptingStringPtr(Handle)> s_LocalGetBody("OrvelEngine.LocalNotification::get_alertBody(System.IntPtr)");
ScriptCall<void(Handle, ScriptingStringPtr)> s_LocalSetBody("OrvelEngine.LocalNotification::set_alertBody(System.IntPtr,System.String)");
ScriptCall<ScriptingStringPtr(Handle)> s_LocalGetAction("OrvelEngine.LocalNotification::get_alertAction(System.IntPtr)");
ScriptCall<void(Handle, ScriptingStringPtr)> s_LocalSetAction("OrvelEngine.LocalNotification::set_alertAction(System.IntPtr,System.String)");
ScriptCall<bool(Handle)> s_LocalGetHasAction("OrvelEngine.LocalNotification::get_hasAction(System.IntPtr)");
ScriptCall<void(Handle, bool)> s_LocalSetHasAction("OrvelEngine.LocalNotification::set_hasAction(System.IntPtr,System.Boolean)");
ScriptCall<ScriptingStringPtr(Handle)> s_LocalGetImage("OrvelEngine.LocalNotification::get_alertLaunchImage(System.IntPtr)");
ScriptCall<void(Handle, ScriptingStringPtr)> s_LocalSetImage("OrvelEngine.LocalNotification::set_alertLaunchImage(System.IntPtr,System.String)");
ScriptCall<int32_t(Handle)> s_LocalGetBadge("OrvelEngine.LocalNotification::get_applicationIconBadgeNumber(System.IntPtr)");
ScriptCall<void(Handle, int32_t)> s_LocalSetBadge("OrvelEngine.LocalNotification::set_applicationIconBadgeNumber(System.IntPtr,System.Int32)");
ScriptCall<ScriptingStringPtr(Handle)> s_LocalGetSound("OrvelEngine.LocalNotification::get_soundName(System.IntPtr)");
ScriptCall<void(Handle, ScriptingStringPtr)> s_LocalSetSound("OrvelEngine.LocalNotification::set_soundName(System.IntPtr,System.String)");
ScriptCall<ScriptingStringPtr()> s_DefaultSound("OrvelEngine.LocalNotification::get_defaultSoundName()");
ScriptCall<ScriptingStringPtr(Handle)> s_LocalGetUserInfo("OrvelEngine.LocalNotification::GetUserInfoJSON(System.IntPtr)");
ScriptCall<void(Handle, ScriptingStringPtr)> s_LocalSetUserInfo("OrvelEngine.LocalNotification::SetUserInfoJSON(System.IntPtr,System.String)");

// Local and remote handles are both plain void pointers, so the compiler cannot catch one given to
// the other type's calls. A handle from s_GetRemote belongs here, not in s_LocalDestroy.
ScriptCall<void(Handle)> s_RemoteDestroy("OrvelEngine.RemoteNotification::Destroy(System.IntPtr)");
ScriptCall<ScriptingStringPtr(Handle)> s_RemoteBody("OrvelEngine.RemoteNotification::get_alertBody(System.IntPtr)");
ScriptCall<bool(Handle)> s_RemoteHasAction("OrvelEngine.RemoteNotification::get_hasAction(System.IntPtr)");
ScriptCall<int32_t(Handle)> s_RemoteBadge("OrvelEngine.RemoteNotification::get_applicationIconBadgeNumber(System.IntPtr)");
ScriptCall<ScriptingStringPtr(Handle)> s_RemoteSound("OrvelEngine.RemoteNotification::get_soundName(System.IntPtr)");
ScriptCall<ScriptingStringPtr(Handle)> s_RemoteUserInfo("OrvelEngine.RemoteNotification::GetUserInfoJSON(System.IntPtr)");

// A script string as text; null reads as "(null)".
std::string Text(ScriptingStringPtr s)
{
    // A distinct word for null keeps it apart from an empty string in comparisons and in failure
    // messages.
    if (s == nullptr)
        return "(null)";
    const EngineString utf8 = ScriptStringToUtf8(s);
    return std::string(utf8.c_str(), utf8.size());
}

ScriptingStringPtr Script(const char* text)
{
    return text != nullptr ? NewScriptString(text) : nullptr;
}

std::string HexOf(ScriptingArrayPtr bytes)
{
    if (bytes == nullptr)
        return "(null)";
    const int32_t length = ScriptArrayLength(bytes);
    std::vector<uint8_t> copy(static_cast<size_t>(length));
    // An empty array has no element 0 whose address could be asked for, so the copy is skipped.
    if (length > 0)
        std::memcpy(copy.data(), ScriptArrayElementAddress(bytes, 0, 1), copy.size());
    return DataBuffer(std::move(copy)).HexString();
}

PayloadValue Json(const char* text)
{
    std::optional<PayloadValue> value = PayloadValue::ParseJSON(text);
    // A parse failure is recorded without stopping the test, because the fatal ASSERT macros need
    // a function returning void. value_or then supplies a default payload instead of reading an
    // empty optional.
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(PayloadValue());
}

// One observed post, copied while the observer runs. The type held in userInfo depends on the
// notification: a PayloadValue, a LocalNotification, a DataBuffer or a PlatformError, and any_cast
// throws when asked for another.
struct Post
{
    std::string name;
    const void* object;
    std::any userInfo;
    size_t remoteQueuedBefore; // what the engine held when the post went out
    size_t localQueuedBefore;
};

class NotificationDeliveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(StartScriptingRuntime("Notification Tests"), nullptr);
        RegisterNotificationInternalCalls();
        GetNotificationStore().Reset();
        ResetApplicationNotifications();
        m_SavedVersion = CurrentDeviceFacts().systemVersion;
        // An empty name subscribes to posts whatever their name, so a test can also prove that
        // nothing was posted. The callback captures this fixture, so it must be removed before the
        // fixture is destroyed.
        m_Observer = NotificationCenter::Default().AddObserver("", [this](const PostedNotification& n) {
            m_Posts.push_back(Post{n.name, n.object, n.userInfo, GetNotificationStore().RemoteNotificationCount(),
                                   GetNotificationStore().LocalNotificationCount()});
        });
    }
    void TearDown() override
    {
        // The observer goes first, so nothing posted during the resets can reach m_Posts.
        NotificationCenter::Default().RemoveObserver(m_Observer);
        GetNotificationStore().Reset();
        ResetApplicationNotifications();
        // The calendar tables are built from the system version, so the version is restored before
        // the rebuild. In the other order a later test could inherit the tables of this one.
        CurrentDeviceFacts().systemVersion = m_SavedVersion;
        RebuildNotificationCalendarTables();
    }

    const int m_ApplicationDelegate = 0; // stands for the delegate object the posts carry
    AppControllerNotifications m_Controller{&m_ApplicationDelegate};
    std::vector<Post> m_Posts;
    int64_t m_Observer = 0;
    std::string m_SavedVersion;
};
} // namespace


// One push payload with the flat values scripts should read. Fields the payload leaves out have
// fixed readings: no body or sound is null, no badge is 0, and a missing show-view means the
// action is present.
struct RemoteCase
{
    const char* name;
    const char* payload;
    const char* alertBody; // as scripts read it: "(null)" for none
    bool hasAction;
    int32_t badge;
    const char* soundName;
    const char* userInfo;
};

TEST_F(NotificationDeliveryTest, APushPayloadIsAnnouncedThenQueuedAndScriptsReadItFlat)
{
    // The alert may be plain text or a dictionary with a body. What lies beside aps becomes the
    // user info, so the third payload leaves just its quest key, and a payload with nothing but
    // aps leaves null.
    const RemoteCase cases[] = {
        {"alert text and badge", R"({"aps":{"alert":"Hi","badge":3}})", "Hi", true, 3, "(null)", "(null)"},
        {"alert dictionary", R"({"aps":{"alert":{"body":"Quest done","show-view":false}}})", "Quest done", false, 0, "(null)", "(null)"},
        {"extra key", R"({"aps":{"alert":"Hi","sound":"bell.caf"},"quest":"q7"})", "Hi", true, 0, "bell.caf", R"({"quest":"q7"})"},
        {"no aps", R"({"quest":"q8"})", "(null)", true, 0, "(null)", R"({"quest":"q8"})"},
    };
    // The queue and the posts are not cleared between cases, so case n is read at index n with n +
    // 1 entries present. In the third case the post sees 2 records queued, and scripts then count
    // 3.
    int32_t index = 0;
    for (const RemoteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PayloadValue payload = Json(c.payload);
        DeliverRemoteNotification(payload);

        ASSERT_EQ(m_Posts.size(), static_cast<size_t>(index + 1));
        const Post& post = m_Posts.back();
        EXPECT_EQ(post.name, "kOrvelDidReceiveRemoteNotification");
        EXPECT_EQ(post.object, &m_ApplicationDelegate);
        // The type is asserted first because any_cast throws on a mismatch.
        ASSERT_EQ(post.userInfo.type(), typeid(PayloadValue));
        EXPECT_TRUE(std::any_cast<PayloadValue>(post.userInfo) == payload);
        EXPECT_EQ(post.remoteQueuedBefore, static_cast<size_t>(index)); // announced first, then queued

        ASSERT_EQ(s_RemoteCount(), index + 1);
        Handle record = s_GetRemote(index);
        EXPECT_EQ(Text(s_RemoteBody(record)), c.alertBody);
        EXPECT_EQ(s_RemoteHasAction(record), c.hasAction);
        EXPECT_EQ(s_RemoteBadge(record), c.badge);
        EXPECT_EQ(Text(s_RemoteSound(record)), c.soundName);
        EXPECT_EQ(Text(s_RemoteUserInfo(record)), c.userInfo);
        s_RemoteDestroy(record);
        ++index;
    }
    // Reading takes nothing away; only the scripts' clear does.
    EXPECT_EQ(s_RemoteCount(), 4);
    s_ClearRemote();
    EXPECT_EQ(s_RemoteCount(), 0);
}

TEST_F(NotificationDeliveryTest, TheLastTokenAndTheLastFailureReachScripts)
{
    EXPECT_EQ(HexOf(s_DeviceToken()), "(null)");
    EXPECT_EQ(Text(s_RegistrationError()), "(null)");

    s_Register(kRemoteNotificationTypeAlert | kRemoteNotificationTypeSound);
    EXPECT_EQ(s_EnabledTypes(), kRemoteNotificationTypeAlert | kRemoteNotificationTypeSound);
    EXPECT_EQ(RemoteNotificationRegistrationCount(), 1);

    // FromHexString accepts the spaces between groups and returns an optional. The 16 groups of
    // four digits make 32 bytes, which HexOf prints as 64 lower-case digits without spaces.
    const DataBuffer token = *DataBuffer::FromHexString("fe0a 1b2c 3d4e 5f60 7182 93a4 b5c6 d7e8 f900 0102 0304 0506 0708 090a 0b0c 0d0e");
    DeliverDeviceToken(token);
    ASSERT_EQ(m_Posts.size(), 1u);
    EXPECT_EQ(m_Posts[0].name, "kOrvelDidRegisterForRemoteNotificationsWithDeviceToken");
    EXPECT_EQ(m_Posts[0].object, &m_ApplicationDelegate);
    EXPECT_TRUE(std::any_cast<DataBuffer>(m_Posts[0].userInfo) == token);
    EXPECT_EQ(HexOf(s_DeviceToken()), "fe0a1b2c3d4e5f60718293a4b5c6d7e8f9000102030405060708090a0b0c0d0e");
    // A later token replaces the earlier one. It also makes a second post, so the failure that
    // follows is found at index 2.
    DeliverDeviceToken(*DataBuffer::FromHexString("01"));
    EXPECT_EQ(HexOf(s_DeviceToken()), "01");

    // An error without a description reads as a fixed text and not as null, which would look the
    // same as no failure at all.
    DeliverRegistrationFailure(PlatformError{"NSCocoaErrorDomain", 3000, std::nullopt});
    ASSERT_EQ(m_Posts.size(), 3u);
    EXPECT_EQ(m_Posts[2].name, "kOrvelDidFailToRegisterForRemoteNotificationsWithError");
    EXPECT_EQ(std::any_cast<PlatformError>(m_Posts[2].userInfo).code, 3000);
    EXPECT_EQ(Text(s_RegistrationError()), "unknown error");
    DeliverRegistrationFailure(PlatformError{"NSCocoaErrorDomain", 3010, std::string("remote notifications are not supported")});
    EXPECT_EQ(Text(s_RegistrationError()), "remote notifications are not supported");
    EXPECT_EQ(HexOf(s_DeviceToken()), "01"); // a failure later keeps the token
}

TEST_F(NotificationDeliveryTest, ALaunchNotificationIsQueuedBeforeTheFirstFrameWithoutAPost)
{
    NotificationLaunchOptions options;
    LocalNotification reminder;
    reminder.alertBody = "Your energy is full";
    options.localNotification = reminder;
    options.remoteNotification = Json(R"({"aps":{"alert":"Gift waiting","badge":1}})");
    m_Controller.QueueLaunchNotifications(options);

    EXPECT_TRUE(m_Posts.empty());
    ASSERT_EQ(s_LocalCount(), 1);
    ASSERT_EQ(s_RemoteCount(), 1);
    Handle local = s_GetLocal(0);
    EXPECT_EQ(Text(s_LocalGetBody(local)), "Your energy is full");
    s_LocalDestroy(local);
    Handle remote = s_GetRemote(0);
    EXPECT_EQ(Text(s_RemoteBody(remote)), "Gift waiting");
    EXPECT_EQ(s_RemoteBadge(remote), 1);
    s_RemoteDestroy(remote);

    // Both notifications are optional here. Empty options add nothing and leave the records
    // already queued in place.
    m_Controller.QueueLaunchNotifications(NotificationLaunchOptions{});
    EXPECT_EQ(s_LocalCount(), 1);
    EXPECT_EQ(s_RemoteCount(), 1);
}

TEST_F(NotificationDeliveryTest, AScriptScheduledNotificationFiresAndComesBackWhole)
{
    // Pins the version, since it decides which calendar numbers are accepted. The rebuild must
    // follow the change, or the old tables would stay in use.
    CurrentDeviceFacts().systemVersion = "9.3";
    RebuildNotificationCalendarTables();

    Handle mine = s_LocalCreate();
    EXPECT_TRUE(std::isnan(s_GetFireDate(mine)));
    EXPECT_EQ(s_GetCalendar(mine), 0);         // the current calendar reads as Gregorian
    EXPECT_TRUE(s_LocalGetHasAction(mine));    // platform default
    EXPECT_EQ(Text(s_LocalGetBody(mine)), "(null)");
    // The half second is exact in binary, so the date can be compared for equality after the round
    // trip.
    s_SetFireDate(mine, 1767225600.5); // 2026-01-01T00:00:00.5Z
    s_SetTimeZone(mine, Script("Europe/Zurich"));
    s_SetCalendar(mine, 8);
    s_SetInterval(mine, kCalendarUnitWeek);
    s_LocalSetBody(mine, Script("Daily chest is ready"));
    s_LocalSetAction(mine, Script("Open"));
    // Set against the default of true, so a lost value would show.
    s_LocalSetHasAction(mine, false);
    s_LocalSetImage(mine, Script("Chest.png"));
    s_LocalSetBadge(mine, 7);
    s_LocalSetSound(mine, s_DefaultSound());
    s_LocalSetUserInfo(mine, Script(R"({"chest":"gold","day":3})"));

    s_Schedule(mine);
    EXPECT_EQ(s_ScheduledCount(), 1);
    EXPECT_EQ(s_LocalCount(), 0); // nothing received yet

    // A copy of the scheduled entry is delivered by hand, so the test does not wait for the fire
    // date to come.
    const LocalNotification scheduled = ScheduledLocalNotifications().at(0);
    EXPECT_EQ(scheduled.repeatCalendar, NSPersianCalendar);
    DeliverLocalNotification(scheduled);
    ASSERT_EQ(m_Posts.size(), 1u);
    EXPECT_EQ(m_Posts[0].name, "kOrvelDidReceiveLocalNotification");
    EXPECT_EQ(m_Posts[0].object, &m_ApplicationDelegate);
    EXPECT_TRUE(std::any_cast<LocalNotification>(m_Posts[0].userInfo) == scheduled);
    EXPECT_EQ(m_Posts[0].localQueuedBefore, 0u);
    EXPECT_EQ(s_ScheduledCount(), 1); // it repeats weekly: still scheduled

    ASSERT_EQ(s_LocalCount(), 1);
    Handle received = s_GetLocal(0);
    EXPECT_EQ(s_GetFireDate(received), 1767225600.5);
    EXPECT_EQ(Text(s_GetTimeZone(received)), "Europe/Zurich");
    EXPECT_EQ(s_GetCalendar(received), 8);
    EXPECT_EQ(s_GetInterval(received), kCalendarUnitWeek);
    EXPECT_EQ(Text(s_LocalGetBody(received)), "Daily chest is ready");
    EXPECT_EQ(Text(s_LocalGetAction(received)), "Open");
    EXPECT_FALSE(s_LocalGetHasAction(received));
    EXPECT_EQ(Text(s_LocalGetImage(received)), "Chest.png");
    EXPECT_EQ(s_LocalGetBadge(received), 7);
    EXPECT_EQ(Text(s_LocalGetSound(received)), "UILocalNotificationDefaultSoundName");
    EXPECT_EQ(Text(s_LocalGetUserInfo(received)), R"({"chest":"gold","day":3})");
    // The script's copy is its own: changing it leaves the queue alone.
    s_LocalSetBody(received, Script("edited"));
    Handle again = s_GetLocal(0);
    EXPECT_EQ(Text(s_LocalGetBody(again)), "Daily chest is ready");

    s_Cancel(mine);
    EXPECT_EQ(s_ScheduledCount(), 0);
    s_ClearLocal();
    EXPECT_EQ(s_LocalCount(), 0);
    // Emptying the queue left these copies alive, so all three handles still need destroying.
    for (Handle h : {mine, received, again})
        s_LocalDestroy(h);
}

// Pairs a system version with a script calendar number and says whether that version's tables take
// it.
struct CalendarCase
{
    const char* systemVersion;
    int32_t number;
    bool accepted;
};

TEST_F(NotificationDeliveryTest, ScriptCalendarsConvertThroughTheDevicesTables)
{
    // The versions differ in range: 9.3 takes 10 but refuses 11 and -1, while 3.2 takes 6 and
    // refuses 7.
    const CalendarCase cases[] = {
        {"9.3", 0, true},  {"9.3", 6, true},  {"9.3", 7, true},  {"9.3", 10, true},  {"9.3", 11, false}, {"9.3", -1, false},
        {"3.2", 0, true},  {"3.2", 6, true},  {"3.2", 7, false}, {"3.2", 10, false}, {"4.0", 9, true},
    };
    for (const CalendarCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.systemVersion) + " calendar " + std::to_string(c.number));
        CurrentDeviceFacts().systemVersion = c.systemVersion;
        RebuildNotificationCalendarTables();
        // Created inside the loop, so the error count belongs to this case alone.
        TestSupport::LogCapture log;
        Handle n = s_LocalCreate();
        s_SetCalendar(n, 3); // Hebrew: on every device
        // A refused number leaves the earlier value in place and logs one error: on 9.3, setting
        // 11 still reads 3. Starting from 3 matters because an untouched calendar reads 0, which
        // is itself an accepted number.
        s_SetCalendar(n, c.number);
        EXPECT_EQ(s_GetCalendar(n), c.accepted ? c.number : 3);
        EXPECT_EQ(log.CountErrorsStartingWith("LocalNotification.repeatCalendar"), c.accepted ? 0u : 1u);
        s_LocalDestroy(n);
    }
}
