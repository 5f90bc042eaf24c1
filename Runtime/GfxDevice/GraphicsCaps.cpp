/*
 * Holds the process-wide capability record and answers whether a GL extension is present.
 * Extension queries go through a kept copy of the driver's string, so a new context needs that
 * copy reset first. The deferred lighting cap is derived from other fields of the record, so those
 * have to be final before it is computed.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include <cstring>
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

GraphicsCapabilities::GraphicsCapabilities()
{
    // Neither array has an initializer in the class, so these loops give every entry its value:
    // formats 0 to 14 on, the rest off.
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 14;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        supportsRenderTextureFormat[i] = i == 7 || i == 9;
}

GraphicsCapabilities& GetGraphicsCaps()
{
    static GraphicsCapabilities s_Caps;
    return s_Caps;
}

namespace
{
// Some drivers pad or break their extension list with tabs or line ends.
bool IsExtensionSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

bool FindGLExtensionToken(const char* extensions, const char* name)
{
    if (name == nullptr || *name == '\0' || std::strpbrk(name, " \t\n\r") != nullptr || extensions == nullptr)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer token must not count, so the search resumes one character on: for
    // GL_EXT_sRGB, a hit in GL_EXT_sRGB_write_control is followed by '_' and passed over.
    for (const char* found = std::strstr(extensions, name); found != nullptr; found = std::strstr(found + 1, name))
    {
        const bool startsToken = found == extensions || IsExtensionSeparator(found[-1]);
        const char after = found[length];
        if (startsToken && (IsExtensionSeparator(after) || after == '\0'))
            return true;
    }
    return false;
}

namespace
{
// A copy: the driver's text lives only as long as its context.
std::string s_ExtensionString;
bool s_HaveExtensionString = false;
} // namespace

bool HasGLExtension(const char* name)
{
    if (!s_HaveExtensionString)
    {
        const char* text = GLGetStringOrNull(0x1F03 /* GL_EXTENSIONS */);
        if (text == nullptr)
            return false;
        s_ExtensionString = text;
        s_HaveExtensionString = true;
    }
    return FindGLExtensionToken(s_ExtensionString.c_str(), name);
}

void ResetGLExtensionCache()
{
    s_ExtensionString.clear();
    s_HaveExtensionString = false;
}

void UpdateDeferredLightingCap(GraphicsCapabilities& caps)
{
    UpdateDeferredLightingCap(caps, PhysicalMemoryMegabytes());
}

void UpdateDeferredLightingCap(GraphicsCapabilities& caps, int32_t physicalMemoryMB)
{
    caps.canRunHighEndPath = caps.shaderCapsLevel >= 30 &&
                             caps.supportsRenderTextureFormat[GraphicsCapabilities::kRTFormatDepth] &&
                             caps.hasRenderToTexture && caps.hasStencilInDepthTexture && caps.hasTwoSidedStencil &&
                             (physicalMemoryMB == 0 || physicalMemoryMB >= 450);
}

std::string CheckGPUSupport(const GraphicsCapabilities&)
{
    return std::string();
}

bool TargetUses64BitPointers(int32_t buildTarget)
{
    // Target -2 lands on bit 0; anything lower wraps to a huge value and fails the range test,
    // which also keeps the shift below 32. The mask's bits 0, 21, 24, 26 and 27 accept the targets
    // -2, 19, 22, 24 and 25.
    const uint32_t bit = static_cast<uint32_t>(buildTarget) + 2u;
    return bit <= 27u && ((0x0D200001u >> bit) & 1u) != 0;
}
