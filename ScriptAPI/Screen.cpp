/*
 * Reads the screen's size and density and sets its sleep timeout through native calls, keeping no
 * copy of the values, and registers Screen and Resolution for scripts. Each Screen accessor is one
 * wrapper call, whose native entry is resolved the first time it runs.
 */
#include "ScriptAPI/Screen.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
// The text is the lookup key and the template argument the signature checked against the native
// registration, so a change to one needs the same change in the others.
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_Width("OrvelEngine.Screen::get_width()");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_Height("OrvelEngine.Screen::get_height()");
SCRIPT_CALL_SLOT ScriptCall<float()> s_Dpi("OrvelEngine.Screen::get_dpi()");
SCRIPT_CALL_SLOT ScriptCall<void(int32_t)> s_SetSleepTimeout("OrvelEngine.Screen::set_sleepTimeout(System.Int32)");
} // namespace

int32_t Screen::get_width() { return s_Width(); }
int32_t Screen::get_height() { return s_Height(); }
float Screen::get_dpi() { return s_Dpi(); }
void Screen::set_sleepTimeout(int32_t seconds) { s_SetSleepTimeout(seconds); }

void RegisterScreenClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // The fields are private to scripts, which read and write them through the accessor pairs.
    ClassBuilder<Resolution>(image, "OrvelEngine", "Resolution")
        .Field("m_Width", &Resolution::m_Width, {.flags = kFieldPrivate})
        .Field("m_Height", &Resolution::m_Height, {.flags = kFieldPrivate})
        .Field("m_RefreshRate", &Resolution::m_RefreshRate, {.flags = kFieldPrivate})
        .Method<&Resolution::get_width>("get_width")
        .Method<&Resolution::set_width>("set_width")
        .Method<&Resolution::get_height>("get_height")
        .Method<&Resolution::set_height>("set_height")
        .Method<&Resolution::get_refreshRate>("get_refreshRate")
        .Method<&Resolution::set_refreshRate>("set_refreshRate")
        .Build();
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Screen")
        .Method<&Screen::get_width>("get_width")
        .Method<&Screen::get_height>("get_height")
        .Method<&Screen::get_dpi>("get_dpi")
        .Method<&Screen::set_sleepTimeout>("set_sleepTimeout")
        .Build();
}
} // namespace OrvelEngine
