/*
 * Works out what the OpenGL ES 2.0 driver can do and writes the answers into the capabilities.
 * They come from extension names, loaded entry points, integer limits and, for some render-target
 * formats, a trial framebuffer. InitGLES20Capabilities drives it and needs a current GL context.
 * Extension set-up has to come first, since the later steps consult the function table it fills.
 * The steps also pass results to each other through the capabilities, so their order matters.
 */
#include "Runtime/GfxDevice/opengles20/GLES20Capabilities.h"
#include <algorithm>
#include <initializer_list>
#include <string>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles20/GLES20ExtensionSetup.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

namespace
{
// Sets support for the formats named here only; the other entries keep the value they came in
// with.
void FillTextureFormats(GraphicsCapabilities& caps)
{
    bool* formats = caps.supportsTextureFormat;
    formats[BGRA32] = HasAnyGLExtension(
        {"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888", "GL_IMG_texture_format_BGRA8888"});
    formats[ARGB4444] = false;
    formats[ARGB32] = false;
    formats[BGR24] = false;
    formats[Alpha16] = false;
    // The full S3TC extension covers all three DXT formats. Without it each one has its own
    // extensions, so DXT1 can be supported while DXT3 and DXT5 are not.
    const bool s3tc = HasGLExtension("GL_EXT_texture_compression_s3tc");
    formats[DXT1] = s3tc || HasGLExtension("GL_EXT_texture_compression_dxt1");
    formats[DXT3] =
        s3tc || HasAnyGLExtension({"GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3"});
    formats[DXT5] =
        s3tc || HasAnyGLExtension({"GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5"});
    const bool pvrtc = HasGLExtension("GL_IMG_texture_compression_pvrtc");
    // Relies on the PVRTC formats being consecutive in the enum; a value inserted between the two
    // ends would be switched along with them.
    for (int format = PVRTC_RGB2; format <= PVRTC_RGBA4; ++format)
        formats[format] = pvrtc;
    formats[ETC_RGB4] = HasGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = HasAnyGLExtension({"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc"});
    formats[ATC_RGB4] = atc;
    formats[ATC_RGBA8] = atc;
}

// Combines extension checks with trial framebuffers. The float and half-float entries are written
// only when their extensions are present, and otherwise keep their incoming value.
void FillRenderTextureFormats(GraphicsCapabilities& caps)
{
    bool* formats = caps.supportsRenderTextureFormat;
    const bool rg = HasGLExtension("GL_EXT_texture_rg");
    formats[0] = true;
    formats[16] = rg;
    formats[4] = ProbeRenderTextureFormatGLES20(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    formats[5] = ProbeRenderTextureFormatGLES20(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    formats[6] = ProbeRenderTextureFormatGLES20(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    // One extension lets float textures be created, the other lets them be rendered to, so both
    // are required. The probe then has the last word, since the names alone do not prove that this
    // combination is complete.
    if (HasGLExtension("GL_OES_texture_float") && HasGLExtension("GL_EXT_color_buffer_float"))
    {
        formats[11] = ProbeRenderTextureFormatGLES20(GL_RGBA, GL_RGBA, GL_FLOAT);
        // The one- and two-channel layouts GL_RED_EXT and GL_RG_EXT come from GL_EXT_texture_rg,
        // so without it they are not even tried.
        if (rg)
        {
            formats[14] = ProbeRenderTextureFormatGLES20(GL_RED_EXT, GL_RED_EXT, GL_FLOAT);
            formats[12] = ProbeRenderTextureFormatGLES20(GL_RG_EXT, GL_RG_EXT, GL_FLOAT);
        }
    }
    if (HasGLExtension("GL_OES_texture_half_float") && HasGLExtension("GL_EXT_color_buffer_half_float"))
    {
        formats[2] = ProbeRenderTextureFormatGLES20(GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES);
        if (rg)
        {
            formats[15] = ProbeRenderTextureFormatGLES20(GL_RED_EXT, GL_RED_EXT, GL_HALF_FLOAT_OES);
            formats[13] = ProbeRenderTextureFormatGLES20(GL_RG_EXT, GL_RG_EXT, GL_HALF_FLOAT_OES);
        }
    }
    // Reads an answer of FillDepthAndStencil, which therefore has to run before this function.
    formats[1] = caps.hasNativeDepthTexture;
    formats[3] = HasGLExtension("GL_EXT_shadow_samplers");
    formats[8] = false;
    formats[10] = false;
}

// Packed depth-stencil support gives the first answer for stencil, and later checks can only take
// stencil in depth textures away again.
void FillDepthAndStencil(GraphicsCapabilities& caps)
{
    const bool packed = HasGLExtension("GL_OES_packed_depth_stencil");
    caps.hasRenderTargetStencil = packed;
    caps.hasTwoSidedStencil = packed;
    caps.hasStencilInDepthTexture = packed;
    if (caps.isAdreno && !HasGLExtension("GL_OES_depth_texture_cube_map"))
        caps.hasStencilInDepthTexture = false;
    caps.hasNativeDepthTexture = HasAnyGLExtension({"GL_OES_depth_texture", "GL_GOOGLE_depth_texture"});
    // Stencil cannot be held in a depth texture where depth textures do not exist. With packed
    // depth-stencil but no depth textures, render targets keep their stencil and only this flag
    // drops to false.
    if (!caps.hasNativeDepthTexture)
        caps.hasStencilInDepthTexture = false;
    caps.hasDepth24 = HasGLExtension("GL_OES_depth24");
    caps.hasNativeShadowMap = HasGLExtension("GL_EXT_shadow_samplers");
    caps.hasVertexHalfFloat = HasGLExtension("GL_OES_vertex_half_float");
    caps.hasSRGBReadWrite = false;
    caps.hasSRGBTextures = HasGLExtension("GL_EXT_sRGB");
    caps.hasNVDepthNonlinear = HasGLExtension("GL_NV_depth_nonlinear");
}

// A feature that is called through the function table needs both its extension name and its entry
// points. A driver may announce an extension whose functions cannot be found, and calling through
// a null entry would crash.
void FillBuffersAndFramebuffers(GraphicsCapabilities& caps)
{
    const GLExtensionTable& table = GetGLES20ExtensionTable();
    caps.hasMapBuffer = HasGLExtension("GL_OES_mapbuffer") && table.mapBuffer != nullptr && table.unmapBuffer != nullptr;
    caps.hasMapBufferRange = HasGLExtension("GL_EXT_map_buffer_range") && table.mapBufferRange != nullptr &&
                             table.flushMappedBufferRange != nullptr;
    caps.hasDrawBuffers = HasGLExtension("GL_NV_draw_buffers") && HasGLExtension("GL_NV_fbo_color_attachments") &&
                          table.drawBuffers != nullptr;
    // The limit is asked for only when draw buffers are usable, as the query belongs to the
    // extension. A driver answer of 8 becomes 4, and without the extension the count is 1.
    caps.maxMRTs = caps.hasDrawBuffers ? std::clamp(ReadGLInteger(GL_MAX_DRAW_BUFFERS, 1), 1, 4) : 1;
    caps.hasDiscardFramebuffer = HasGLExtension("GL_EXT_discard_framebuffer") && table.discardFramebuffer != nullptr;
    caps.hasHalfFloatLinearFilter = HasGLExtension("GL_OES_texture_half_float_linear");
}

void FillWorkarounds(GraphicsCapabilities& caps)
{
    // The partial-colour-mask workaround needs a device generation and OS
    // version that this platform never reports.
    caps.partialColorMaskWorkaround = false;
    // PowerVR and Adreno chips share the next three settings, including taking streamed geometry
    // and custom indices from client memory.
    const bool tiler = caps.isPVR || caps.isAdreno;
    caps.smallAlphaRefWorkaround = tiler;
    caps.streamGeometryFromClientMemory = tiler;
    caps.customIndicesFromClientMemory = tiler;
    const std::string& version = caps.versionString;
    // A result of 0 is a match at the very start of the version string, hence the comparison with
    // >= 0.
    caps.reuploadSyncWorkaround =
        caps.isAdreno && FindInString(version.c_str(), "OpenGL ES 2", 0, static_cast<int>(version.size())) >= 0;
}
} // namespace

// Attaches an 8 by 8 texture of the format and a depth buffer to a temporary framebuffer and asks
// GL whether it is complete; nothing is drawn.
bool ProbeRenderTextureFormatGLES20(unsigned internalFormat, unsigned format, unsigned type)
{
    // A refused format is an answer here, not a fault.
    GLCallCheckPause unchecked;
    GLESFunctions& gl = GetGL();
    GLint savedFramebuffer = 0;
    GLint savedRenderbuffer = 0;
    GLint savedTexture = 0;
    // The bindings are read from GL and put back at the end. This function binds through raw GL
    // calls, so any record of the bindings kept elsewhere would otherwise go stale.
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
    gl.GetIntegerv(GL_RENDERBUFFER_BINDING, &savedRenderbuffer);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &savedTexture);
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GLuint texture = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.GenRenderbuffers(1, &renderbuffer);
    gl.GenTextures(1, &texture);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // GL_DEPTH_COMPONENT16 is a core ES 2.0 renderbuffer format and has the size of the texture,
    // so an incomplete result points to the colour format.
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);

    gl.BindTexture(GL_TEXTURE_2D, texture);
    // The default minification filter expects mipmaps, and this texture has level 0 only.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null data reserves storage without uploading pixels. ES 2.0 wants the internal format to
    // equal the format for unsized formats, which is why callers pass the same value twice.
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), 8, 8, 0, format, type, nullptr);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    // The old bindings return before the deletes. Deleting an object that is still bound would
    // reset its binding to 0.
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
    gl.BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(savedRenderbuffer));
    gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(savedTexture));
    gl.DeleteFramebuffers(1, &framebuffer);
    gl.DeleteRenderbuffers(1, &renderbuffer);
    gl.DeleteTextures(1, &texture);
    // A refused format leaves an error behind; the device does not query
    // errors, so it must not linger for code that does.
    while (gl.GetError() != GL_NO_ERROR)
    {
    }
    return complete;
}

