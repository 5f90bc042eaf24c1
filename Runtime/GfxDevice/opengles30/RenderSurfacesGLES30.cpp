/*
 * Wraps GL textures and renderbuffers as render surfaces and joins them into framebuffer objects,
 * cached by their exact set of attachments. A surface attaches itself to whatever GL_FRAMEBUFFER
 * is bound, so the framebuffer constructor binds its new name before it calls AttachColor or
 * AttachDepth. Cache keys hold bare surface pointers: a surface has to pass through RemoveSurface
 * before it is freed or given other GL buffers. Binding an object for drawing also selects its
 * draw buffers and carries out pending discards. The display functions wrap names the shell made,
 * and one cached object serves as the back buffer.
 */
#include "Runtime/GfxDevice/opengles30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles30/GLES30FormatTables.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"

namespace
{
// Points into the framebuffer cache and owns nothing. RemoveSurface, Forget and Clear reset it
// when its object goes, and null makes the back-buffer functions bind framebuffer 0.
FramebufferObjectGLES30* g_BackBufferFramebuffer = nullptr;

// Binds a texture on unit 0 through the device's texture cache (directly
// when no device exists, as for the shell's display records).
void BindTextureOnUnit0(TextureID texture, GLenum target, int dimension)
{
    if (GfxDevice* device = GetBackendGfxDevice())
    {
        device->SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
        return;
    }
    GLESStateShadow& shadow = GetGLESStateShadow();
    shadow.ActiveTexture(0);
    shadow.BindTexture(target, static_cast<GLuint>(TextureIdMap::Lookup(texture)));
}

// A lookup result of 0 means the ID has no GL name yet. The new name is registered at once because
// binding and attaching find the texture through the same map.
GLuint EnsureTextureName(TextureID texture)
{
    GLuint name = static_cast<GLuint>(TextureIdMap::Lookup(texture));
    if (name == 0)
    {
        GetGL().GenTextures(1, &name);
        TextureIdMap::Register(texture, name);
    }
    return name;
}

void DeleteSurfaceTexture(TextureID texture)
{
    if (GfxDevice* device = GetBackendGfxDevice())
    {
        device->DeleteTexture(texture);
        return;
    }
    // The name is looked up before the mapping is erased. Were the mapping left in place, a later
    // lookup of this ID would return a deleted name.
    const GLuint name = static_cast<GLuint>(TextureIdMap::Lookup(texture));
    if (name != 0)
        GetGLESStateShadow().DeleteTextures(1, &name);
    TextureIdMap::Erase(texture);
}

// The null pointer reserves storage without filling it. The texture must already be bound on the
// active unit, and the format and type come from the table because GL accepts only certain pairs
// for a sized internal format.
void SpecifyLevel0(GLenum target, unsigned internalFormat, int width, int height)
{
    const GLFormatAndType layout = GLInternalFormatToFormatAndType(internalFormat);
    GetGL().TexImage2D(target, 0, static_cast<GLint>(internalFormat), width, height, 0, layout.format, layout.type,
                       nullptr);
}

// Puts one image on the depth point and, for a packed format, on the stencil point too. The target
// is used for textures only, so the renderbuffer caller passes 0.
void AttachDepthPoint(GLenum attachment, bool stencil, GLenum target, GLuint texture, bool renderbuffer)
{
    GLESFunctions& gl = GetGL();
    const GLenum points[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    for (int i = 0; i < (stencil ? 2 : 1); ++i)
    {
        if (renderbuffer)
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, points[i], GL_RENDERBUFFER, texture);
        else
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, points[i], target, texture, 0);
    }
    (void)attachment;
}

// Keeps a face within the six cube targets and within the array of six renderbuffers: -1 becomes 0
// and 7 becomes 5.
int ClampFace(int face)
{
    return std::clamp(face, 0, 5);
}
} // namespace

// ---- Surfaces -------------------------------------------------------------------

RenderSurfaceGLES30::RenderSurfaceGLES30(int type, unsigned internalFormat, int width, int height, int samples)
    : m_Type(type), m_InternalFormat(internalFormat)
{
    // The parameters hide the members of the same names, so this-> is needed for the assignments
    // to reach the record.
    this->width = width;
    this->height = height;
    this->samples = samples;
    this->dimension = type == kSurfaceTextureCube || type == kSurfaceRenderbufferCube ? kTexDimCube : kTexDim2D;
}

