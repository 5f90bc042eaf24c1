// Received notifications kept for scripts: how a push payload becomes a flat
// record, the calendar tables and their dependence on the system version,
// and what the store keeps of tokens and registration failures.
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include "Platform/UIKit/DeviceFacts.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Misc/NotificationCalendars.h"
#include "Runtime/Misc/NotificationStore.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Misc/RemoteNotification.h"

namespace
{
PayloadValue Json(const char* text)
{
    std::string error;
    std::optional<PayloadValue> value = PayloadValue::ParseJSON(text, &error);
    EXPECT_TRUE(value.has_value()) << text << ": " << error;
    return value.value_or(PayloadValue());
}

struct PayloadCase
{
    const char* name;
    const char* payload; // JSON
    const char* alertBody;
    bool showView;
    int32_t badge;
    const char* soundName;
    const char* userInfo; // JSON of the user info, null: none
};

void PrintTo(const PayloadCase& c, std::ostream* out)
{
    *out << c.name;
}

class RemotePayload : public ::testing::TestWithParam<PayloadCase>
{
};

TEST_P(RemotePayload, BecomesTheFlatRecord)
{
    const PayloadCase& c = GetParam();
    const RemoteNotification record = ParseRemoteNotification(Json(c.payload));
    EXPECT_EQ(record.alertBody, c.alertBody);
    EXPECT_EQ(record.showView, c.showView);
    EXPECT_EQ(record.badge, c.badge);
    EXPECT_EQ(record.soundName, c.soundName);
    if (c.userInfo == nullptr)
        EXPECT_FALSE(record.userInfo.has_value()) << record.userInfo->ToJSON();
    else
    {
        ASSERT_TRUE(record.userInfo.has_value());
        EXPECT_EQ(record.userInfo->ToJSON(), c.userInfo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, RemotePayload,
    ::testing::Values(
        PayloadCase{"OnlyApsWithAlertTextAndBadge", R"({"aps":{"alert":"Hi","badge":3}})", "Hi", true, 3, "", nullptr},
        PayloadCase{"AlertDictionaryWithBodyAndShowViewFalse", R"({"aps":{"alert":{"body":"Level up","show-view":false}}})",
                    "Level up", false, 0, "", nullptr},
        PayloadCase{"AlertDictionaryWithoutShowViewKeepsTheDefault", R"({"aps":{"alert":{"body":"B"}}})", "B", true, 0, "", nullptr},
        PayloadCase{"AlertDictionaryWithoutBodyKeepsTheDefault", R"({"aps":{"alert":{"show-view":false}}})", "", false, 0, "", nullptr},
        PayloadCase{"ShowViewAsNumberAndAsText", R"({"aps":{"alert":{"body":"x","show-view":0}}})", "x", false, 0, "", nullptr},
        PayloadCase{"ShowViewTextNoIsFalse", R"({"aps":{"alert":{"body":"x","show-view":"NO"}}})", "x", false, 0, "", nullptr},
        PayloadCase{"ShowViewTextYesIsTrue", R"({"aps":{"alert":{"body":"x","show-view":"YES"}}})", "x", true, 0, "", nullptr},
        PayloadCase{"KeyBesidesApsGoesToUserInfo", R"({"aps":{"alert":"Hi"},"level":7})", "Hi", true, 0, "", R"({"level":7})"},
        PayloadCase{"NoApsLeavesEveryAlertFieldAtItsDefault", R"({"gift":"sword","count":2})", "", true, 0, "",
                    R"({"gift":"sword","count":2})"},
        PayloadCase{"SoundName", R"({"aps":{"sound":"chime.caf"}})", "", true, 0, "chime.caf", nullptr},
        PayloadCase{"DefaultSound", R"({"aps":{"alert":"a","sound":"default","badge":1}})", "a", true, 1, "default", nullptr},
        PayloadCase{"BadgeZeroClearsTheBadge", R"({"aps":{"badge":0}})", "", true, 0, "", nullptr},
        PayloadCase{"BadgeAsTextIsItsIntegerValue", R"({"aps":{"badge":"12"}})", "", true, 12, "", nullptr},
        PayloadCase{"BadgeBeyondInt32IsClamped", R"({"aps":{"badge":9999999999}})", "", true, 2147483647, "", nullptr},
        PayloadCase{"NumericAlertIsItsText", R"({"aps":{"alert":42}})", "42", true, 0, "", nullptr},
        PayloadCase{"Utf8TextsPassUnchanged", R"({"aps":{"alert":"Grüße \u2603"}})", "Grüße \xE2\x98\x83", true, 0, "", nullptr},
        PayloadCase{"UserInfoKeepsNestedValuesAndPayloadOrder",
                    R"({"b":{"x":[1,2]},"aps":{"alert":"Hi"},"a":true})", "Hi", true, 0, "", R"({"b":{"x":[1,2]},"a":true})"},
        PayloadCase{"ApsThatIsNotADictionaryIsIgnored", R"({"aps":"Hi","k":1})", "", true, 0, "", R"({"k":1})"},
        PayloadCase{"ShowViewOfTheWrongKindKeepsTheDefault", R"({"aps":{"alert":{"body":"x","show-view":{"a":0}}}})", "x", true, 0,
                    "", nullptr},
        PayloadCase{"NullBadgeKeepsTheDefault", R"({"aps":{"badge":null,"sound":null}})", "", true, 0, "", nullptr},
        PayloadCase{"ListAsAlertIsIgnored", R"({"aps":{"alert":["a","b"],"badge":2}})", "", true, 2, "", nullptr},
        PayloadCase{"EmptyPayload", R"({})", "", true, 0, "", nullptr}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.name); });

TEST(RemotePayloadFailures, PartsOfTheWrongKindAreReportedAndSkipped)
{
    TestSupport::LogCapture log;
    ParseRemoteNotification(Json(R"({"aps":"Hi"})"));
    EXPECT_EQ(log.CountContaining("\"aps\" is not a dictionary"), 1u);
    ParseRemoteNotification(Json(R"({"aps":{"sound":{"name":"x"}}})"));
    EXPECT_EQ(log.CountContaining("\"sound\" is not a text"), 1u);
    ParseRemoteNotification(Json(R"({"aps":{"badge":[3]}})"));
    EXPECT_EQ(log.CountContaining("\"badge\" is not a number or text"), 1u);
    const RemoteNotification fromList = ParseRemoteNotification(Json(R"(["aps"])"));
    EXPECT_EQ(log.CountContaining("the payload is not a dictionary"), 1u);
    EXPECT_EQ(fromList.alertBody, "");
    EXPECT_FALSE(fromList.userInfo.has_value());
}

// ---- calendar tables ----

struct CalendarRowCase
{
    int32_t number;
    const char* identifier;
    bool needsVersion4;
};

class CalendarTable : public ::testing::TestWithParam<CalendarRowCase>
{
};

TEST_P(CalendarTable, NumberAndIdentifierConvertBothWays)
{
    const CalendarRowCase& c = GetParam();
    const NotificationCalendarTables modern = NotificationCalendarTables::Build("9.3");
    ASSERT_NE(modern.IdentifierForNumber(c.number), nullptr);
    EXPECT_STREQ(modern.IdentifierForNumber(c.number), c.identifier);
    EXPECT_EQ(modern.NumberForIdentifier(c.identifier), c.number);

    const NotificationCalendarTables old = NotificationCalendarTables::Build("3.2");
    if (c.needsVersion4)
    {
        EXPECT_EQ(old.IdentifierForNumber(c.number), nullptr);
        EXPECT_EQ(old.NumberForIdentifier(c.identifier), -1);
    }
    else
    {
        EXPECT_STREQ(old.IdentifierForNumber(c.number), c.identifier);
        EXPECT_EQ(old.NumberForIdentifier(c.identifier), c.number);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CalendarTable,
                         ::testing::Values(CalendarRowCase{0, NSGregorianCalendar, false}, CalendarRowCase{1, NSBuddhistCalendar, false},
                                           CalendarRowCase{2, NSChineseCalendar, false}, CalendarRowCase{3, NSHebrewCalendar, false},
                                           CalendarRowCase{4, NSIslamicCalendar, false},
                                           CalendarRowCase{5, NSIslamicCivilCalendar, false},
                                           CalendarRowCase{6, NSJapaneseCalendar, false},
                                           CalendarRowCase{7, NSRepublicOfChinaCalendar, true},
                                           CalendarRowCase{8, NSPersianCalendar, true}, CalendarRowCase{9, NSIndianCalendar, true},
                                           CalendarRowCase{10, NSISO8601Calendar, true}));

struct VersionCase
{
    const char* systemVersion;
    size_t entries;
};

class CalendarTableSize : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(CalendarTableSize, FollowsTheSystemVersionComparedNumerically)
{
    const NotificationCalendarTables tables = NotificationCalendarTables::Build(GetParam().systemVersion);
    EXPECT_EQ(tables.Size(), GetParam().entries);
    EXPECT_EQ(tables.IdentifierForNumber(11), nullptr);
    EXPECT_EQ(tables.IdentifierForNumber(-1), nullptr);
    EXPECT_EQ(tables.NumberForIdentifier("coptic"), -1);
}

INSTANTIATE_TEST_SUITE_P(Versions, CalendarTableSize,
                         ::testing::Values(VersionCase{"3.2", 7}, VersionCase{"3.1.3", 7}, VersionCase{"3.10", 7},
                                           VersionCase{"4.0", 11}, VersionCase{"4.0.1", 11}, VersionCase{"4.3", 11},
                                           VersionCase{"10.0", 11}, VersionCase{"9.3.5", 11}, VersionCase{"", 7}));

struct CompareCase
{
    const char* a;
    const char* b;
    int order;
};

TEST(VersionTexts, CompareWithDigitRunsAsNumbers)
{
    const CompareCase cases[] = {
        {"4.0", "4.0", 0},   {"3.2", "4.0", -1},  {"10.0", "4.0", 1},  {"4.10", "4.9", 1}, {"4", "4.0", -1},
        {"4.0.1", "4.0", 1}, {"04.0", "4.0", 0}, {"4.0b", "4.0a", 1}, {"", "4.0", -1},
    };
    for (const CompareCase& c : cases)
    {
        EXPECT_EQ(CompareVersionTextsNaturally(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersionTextsNaturally(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(CalendarTables, TheDeviceTablesFollowTheDevicesSystemVersion)
{
    DeviceFacts& facts = CurrentDeviceFacts();
    const std::string saved = facts.systemVersion;
    facts.systemVersion = "3.2";
    RebuildNotificationCalendarTables();
    EXPECT_EQ(GetNotificationCalendarTables().Size(), 7u);
    facts.systemVersion = "4.0";
    RebuildNotificationCalendarTables();
    EXPECT_EQ(GetNotificationCalendarTables().Size(), 11u);
    facts.systemVersion = saved;
    RebuildNotificationCalendarTables();
}

// ---- the store behind the shell's entry points ----

class NotificationStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { GetNotificationStore().Reset(); }
    void TearDown() override { GetNotificationStore().Reset(); }
};

struct ErrorCase
{
    const char* name;
    std::optional<std::string> description;
    const char* stored;
};

TEST_F(NotificationStoreTest, ARegistrationErrorStoresItsDescriptionOrUnknownError)
{
    const ErrorCase cases[] = {
        {"described", std::string("no valid aps-environment entitlement string found"), "no valid aps-environment entitlement string found"},
        {"without description", std::nullopt, "unknown error"},
        {"empty description", std::string(), "unknown error"},
        {"UTF-8 description", std::string("Verbindung fehlgeschlagen \xE2\x80\x93 später"), "Verbindung fehlgeschlagen \xE2\x80\x93 später"},
    };
    for (const ErrorCase& c : cases)
    {
        EngineSetRemoteNotificationError(PlatformError{"NSCocoaErrorDomain", 3000, c.description});
        EXPECT_EQ(GetNotificationStore().RegistrationError(), c.stored) << c.name;
    }
}

TEST_F(NotificationStoreTest, EachTokenReplacesTheOneBefore)
{
    NotificationStore& store = GetNotificationStore();
    EXPECT_EQ(store.DeviceToken(), nullptr);
    const DataBuffer first = *DataBuffer::FromHexString("0a1b2c3d");
    const DataBuffer second = *DataBuffer::FromHexString("ffee");
    EngineSetDeviceToken(first);
    ASSERT_NE(store.DeviceToken(), nullptr);
    EXPECT_EQ(store.DeviceToken()->HexString(), "0a1b2c3d");
    EngineSetDeviceToken(second);
    EXPECT_EQ(store.DeviceToken()->HexString(), "ffee");
    // A failure later leaves the token alone, and a token leaves the error.
    EngineSetRemoteNotificationError(PlatformError{});
    EXPECT_EQ(store.DeviceToken()->HexString(), "ffee");
    EngineSetDeviceToken(first);
    EXPECT_EQ(store.RegistrationError(), "unknown error");
}

TEST_F(NotificationStoreTest, QueuesKeepOwnCopiesInArrivalOrder)
{
    NotificationStore& store = GetNotificationStore();
    LocalNotification local;
    local.alertBody = "first";
    EngineQueueLocalNotification(local);
    local.alertBody = "second";
    local.userInfo = Json(R"({"k":1})");
    EngineQueueLocalNotification(local);
    local.alertBody = "changed after queueing";

    PayloadValue payload = Json(R"({"aps":{"alert":"push"},"id":5})");
    EngineQueueRemoteNotification(payload);
    payload.Set("id", PayloadValue::Integer(6));
    EngineQueueRemoteNotification(payload);

    ASSERT_EQ(store.LocalNotificationCount(), 2u);
    EXPECT_EQ(store.LocalNotificationAt(0)->alertBody, "first");
    EXPECT_EQ(store.LocalNotificationAt(1)->alertBody, "second");
    EXPECT_EQ(store.LocalNotificationAt(1)->userInfo.ToJSON(), R"({"k":1})");
    EXPECT_EQ(store.LocalNotificationAt(2), nullptr);
    ASSERT_EQ(store.RemoteNotificationCount(), 2u);
    EXPECT_EQ(store.RemoteNotificationAt(0)->userInfo->ToJSON(), R"({"id":5})");
    EXPECT_EQ(store.RemoteNotificationAt(1)->userInfo->ToJSON(), R"({"id":6})");
    EXPECT_EQ(store.RemoteNotificationAt(1)->alertBody, "push");
}

TEST(NotificationScriptCalls, ThePlayerBindsThemWithItsOwnCalls)
{
    // The bindings go with the engine run, not on into later tests.
    EngineRunScope run;
    RegisterPlayerInternalCalls();
    for (const char* lookup : {"OrvelEngine.NotificationServices::get_localNotificationCount()",
                               "OrvelEngine.NotificationServices::GetRemoteNotificationHandle(System.Int32)",
                               "OrvelEngine.NotificationServices::get_deviceToken()",
                               "OrvelEngine.NotificationServices::get_registrationError()",
                               "OrvelEngine.LocalNotification::set_repeatCalendar(System.IntPtr,OrvelEngine.CalendarIdentifier)",
                               "OrvelEngine.RemoteNotification::GetUserInfoJSON(System.IntPtr)"})
        EXPECT_NE(ResolveInternalCallEntry(lookup), nullptr) << lookup;
}
} // namespace
