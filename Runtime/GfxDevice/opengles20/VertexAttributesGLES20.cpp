/*
 * Points the GL vertex attribute arrays at mesh data before a draw and leaves out GL calls that
 * would change nothing. Two records back this: the input slots enabled by the last setup, and the
 * GL locations known to be enabled, checked just before a call reaches GL. A setup strips the
 * slots of missing channels, walks the 11 locations, then lets texture generation claim coordinate
 * locations. If other code has changed the arrays, the reset must run first, or stale records
 * would hide needed calls.
 */
#include "Runtime/GfxDevice/opengles20/VertexAttributesGLES20.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

// Slot 4 has no location, so from location 3 on the slot is the location plus 2: location 3 reads
// slot 5, location 10 slot 12.
const int kAttributeSlotsGLES20[11] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};

namespace
{
// Slots left enabled by the last setup, texture generation included; the next setup finds here
// what it has to disable.
uint32_t g_EnabledSlots = 0;
// The vertex attribute arrays GL has enabled, by location, once known.
uint32_t g_EnabledLocations = 0;
// While false, the location mask is not believed and every request goes to GL.
bool g_LocationsKnown = false;

void SetLocationEnabled(GLuint location, bool enabled)
{
    // Locations from 32 up have no bit in the mask, so their calls are passed to GL each time.
    const uint32_t bit = location < 32 ? 1U << location : 0U;
    if (g_LocationsKnown && bit != 0 && ((g_EnabledLocations & bit) != 0) == enabled)
        return;
    GLESFunctions& gl = GetGL();
    if (enabled)
        gl.EnableVertexAttribArray(location);
    else
        gl.DisableVertexAttribArray(location);
    g_EnabledLocations = enabled ? (g_EnabledLocations | bit) : (g_EnabledLocations & ~bit);
}

// The slot dropped when a channel is missing.
struct MissingRule
{
    int channel;
    int slot;
};
// Channel and slot numbers differ: normals are channel 1 but slot 3. A missing mask of 2 has bit 1
// set and so drops slot 3.
const MissingRule kMissingRules[] = {{0, 1}, {2, 2}, {1, 3}, {3, 5}, {4, 6}, {5, 7}};

// Feeds one channel into the coordinate location of each unit that asks for it, replacing any
// pointer the main loop set there. Unit 0 takes location 3 and marks slot 5, which lets the next
// setup disable it.
void FeedTexGen(GfxDevice& device, bool position, int channel, const void* const addresses[],
                const int strides[], const int counts[], const unsigned types[], uint32_t& enabled)
{
    GLESFunctions& gl = GetGL();
    // Only locations 3 to 10 take coordinates; a ninth unit would index past the slot table.
    const int units = std::min(GetGraphicsCaps().maxTexUnits, 8);
    for (int unit = 0; unit < units; ++unit)
    {
        const bool needed =
            position ? device.IsPositionRequiredForTexGen(unit) : device.IsNormalRequiredForTexGen(unit);
        if (!needed)
            continue;
        const GLuint location = static_cast<GLuint>(3 + unit);
        SetLocationEnabled(location, true);
        gl.VertexAttribPointer(location, counts[channel], types[channel], GL_FALSE, strides[channel],
                               addresses[channel]);
        enabled |= 1U << kAttributeSlotsGLES20[3 + unit];
    }
}
} // namespace

void GLES2ResetVertexAttributes()
{
    // Cleared first, so that the disable loop calls GL even for locations the mask has as off.
    g_LocationsKnown = false;
    GLES2DisableVertexAttributes();
}

void GLES2DisableVertexAttributes()
{
    const int limit = std::max(GetGraphicsCaps().maxVertexAttribs, 0);
    for (int location = 0; location < limit; ++location)
        SetLocationEnabled(static_cast<GLuint>(location), false);
    g_LocationsKnown = true;
    g_EnabledSlots = 0;
}

void GLES2EnableVertexAttribute(unsigned location)
{
    SetLocationEnabled(location, true);
}

uint32_t GetEnabledVertexAttributesGLES20()
{
    return g_EnabledSlots;
}

void GLES2SetupVertexAttributes(const ChannelAssigns& assigns, const void* const addresses[kShaderChannelCount],
                                const int strides[kShaderChannelCount], const int counts[kShaderChannelCount],
                                const unsigned types[kShaderChannelCount], uint32_t missing)
{
    GLESFunctions& gl = GetGL();
    uint32_t used = assigns.GetTargetMap();
    for (const MissingRule& rule : kMissingRules)
    {
        if ((missing & (1U << rule.channel)) != 0)
            used &= ~(1U << rule.slot);
    }
    for (int location = 0; location < 11; ++location)
    {
        const int slot = kAttributeSlotsGLES20[location];
        const uint32_t bit = 1U << slot;
        if ((used & bit) != 0)
        {
            const int channel = assigns.GetSourceForTarget(static_cast<VertexComponent>(slot));
            // A slot without a valid source channel counts as unused; its channel number would
            // index outside the arrays.
            if (channel < 0 || channel >= kShaderChannelCount)
            {
                used &= ~bit;
                if ((g_EnabledSlots & bit) != 0)
                    SetLocationEnabled(static_cast<GLuint>(location), false);
                continue;
            }
            if ((g_EnabledSlots & bit) == 0)
                SetLocationEnabled(static_cast<GLuint>(location), true);
            // Colours are normalized whatever their type, so an unsigned byte 255 arrives as 1.0.
            // Positions never are, and other inputs only when they are signed bytes.
            const bool normalized = location == 1 || (location != 0 && types[channel] == GL_BYTE);
            gl.VertexAttribPointer(static_cast<GLuint>(location), counts[channel], types[channel],
                                   normalized ? GL_TRUE : GL_FALSE, strides[channel], addresses[channel]);
        }
        else if ((g_EnabledSlots & bit) != 0)
        {
            SetLocationEnabled(static_cast<GLuint>(location), false);
        }
    }
    // Stored before texture generation, which adds its own slots to this mask.
    g_EnabledSlots = used;

    GfxDevice* device = GetBackendGfxDevice();
    if (device == nullptr)
        return;
    const uint32_t sources = assigns.GetSourceMap();
    if (device->IsPositionRequiredForTexGenAnyUnit() && (sources & (1U << kShaderChannelVertex)) != 0)
        FeedTexGen(*device, true, kShaderChannelVertex, addresses, strides, counts, types, g_EnabledSlots);
    if (device->IsNormalRequiredForTexGenAnyUnit() && (sources & (1U << kShaderChannelNormal)) != 0)
        FeedTexGen(*device, false, kShaderChannelNormal, addresses, strides, counts, types, g_EnabledSlots);
}

unsigned GLModeForPrimitiveGLES20(int primitiveType)
{
    switch (primitiveType)
    {
    case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPrimitiveLines: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitivePoints: return GL_POINTS;
    default: return GL_TRIANGLES;
    }
}

int PrimitiveCountGLES20(int primitiveType, int count)
{
    switch (primitiveType)
    {
    case kPrimitiveTriangles: return count / 3;
    // Each index after the first two adds a triangle: 5 indices give 3.
    case kPrimitiveTriangleStrip: return count - 2;
    // A quad counts as two triangles. Dividing first drops an incomplete quad: 7 indices give 2, 8
    // give 4.
    case kPrimitiveQuads: return (count / 4) * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count - 1;
    case kPrimitivePoints: return count;
    default: return 0;
    }
}