bool RenderSurfaceGLES30::HasStencil() const
{
    return m_InternalFormat == GL_DEPTH24_STENCIL8 || m_InternalFormat == GL_DEPTH32F_STENCIL8;
}

// Changes the record alone and allocates no GL storage. It suits display surfaces, whose new
// buffers already exist when the record is updated. Framebuffer objects over the old buffers have
// to be removed first.
void RenderSurfaceGLES30::Resize(unsigned internalFormat, int width, int height, int samples)
{
    m_InternalFormat = internalFormat;
    this->width = width;
    this->height = height;
    this->samples = samples;
}

// The cast is unchecked, so the handle must belong to a surface of this device. Null stays null.
RenderSurfaceGLES30* ToSurfaceGLES30(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGLES30*>(handle);
}

RenderTexture2DGLES30::RenderTexture2DGLES30(TextureID texture, unsigned internalFormat, int width, int height,
                                             int samples, bool allocate)
    : RenderSurfaceGLES30(kSurfaceTexture2D, internalFormat, width, height, samples)
{
    this->texture = texture;
    // Without allocation the ID is left as it is: a display texture already has its name
    // registered and its storage made.
    if (!allocate)
        return;
    // The order matters: the name must exist before the ID can be bound, and the texture must be
    // bound before level 0 is specified.
    EnsureTextureName(texture);
    BindTextureOnUnit0(texture, GL_TEXTURE_2D, kTexDim2D);
    SpecifyLevel0(GL_TEXTURE_2D, internalFormat, width, height);
}

RenderTexture2DGLES30::~RenderTexture2DGLES30()
{
    // A texture taken over from the shell is marked as not owned, so destroying its record leaves
    // the GL texture alone.
    if (m_OwnsTexture)
        DeleteSurfaceTexture(texture);
}

void RenderTexture2DGLES30::AttachColor(int index, int)
{
    const GLuint name = static_cast<GLuint>(TextureIdMap::Lookup(texture));
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    // The texture's storage has one sample per pixel. With the extension, GL renders with the
    // requested samples and resolves into the texture by itself. Without it, the texture is
    // attached plainly and the sample count has no effect on the attachment.
    if (samples > 1 && GetGraphicsCaps().hasMultisampleRenderToTexture && table != nullptr &&
        table->framebufferTexture2DMultisample != nullptr)
    {
        table->framebufferTexture2DMultisample(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D, name, 0,
                                               samples);
        return;
    }
    GetGL().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D, name, 0);
}

void RenderTexture2DGLES30::AttachDepth(int)
{
    AttachDepthPoint(GL_DEPTH_ATTACHMENT, HasStencil(), GL_TEXTURE_2D,
                     static_cast<GLuint>(TextureIdMap::Lookup(texture)), false);
}

RenderTextureCubeGLES30::RenderTextureCubeGLES30(TextureID texture, unsigned internalFormat, int size)
    : RenderSurfaceGLES30(kSurfaceTextureCube, internalFormat, size, size, 1)
{
    this->texture = texture;
    EnsureTextureName(texture);
    BindTextureOnUnit0(texture, GL_TEXTURE_CUBE_MAP, kTexDimCube);
    // Every face gets the same size and format, since a cube map with a missing or different face
    // is incomplete.
    for (int face = 0; face < 6; ++face)
        SpecifyLevel0(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, internalFormat, size, size);
}

RenderTextureCubeGLES30::~RenderTextureCubeGLES30()
{
    DeleteSurfaceTexture(texture);
}

// GL numbers the cube faces in sequence from positive X, so face 3 is attached as negative Y.
void RenderTextureCubeGLES30::AttachColor(int index, int face)
{
    GetGL().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index,
                                 GL_TEXTURE_CUBE_MAP_POSITIVE_X + ClampFace(face),
                                 static_cast<GLuint>(TextureIdMap::Lookup(texture)), 0);
}

