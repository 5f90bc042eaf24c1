#pragma once
#include "Platform/UIKit/ApplicationNotifications.h"

// Names the application delegate posts under, with itself as the object.
extern const char* const kOrvelDidReceiveLocalNotification;
extern const char* const kOrvelDidReceiveRemoteNotification;
extern const char* const kOrvelDidRegisterForRemoteNotificationsWithDeviceToken;
extern const char* const kOrvelDidFailToRegisterForRemoteNotificationsWithError;

// The application delegate's notification methods. Each received item is
// first announced to the rest of the process through the default
// notification center (user info: the LocalNotification, the payload
// PayloadValue, the token DataBuffer or the PlatformError), then handed to
// the engine, which keeps it for scripts. While it lives, the object is the
// application's notification delegate.
class AppControllerNotifications : public ApplicationNotificationDelegate
{
public:
    // `applicationDelegate` is the object the posts carry.
    explicit AppControllerNotifications(const void* applicationDelegate);
    ~AppControllerNotifications() override;
    AppControllerNotifications(const AppControllerNotifications&) = delete;
    AppControllerNotifications& operator=(const AppControllerNotifications&) = delete;

    void DidReceiveLocalNotification(const LocalNotification& notification) override;
    void DidReceiveRemoteNotification(const PayloadValue& payload) override;
    void DidRegisterForRemoteNotifications(const DataBuffer& deviceToken) override;
    void DidFailToRegisterForRemoteNotifications(const PlatformError& error) override;

    // The first step of launch: a notification the application was launched
    // for goes straight to the engine (the local one first), so scripts see
    // it from their first frame. Nothing is posted.
    void QueueLaunchNotifications(const NotificationLaunchOptions& options);

private:
    const void* m_ApplicationDelegate;
};
