// The application's notification calls on this platform: what scheduling,
// cancelling and registering record, and how deliveries reach the delegate.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "Platform/UIKit/ApplicationNotifications.h"

namespace
{
// Drives the application's notification calls and compares what they leave behind: the schedule,
// the presented list, the registration state and the lines a recording delegate collects. The
// delegate turns each callback into one string, a kind word followed by the content, so a single
// vector comparison checks kind, content and order together. The fixture resets the shared state
// and installs the delegate before a test, then detaches it afterwards. Tests build their
// notifications with At and read the schedule back through ScheduledBodies.
class RecordingNotificationDelegate : public ApplicationNotificationDelegate
{
public:
    void DidReceiveLocalNotification(const LocalNotification& n) override { events.push_back("local " + n.alertBody); }
    void DidReceiveRemoteNotification(const PayloadValue& p) override { events.push_back("remote " + p.ToJSON()); }
    void DidRegisterForRemoteNotifications(const DataBuffer& t) override { events.push_back("token " + t.HexString()); }
    void DidFailToRegisterForRemoteNotifications(const PlatformError& e) override
    {
        events.push_back("failed " + e.localizedDescription.value_or("(none)"));
    }
    std::vector<std::string> events;
};

class ApplicationNotificationsTest : public ::testing::Test
{
protected:
    // The schedule and the registration are reached through free functions and outlive a test, so
    // they are cleared first; a leftover entry would show up in the next comparison.
    void SetUp() override
    {
        ResetApplicationNotifications();
        SetApplicationNotificationDelegate(&m_Delegate);
    }
    void TearDown() override
    {
        // The delegate is a member of the fixture and dies with it, so the pointer has to be
        // withdrawn here or a later delivery would call a destroyed object.
        SetApplicationNotificationDelegate(nullptr);
        ResetApplicationNotifications();
    }
    // Fields not named here keep their defaults, so two calls with the same arguments give equal
    // notifications. The cancelling and delivery tests depend on that: they build the value again
    // instead of keeping the one scheduled.
    static LocalNotification At(double fireDate, const char* body, int32_t repeat = kCalendarUnitNone)
    {
        LocalNotification n;
        n.fireDate = fireDate;
        n.alertBody = body;
        n.repeatInterval = repeat;
        return n;
    }
    // Keeps the order in which the schedule is returned and does not sort, so comparing the bodies
    // also checks the fire date order.
    static std::vector<std::string> ScheduledBodies()
    {
        std::vector<std::string> bodies;
        for (const LocalNotification& n : ScheduledLocalNotifications())
            bodies.push_back(n.alertBody);
        return bodies;
    }
    RecordingNotificationDelegate m_Delegate;
};

TEST_F(ApplicationNotificationsTest, ScheduledNotificationsWaitInFireDateOrderUntilCancelled)
{
    ScheduleLocalNotification(At(300, "c"));
    ScheduleLocalNotification(At(100, "a"));
    ScheduleLocalNotification(At(200, "b"));
    ScheduleLocalNotification(At(200, "b2")); // same time: after the earlier one
    EXPECT_EQ(ScheduledBodies(), (std::vector<std::string>{"a", "b", "b2", "c"}));
    EXPECT_TRUE(m_Delegate.events.empty());

    // Both "b" and "b2" fire at 200; the body tells them apart, so only the equal one goes.
    CancelLocalNotification(At(200, "b"));
    EXPECT_EQ(ScheduledBodies(), (std::vector<std::string>{"a", "b2", "c"}));
    CancelLocalNotification(At(999, "a")); // not equal: nothing cancelled
    EXPECT_EQ(ScheduledBodies().size(), 3u);
    CancelAllLocalNotifications();
    EXPECT_TRUE(ScheduledLocalNotifications().empty());
}

TEST_F(ApplicationNotificationsTest, AFireDateThatIsNotFiniteIsRefusedAndTheRestStayOrderedAndCancellable)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // One valid date goes in before the refused ones and two after. NaN compares false with every
    // number, so if it got into the schedule, the later insertions at 100 and 300 could land in
    // the wrong place.
    ScheduleLocalNotification(At(200, "b"));
    testing::internal::CaptureStderr();
    ScheduleLocalNotification(At(kNaN, "nan"));
    ScheduleLocalNotification(At(kInfinity, "later"));
    ScheduleLocalNotification(At(-kInfinity, "sooner"));
    // Ends the capture, which covers just the three refused calls, so the text must hold one
    // message for each of them.
    const std::string said = testing::internal::GetCapturedStderr();
    ScheduleLocalNotification(At(100, "a"));
    ScheduleLocalNotification(At(300, "c"));
    EXPECT_EQ(ScheduledBodies(), (std::vector<std::string>{"a", "b", "c"}));
    for (const char* body : {"nan", "later", "sooner"})
    {
        EXPECT_NE(said.find(std::string("local notification \"") + body + "\": its fire date is not finite"),
                  std::string::npos)
            << said;
    }
    EXPECT_TRUE(m_Delegate.events.empty()) << "a refused notification is not presented either";
    // Cancelling goes by equality, and NaN is not equal even to itself, so an entry with such a
    // date could stay behind here.
    for (const LocalNotification& n : ScheduledLocalNotifications())
        CancelLocalNotification(n);
    EXPECT_TRUE(ScheduledLocalNotifications().empty());
}

