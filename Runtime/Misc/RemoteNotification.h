#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "Platform/Foundation/PayloadValue.h"

// A received push notification, flattened for scripts: the alert fields of
// its "aps" entry and every other top-level entry as user info.
struct RemoteNotification
{
    std::string alertBody;
    bool showView = true;
    int32_t badge = 0;
    std::string soundName;
    std::optional<PayloadValue> userInfo; // a dictionary when the payload had entries besides "aps"
};

// Builds the record from a payload dictionary, visiting its keys in order.
// "aps" → "alert" (a text, or a dictionary with "body" and "show-view"),
// "badge" and "sound" fill the alert fields; every other key is copied into
// userInfo. Parts of the wrong kind (an "aps" or a payload that is not a
// dictionary, a body that is a list) leave their fields at the defaults,
// with a warning.
RemoteNotification ParseRemoteNotification(const PayloadValue& payload);
