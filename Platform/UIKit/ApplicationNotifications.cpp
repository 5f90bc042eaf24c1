/*
 * Keeps one process-wide record of local notifications, remote registration state and the badge
 * number, and passes incoming events on to an installed delegate. Dated notifications wait in a
 * list sorted by fire date; no timer runs here, so one is presented only when a caller hands it to
 * a deliver or present function. Those paths, and scheduling without a date, end in Present, which
 * records the notification and then calls the delegate. One mutex guards the whole record and is
 * released before a delegate is called.
 */
#include "Platform/UIKit/ApplicationNotifications.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace
{
// The mutex is not recursive: code that holds it must not call another function here that locks
// it.
struct NotificationRecords
{
    std::mutex lock;
    // Borrowed, not owned: whoever installs the delegate keeps it alive, or installs null before
    // destroying it.
    ApplicationNotificationDelegate* delegate = nullptr;
    std::vector<LocalNotification> scheduled;
    std::vector<LocalNotification> presented;
    int32_t enabledTypes = kRemoteNotificationTypeNone;
    int32_t registrations = 0;
    int32_t badgeNumber = 0;
};

// The static is built on the first call, so the record is usable even during another file's static
// initialization. The reference comes back unlocked; callers take the lock before touching the
// other fields.
NotificationRecords& Records()
{
    static NotificationRecords s_Records;
    return s_Records;
}

// Copies the pointer under the lock and lets go on return, so the caller can run the delegate
// unlocked.
ApplicationNotificationDelegate* CurrentDelegate()
{
    std::lock_guard<std::mutex> lock(Records().lock);
    return Records().delegate;
}

// Recording comes first, so a delegate that asks for the presented list already finds this
// notification in it. With no delegate it is still recorded.
void Present(const LocalNotification& notification)
{
    {
        // The inner block ends the lock early: CurrentDelegate locks the same mutex again and
        // would otherwise block on it.
        std::lock_guard<std::mutex> lock(Records().lock);
        Records().presented.push_back(notification);
    }
    // The delegate runs outside the lock: it may schedule or cancel.
    if (ApplicationNotificationDelegate* delegate = CurrentDelegate())
        delegate->DidReceiveLocalNotification(notification);
}
} // namespace

void SetApplicationNotificationDelegate(ApplicationNotificationDelegate* delegate)
{
    std::lock_guard<std::mutex> lock(Records().lock);
    Records().delegate = delegate;
}

ApplicationNotificationDelegate* GetApplicationNotificationDelegate()
{
    return CurrentDelegate();
}

