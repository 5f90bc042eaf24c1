#pragma once

// The native bodies of the "OrvelEngine.Camera::..." script calls: the
// camera's settings, pixel rectangle and target, the conversions between
// world, screen and viewport space, the main camera and the enumeration of
// every camera the registry knows, registered by name.
void RegisterCameraScriptCalls();
