#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

// The latest values of the device's sensors, written by the shell through
// the engine's entry points. Only the acceleration queue is written from
// another thread (the motion queue's); everything else is main thread only.

struct AccelerationSample
{
    float x, y, z; // g
    // Seconds since the previous sample; 0 for the first of the process.
    float deltaTime;
};

enum
{
    kMaxAccelerationSamplesPerFrame = 120,
};

// Keeps the samples of the current input frame (up to 120; later ones only
// update the latest acceleration). Safe from any thread.
void QueueAccelerationSample(const Vector3f& acceleration, double timestamp);
// Empties the queue and zeroes the latest acceleration.
void ClearAccelerationQueue();
// A copy of the queued samples, oldest first.
void CopyAccelerationSamples(std::vector<AccelerationSample>& out);
Vector3f GetLatestAcceleration();

struct MotionStore
{
    Vector3f gyroRotationRate;   // radians per second
    Vector3f gravity;            // g
    Vector3f deviceRotationRate; // device motion's rotation rate, radians per second
    Vector3f userAcceleration;   // g
    Quaternionf attitude = Quaternionf(0.0F, 0.0F, 0.0F, 1.0F);
};

struct LocationStore
{
    double timestamp = 0.0; // seconds since 1970
    float latitude = 0.0F;  // degrees
    float longitude = 0.0F;
    float altitude = 0.0F;  // metres
    float horizontalAccuracy = 0.0F;
    float verticalAccuracy = 0.0F;
};

struct HeadingStore
{
    float magneticHeading = 0.0F; // degrees 0-360
    float trueHeading = 0.0F;
    float rawX = 0.0F, rawY = 0.0F, rawZ = 0.0F;
    double timestamp = 0.0; // seconds since 1970
};

const MotionStore& GetMotionStore();
const LocationStore& GetLocationStore();
const HeadingStore& GetHeadingStore();

// Engine entry points the shell calls with new sensor values.
void EngineStoreGyroRate(float x, float y, float z);
void EngineStoreGravity(float x, float y, float z);
void EngineStoreGyroRateUnbiased(float x, float y, float z);
void EngineStoreUserAcceleration(float x, float y, float z);
void EngineStoreAttitude(float x, float y, float z, float w);
void EngineStoreLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                         float verticalAccuracy);
void EngineStoreHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp);
