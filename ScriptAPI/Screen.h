#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
// OrvelEngine.Resolution: a screen mode.
struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() const { return m_Width; }
    void set_width(int32_t value) { m_Width = value; }
    int32_t get_height() const { return m_Height; }
    void set_height(int32_t value) { m_Height = value; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    void set_refreshRate(int32_t value) { m_RefreshRate = value; }
};

// OrvelEngine.Screen: the size and density of the screen, and how long the
// device may stay idle before it sleeps.
class Screen
{
public:
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    // Seconds; -1 never sleeps, -2 follows the system setting.
    static void set_sleepTimeout(int32_t seconds);
};

// Resolution and Screen.
void RegisterScreenClasses(Durnex::Image* image);
} // namespace OrvelEngine
