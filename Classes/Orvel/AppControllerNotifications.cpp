/*
 * Passes the platform's local and remote notification callbacks on to two receivers, observers in
 * the process and the engine's store. Each callback gives both the same argument, and the post
 * comes first, so it is made before the engine has the item. Notifications from launch options
 * take a separate path that reaches only the engine. The object connects itself to the application
 * when constructed and disconnects when destroyed.
 */
#include "Classes/Orvel/AppControllerNotifications.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Misc/NotificationStore.h"

const char* const kOrvelDidReceiveLocalNotification = "kOrvelDidReceiveLocalNotification";
const char* const kOrvelDidReceiveRemoteNotification = "kOrvelDidReceiveRemoteNotification";
const char* const kOrvelDidRegisterForRemoteNotificationsWithDeviceToken = "kOrvelDidRegisterForRemoteNotificationsWithDeviceToken";
const char* const kOrvelDidFailToRegisterForRemoteNotificationsWithError = "kOrvelDidFailToRegisterForRemoteNotificationsWithError";

AppControllerNotifications::AppControllerNotifications(const void* applicationDelegate)
    : m_ApplicationDelegate(applicationDelegate)
{
    // Takes the place of whichever delegate was set before.
    SetApplicationNotificationDelegate(this);
}

AppControllerNotifications::~AppControllerNotifications()
{
    // Clears the slot only if this object still holds it. If a second instance has been
    // constructed since, destroying the first leaves the second connected.
    if (GetApplicationNotificationDelegate() == this)
        SetApplicationNotificationDelegate(nullptr);
}

void AppControllerNotifications::DidReceiveLocalNotification(const LocalNotification& notification)
{
    NotificationCenter::Default().Post(kOrvelDidReceiveLocalNotification, m_ApplicationDelegate, notification);
    EngineQueueLocalNotification(notification);
}

void AppControllerNotifications::DidReceiveRemoteNotification(const PayloadValue& payload)
{
    NotificationCenter::Default().Post(kOrvelDidReceiveRemoteNotification, m_ApplicationDelegate, payload);
    EngineQueueRemoteNotification(payload);
}

void AppControllerNotifications::DidRegisterForRemoteNotifications(const DataBuffer& deviceToken)
{
    NotificationCenter::Default().Post(kOrvelDidRegisterForRemoteNotificationsWithDeviceToken, m_ApplicationDelegate, deviceToken);
    EngineSetDeviceToken(deviceToken);
}

void AppControllerNotifications::DidFailToRegisterForRemoteNotifications(const PlatformError& error)
{
    NotificationCenter::Default().Post(kOrvelDidFailToRegisterForRemoteNotificationsWithError, m_ApplicationDelegate, error);
    EngineSetRemoteNotificationError(error);
}

void AppControllerNotifications::QueueLaunchNotifications(const NotificationLaunchOptions& options)
{
    // The two options are independent: either, both or neither may be present, and an absent one
    // queues nothing.
    if (options.localNotification)
        EngineQueueLocalNotification(*options.localNotification);
    if (options.remoteNotification)
        EngineQueueRemoteNotification(*options.remoteNotification);
}
