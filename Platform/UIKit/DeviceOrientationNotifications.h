#pragma once

// The device's orientation-change notifications. Like the platform's, the
// requests nest: each begin needs an end before they stop.
void BeginGeneratingDeviceOrientationNotifications();
void EndGeneratingDeviceOrientationNotifications();
bool IsGeneratingDeviceOrientationNotifications();
