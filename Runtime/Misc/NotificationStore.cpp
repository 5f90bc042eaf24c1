#include "Runtime/Misc/NotificationStore.h"

void NotificationStore::QueueLocalNotification(const LocalNotification& notification)
{
    m_Local.push_back(std::make_unique<LocalNotification>(notification));
}

void NotificationStore::QueueRemoteNotification(const PayloadValue& payload)
{
    m_Remote.push_back(ParseRemoteNotification(payload));
}

void NotificationStore::StoreDeviceToken(const DataBuffer& token)
{
    m_DeviceToken = token;
}

void NotificationStore::StoreRegistrationError(const PlatformError& error)
{
    // An empty description would read as "no failure" to scripts.
    if (error.localizedDescription && !error.localizedDescription->empty())
        m_RegistrationError = *error.localizedDescription;
    else
        m_RegistrationError = "unknown error";
}

const LocalNotification* NotificationStore::LocalNotificationAt(size_t index) const
{
    return index < m_Local.size() ? m_Local[index].get() : nullptr;
}

const RemoteNotification* NotificationStore::RemoteNotificationAt(size_t index) const
{
    return index < m_Remote.size() ? &m_Remote[index] : nullptr;
}

void NotificationStore::Reset()
{
    m_Local.clear();
    m_Remote.clear();
    m_DeviceToken.reset();
    m_RegistrationError.clear();
}

NotificationStore& GetNotificationStore()
{
    static NotificationStore s_Store;
    return s_Store;
}

void EngineQueueLocalNotification(const LocalNotification& notification)
{
    GetNotificationStore().QueueLocalNotification(notification);
}

void EngineQueueRemoteNotification(const PayloadValue& payload)
{
    GetNotificationStore().QueueRemoteNotification(payload);
}

void EngineSetDeviceToken(const DataBuffer& token)
{
    GetNotificationStore().StoreDeviceToken(token);
}

void EngineSetRemoteNotificationError(const PlatformError& error)
{
    GetNotificationStore().StoreRegistrationError(error);
}