void RenderTextureCubeGLES30::AttachDepth(int face)
{
    AttachDepthPoint(GL_DEPTH_ATTACHMENT, HasStencil(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + ClampFace(face),
                     static_cast<GLuint>(TextureIdMap::Lookup(texture)), false);
}

// Replaces the renderbuffer behind a record whose address others keep. An owned name is deleted
// first, while the new one stays with its maker and is not deleted by the destructor.
void RenderBufferGLES30::Rewrap(unsigned existingName)
{
    if (m_Owned && m_Name != 0)
        GetGL().DeleteRenderbuffers(1, &m_Name);
    m_Name = existingName;
    m_Owned = false;
    renderbuffer = existingName;
}

RenderBufferGLES30::RenderBufferGLES30(unsigned internalFormat, int width, int height, int samples,
                                       unsigned existingName)
    : RenderSurfaceGLES30(kSurfaceRenderbuffer, internalFormat, width, height, samples)
{
    // A non-zero name is adopted without touching its storage. Zero means that this object makes a
    // renderbuffer, allocates it and deletes it later.
    if (existingName != 0)
    {
        m_Name = existingName;
        m_Owned = false;
        renderbuffer = existingName;
        return;
    }
    GLESFunctions& gl = GetGL();
    gl.GenRenderbuffers(1, &m_Name);
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_Name);
    // Both 0 and 1 samples mean ordinary storage.
    if (samples < 2)
    {
        gl.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    }
    else
    {
        const GLExtensionTable* table = GetCurrentGLExtensionTable();
        // The same capability decides how RenderTexture2DGLES30 attaches a multisampled colour
        // texture, so a depth buffer used beside one gets its storage from the same extension.
        if (GetGraphicsCaps().hasMultisampleRenderToTexture && table != nullptr &&
            table->renderbufferStorageMultisample != nullptr)
            table->renderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
        else
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    }
    renderbuffer = m_Name;
}

RenderBufferGLES30::~RenderBufferGLES30()
{
    if (m_Owned && m_Name != 0)
        GetGL().DeleteRenderbuffers(1, &m_Name);
}

void RenderBufferGLES30::AttachColor(int index, int)
{
    GetGL().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_RENDERBUFFER, m_Name);
}

void RenderBufferGLES30::AttachDepth(int)
{
    AttachDepthPoint(GL_DEPTH_ATTACHMENT, HasStencil(), 0, m_Name, true);
}

// GL has no cube renderbuffer, so six separate ones stand for the faces. Each is owned through
// m_Faces and freed along with this surface.
RenderBufferCubeGLES30::RenderBufferCubeGLES30(unsigned internalFormat, int size, int samples)
    : RenderSurfaceGLES30(kSurfaceRenderbufferCube, internalFormat, size, size, samples)
{
    for (auto& face : m_Faces)
        face = std::make_unique<RenderBufferGLES30>(internalFormat, size, size, samples, 0);
}

RenderBufferCubeGLES30::~RenderBufferCubeGLES30() = default;

RenderBufferGLES30& RenderBufferCubeGLES30::Face(int face) const
{
    return *m_Faces[ClampFace(face)];
}

void RenderBufferCubeGLES30::AttachColor(int index, int face)
{
    // The face is already chosen by picking the renderbuffer, so the 0 passed on has no effect.
    Face(face).AttachColor(index, 0);
}

void RenderBufferCubeGLES30::AttachDepth(int face)
{
    Face(face).AttachDepth(0);
}

// A cube takes its width for both sides and is made without multisampling, so height and samples
// count only for a 2D texture. Any other dimension gives null, which the caller has to handle.
RenderSurfaceGLES30* CreateTextureSurfaceGLES30(TextureID texture, unsigned internalFormat, int width, int height,
                                                int samples, int dimension)
{
    if (dimension == kTexDim2D)
        return new RenderTexture2DGLES30(texture, internalFormat, width, height, samples, true);
    if (dimension == kTexDimCube)
        return new RenderTextureCubeGLES30(texture, internalFormat, width);
    return nullptr;
}

