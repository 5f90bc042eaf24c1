/*
 * Keeps one record, built on first use; storing overwrites it, so references handed out earlier
 * show the new values.
 */
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
GraphicsCapabilities& Caps()
{
    static GraphicsCapabilities s_Caps;
    return s_Caps;
}
} // namespace

const GraphicsCapabilities& GetGraphicsCaps()
{
    return Caps();
}

void SetGraphicsCaps(const GraphicsCapabilities& caps)
{
    Caps() = caps;
}
