/*
 * Fills GraphicsCapabilities for an OpenGL ES 3.0 context and loads the entry points that go with
 * it. InitGLES30Capabilities drives the work: it first calls InitES3Extensions, which loads the
 * shared extension table, probes multisampled render-to-texture and runs the common fill, and then
 * sets limits, fixed answers and per-format flags. The later steps read fields that the earlier
 * ones leave in caps, such as the renderer string and the Adreno flag, so the order matters. GL is
 * queried throughout, so a current context is needed before the first call.
 */
#include "Runtime/GfxDevice/opengles30/GLES30Capabilities.h"
#include <algorithm>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles/ProgramBinaryCache.h"

namespace
{
// Core formats are set to true outright, the others depend on an extension. Entries not named here
// keep whatever value they had before.
void FillTextureFormats(GraphicsCapabilities& caps)
{
    bool* formats = caps.supportsTextureFormat;
    const bool s3tc = HasGLExtension("GL_EXT_texture_compression_s3tc");
    formats[ARGB4444] = false;
    // The s3tc extension covers all three DXT formats. Without it each one can still be enabled by
    // its own narrower extension, so a driver may end up with DXT1 but not DXT5.
    formats[DXT1] = s3tc || HasGLExtension("GL_EXT_texture_compression_dxt1");
    formats[DXT3] =
        s3tc || HasAnyGLExtension({"GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3"});
    formats[DXT5] =
        s3tc || HasAnyGLExtension({"GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5"});
    formats[BGRA32] = HasAnyGLExtension(
        {"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888", "GL_IMG_texture_format_BGRA8888"});
    const bool pvrtc = HasGLExtension("GL_IMG_texture_compression_pvrtc");
    // The range loops here rely on the enumerators between the two named ends being contiguous and
    // of one family. A format inserted in between would silently inherit the family's answer.
    for (int format = PVRTC_RGB2; format <= PVRTC_RGBA4; ++format)
        formats[format] = pvrtc;
    // ES 3.0 requires ETC2 and EAC, and ETC2 decoders also read ETC1 data, so no extension is
    // asked for.
    formats[ETC_RGB4] = true;
    const bool atc = HasAnyGLExtension({"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc"});
    formats[ATC_RGB4] = atc;
    formats[ATC_RGBA8] = atc;
    for (int format = EAC_R; format <= ETC2_RGBA8; ++format)
        formats[format] = true;
    const bool astc = HasGLExtension("GL_KHR_texture_compression_astc_ldr");
    for (int format = ASTC_SET1_4x4; format <= ASTC_SET2_12x12; ++format)
        formats[format] = astc;
}

// The numbers are the same render-texture format indices that
// RenderTextureFormatToGLInternalFormat uses for its table: 2 is GL_RGBA16F there, 11 is
// GL_RGBA32F and 15 is GL_R16F. Both places must change together when a format is added or moved.
void FillRenderTextureFormats(GraphicsCapabilities& caps)
{
    bool* formats = caps.supportsRenderTextureFormat;
    for (int format : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19})
        formats[format] = true;
    formats[10] = false;
    const bool floatBuffers = HasGLExtension("GL_EXT_color_buffer_float");
    const bool halfFloatBuffers = HasGLExtension("GL_EXT_color_buffer_half_float");
    for (int format : {2, 9, 11, 12, 13, 14, 15})
        formats[format] = floatBuffers;
    // Half-float support alone enables just the 16-bit float formats 2, 13 and 15. The 32-bit ones
    // (11, 12, 14) and the packed format 9 stay off.
    if (!floatBuffers && halfFloatBuffers)
    {
        for (int format : {2, 13, 15})
            formats[format] = true;
    }
}
} // namespace

