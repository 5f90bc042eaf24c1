#pragma once
// Stand-in for the graphics device layer until it is built: the answers of
// GfxDeviceStatus.h are set here (both false at start).
void FakeGfxDeviceSetExists(bool exists);
void FakeGfxDeviceSetSRGBReadWrite(bool supported);