RenderSurfaceGLES30* CreateRenderbufferSurfaceGLES30(unsigned internalFormat, int width, int height, int samples,
                                                     int dimension)
{
    if (dimension == kTexDim2D)
        return new RenderBufferGLES30(internalFormat, width, height, samples, 0);
    if (dimension == kTexDimCube)
        return new RenderBufferCubeGLES30(internalFormat, width, samples);
    return nullptr;
}

// Stands for the back buffer without a GL image of its own. It starts at 0 by 0, and
// SetBackBufferSurfacesGLES30 copies the display's size into it.
RenderSurfaceGLES30* CreateBackBufferColorSurfaceGLES30()
{
    auto* surface = new DummyRenderSurfaceGLES30(0, 0);
    surface->colorSurface = true;
    surface->backBuffer = true;
    return surface;
}

RenderSurfaceGLES30* CreateBackBufferDepthSurfaceGLES30()
{
    auto* surface = new DummyRenderSurfaceGLES30(0, 0);
    surface->backBuffer = true;
    return surface;
}

// ---- Framebuffer objects --------------------------------------------------------

bool FramebufferAttachmentsGLES30::operator<(const FramebufferAttachmentsGLES30& other) const
{
    // The count is compared first, so the loop below runs only on keys of equal length: a key with
    // one colour sorts before a key with two, whatever they hold. Equal keys give false in both
    // directions, as std::map requires.
    if (colorCount != other.colorCount)
        return colorCount < other.colorCount;
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    if (depth != other.depth)
        return std::less<const RenderSurfaceGLES30*>()(depth, other.depth);
    if (face != other.face)
        return face < other.face;
    for (int i = 0; i < colorCount && i < kMaxColors; ++i)
    {
        if (colors[i] != other.colors[i])
            return std::less<const RenderSurfaceGLES30*>()(colors[i], other.colors[i]);
    }
    return false;
}

bool FramebufferAttachmentsGLES30::Holds(const RenderSurfaceGLES30* surface) const
{
    // An unused depth slot is null as well, so without this test a null surface would match every
    // key that has no depth.
    if (surface == nullptr)
        return false;
    if (depth == surface)
        return true;
    for (int i = 0; i < colorCount && i < kMaxColors; ++i)
    {
        if (colors[i] == surface)
            return true;
    }
    return false;
}

const char* FramebufferStatusNameGLES30(unsigned status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_COMPLETE: return "COMPLETE";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "INCOMPLETE_DIMENSIONS";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
    default: return "unknown error";
    }
}

FramebufferObjectGLES30::FramebufferObjectGLES30(const FramebufferAttachmentsGLES30& key, int glName) : m_Key(key)
{
    // Only -1 asks for a new GL framebuffer. Any other value is wrapped as it stands, 0 included,
    // and the cache will not delete a wrapped name.
    if (glName != -1)
    {
        m_Name = static_cast<unsigned>(glName);
        m_Wrapped = true;
        return;
    }
    GLESFunctions& gl = GetGL();
    GLint previous = 0;
    // Attaching needs the new object bound, so the earlier binding is saved and put back. This
    // query reports the draw binding, and the restore sets draw and read alike, so a caller that
    // wants the two to differ must fetch its objects before it binds them.
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl.GenFramebuffers(1, &m_Name);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_Name);
    for (int i = 0; i < key.colorCount && i < FramebufferAttachmentsGLES30::kMaxColors; ++i)
    {
        // A dummy has no GL image to attach, and an empty slot leaves its attachment point unused.
        if (key.colors[i] != nullptr && !key.colors[i]->IsDummy())
            key.colors[i]->AttachColor(i, key.face);
    }
    if (key.depth != nullptr)
        key.depth->AttachDepth(key.face);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is logged but not rejected: the object is still built and cached,
    // so the message appears once for a key and not at each use.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        ErrorString(std::string("Framebuffer is not complete: ") + FramebufferStatusNameGLES30(status));
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

// Returns the first slot that is filled, or -1 for a depth-only object. Dummies count as filled,
// so a caller that wants pixels must test for them.
int FramebufferObjectGLES30::FirstColorIndex() const
{
    for (int i = 0; i < m_Key.colorCount && i < FramebufferAttachmentsGLES30::kMaxColors; ++i)
    {
        if (m_Key.colors[i] != nullptr)
            return i;
    }
    return -1;
}

