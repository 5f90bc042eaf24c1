/*
 * Script calls for the screen, each a thin function that looks up the current ScreenManager and
 * forwards to it; RegisterScreenInternalCalls binds them by name.
 */
#include "Runtime/Misc/ScreenInternalCalls.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
// Before the shell makes its screen manager there is no screen: zero size.
int32_t Screen_get_width()
{
    // Fetched anew on each call, because the manager can be destroyed and made again between
    // calls.
    ScreenManager* screen = ScreenManager::Get();
    return screen != nullptr ? screen->ScreenWidth() : 0;
}

int32_t Screen_get_height()
{
    ScreenManager* screen = ScreenManager::Get();
    return screen != nullptr ? screen->ScreenHeight() : 0;
}

float Screen_get_dpi()
{
    ScreenManager* screen = ScreenManager::Get();
    return screen != nullptr ? screen->ScreenDpi() : 0.0F;
}

void Screen_set_sleepTimeout(int32_t seconds)
{
    // Without a manager the value is dropped, not kept for a later one.
    if (ScreenManager* screen = ScreenManager::Get())
        screen->WriteSleepTimeout(seconds);
}
} // namespace

void RegisterScreenInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Screen::get_width", &Screen_get_width);
    RegisterInternalCall("OrvelEngine.Screen::get_height", &Screen_get_height);
    RegisterInternalCall("OrvelEngine.Screen::get_dpi", &Screen_get_dpi);
    RegisterInternalCall("OrvelEngine.Screen::set_sleepTimeout", &Screen_set_sleepTimeout);
}
