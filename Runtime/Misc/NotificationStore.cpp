/*
 * Passes each delivery from the free Engine functions to one process-wide store, where it waits
 * until a reader fetches it by index or accessor. Local fire dates are checked and remote payloads
 * parsed on the way in, so readers do neither. The token and the error text are independent:
 * storing one leaves the other in place.
 */
#include "Runtime/Misc/NotificationStore.h"
#include <cmath>
#include "Runtime/Core/Logging/LogAssert.h"

void NotificationStore::QueueLocalNotification(const LocalNotification& notification)
{
    auto queued = std::make_unique<LocalNotification>(notification);
    // Scripts read a missing date as NaN; a date that is not finite could not
    // be scheduled or matched again, so it is kept as no date at all.
    if (queued->fireDate && !std::isfinite(*queued->fireDate))
    {
        ErrorString("Received a local notification whose fire date is not finite; it is kept without a date");
        queued->fireDate.reset();
    }
    m_Local.push_back(std::move(queued));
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
    // Each entry is its own heap object, so the returned pointer survives later queueing, which
    // moves only the owning pointers; clearing the list ends it.
    return index < m_Local.size() ? m_Local[index].get() : nullptr;
}

const RemoteNotification* NotificationStore::RemoteNotificationAt(size_t index) const
{
    // Points into the vector's own storage, so use it before another remote notification is queued
    // or the list is cleared. With two entries, index 2 gives null.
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
    // Constructed on the first call, so it needs no start-up order.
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
