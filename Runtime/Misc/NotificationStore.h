#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform/Foundation/DataBuffer.h"
#include "Platform/Foundation/PayloadValue.h"
#include "Platform/Foundation/PlatformError.h"
#include "Platform/UIKit/LocalNotification.h"
#include "Runtime/Misc/RemoteNotification.h"

// What the platform delivered about notifications, kept until scripts ask:
// the local and remote notifications received (in arrival order), the device
// token of the last successful push registration and the text of the last
// failed one. Nothing empties the queues but the scripts' own clear calls;
// each token or error replaces the one before. Main thread only.
class NotificationStore
{
public:
    void QueueLocalNotification(const LocalNotification& notification);
    void QueueRemoteNotification(const PayloadValue& payload);
    void StoreDeviceToken(const DataBuffer& token);
    // The error's description, or "unknown error" when it has none.
    void StoreRegistrationError(const PlatformError& error);

    size_t LocalNotificationCount() const { return m_Local.size(); }
    // Null past the end.
    const LocalNotification* LocalNotificationAt(size_t index) const;
    void ClearLocalNotifications() { m_Local.clear(); }

    size_t RemoteNotificationCount() const { return m_Remote.size(); }
    const RemoteNotification* RemoteNotificationAt(size_t index) const;
    void ClearRemoteNotifications() { m_Remote.clear(); }

    // Null until a registration succeeded.
    const DataBuffer* DeviceToken() const { return m_DeviceToken ? &*m_DeviceToken : nullptr; }
    // Empty until a registration failed.
    const std::string& RegistrationError() const { return m_RegistrationError; }

    void Reset();

private:
    std::vector<std::unique_ptr<LocalNotification>> m_Local;
    std::vector<RemoteNotification> m_Remote;
    std::optional<DataBuffer> m_DeviceToken;
    std::string m_RegistrationError;
};

NotificationStore& GetNotificationStore();

// The shell's entry points: the application delegate hands in what it
// receives, also for a notification found in the launch options.
void EngineQueueLocalNotification(const LocalNotification& notification);
void EngineQueueRemoteNotification(const PayloadValue& payload);
void EngineSetDeviceToken(const DataBuffer& token);
void EngineSetRemoteNotificationError(const PlatformError& error);

// Binds the notification script calls ("OrvelEngine.NotificationServices::",
// "OrvelEngine.LocalNotification::", "OrvelEngine.RemoteNotification::").
void RegisterNotificationInternalCalls();
