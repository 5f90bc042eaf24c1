/*
 * Turns a push payload into a RemoteNotification in one pass over its top-level entries. ReadAps
 * handles the "aps" entry and ParseRemoteNotification copies the others into userInfo. ScalarText
 * and IsScalar guard each field by kind, so a part of the wrong kind costs a warning and its own
 * field, while the rest is still read.
 */
#include "Runtime/Misc/RemoteNotification.h"
#include <limits>
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Text of a scalar; a list, dictionary or bytes give the empty text.
std::string ScalarText(const PayloadValue& value, const char* what)
{
    if (value.IsString() || value.IsNumber())
        return value.TextValue();
    // A null is dropped without a warning: it counts as an absent value, not as a mistake.
    if (!value.IsNull())
        WarningString(std::string("Remote notification: \"") + what + "\" is not a text and was ignored");
    return std::string();
}

bool IsScalar(const PayloadValue& value, const char* what)
{
    // A text passes too, so a badge or show-view sent as a string is still converted by its
    // PayloadValue.
    if (value.IsString() || value.IsNumber())
        return true;
    if (!value.IsNull())
        WarningString(std::string("Remote notification: \"") + what + "\" is not a number or text and was ignored");
    return false;
}

int32_t ClampToInt32(int64_t value)
{
    // A plain cast would wrap: a badge of 3000000000 becomes 2147483647 here instead of a negative
    // number.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void ReadAps(const PayloadValue& aps, RemoteNotification& record)
{
    if (!aps.IsDictionary())
    {
        WarningString("Remote notification: \"aps\" is not a dictionary and was ignored");
        return;
    }
    if (const PayloadValue* alert = aps.Find("alert"))
    {
        if (alert->IsDictionary())
        {
            if (const PayloadValue* body = alert->Find("body"))
                record.alertBody = ScalarText(*body, "body");
            // Only the dictionary form can change showView; with a plain text alert it keeps its
            // default, true.
            const PayloadValue* showView = alert->Find("show-view");
            if (showView != nullptr && IsScalar(*showView, "show-view"))
                record.showView = showView->BoolValue();
        }
        else
            record.alertBody = ScalarText(*alert, "alert");
    }
    const PayloadValue* badge = aps.Find("badge");
    if (badge != nullptr && IsScalar(*badge, "badge"))
        record.badge = ClampToInt32(badge->IntegerValue());
    if (const PayloadValue* sound = aps.Find("sound"))
        record.soundName = ScalarText(*sound, "sound");
}
} // namespace

RemoteNotification ParseRemoteNotification(const PayloadValue& payload)
{
    RemoteNotification record;
    if (!payload.IsDictionary())
    {
        if (!payload.IsNull())
            WarningString("Remote notification: the payload is not a dictionary and was ignored");
        return record;
    }
    for (const PayloadValue::Entry& entry : payload.Entries())
    {
        if (entry.key == "aps")
            ReadAps(entry.value, record);
        else
        {
            // Made on the first such entry, so a payload holding only "aps" leaves userInfo unset
            // rather than an empty dictionary.
            if (!record.userInfo)
                record.userInfo = PayloadValue::Dictionary();
            record.userInfo->Set(entry.key, entry.value);
        }
    }
    return record;
}
