#pragma once
#include <cstdint>
#include "Platform/DeviceInput/LocationManager.h"

// The location manager's delegate: locations and headings go to the engine's
// stores, headings turned to follow the screen. Statuses: 0 nothing yet,
// 2 an update arrived, 3 the manager failed.
class LocationServiceDelegate : public LocationManagerDelegate
{
public:
    // The defaults a location manager is started with.
    static constexpr float kDesiredAccuracy = 1000.0F; // metres
    static constexpr float kDistanceFilter = 500.0F;   // metres

    void DidUpdateToLocation(const LocationReport& location, const LocationReport& previous) override;
    void DidUpdateHeading(const HeadingReport& heading) override;
    bool ShouldDisplayHeadingCalibration() override { return false; }
    void DidFailWithError(const char* description) override;

    static int32_t LocationStatus();
    static int32_t HeadingStatus();
    // Both statuses back to 0 (a new start of the services).
    static void ResetStatuses();
};