FramebufferObjectGLES30* FramebufferCacheGLES30::Find(const FramebufferAttachmentsGLES30& key) const
{
    auto found = m_Framebuffers.find(key);
    return found != m_Framebuffers.end() ? found->second.get() : nullptr;
}

// The name is used only if the key is new. An object already cached is returned with the name it
// has, so a caller bringing a different name must remove the old object first.
FramebufferObjectGLES30* FramebufferCacheGLES30::FindOrCreate(const FramebufferAttachmentsGLES30& key, int glName)
{
    if (FramebufferObjectGLES30* found = Find(key))
        return found;
    auto object = std::make_unique<FramebufferObjectGLES30>(key, glName);
    // The plain pointer is taken before ownership moves into the map. It stays valid while other
    // entries come and go, because the map holds the object through a unique_ptr.
    FramebufferObjectGLES30* result = object.get();
    m_Framebuffers.emplace(key, std::move(object));
    return result;
}

// One single-sampled renderbuffer serves every request with the same format and size. Requests for
// 1280 by 720 and 1920 by 1080 get separate buffers, and both stay allocated until Clear or
// Forget.
RenderBufferGLES30* FramebufferCacheGLES30::GetSharedRenderbuffer(unsigned internalFormat, int width, int height)
{
    const auto key = std::make_tuple(internalFormat, width, height);
    auto found = m_Renderbuffers.find(key);
    if (found != m_Renderbuffers.end())
        return found->second.get();
    auto buffer = std::make_unique<RenderBufferGLES30>(internalFormat, width, height, 1, 0);
    RenderBufferGLES30* result = buffer.get();
    m_Renderbuffers.emplace(key, std::move(buffer));
    return result;
}

// A format of 0 leaves that attachment out. Equal requests get the same shared renderbuffers,
// hence an equal key and the same framebuffer object, so the contents last only until the next
// user of that format and size.
FramebufferObjectGLES30* FramebufferCacheGLES30::GetScratchFramebuffer(unsigned colorFormat, unsigned depthFormat,
                                                                       int width, int height)
{
    FramebufferAttachmentsGLES30 key;
    if (colorFormat != 0)
    {
        key.colorCount = 1;
        key.colors[0] = GetSharedRenderbuffer(colorFormat, width, height);
    }
    if (depthFormat != 0)
        key.depth = GetSharedRenderbuffer(depthFormat, width, height);
    return FindOrCreate(key, -1);
}

// Drops every framebuffer object that uses the surface, for instance two colour targets sharing
// one depth buffer. The surface itself is not freed: that is left to the caller, once no key
// points to it.
void FramebufferCacheGLES30::RemoveSurface(const RenderSurfaceGLES30* surface)
{
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (!it->first.Holds(surface))
        {
            ++it;
            continue;
        }
        FramebufferObjectGLES30* object = it->second.get();
        // The global pointer and the device's record are cleared while the object still exists.
        // The erase below destroys it, and either one would be left pointing at freed memory.
        if (g_BackBufferFramebuffer == object)
            g_BackBufferFramebuffer = nullptr;
        // The shell re-hands its display while the device may have it bound.
        if (auto* device = dynamic_cast<GfxDeviceGLES30*>(GetBackendGfxDevice()))
            device->ForgetFramebuffer(object);
        const GLuint name = object->GetName();
        if (name != 0 && !object->IsWrapped())
            GetGL().DeleteFramebuffers(1, &name);
        // Erasing returns the next valid iterator, so the loop advances either here or in the
        // branch above, not in both.
        it = m_Framebuffers.erase(it);
    }
}

void FramebufferCacheGLES30::Forget()
{
    // Names are dropped first because clearing the map runs the renderbuffer destructors, which
    // delete any owned name that is not 0. Unlike Clear, this function issues no GL deletes of its
    // own.
    for (auto& entry : m_Framebuffers)
        entry.second->ForgetName();
    for (auto& entry : m_Renderbuffers)
        entry.second->ForgetName();
    m_Framebuffers.clear();
    m_Renderbuffers.clear();
    g_BackBufferFramebuffer = nullptr;
}