TEST_F(ApplicationNotificationsTest, WithoutAFireDateOrPresentedNowTheDelegateHearsItAtOnce)
{
    // Built by hand because At always sets a fire date, and this case needs it left unset.
    LocalNotification now;
    now.alertBody = "now";
    ScheduleLocalNotification(now);
    // The fire date of 500 plays no part: presenting goes straight to the delegate and adds
    // nothing to the schedule.
    PresentLocalNotificationNow(At(500, "also now"));
    EXPECT_EQ(m_Delegate.events, (std::vector<std::string>{"local now", "local also now"}));
    EXPECT_TRUE(ScheduledLocalNotifications().empty());
    EXPECT_EQ(PresentedLocalNotifications().size(), 2u);
}

TEST_F(ApplicationNotificationsTest, DeliveryTakesAOneShotOffTheScheduleAndKeepsARepeatingOne)
{
    // The two share the fire date 100, so delivering one must not take the other along.
    ScheduleLocalNotification(At(100, "once"));
    ScheduleLocalNotification(At(100, "daily", kCalendarUnitDay));
    DeliverLocalNotification(At(100, "once"));
    DeliverLocalNotification(At(100, "daily", kCalendarUnitDay));
    EXPECT_EQ(ScheduledBodies(), (std::vector<std::string>{"daily"}));
    EXPECT_EQ(m_Delegate.events, (std::vector<std::string>{"local once", "local daily"}));
}

TEST_F(ApplicationNotificationsTest, RegistrationRecordsTheTypesAndTheAnswerArrivesByDelivery)
{
    EXPECT_EQ(EnabledRemoteNotificationTypes(), kRemoteNotificationTypeNone);
    // The 0x100 bit is absent from the mask read back below: only the alert and badge bits are
    // recorded.
    RegisterForRemoteNotificationTypes(kRemoteNotificationTypeAlert | kRemoteNotificationTypeBadge | 0x100);
    EXPECT_EQ(EnabledRemoteNotificationTypes(), kRemoteNotificationTypeAlert | kRemoteNotificationTypeBadge);
    EXPECT_EQ(RemoteNotificationRegistrationCount(), 1);
    EXPECT_TRUE(m_Delegate.events.empty()); // no answer on its own

    DeliverDeviceToken(*DataBuffer::FromHexString("c0ffee"));
    DeliverRegistrationFailure(PlatformError{"NSCocoaErrorDomain", 3010, std::string("not supported in the simulator")});
    // A default error carries no description, so the delegate records its fallback "(none)".
    DeliverRegistrationFailure(PlatformError{});
    DeliverRemoteNotification(PayloadValue::Dictionary({{"aps", PayloadValue::Dictionary({{"badge", PayloadValue::Integer(2)}})}}));
    EXPECT_EQ(m_Delegate.events, (std::vector<std::string>{"token c0ffee", "failed not supported in the simulator", "failed (none)",
                                                           R"(remote {"aps":{"badge":2}})"}));
    UnregisterForRemoteNotifications();
    EXPECT_EQ(EnabledRemoteNotificationTypes(), kRemoteNotificationTypeNone);
}

TEST_F(ApplicationNotificationsTest, WithoutADelegateDeliveriesAreDropped)
{
    // m_Delegate itself still exists, so its empty event list shows that no delivery went through
    // the pointer set earlier.
    SetApplicationNotificationDelegate(nullptr);
    DeliverDeviceToken(*DataBuffer::FromHexString("00"));
    DeliverRemoteNotification(PayloadValue::Dictionary());
    DeliverRegistrationFailure(PlatformError{});
    DeliverLocalNotification(At(1, "x"));
    EXPECT_TRUE(m_Delegate.events.empty());
    EXPECT_EQ(PresentedLocalNotifications().size(), 1u); // the system still showed it
}

TEST_F(ApplicationNotificationsTest, BadgeNumberIsKept)
{
    SetApplicationIconBadgeNumber(5);
    EXPECT_EQ(ApplicationIconBadgeNumber(), 5);
    // Zero is stored like any other number, which is how a badge is cleared after the 5.
    SetApplicationIconBadgeNumber(0);
    EXPECT_EQ(ApplicationIconBadgeNumber(), 0);
}
} // namespace