void ScheduleLocalNotification(const LocalNotification& notification)
{
    // An undated notification skips the scheduled list, so a later cancel has nothing to remove,
    // and its repeat interval plays no part.
    if (!notification.fireDate)
    {
        Present(notification);
        return;
    }
    // A NaN date would break the schedule's order and never compare equal to
    // itself, so it could not be cancelled; an infinite one would never fire.
    if (!std::isfinite(*notification.fireDate))
    {
        std::fprintf(stderr, "Could not schedule the local notification \"%s\": its fire date is not finite\n",
                     notification.alertBody.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(Records().lock);
    std::vector<LocalNotification>& scheduled = Records().scheduled;
    // Finds the first entry strictly later than the new date, so equal dates keep their scheduling
    // order: a new 20 in 10, 20, 20, 30 goes just before the 30. The search relies on the list
    // being sorted already. Entries in the list have a date, so value_or's 0.0 is not used.
    auto later = std::upper_bound(scheduled.begin(), scheduled.end(), *notification.fireDate,
                                  [](double date, const LocalNotification& n) { return date < n.fireDate.value_or(0.0); });
    scheduled.insert(later, notification);
}

void PresentLocalNotificationNow(const LocalNotification& notification)
{
    Present(notification);
}

void CancelLocalNotification(const LocalNotification& notification)
{
    std::lock_guard<std::mutex> lock(Records().lock);
    // Equality covers every field, so a copy changed after scheduling, even in its badge number,
    // matches nothing and the list stays as it was.
    std::erase(Records().scheduled, notification);
}

void CancelAllLocalNotifications()
{
    std::lock_guard<std::mutex> lock(Records().lock);
    Records().scheduled.clear();
}

std::vector<LocalNotification> ScheduledLocalNotifications()
{
    std::lock_guard<std::mutex> lock(Records().lock);
    return Records().scheduled;
}

std::vector<LocalNotification> PresentedLocalNotifications()
{
    std::lock_guard<std::mutex> lock(Records().lock);
    return Records().presented;
}

void RegisterForRemoteNotificationTypes(int32_t types)
{
    std::lock_guard<std::mutex> lock(Records().lock);
    // The new types replace the earlier ones instead of adding to them, and bits outside the four
    // known ones are dropped: 19 (16 + 2 + 1) is kept as 3.
    Records().enabledTypes = types & (kRemoteNotificationTypeBadge | kRemoteNotificationTypeSound | kRemoteNotificationTypeAlert |
                                      kRemoteNotificationTypeNewsstandContentAvailability);
    // Counts calls, whatever the types; unregistering does not lower it.
    ++Records().registrations;
}

void UnregisterForRemoteNotifications()
{
    std::lock_guard<std::mutex> lock(Records().lock);
    Records().enabledTypes = kRemoteNotificationTypeNone;
}

int32_t EnabledRemoteNotificationTypes()
{
    std::lock_guard<std::mutex> lock(Records().lock);
    return Records().enabledTypes;
}

int32_t RemoteNotificationRegistrationCount()
{
    std::lock_guard<std::mutex> lock(Records().lock);
    return Records().registrations;
}

void SetApplicationIconBadgeNumber(int32_t number)
{
    std::lock_guard<std::mutex> lock(Records().lock);
    Records().badgeNumber = number;
}

int32_t ApplicationIconBadgeNumber()
{
    std::lock_guard<std::mutex> lock(Records().lock);
    return Records().badgeNumber;
}

void DeliverLocalNotification(const LocalNotification& notification)
{
    // A repeating notification stays scheduled for its next delivery. Otherwise one equal entry is
    // removed, not all as in a cancel: of two identical entries, one delivery leaves the second. A
    // notification that was not scheduled is presented all the same.
    if (notification.repeatInterval == kCalendarUnitNone)
    {
        std::lock_guard<std::mutex> lock(Records().lock);
        std::vector<LocalNotification>& scheduled = Records().scheduled;
        auto found = std::find(scheduled.begin(), scheduled.end(), notification);
        if (found != scheduled.end())
            scheduled.erase(found);
    }
    Present(notification);
}

void DeliverRemoteNotification(const PayloadValue& payload)
{
    // Unlike a local notification, a payload leaves no record: without a delegate it is gone.
    if (ApplicationNotificationDelegate* delegate = CurrentDelegate())
        delegate->DidReceiveRemoteNotification(payload);
}

void DeliverDeviceToken(const DataBuffer& deviceToken)
{
    if (ApplicationNotificationDelegate* delegate = CurrentDelegate())
        delegate->DidRegisterForRemoteNotifications(deviceToken);
}

void DeliverRegistrationFailure(const PlatformError& error)
{
    // The enabled types stay as registered after a failure; only unregistering, a new registration
    // or a reset changes them.
    if (ApplicationNotificationDelegate* delegate = CurrentDelegate())
        delegate->DidFailToRegisterForRemoteNotifications(error);
}

void ResetApplicationNotifications()
{
    std::lock_guard<std::mutex> lock(Records().lock);
    NotificationRecords& records = Records();
    records.scheduled.clear();
    records.presented.clear();
    records.enabledTypes = kRemoteNotificationTypeNone;
    records.registrations = 0;
    records.badgeNumber = 0;
}
