#pragma once
#include "Runtime/Graphics/GfxDeviceStatus.h"

// Stand-in for the graphics device layer in tests: it answers what the test
// sets. The first setter call installs it, and it stays installed for the
// process; until then the player has no device and no sRGB support.
class FakeGfxDeviceStatus : public GfxDeviceStatusSource
{
public:
    bool DeviceExists() override { return m_Exists; }
    bool HasSRGBReadWrite() override { return m_SRGBReadWrite; }

    static FakeGfxDeviceStatus& Installed()
    {
        static FakeGfxDeviceStatus s_Status;
        SetGfxDeviceStatusSource(&s_Status);
        return s_Status;
    }

    bool m_Exists = false;
    bool m_SRGBReadWrite = false;
};

inline void FakeGfxDeviceSetExists(bool exists)
{
    FakeGfxDeviceStatus::Installed().m_Exists = exists;
}

inline void FakeGfxDeviceSetSRGBReadWrite(bool supported)
{
    FakeGfxDeviceStatus::Installed().m_SRGBReadWrite = supported;
}
