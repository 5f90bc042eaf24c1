#pragma once

// The platform code of this player, returned by the script call for the
// application platform and sent with the hardware report.
enum { kPlayerPlatformCode = 8 };

inline int PlayerPlatformCode()
{
    return kPlayerPlatformCode;
}
