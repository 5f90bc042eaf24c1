#pragma once
#include <cstdint>
#include <optional>
#include <vector>
#include "Platform/Foundation/DataBuffer.h"
#include "Platform/Foundation/PayloadValue.h"
#include "Platform/Foundation/PlatformError.h"
#include "Platform/UIKit/LocalNotification.h"

// The application's side of notifications. There is no notification service
// on this platform, so the calls below are kept: scheduled notifications and
// registration requests are recorded, and what the system would send back
// (a fired notification, a push payload, a device token, a refused
// registration) is handed in through the Deliver functions, which tests and
// tools call. Main thread only, like the calls they stand for.

// What the user allows remote notifications to do (bits).
enum RemoteNotificationType : int32_t
{
    kRemoteNotificationTypeNone = 0,
    kRemoteNotificationTypeBadge = 1 << 0,
    kRemoteNotificationTypeSound = 1 << 1,
    kRemoteNotificationTypeAlert = 1 << 2,
    kRemoteNotificationTypeNewsstandContentAvailability = 1 << 3,
};

// The application delegate's notification methods. The shell installs one.
class ApplicationNotificationDelegate
{
public:
    virtual ~ApplicationNotificationDelegate() = default;
    virtual void DidReceiveLocalNotification(const LocalNotification& notification) = 0;
    virtual void DidReceiveRemoteNotification(const PayloadValue& payload) = 0;
    virtual void DidRegisterForRemoteNotifications(const DataBuffer& deviceToken) = 0;
    virtual void DidFailToRegisterForRemoteNotifications(const PlatformError& error) = 0;
};

// The delegate that deliveries go to; null drops them.
void SetApplicationNotificationDelegate(ApplicationNotificationDelegate* delegate);
ApplicationNotificationDelegate* GetApplicationNotificationDelegate();

// The notifications a launch was started for (the launch options' local and
// remote notification entries).
struct NotificationLaunchOptions
{
    std::optional<LocalNotification> localNotification;
    std::optional<PayloadValue> remoteNotification;
};

// Scheduling. A notification with a fire date joins the scheduled list in
// fire-date order; one without a fire date is presented at once.
void ScheduleLocalNotification(const LocalNotification& notification);
// Presents the notification now: the delegate receives it, since the
// application is running.
void PresentLocalNotificationNow(const LocalNotification& notification);
// Removes every scheduled notification equal to the given one.
void CancelLocalNotification(const LocalNotification& notification);
void CancelAllLocalNotifications();
std::vector<LocalNotification> ScheduledLocalNotifications();
// Every notification presented so far (at once or through delivery), in order.
std::vector<LocalNotification> PresentedLocalNotifications();

// Remote notification registration. The request is recorded and the types
// count as enabled; the answer (a token or a failure) arrives through
// DeliverDeviceToken or DeliverRegistrationFailure.
void RegisterForRemoteNotificationTypes(int32_t types);
void UnregisterForRemoteNotifications();
int32_t EnabledRemoteNotificationTypes();
// How many registration requests were made since the last reset.
int32_t RemoteNotificationRegistrationCount();

void SetApplicationIconBadgeNumber(int32_t number);
int32_t ApplicationIconBadgeNumber();

// What the system would do. A delivered local notification that does not
// repeat leaves the scheduled list; it is recorded as presented and reaches
// the delegate.
void DeliverLocalNotification(const LocalNotification& notification);
void DeliverRemoteNotification(const PayloadValue& payload);
void DeliverDeviceToken(const DataBuffer& deviceToken);
void DeliverRegistrationFailure(const PlatformError& error);

// Forgets every record (scheduled, presented, registrations, badge); the
// delegate stays.
void ResetApplicationNotifications();
