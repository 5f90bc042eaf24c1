#include "Runtime/IMGUI/GUIPlayerHooks.h"

namespace
{
GUIPlayerHooks s_PlayerHooks;
} // namespace

void SetGUIPlayerHooks(const GUIPlayerHooks& hooks)
{
    s_PlayerHooks = hooks;
}

const GUIPlayerHooks& GetGUIPlayerHooks()
{
    return s_PlayerHooks;
}
