#pragma once

// The registry of cameras; here only its window rectangle.
class CameraRegistry
{
public:
    // Stores the window rectangle (the on-screen cameras then recompute their aspect).
    void SetWindowRect(float x, float y, float width, float height)
    {
        m_Rect[0] = x;
        m_Rect[1] = y;
        m_Rect[2] = width;
        m_Rect[3] = height;
    }
    void GetWindowRect(float& x, float& y, float& width, float& height) const
    {
        x = m_Rect[0];
        y = m_Rect[1];
        width = m_Rect[2];
        height = m_Rect[3];
    }

private:
    float m_Rect[4] = {0, 0, 0, 0};
};

// The camera registry, or null when it does not exist.
CameraRegistry* GetCameraRegistryPtr();
// Installed by whoever owns it (the camera start-up, once built); null takes
// it away again. The registry must outlive its use.
void SetCameraRegistryPtr(CameraRegistry* registry);
