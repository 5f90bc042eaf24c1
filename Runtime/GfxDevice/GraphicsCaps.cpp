#include "Runtime/GfxDevice/GraphicsCaps.h"

GraphicsCapabilities& GetGraphicsCaps()
{
    static GraphicsCapabilities s_Caps;
    return s_Caps;
}