void FramebufferCacheGLES30::Clear()
{
    // Framebuffer names are deleted here, except 0 and those the shell made. The shared
    // renderbuffers need no such loop, as their destructors delete the names they own.
    for (auto& entry : m_Framebuffers)
    {
        const GLuint name = entry.second->GetName();
        if (name != 0 && !entry.second->IsWrapped())
            GetGL().DeleteFramebuffers(1, &name);
    }
    m_Framebuffers.clear();
    m_Renderbuffers.clear();
    g_BackBufferFramebuffer = nullptr;
}

FramebufferCacheGLES30& GetFramebufferCacheGLES30()
{
    // Never destroyed: the display records may outlive static destruction order.
    static FramebufferCacheGLES30* cache = new FramebufferCacheGLES30();
    return *cache;
}

void BindFramebufferObjectGLES30(FramebufferObjectGLES30& object)
{
    const FramebufferAttachmentsGLES30& key = object.GetKey();
    // Framebuffer 0 takes different tokens from a made object: GL_COLOR, GL_DEPTH and GL_STENCIL
    // for invalidation instead of the attachment points.
    const bool defaultFramebuffer = object.GetName() == 0;
    GLenum drawBuffers[FramebufferAttachmentsGLES30::kMaxColors];
    GLsizei drawCount = 0;
    std::vector<GLenum> invalidate;
    for (int i = 0; i < key.colorCount && i < FramebufferAttachmentsGLES30::kMaxColors; ++i)
    {
        RenderSurfaceGLES30* color = key.colors[i];
        if (color == nullptr)
            continue;
        drawBuffers[drawCount++] = GL_COLOR_ATTACHMENT0 + i;
        // A discard only sets a flag, which is turned into a GL invalidation the next time the
        // surface is bound. Clearing the flag here keeps a later bind from throwing away what has
        // been drawn since. With two colours and only the second flagged, both are draw buffers
        // but only GL_COLOR_ATTACHMENT1 is invalidated.
        if (color->discardPending)
        {
            invalidate.push_back(defaultFramebuffer ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i);
            color->discardPending = false;
        }
    }
    if (key.depth != nullptr && !key.depth->IsDummy() && key.depth->discardPending)
    {
        invalidate.push_back(defaultFramebuffer ? GL_DEPTH : GL_DEPTH_ATTACHMENT);
        invalidate.push_back(defaultFramebuffer ? GL_STENCIL : GL_STENCIL_ATTACHMENT);
        key.depth->discardPending = false;
    }
    GLESFunctions& gl = GetGL();
    // Must come before the draw-buffer and invalidate calls, since both act on the framebuffer
    // that is bound.
    gl.BindFramebuffer(GL_FRAMEBUFFER, object.GetName());
    // The default framebuffer takes GL_BACK only.
    if (defaultFramebuffer)
    {
        const GLenum back = GL_BACK;
        gl.DrawBuffers(1, &back);
    }
    else
    {
        // For a depth-only object the count is 0, which turns colour output off for this
        // framebuffer.
        gl.DrawBuffers(drawCount, drawBuffers);
    }
    if (!invalidate.empty())
        gl.InvalidateFramebuffer(GL_FRAMEBUFFER, static_cast<GLsizei>(invalidate.size()), invalidate.data());
}

void BindBackBufferGLES30()
{
    GLESFunctions& gl = GetGL();
    const GLuint name = g_BackBufferFramebuffer != nullptr ? g_BackBufferFramebuffer->GetName() : 0;
    // The shell binds framebuffers of its own between frames: what it left
    // bound is asked of GL, and a binding already in place is not made again.
    GLint draw = -1;
    GLint read = -1;
    gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    // Binding GL_FRAMEBUFFER sets draw and read together, so a mismatch in either one calls for
    // it. The starting value of -1 matches no real name.
    if (draw != static_cast<GLint>(name) || read != static_cast<GLint>(name))
        gl.BindFramebuffer(GL_FRAMEBUFFER, name);
    // Set even if the bind was skipped, because the draw buffers are the framebuffer's own state
    // and may have been changed while it stayed bound.
    const GLenum buffer = name == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0;
    gl.DrawBuffers(1, &buffer);
}

