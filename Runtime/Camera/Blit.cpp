/*
 * Draws a texture over the whole render target with a material, as a plain copy or as an effect.
 * BlitWithMaterial fetches the copy material and passes it to Blit, which binds the target, works
 * out the texture coordinates from the source and sends one quad per material pass. The target is
 * bound before the pass number is checked. Missing input ends the call quietly, except for a
 * missing copy shader, which is reported once and still switches the target.
 */
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ImageFilterErrorReset.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const char kInvalidPassMessage[] = "Invalid pass number for Graphics.Blit";
const char kMissingCopyShaderMessage[] =
    "The copy shader \"Hidden/BlitCopy\" is missing: the image is not copied to its destination";
// Lies between the near value -1 and the far value 100 that Blit gives its projection; outside
// that range the quad would be clipped away.
const float kQuadDepth = 0.1F;

// The unit quad over the full-screen orthographic projection; s and e are
// the texture's v at the bottom and top edges.
void DrawFullScreenQuad(GfxDevice& device, float uScale, float vStart, float vEnd)
{
    // The texture coordinate is set before its vertex because an immediate-mode vertex takes the
    // values current at that moment. The corners go around the edge: bottom left, top left, top
    // right, bottom right.
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1.0F, 1.0F, 1.0F, 1.0F);
    device.ImmediateTexCoordAll(0.0F, vStart, 0.0F);
    device.ImmediateVertex(0.0F, 0.0F, kQuadDepth);
    device.ImmediateTexCoordAll(0.0F, vEnd, 0.0F);
    device.ImmediateVertex(0.0F, 1.0F, kQuadDepth);
    device.ImmediateTexCoordAll(uScale, vEnd, 0.0F);
    device.ImmediateVertex(1.0F, 1.0F, kQuadDepth);
    device.ImmediateTexCoordAll(uScale, vStart, 0.0F);
    device.ImmediateVertex(1.0F, 0.0F, kQuadDepth);
    device.ImmediateEnd();
}

// A pass that cannot be set is skipped on its own; when Blit draws all passes, the others still
// follow.
void DrawPass(GfxDevice& device, Material& material, int subShader, int pass, float uScale, float vStart, float vEnd)
{
    if (material.SetPass(pass, subShader) == nullptr)
        return;
    DrawFullScreenQuad(device, uScale, vStart, vEnd);
}
} // namespace

void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, uint32_t flags)
{
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr || material == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    // Opens a frame when called outside one and closes it at the end. Code between the two must
    // not return early, or the frame would stay open.
    const bool ownFrame = !device.IsInsideFrame();
    if (ownFrame)
        device.BeginFrame();

    // A multisampled current target makes the destination be bound even without
    // kBlitSetRenderTarget, with the resolve flag added.
    const RenderTexture* current = GetCurrentRenderTexture();
    const bool multisampled = current != nullptr && current->GetAntiAliasing() > 1;
    if (multisampled || (flags & kBlitSetRenderTarget) != 0)
        RenderTexture::MakeCurrentTarget(destination, 0, -1, multisampled ? kActivateResolveSameTarget : 0);

    float uScale = 1.0F, vScale = 1.0F;
    bool flipped = false;
    if (source != nullptr)
    {
        const FastPropertyName mainTex("_MainTex");
        if (material->HasProperty(mainTex))
            material->SetTexture(mainTex, source);
        // A negative texel height marks an image stored upside down. The v values at the two edges
        // are then swapped: 1 at the bottom and 0 at the top instead of 0 and 1.
        flipped = source->GetTexelSizeY() < 0.0F;
        // The size checks keep the divisions below away from zero. With 640 x 480 pixels of data
        // in a 1024 x 512 allocation, the scales are 0.625 and 0.9375, so the unused rest is not
        // sampled.
        if (source->GetDimension() == kBlitPartialAllocationDimension && source->GetGLWidth() > 0 &&
            source->GetGLHeight() > 0)
        {
            uScale = static_cast<float>(source->GetDataWidth()) / static_cast<float>(source->GetGLWidth());
            vScale = static_cast<float>(source->GetDataHeight()) / static_cast<float>(source->GetGLHeight());
        }
    }
    const float vStart = flipped ? vScale : 0.0F;
    const float vEnd = flipped ? 0.0F : vScale;

    {
        // The block closes this scope before the frame ends.
        DeviceMatricesScope matrices(device);
        LoadFullScreenOrtho(0, device, -1.0F, 100.0F);
        Shader* shader = material->GetShader();
        const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
        const int passCount = material->GetPassCount();
        if (pass == -1)
        {
            for (int i = 0; i < passCount; ++i)
                DrawPass(device, *material, subShader, i, uScale, vStart, vEnd);
        }
        else if (pass < 0 || pass >= passCount)
        {
            // At this point the target and the "_MainTex" property have already been changed, and
            // they stay changed.
            ErrorString(kInvalidPassMessage);
        }
        else
        {
            DrawPass(device, *material, subShader, pass, uScale, vStart, vEnd);
        }
    }
    if (ownFrame)
        device.EndFrame();
}

namespace
{
// Keeps the error to one line while the shader is missing. BlitWithMaterial clears it as soon as
// it gets the material again, so a later loss is logged anew.
bool s_MissingCopyShaderLogged = false;
}

void ResetBlitCopyErrorForTests()
{
    s_MissingCopyShaderLogged = false;
}

void BlitWithMaterial(Texture* source, RenderTexture* destination)
{
    Material* material = GetBlitCopyMaterial();
    if (material == nullptr)
    {
        // Without the copy shader nothing is copied, but the destination
        // still becomes the target: what is drawn next (the GUI, the next
        // camera) must not land in the source, often a pooled texture the
        // caller gives back right after. Logged once until the shader is back.
        if (!s_MissingCopyShaderLogged)
        {
            s_MissingCopyShaderLogged = true;
            ErrorString(kMissingCopyShaderMessage);
        }
        RenderTexture::MakeCurrentTarget(destination);
        return;
    }
    s_MissingCopyShaderLogged = false;
    Blit(source, destination, material, -1, kBlitSetRenderTarget);
}