void InitGLES20Capabilities(GraphicsCapabilities& caps)
{
    InitGLES20Extensions(caps);
    caps.shaderCapsLevel = 30;
    caps.maxLights = 4;

    caps.hasAnisoFilter = HasGLExtension("GL_EXT_texture_filter_anisotropic");
    // The anisotropy limit is an extension query, so it is made only when the extension is there;
    // 1 means no anisotropy.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? ReadGLInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;

    // One number serves all three unit limits, kept within 1 to 32: a driver reporting 80 units
    // gives 32, one reporting 8 keeps 8.
    const int units = std::clamp(ReadGLInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32), 1, 32);
    caps.maxTexUnits = units;
    caps.maxTexImageUnits = units;
    caps.maxTexCoords = units;
    caps.maxTextureSize = ReadGLInteger(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
    caps.maxCubeMapSize = ReadGLInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.maxCubeMapSize);
    caps.maxRenderTextureSize = ReadGLInteger(GL_MAX_RENDERBUFFER_SIZE, caps.maxRenderTextureSize);

    caps.hasMipLevelBias = HasGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = HasGLExtension("GL_APPLE_texture_max_level");
    caps.hasBlendMinMax = HasGLExtension("GL_EXT_blend_minmax");

    // ES 2.0 core already takes non-power-of-two textures with clamped wrapping and no mipmaps, so
    // the value without an extension is 1 and not 0.
    caps.npotTextures = HasAnyGLExtension({"GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two"}) ? 2 : 1;
    caps.npotRenderTextures = caps.npotTextures;
    caps.hasRenderToTexture = true;
    // The ES 2.0 core attaches cube faces to framebuffers.
    caps.hasRenderToCubemap = true;

    FillTextureFormats(caps);
    // Has to stay ahead of FillRenderTextureFormats, which copies the depth texture answer into
    // its own table.
    FillDepthAndStencil(caps);
    FillRenderTextureFormats(caps);
    FillBuffersAndFramebuffers(caps);
    FillWorkarounds(caps);
}