FramebufferObjectGLES30* GetBackBufferFramebufferGLES30()
{
    return g_BackBufferFramebuffer;
}

namespace
{
// Registering a display and choosing the back buffer both build their key here. The keys must
// agree, or the second step would miss the shell's framebuffer and make another.
FramebufferAttachmentsGLES30 DisplayKey(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    FramebufferAttachmentsGLES30 key;
    key.colorCount = 1;
    key.colors[0] = ToSurfaceGLES30(color);
    key.depth = ToSurfaceGLES30(depth);
    return key;
}

RenderSurfaceHandle CreateDisplaySurface(RenderSurfaceHandle previous, uint32_t textureName, uint32_t renderbuffer,
                                         int32_t width, int32_t height, unsigned internalFormat, int32_t samples,
                                         bool backBuffer, bool color)
{
    TextureID texture;
    // A replaced record passes its texture ID on, so holders of the ID reach the new buffers. A
    // first record gets a fresh ID if a device exists, and otherwise the ID stays unset and is not
    // registered.
    if (previous != nullptr)
        texture = previous->texture;
    else if (GfxDevice* device = GetBackendGfxDevice())
        texture = device->CreateTextureID();
    if (texture.IsValid())
        TextureIdMap::Register(texture, textureName);
    RenderSurfaceGLES30* surface = ToSurfaceGLES30(previous);
    // A texture name decides the kind of surface. The renderbuffer name is used only when the
    // texture name is 0.
    const int wantedType = textureName != 0 ? kSurfaceTexture2D : kSurfaceRenderbuffer;
    if (surface != nullptr && surface->GetType() == wantedType)
    {
        // Updated in place: the shell and the engine keep the record's
        // address. Framebuffer objects over the old buffers are stale.
        GetFramebufferCacheGLES30().RemoveSurface(surface);
        surface->Resize(internalFormat, width, height, samples);
        // Only a renderbuffer record stores its GL name and needs it replaced. A texture record
        // finds its new name through the mapping registered above.
        if (wantedType == kSurfaceRenderbuffer)
            static_cast<RenderBufferGLES30*>(surface)->Rewrap(renderbuffer);
    }
    else
    {
        if (surface != nullptr)
        {
            // A record of the other kind cannot take the new buffers.
            GetFramebufferCacheGLES30().RemoveSurface(surface);
            delete surface;
        }
        if (textureName != 0)
        {
            auto* wrapped = new RenderTexture2DGLES30(texture, internalFormat, width, height, samples, false);
            // The shell made the texture and deletes it.
            wrapped->SetOwnsTexture(false);
            surface = wrapped;
        }
        else
        {
            surface = new RenderBufferGLES30(internalFormat, width, height, samples, renderbuffer);
        }
    }
    surface->texture = texture;
    surface->colorSurface = color;
    surface->backBuffer = backBuffer;
    return surface;
}
} // namespace

RenderSurfaceHandle CreateDisplayColorSurfaceGLES30(
    RenderSurfaceHandle previous, uint32_t textureName, uint32_t renderbuffer, int32_t width, int32_t height,
    bool use32BitColor, int32_t samples, bool backBuffer)
{
    // The shell has just made its display buffers with GL calls of its
    // own, binding textures on whatever unit was active.
    GetGLESStateShadow().InvalidateTextureBindings();
    const int32_t colorFormat = use32BitColor ? 0 : 4;
    const unsigned format = RenderTextureFormatToGLInternalFormat(colorFormat);
    RenderSurfaceHandle surface =
        CreateDisplaySurface(previous, textureName, renderbuffer, width, height, format, samples, backBuffer, true);
    // The record keeps the engine's format number, while the surface itself holds the GL internal
    // format derived from it.
    surface->format = colorFormat;
    return surface;
}