// Fills the table that GetGLES30ExtensionTable hands out and then makes it the current one. The
// two multisample pointers are cleared here, so this has to run before
// DetectMultisampledRenderToTexture, or it would wipe what that function found.
void LoadES3EntryPoints()
{
    GLExtensionTable& table = GetGLES30ExtensionTable();
    LoadCommonGLExtensions(table);
    LookUpGLFunction(table.genQueries, "glGenQueries");
    LookUpGLFunction(table.deleteQueries, "glDeleteQueries");
    LookUpGLFunction(table.beginQuery, "glBeginQuery");
    LookUpGLFunction(table.endQuery, "glEndQuery");
    LookUpGLFunction(table.getQueryObjectuiv, "glGetQueryObjectuiv");
    LookUpGLFunction(table.getProgramBinary, "glGetProgramBinary");
    LookUpGLFunction(table.programBinary, "glProgramBinary");
    LookUpGLFunction(table.getActiveUniformBlockiv, "glGetActiveUniformBlockiv");
    LookUpGLFunction(table.getActiveUniformBlockName, "glGetActiveUniformBlockName");
    LookUpGLFunction(table.uniformBlockBinding, "glUniformBlockBinding");
    LookUpGLFunction(table.getActiveUniformsiv, "glGetActiveUniformsiv");
    LookUpGLFunction(table.bindBufferBase, "glBindBufferBase");
    LookUpGLFunction(table.mapBufferRange, "glMapBufferRange");
    LookUpGLFunction(table.flushMappedBufferRange, "glFlushMappedBufferRange");
    LookUpGLFunction(table.unmapBuffer, "glUnmapBuffer");
    table.renderbufferStorageMultisample = nullptr;
    table.framebufferTexture2DMultisample = nullptr;
    SetCurrentGLExtensionTable(&table);
}

// Reports support only when an extension is listed and both of its functions resolve. On any other
// path the outputs stay false and 0 and the table pointers stay null.
void DetectMultisampledRenderToTexture(bool& supported, int& maxSamplesQuery)
{
    GLExtensionTable& table = GetGLES30ExtensionTable();
    supported = false;
    maxSamplesQuery = 0;
    table.renderbufferStorageMultisample = nullptr;
    table.framebufferTexture2DMultisample = nullptr;
    // The IMG variant wins when both are listed. Function names and the sample-count enum must
    // come from the same variant, hence the one flag that picks all three.
    const bool img = HasGLExtension("GL_IMG_multisampled_render_to_texture");
    if (!img && !HasGLExtension("GL_EXT_multisampled_render_to_texture"))
        return;
    // Looked up into locals first, so the table never holds one function without the other.
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC storage = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC attach = nullptr;
    LookUpGLFunction(storage, img ? "glRenderbufferStorageMultisampleIMG" : "glRenderbufferStorageMultisampleEXT");
    LookUpGLFunction(attach, img ? "glFramebufferTexture2DMultisampleIMG" : "glFramebufferTexture2DMultisampleEXT");
    if (storage == nullptr || attach == nullptr)
        return;
    table.renderbufferStorageMultisample = storage;
    table.framebufferTexture2DMultisample = attach;
    supported = true;
    maxSamplesQuery = img ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES_EXT;
}

void InitES3Extensions(GraphicsCapabilities& caps)
{
    ResetGLExtensionCache();
    LoadES3EntryPoints();
    caps.hasMultiSample = true;
    bool renderToTexture = false;
    int maxSamplesQuery = 0;
    DetectMultisampledRenderToTexture(renderToTexture, maxSamplesQuery);
    caps.hasMultisampleRenderToTexture = renderToTexture;
    caps.maxSamplesEnum = maxSamplesQuery;
    FillCommonGLCapabilities(caps);
    // Eleven is what the immediate-mode layout uses: position, colour, normal and eight texture
    // coordinate sets. A value of 16 after the common fill becomes 11, while a smaller one is
    // kept.
    caps.maxVertexAttribs = std::min(caps.maxVertexAttribs, 11);
    caps.halfFloatType = GL_HALF_FLOAT;
    // Runs after the entry points are loaded, since the table holds the program binary functions.
    // The result also feeds nonEmulatorOrBinary later.
    caps.hasProgramBinary = InitProgramBinaryCache();
    caps.hasUniformBuffers = true;
    caps.useHighpFragment = true;
    CheckGLExtensionCalls(GetGLES30ExtensionTable());
}

