#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Process-wide map from a TextureID to the device's native texture record
// (the GL texture name on the GL devices). Created by the first device and
// kept for the process; used by the thread that owns the device.
namespace TextureIdMap
{
void Initialize();
// Inserts or overwrites.
void Register(TextureID texture, uint64_t nativeTexture);
void Erase(TextureID texture);
// 0 when the id is absent.
uint64_t Lookup(TextureID texture);
} // namespace TextureIdMap