RenderSurfaceHandle CreateDisplayDepthSurfaceGLES30(
    RenderSurfaceHandle previous, uint32_t textureName, uint32_t renderbuffer, int32_t width, int32_t height,
    bool use24BitDepth, int32_t samples, bool backBuffer)
{
    // The display depth is always packed with stencil; the record's format
    // says the depth precision asked for.
    RenderSurfaceHandle surface = CreateDisplaySurface(previous, textureName, renderbuffer, width, height,
                                                       GL_DEPTH24_STENCIL8, samples, backBuffer, false);
    surface->format = use24BitDepth ? 2 : 1;
    return surface;
}

void DestroyDisplaySurfaceGLES30(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    // A display that goes may be what the device draws into (its camera drew
    // last): the device lets it go as any surface of its own, its back
    // buffer bound again.
    if (auto* device = dynamic_cast<GfxDeviceGLES30*>(GetActiveGfxDevice()))
    {
        RenderSurfaceHandle handle = surface;
        device->DestroyRenderSurface(handle);
        return;
    }
    RenderSurfaceGLES30* record = ToSurfaceGLES30(surface);
    // Framebuffer objects over the record would point at freed memory.
    GetFramebufferCacheGLES30().RemoveSurface(record);
    delete record;
}

void RegisterDisplayFramebufferGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer)
{
    FramebufferCacheGLES30& cache = GetFramebufferCacheGLES30();
    const FramebufferAttachmentsGLES30 key = DisplayKey(color, depth);
    FramebufferObjectGLES30* existing = cache.Find(key);
    // FindOrCreate would return the cached object with its old name. If 5 was registered and the
    // shell now hands over 7, the object for 5 is removed and 7 is wrapped below. With the same
    // name nothing changes.
    if (existing != nullptr && existing->GetName() != framebuffer)
    {
        // The shell rebuilt its framebuffer over the same records.
        cache.RemoveSurface(ToSurfaceGLES30(color));
    }
    cache.FindOrCreate(key, static_cast<int>(framebuffer));
}

void SetBackBufferSurfacesGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // Finds the shell's framebuffer if RegisterDisplayFramebufferGLES30 ran earlier for this same
    // pair. For a pair not yet cached, the -1 makes a new framebuffer object over the two
    // surfaces.
    g_BackBufferFramebuffer = GetFramebufferCacheGLES30().FindOrCreate(DisplayKey(color, depth), -1);
    if (GfxDevice* device = GetBackendGfxDevice())
    {
        if (RenderSurfaceHandle dummyColor = device->GetBackBufferColorSurface())
        {
            // The device's own back-buffer records have no buffers behind them and take the
            // display's size, so that code asking them for dimensions gets real ones. The copy is
            // skipped if the device already uses the display's record itself.
            if (color != nullptr && dummyColor != color)
            {
                dummyColor->width = color->width;
                dummyColor->height = color->height;
            }
        }
        if (RenderSurfaceHandle dummyDepth = device->GetBackBufferDepthSurface())
        {
            if (depth != nullptr && dummyDepth != depth)
            {
                dummyDepth->width = depth->width;
                dummyDepth->height = depth->height;
            }
        }
    }
}

void SetAndBindBackBufferGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // The back buffer is replaced before its name is read, so the binding below goes to the new
    // display and not to the previous one.
    SetBackBufferSurfacesGLES30(color, depth);
    GLESFunctions& gl = GetGL();
    const GLuint name = g_BackBufferFramebuffer != nullptr ? g_BackBufferFramebuffer->GetName() : 0;
    // The shell binds framebuffers of its own between frames: what it left
    // bound is asked of GL, and a binding already in place is not made again.
    GLint draw = -1;
    GLint read = -1;
    gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    if (draw != static_cast<GLint>(name) || read != static_cast<GLint>(name))
        gl.BindFramebuffer(GL_FRAMEBUFFER, name);
    const GLenum buffer = name == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0;
    gl.DrawBuffers(1, &buffer);
}

unsigned FindDisplayFramebufferGLES30(RenderSurfaceHandle color)
{
    // Only the current back buffer is looked at, so any other display gives 0. The same 0 comes
    // back if the back buffer is GL's default framebuffer, and the caller cannot tell the two
    // apart.
    if (g_BackBufferFramebuffer != nullptr && g_BackBufferFramebuffer->GetKey().colors[0] == color)
        return g_BackBufferFramebuffer->GetName();
    return 0;
}
