// Native bodies of the notification script calls. A script LocalNotification
// or RemoteNotification owns a native copy through an opaque handle: the
// services hand out new copies of the queued records, and the script object
// frees its copy with Destroy. Calendars cross as the scripts' numbers,
// converted through the device's calendar tables.
#include <cmath>
#include <cstring>
#include <limits>
#include "Platform/UIKit/ApplicationNotifications.h"
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/NotificationCalendars.h"
#include "Runtime/Misc/NotificationStore.h"

namespace
{
// The way from a script's handle to its native copy. Null raises a script exception before the
// dereference; any other value is cast without a check, so a remote notification's handle must not
// be passed here.
LocalNotification& LocalOf(void* handle)
{
    if (handle == nullptr)
        ThrowNullReferenceException("The local notification has been destroyed.");
    return *static_cast<LocalNotification*>(handle);
}

// The same for remote notifications, but read-only: scripts have getters for them and no setters.
const RemoteNotification& RemoteOf(void* handle)
{
    if (handle == nullptr)
        ThrowNullReferenceException("The remote notification has been destroyed.");
    return *static_cast<const RemoteNotification*>(handle);
}

// Empty text reads as null in scripts, so a field that was never set and one set to an empty
// string look the same to them.
ScriptingStringPtr TextOrNull(const std::string& text)
{
    return text.empty() ? nullptr : NewScriptStringWithLength(text.data(), static_cast<int32_t>(text.size()));
}

// Unlike TextOrNull, passes an empty text on to the runtime as a string instead of turning it into
// null.
ScriptingStringPtr Text(const std::string& text)
{
    return NewScriptStringWithLength(text.data(), static_cast<int32_t>(text.size()));
}

// Built from the counted size, so a NUL inside the script's text does not cut it short.
std::string Utf8(ScriptingStringPtr text)
{
    const EngineString utf8 = ScriptStringToUtf8(text);
    return std::string(utf8.c_str(), utf8.size());
}

// Turns a script index into a container index, or raises a script exception. With a count of 3,
// indices 0 to 2 pass while -1 and 3 throw; with a count of 0 every index throws.
size_t CheckedIndex(int32_t index, size_t count)
{
    if (index < 0 || static_cast<size_t>(index) >= count)
        ThrowOrvelException("Index out of bounds.");
    return static_cast<size_t>(index);
}

ScriptingStringPtr UserInfoJSON(const std::optional<PayloadValue>& userInfo)
{
    if (!userInfo || !userInfo->IsDictionary())
        return nullptr;
    return Text(userInfo->ToJSON());
}

// ---- NotificationServices ----

int32_t Services_get_localNotificationCount()
{
    return static_cast<int32_t>(GetNotificationStore().LocalNotificationCount());
}

// The script side owns the returned copy and must give it back through Local_Destroy. As a
// separate object it outlives a later clearing of the store.
void* Services_GetLocalNotificationHandle(int32_t index)
{
    NotificationStore& store = GetNotificationStore();
    // The index is checked before the store is asked for the record and before anything is
    // allocated, so a bad index leaks nothing.
    return new LocalNotification(*store.LocalNotificationAt(CheckedIndex(index, store.LocalNotificationCount())));
}

void Services_ClearLocalNotifications()
{
    GetNotificationStore().ClearLocalNotifications();
}

int32_t Services_get_remoteNotificationCount()
{
    return static_cast<int32_t>(GetNotificationStore().RemoteNotificationCount());
}

// Works like the local variant, but the copy is of another type and has to be freed with
// Remote_Destroy.
void* Services_GetRemoteNotificationHandle(int32_t index)
{
    NotificationStore& store = GetNotificationStore();
    return new RemoteNotification(*store.RemoteNotificationAt(CheckedIndex(index, store.RemoteNotificationCount())));
}

void Services_ClearRemoteNotifications()
{
    GetNotificationStore().ClearRemoteNotifications();
}

// Null when the store has no token; otherwise a new script byte array on each call, so a script
// that changes the array does not change the stored token.
ScriptingArrayPtr Services_get_deviceToken()
{
    const DataBuffer* token = GetNotificationStore().DeviceToken();
    if (token == nullptr)
        return nullptr;
    ScriptClass byteClass = FindScriptClassInImage(ScriptRuntimeCorlib(), "System", "Byte");
    ScriptingArrayPtr bytes = NewScriptArray(byteClass, static_cast<int32_t>(token->Size()));
    if (bytes == nullptr)
        return nullptr;
    // An empty token still gives an array, one of length 0. It has no element 0 whose address
    // could be taken, so the copy is skipped. The last argument, 1, is the size of an element in
    // bytes.
    if (!token->Empty())
        std::memcpy(ScriptArrayElementAddress(bytes, 0, 1), token->Bytes().data(), token->Size());
    return bytes;
}

// Null means that no error text is stored.
ScriptingStringPtr Services_get_registrationError()
{
    return TextOrNull(GetNotificationStore().RegistrationError());
}

void Services_RegisterForRemoteNotificationTypes(int32_t types)
{
    RegisterForRemoteNotificationTypes(types);
}

void Services_UnregisterForRemoteNotifications()
{
    UnregisterForRemoteNotifications();
}

int32_t Services_get_enabledRemoteNotificationTypes()
{
    return EnabledRemoteNotificationTypes();
}

// The handle is only borrowed for the call: the script object still owns its copy and still has to
// destroy it. The same holds for presenting and cancelling below.
void Services_ScheduleLocalNotification(void* handle)
{
    ScheduleLocalNotification(LocalOf(handle));
}

void Services_PresentLocalNotificationNow(void* handle)
{
    PresentLocalNotificationNow(LocalOf(handle));
}

void Services_CancelLocalNotification(void* handle)
{
    CancelLocalNotification(LocalOf(handle));
}

void Services_CancelAllLocalNotifications()
{
    CancelAllLocalNotifications();
}

int32_t Services_get_scheduledLocalNotificationCount()
{
    return static_cast<int32_t>(ScheduledLocalNotifications().size());
}

// Scripts read the count in a separate call, and the list may have become shorter since then. The
// index is therefore checked against the list fetched here, and a stale one raises the
// out-of-bounds exception.
void* Services_GetScheduledLocalNotificationHandle(int32_t index)
{
    // Fetched once and kept in a local, so that the check and the access see the same list. The
    // result is a copy of its own because this list goes away on return.
    const std::vector<LocalNotification> scheduled = ScheduledLocalNotifications();
    return new LocalNotification(scheduled[CheckedIndex(index, scheduled.size())]);
}

// ---- LocalNotification ----

void* Local_Create()
{
    return new LocalNotification();
}

// Does not go through LocalOf, so a null handle is simply ignored instead of raising an exception.
// A handle must be destroyed once and not used afterwards, since other calls can only recognise
// null.
void Local_Destroy(void* handle)
{
    delete static_cast<LocalNotification*>(handle);
}

// Seconds since 1970; NaN when the notification has no fire date.
double Local_GetFireDate(void* handle)
{
    const LocalNotification& n = LocalOf(handle);
    return n.fireDate ? *n.fireDate : std::numeric_limits<double>::quiet_NaN();
}

// The counterpart of Local_GetFireDate, with the same NaN convention, so a value read from one
// notification can be written to another even when it has no date.
void Local_SetFireDate(void* handle, double seconds)
{
    LocalNotification& n = LocalOf(handle);
    // NaN has to be tested first: it is not finite either, and the next branch would report the
    // removal of the date as an error. An infinite value is logged and leaves the earlier date in
    // place.
    if (std::isnan(seconds))
        n.fireDate.reset();
    else if (!std::isfinite(seconds))
        ErrorString("LocalNotification.fireDate: the date must be finite");
    else
        n.fireDate = seconds;
}

ScriptingStringPtr Local_get_timeZone(void* handle)
{
    return TextOrNull(LocalOf(handle).timeZone);
}

// The name is stored as given; no check is made here that such a time zone exists.
void Local_set_timeZone(void* handle, ScriptingStringPtr value)
{
    LocalOf(handle).timeZone = Utf8(value);
}

// The script number of the repeat calendar; the current calendar (none set)
// reads as Gregorian, the device's own.
int32_t Local_get_repeatCalendar(void* handle)
{
    const LocalNotification& n = LocalOf(handle);
    if (n.repeatCalendar.empty())
        return 0;
    const int32_t number = GetNotificationCalendarTables().NumberForIdentifier(n.repeatCalendar);
    // An identifier missing from this device's table also reads as 0, so scripts never see the
    // table's -1.
    return number >= 0 ? number : 0;
}

// Accepts only numbers that the device's table holds. On system version 3.2, for example, 6 is
// accepted and 8 is refused; 11 is refused on every version.
void Local_set_repeatCalendar(void* handle, int32_t number)
{
    LocalNotification& n = LocalOf(handle);
    const char* identifier = GetNotificationCalendarTables().IdentifierForNumber(number);
    // Must come before the assignment: building a std::string from a null pointer is undefined
    // behaviour.
    ORVEL_GUARD(identifier != nullptr,
                "LocalNotification.repeatCalendar: calendar " + std::to_string(number) +
                    " is not available on this device");
    n.repeatCalendar = identifier;
}

int32_t Local_get_repeatInterval(void* handle)
{
    return LocalOf(handle).repeatInterval;
}

// Unlike the calendar, the interval crosses as the plain number, without conversion or range
// check, and reads back unchanged.
void Local_set_repeatInterval(void* handle, int32_t units)
{
    LocalOf(handle).repeatInterval = units;
}

ScriptingStringPtr Local_get_alertBody(void* handle)
{
    return TextOrNull(LocalOf(handle).alertBody);
}

void Local_set_alertBody(void* handle, ScriptingStringPtr value)
{
    LocalOf(handle).alertBody = Utf8(value);
}

ScriptingStringPtr Local_get_alertAction(void* handle)
{
    return TextOrNull(LocalOf(handle).alertAction);
}

void Local_set_alertAction(void* handle, ScriptingStringPtr value)
{
    LocalOf(handle).alertAction = Utf8(value);
}

// A flag of its own: setting or emptying the action text does not change it.
bool Local_get_hasAction(void* handle)
{
    return LocalOf(handle).hasAction;
}

void Local_set_hasAction(void* handle, bool value)
{
    LocalOf(handle).hasAction = value;
}

ScriptingStringPtr Local_get_alertLaunchImage(void* handle)
{
    return TextOrNull(LocalOf(handle).alertLaunchImage);
}

void Local_set_alertLaunchImage(void* handle, ScriptingStringPtr value)
{
    LocalOf(handle).alertLaunchImage = Utf8(value);
}

int32_t Local_get_applicationIconBadgeNumber(void* handle)
{
    return LocalOf(handle).applicationIconBadgeNumber;
}

// Stored without a range check, negative values included.
void Local_set_applicationIconBadgeNumber(void* handle, int32_t value)
{
    LocalOf(handle).applicationIconBadgeNumber = value;
}

ScriptingStringPtr Local_get_soundName(void* handle)
{
    return TextOrNull(LocalOf(handle).soundName);
}

void Local_set_soundName(void* handle, ScriptingStringPtr value)
{
    LocalOf(handle).soundName = Utf8(value);
}

// Takes no handle, because the name is a platform constant and not part of a notification. A
// script can assign it to soundName like any other name.
ScriptingStringPtr Local_get_defaultSoundName()
{
    return NewScriptString(UILocalNotificationDefaultSoundName);
}

// User info crosses as JSON text, so the script side never holds a pointer into the native value.
// Null when there is no dictionary.
ScriptingStringPtr Local_GetUserInfoJSON(void* handle)
{
    const LocalNotification& n = LocalOf(handle);
    return n.userInfo.IsDictionary() ? Text(n.userInfo.ToJSON()) : nullptr;
}

// Null or empty text removes the user info; anything but a JSON object is
// refused with an error and changes nothing.
void Local_SetUserInfoJSON(void* handle, ScriptingStringPtr json)
{
    LocalNotification& n = LocalOf(handle);
    const std::string text = Utf8(json);
    if (text.empty())
    {
        n.userInfo = PayloadValue();
        return;
    }
    std::string error;
    // Parsed into a separate value, so the existing user info stays untouched until both checks
    // below have passed.
    std::optional<PayloadValue> parsed = PayloadValue::ParseJSON(text, &error);
    ORVEL_GUARD(parsed, "LocalNotification.userInfo: " + error);
    // Valid JSON is not enough: "[1,2]" parses, but it is an array and is refused here.
    ORVEL_GUARD(parsed->IsDictionary(), "LocalNotification.userInfo: the user info must be a dictionary");
    n.userInfo = std::move(*parsed);
}

// ---- RemoteNotification ----

void Remote_Destroy(void* handle)
{
    // The type must match the one allocated in Services_GetRemoteNotificationHandle. Null is
    // ignored, as in Local_Destroy.
    delete static_cast<RemoteNotification*>(handle);
}

ScriptingStringPtr Remote_get_alertBody(void* handle)
{
    return TextOrNull(RemoteOf(handle).alertBody);
}

// The script property reads the record's showView flag; remote records have no action text here to
// derive it from.
bool Remote_get_hasAction(void* handle)
{
    return RemoteOf(handle).showView;
}

int32_t Remote_get_applicationIconBadgeNumber(void* handle)
{
    return RemoteOf(handle).badge;
}

ScriptingStringPtr Remote_get_soundName(void* handle)
{
    return TextOrNull(RemoteOf(handle).soundName);
}

// The user info is optional in a remote record; both a missing one and one that is not a
// dictionary read as null.
ScriptingStringPtr Remote_GetUserInfoJSON(void* handle)
{
    return UserInfoJSON(RemoteOf(handle).userInfo);
}

// Ties each script method, written as namespace, class and method name, to its native body. Bodies
// of many signatures share the table, so the compiler cannot check one against its script
// declaration: a change to a parameter or return type has to be made on both sides.
const InternalCallBinding kNotificationCalls[] = {
    {"OrvelEngine.NotificationServices::get_localNotificationCount", &Services_get_localNotificationCount},
    {"OrvelEngine.NotificationServices::GetLocalNotificationHandle", &Services_GetLocalNotificationHandle},
    {"OrvelEngine.NotificationServices::ClearLocalNotifications", &Services_ClearLocalNotifications},
    {"OrvelEngine.NotificationServices::get_remoteNotificationCount", &Services_get_remoteNotificationCount},
    {"OrvelEngine.NotificationServices::GetRemoteNotificationHandle", &Services_GetRemoteNotificationHandle},
    {"OrvelEngine.NotificationServices::ClearRemoteNotifications", &Services_ClearRemoteNotifications},
    {"OrvelEngine.NotificationServices::get_deviceToken", &Services_get_deviceToken},
    {"OrvelEngine.NotificationServices::get_registrationError", &Services_get_registrationError},
    {"OrvelEngine.NotificationServices::RegisterForRemoteNotificationTypes", &Services_RegisterForRemoteNotificationTypes},
    {"OrvelEngine.NotificationServices::UnregisterForRemoteNotifications", &Services_UnregisterForRemoteNotifications},
    {"OrvelEngine.NotificationServices::get_enabledRemoteNotificationTypes", &Services_get_enabledRemoteNotificationTypes},
    {"OrvelEngine.NotificationServices::ScheduleLocalNotification", &Services_ScheduleLocalNotification},
    {"OrvelEngine.NotificationServices::PresentLocalNotificationNow", &Services_PresentLocalNotificationNow},
    {"OrvelEngine.NotificationServices::CancelLocalNotification", &Services_CancelLocalNotification},
    {"OrvelEngine.NotificationServices::CancelAllLocalNotifications", &Services_CancelAllLocalNotifications},
    {"OrvelEngine.NotificationServices::get_scheduledLocalNotificationCount", &Services_get_scheduledLocalNotificationCount},
    {"OrvelEngine.NotificationServices::GetScheduledLocalNotificationHandle", &Services_GetScheduledLocalNotificationHandle},
    {"OrvelEngine.LocalNotification::Create", &Local_Create},
    {"OrvelEngine.LocalNotification::Destroy", &Local_Destroy},
    {"OrvelEngine.LocalNotification::GetFireDate", &Local_GetFireDate},
    {"OrvelEngine.LocalNotification::SetFireDate", &Local_SetFireDate},
    {"OrvelEngine.LocalNotification::get_timeZone", &Local_get_timeZone},
    {"OrvelEngine.LocalNotification::set_timeZone", &Local_set_timeZone},
    {"OrvelEngine.LocalNotification::get_repeatCalendar", &Local_get_repeatCalendar},
    {"OrvelEngine.LocalNotification::set_repeatCalendar", &Local_set_repeatCalendar},
    {"OrvelEngine.LocalNotification::get_repeatInterval", &Local_get_repeatInterval},
    {"OrvelEngine.LocalNotification::set_repeatInterval", &Local_set_repeatInterval},
    {"OrvelEngine.LocalNotification::get_alertBody", &Local_get_alertBody},
    {"OrvelEngine.LocalNotification::set_alertBody", &Local_set_alertBody},
    {"OrvelEngine.LocalNotification::get_alertAction", &Local_get_alertAction},
    {"OrvelEngine.LocalNotification::set_alertAction", &Local_set_alertAction},
    {"OrvelEngine.LocalNotification::get_hasAction", &Local_get_hasAction},
    {"OrvelEngine.LocalNotification::set_hasAction", &Local_set_hasAction},
    {"OrvelEngine.LocalNotification::get_alertLaunchImage", &Local_get_alertLaunchImage},
    {"OrvelEngine.LocalNotification::set_alertLaunchImage", &Local_set_alertLaunchImage},
    {"OrvelEngine.LocalNotification::get_applicationIconBadgeNumber", &Local_get_applicationIconBadgeNumber},
    {"OrvelEngine.LocalNotification::set_applicationIconBadgeNumber", &Local_set_applicationIconBadgeNumber},
    {"OrvelEngine.LocalNotification::get_soundName", &Local_get_soundName},
    {"OrvelEngine.LocalNotification::set_soundName", &Local_set_soundName},
    {"OrvelEngine.LocalNotification::get_defaultSoundName", &Local_get_defaultSoundName},
    {"OrvelEngine.LocalNotification::GetUserInfoJSON", &Local_GetUserInfoJSON},
    {"OrvelEngine.LocalNotification::SetUserInfoJSON", &Local_SetUserInfoJSON},
    {"OrvelEngine.RemoteNotification::Destroy", &Remote_Destroy},
    {"OrvelEngine.RemoteNotification::get_alertBody", &Remote_get_alertBody},
    {"OrvelEngine.RemoteNotification::get_hasAction", &Remote_get_hasAction},
    {"OrvelEngine.RemoteNotification::get_applicationIconBadgeNumber", &Remote_get_applicationIconBadgeNumber},
    {"OrvelEngine.RemoteNotification::get_soundName", &Remote_get_soundName},
    {"OrvelEngine.RemoteNotification::GetUserInfoJSON", &Remote_GetUserInfoJSON},
};
// Names and native bodies only: addresses in the program, never a script object.
[[maybe_unused]] const bool s_NotificationCallsUnscanned = Durnex::ExcludeStaticDataFromCollection(std::begin(kNotificationCalls), std::end(kNotificationCalls));
} // namespace

// Walks the whole table, so a new call needs only its function and a row above.
void RegisterNotificationInternalCalls()
{
    for (const InternalCallBinding& binding : kNotificationCalls)
        RegisterInternalCall(binding.name, binding.function);
}
