/*
 * Keeps the one process-wide hook table, created on first call.
 */
#include "Runtime/Camera/RendererHooks.h"

RendererHooks& GetRendererHooks()
{
    static RendererHooks s_Hooks;
    return s_Hooks;
}
