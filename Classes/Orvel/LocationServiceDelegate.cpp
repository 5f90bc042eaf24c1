/*
 * Turns the location manager's callbacks into writes to the engine's location and heading stores,
 * narrowing the measured values to float. Each kind of update sets its own status, and both
 * statuses belong to the whole process rather than to one delegate. Heading values are turned
 * under the same correction switch and orientation code as the motion sensors.
 */
#include "Classes/Orvel/LocationServiceDelegate.h"
#include <atomic>
#include <cmath>
#include "Classes/Orvel/MotionSensors.h"
#include "Runtime/Misc/SensorStores.h"

namespace
{
std::atomic<int32_t> s_LocationStatus{0};
std::atomic<int32_t> s_HeadingStatus{0};

// Degrees to add for orientation codes 2 to 4; any other code leaves the heading unturned.
float HeadingOffset(int32_t orientation)
{
    switch (orientation)
    {
    case 2: return -180.0F;
    case 3: return -270.0F;
    case 4: return -90.0F;
    default: return 0.0F;
    }
}
} // namespace

void LocationServiceDelegate::DidUpdateToLocation(const LocationReport& location, const LocationReport&)
{
    s_LocationStatus = 2;
    EngineStoreLocation(location.timestamp, static_cast<float>(location.latitude), static_cast<float>(location.longitude),
                        static_cast<float>(location.altitude), static_cast<float>(location.horizontalAccuracy),
                        static_cast<float>(location.verticalAccuracy));
}

void LocationServiceDelegate::DidUpdateHeading(const HeadingReport& heading)
{
    s_HeadingStatus = 2;
    float x = static_cast<float>(heading.x);
    float y = static_cast<float>(heading.y);
    OrvelCorrectAxes(x, y);
    float magnetic = static_cast<float>(heading.magneticHeading);
    float trueHeading = static_cast<float>(heading.trueHeading);
    if (MotionOrientationCorrection())
    {
        // Turned even in portrait: an invalid -1 becomes 359.
        const float offset = HeadingOffset(OrvelCurrentOrientation());
        // fmod keeps the sign of its first argument, so 360 goes in before the offset to keep the
        // sum from turning negative: heading 10 in orientation 3 gives 10 + 360 - 270 = 100, and
        // in orientation 4 it gives 280.
        magnetic = std::fmod(magnetic + 360.0F + offset, 360.0F);
        trueHeading = std::fmod(trueHeading + 360.0F + offset, 360.0F);
    }
    EngineStoreHeading(magnetic, trueHeading, x, y, static_cast<float>(heading.z), heading.timestamp);
}

void LocationServiceDelegate::DidFailWithError(const char*)
{
    s_LocationStatus = 3;
    s_HeadingStatus = 3;
}

int32_t LocationServiceDelegate::LocationStatus()
{
    return s_LocationStatus;
}

int32_t LocationServiceDelegate::HeadingStatus()
{
    return s_HeadingStatus;
}

void LocationServiceDelegate::ResetStatuses()
{
    s_LocationStatus = 0;
    s_HeadingStatus = 0;
}
