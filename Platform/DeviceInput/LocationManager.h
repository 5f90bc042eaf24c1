#pragma once

// What the platform's location manager reports to its delegate.
struct LocationReport
{
    double timestamp = 0; // seconds since 1970
    double latitude = 0, longitude = 0, altitude = 0;
    double horizontalAccuracy = 0, verticalAccuracy = 0;
};
struct HeadingReport
{
    double magneticHeading = 0; // degrees; negative when invalid
    double trueHeading = 0;
    double x = 0, y = 0, z = 0; // raw magnetometer values
    double timestamp = 0;       // seconds since 1970
};

// The location manager's delegate protocol.
class LocationManagerDelegate
{
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void DidUpdateToLocation(const LocationReport& location, const LocationReport& previous) = 0;
    virtual void DidUpdateHeading(const HeadingReport& heading) = 0;
    virtual bool ShouldDisplayHeadingCalibration() = 0;
    virtual void DidFailWithError(const char* description) = 0;
};
