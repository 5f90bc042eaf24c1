/*
 * Forwards two global texture settings to the installed back end; a value set while none is
 * installed is dropped, not kept for later.
 */
#include "Runtime/Graphics/TextureGlobalSettings.h"

namespace
{
TextureSettingsBackend* s_Backend = nullptr;
} // namespace

void SetTextureSettingsBackend(TextureSettingsBackend* backend)
{
    s_Backend = backend;
}

void SetGlobalAnisotropicMode(int mode)
{
    if (s_Backend != nullptr)
        s_Backend->SetGlobalAnisotropicMode(mode);
}

void SetGlobalMipLimit(int limit, bool reload)
{
    if (s_Backend != nullptr)
        s_Backend->SetGlobalMipLimit(limit, reload);
}