void InitGLES30Capabilities(GraphicsCapabilities& caps)
{
    InitES3Extensions(caps);
    caps.shaderCapsLevel = 30;
    caps.maxLights = 4;

    caps.hasAnisoFilter = HasGLExtension("GL_EXT_texture_filter_anisotropic");
    // The enum belongs to the extension and is an invalid query without it, so the level falls
    // back to 1, meaning no anisotropy.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? ReadGLInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;

    // One combined limit serves all three fields. A driver reporting 96 units gives 32, and a
    // reported 0 gives 1.
    const int units = std::clamp(ReadGLInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32), 1, 32);
    caps.maxTexUnits = units;
    caps.maxTexImageUnits = units;
    caps.maxTexCoords = units;
    // A driver with 8 colour attachments still gets 4 here.
    caps.maxMRTs = std::min(ReadGLInteger(GL_MAX_COLOR_ATTACHMENTS, 0), 4);
    caps.maxTextureSize = ReadGLInteger(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
    caps.maxCubeMapSize = ReadGLInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.maxCubeMapSize);
    caps.maxRenderTextureSize = ReadGLInteger(GL_MAX_RENDERBUFFER_SIZE, caps.maxRenderTextureSize);

    // What the ES 3.0 core guarantees.
    caps.hasMipLevelBias = true;
    caps.hasMipMaxLevel = true;
    caps.hasBlendMinMax = true;
    caps.hasStencil = true;
    caps.hasRenderTargetStencil = true;
    caps.hasNativeDepthTexture = true;
    caps.hasStencilInDepthTexture = true;
    caps.hasNativeShadowMap = true;
    caps.hasTwoSidedStencil = true;
    caps.hasVertexHalfFloat = true;
    caps.has3DTextures = true;
    caps.npotTextures = 2;
    caps.npotRenderTextures = 2;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;
    caps.hasSRGBReadWrite = false;
    caps.hasSRGBTextures = true;
    caps.hasAutoMipRenderTextures = false;
    caps.disableShadows = false;
    // What no GLES device has.
    caps.hasBlendLogicOps = false;
    caps.hasMipImageLoad = false;
    caps.npotCompressedRestricted = false;
    caps.hasRenderTo3D = false;
    caps.hasShadowCollectorPass = false;
    caps.backBufferSetupFlag = false;
    caps.forwardMultiTextureOption = false;
    caps.meshDataOption = false;
    caps.textMeshOption = false;

    FillTextureFormats(caps);
    FillRenderTextureFormats(caps);

    const std::string& renderer = caps.rendererString;
    // A result of 0 or more is a match position, so a renderer string that begins with the name
    // counts as well.
    const bool emulator = FindInString(renderer.c_str(), "Mali OpenGL ES Emulator", 0,
                                       static_cast<int>(renderer.size())) >= 0;
    // On Adreno the answer follows useMapBufferRangeUploads, which must already be set at this
    // point. Other GPUs get true.
    caps.bufferMappingUsable = caps.isAdreno ? caps.useMapBufferRangeUploads : true;
    caps.uniformBufferSkinning = !caps.isAdreno;
    caps.gpuSkinning = true;
    caps.mapAnySizeDynamicBuffers = false;
    caps.es3FurtherFlag = false;
    // DeleteTexture reads this flag to work around name reuse on the emulator.
    caps.isDesktopEmulator = emulator;
    // False in just one case: the emulator without a working program binary cache.
    caps.nonEmulatorOrBinary = caps.hasProgramBinary || !emulator;

    caps.maxUniformBlockSize = ReadGLInteger(GL_MAX_UNIFORM_BLOCK_SIZE, 0);
    caps.maxVertexUniformComponents = ReadGLInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS, 0);
}
