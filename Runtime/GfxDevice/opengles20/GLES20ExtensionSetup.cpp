/*
 * Fills the ES 2.0 extension function table and records which multisampling route the driver
 * offers. InitGLES20Extensions runs the steps in order: loading clears the multisample entries,
 * and the selection afterwards fills in those it can use. Swapping the two would wipe the
 * selection. A null entry means the function is not available, so code that calls through the
 * table has to test for it.
 */
#include "Runtime/GfxDevice/opengles20/GLES20ExtensionSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles/ProgramBinaryCache.h"

namespace
{
// The pointer type is deduced from the table entry, so each lookup is cast to the signature its
// caller will use. The entry is overwritten whatever the lookup returns.
template <typename Function>
void LookUpWithSuffixes(Function& entry, const char* name)
{
    entry = reinterpret_cast<Function>(GetGLProcAddressWithSuffixes(name));
}
} // namespace

void LoadGLES20ExtensionEntryPoints()
{
    GLExtensionTable& table = GetGLES20ExtensionTable();
    // The common load runs first, so the assignments below win wherever both write the same entry.
    LoadCommonGLExtensions(table);
    LookUpWithSuffixes(table.genQueries, "glGenQueries");
    LookUpWithSuffixes(table.deleteQueries, "glDeleteQueries");
    LookUpWithSuffixes(table.beginQuery, "glBeginQuery");
    LookUpWithSuffixes(table.endQuery, "glEndQuery");
    LookUpWithSuffixes(table.getQueryObjectuiv, "glGetQueryObjectuiv");
    LookUpWithSuffixes(table.mapBufferRange, "glMapBufferRange");
    LookUpWithSuffixes(table.flushMappedBufferRange, "glFlushMappedBufferRange");
    LookUpWithSuffixes(table.unmapBuffer, "glUnmapBuffer");
    LookUpGLFunction(table.getProgramBinary, "glGetProgramBinaryOES");
    LookUpGLFunction(table.programBinary, "glProgramBinaryOES");
    // Uniform blocks are not used on this device: their entries are nulled here, and
    // InitGLES20Extensions reports hasUniformBuffers as false.
    table.getActiveUniformBlockiv = nullptr;
    table.getActiveUniformBlockName = nullptr;
    table.uniformBlockBinding = nullptr;
    table.getActiveUniformsiv = nullptr;
    table.bindBufferBase = nullptr;
    SetCurrentGLExtensionTable(&table);
    // The names already carry their suffix; the fallbacks append another.
    LookUpWithSuffixes(table.discardFramebuffer, "glDiscardFramebufferEXT");
    LookUpWithSuffixes(table.mapBuffer, "glMapBufferOES");
    LookUpWithSuffixes(table.drawBuffers, "glDrawBuffersNV");
    // Start empty, as SelectMultisampleExtensionGLES20 writes these only for extensions the driver
    // names.
    table.renderbufferStorageMultisample = nullptr;
    table.resolveMultisampleFramebuffer = nullptr;
    table.framebufferTexture2DMultisample = nullptr;
}

// Tries the APPLE route, then the IMG or EXT one, and both flags can end up true. In that case the
// storage function and the sample-count enum are those of the second route. If neither works,
// maxSamplesEnum keeps the caller's value.
void SelectMultisampleExtensionGLES20(bool& appleMultisample, bool& renderToTextureMultisample, int& maxSamplesEnum)
{
    GLExtensionTable& table = GetGLES20ExtensionTable();
    const bool apple = HasGLExtension("GL_APPLE_framebuffer_multisample");
    const bool img = HasGLExtension("GL_IMG_multisampled_render_to_texture");
    const bool ext = HasGLExtension("GL_EXT_multisampled_render_to_texture");
    appleMultisample = false;
    renderToTextureMultisample = false;

    if (apple)
    {
        LookUpGLFunction(table.renderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
        LookUpGLFunction(table.resolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
        // Storage and resolve are useful only as a pair; when one is missing, both entries go back
        // to null.
        if (table.renderbufferStorageMultisample != nullptr && table.resolveMultisampleFramebuffer != nullptr)
        {
            appleMultisample = true;
            maxSamplesEnum = GL_MAX_SAMPLES_APPLE;
        }
        else
        {
            table.renderbufferStorageMultisample = nullptr;
            table.resolveMultisampleFramebuffer = nullptr;
        }
    }
    if (img || ext)
    {
        // Looked up into locals first, so that finding only half of the pair does not overwrite
        // the APPLE storage function.
        PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC storage = nullptr;
        PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC attach = nullptr;
        // IMG wins when both extensions are present. Both functions and the enum follow the same
        // choice, so they come from one extension.
        LookUpGLFunction(storage, img ? "glRenderbufferStorageMultisampleIMG" : "glRenderbufferStorageMultisampleEXT");
        LookUpGLFunction(attach, img ? "glFramebufferTexture2DMultisampleIMG" : "glFramebufferTexture2DMultisampleEXT");
        if (storage != nullptr && attach != nullptr)
        {
            table.renderbufferStorageMultisample = storage;
            table.framebufferTexture2DMultisample = attach;
            renderToTextureMultisample = true;
            maxSamplesEnum = img ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES_EXT;
        }
        else
        {
            // The APPLE storage function, when found, stays usable.
            table.framebufferTexture2DMultisample = nullptr;
            if (!appleMultisample)
                table.renderbufferStorageMultisample = nullptr;
        }
    }
}

void InitGLES20Extensions(GraphicsCapabilities& caps)
{
    // Comes before the first extension query, so that answers cached earlier are not reused for
    // this context.
    ResetGLExtensionCache();
    LoadGLES20ExtensionEntryPoints();
    bool apple = false;
    bool renderToTexture = false;
    // Seeded from the capabilities because the selection leaves it alone when no route is usable.
    int maxSamplesEnum = caps.maxSamplesEnum;
    SelectMultisampleExtensionGLES20(apple, renderToTexture, maxSamplesEnum);
    caps.hasAppleMultisample = apple;
    caps.hasMultisampleToTextureExt = renderToTexture;
    caps.maxSamplesEnum = maxSamplesEnum;
    caps.hasMultisampleRenderToTexture = renderToTexture;
    caps.hasMultiSample = apple || renderToTexture;

    FillCommonGLCapabilities(caps);
    caps.halfFloatType = GL_HALF_FLOAT_OES;
    // The cache is set up only if the driver names the extension, and the capability also needs
    // that set-up to succeed.
    caps.hasProgramBinary = HasGLExtension("GL_OES_get_program_binary") && InitProgramBinaryCache();
    caps.hasUniformBuffers = false;
    caps.useHighpFragment = caps.isTegra || caps.isAdreno;
    // Comes after the multisample selection, which is the last step here that writes to the table
    // directly.
    CheckGLExtensionCalls(GetGLES20ExtensionTable());
}
