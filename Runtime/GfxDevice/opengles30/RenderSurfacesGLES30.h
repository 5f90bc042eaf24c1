#pragma once
// Render surfaces and framebuffer objects of the OpenGL ES 3.0 device.
// Every colour or depth buffer is a RenderSurfaceGLES30; the engine holds
// its RenderSurfaceBase part as the handle. A set of surfaces drawn into
// together gets one FramebufferObjectGLES30, made on first use and kept in
// the framebuffer cache, which also wraps the display's framebuffer and
// hands out single-sample scratch targets for resolves and read-back.
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"

enum RenderSurfaceTypeGLES30
{
    kSurfaceTexture2D = 0,
    kSurfaceTextureCube = 1,
    kSurfaceRenderbuffer = 2,
    kSurfaceRenderbufferCube = 3,
    kSurfaceDummy = 4,
};

class RenderSurfaceGLES30 : public RenderSurfaceBase
{
public:
    virtual ~RenderSurfaceGLES30() {}
    // Attach to the framebuffer bound to GL_FRAMEBUFFER.
    virtual void AttachColor(int index, int face) = 0;
    virtual void AttachDepth(int face) = 0;

    int GetType() const { return m_Type; }
    unsigned GetInternalFormat() const { return m_InternalFormat; }
    bool IsDummy() const { return m_Type == kSurfaceDummy; }
    // Packed depth-stencil formats also attach as stencil.
    bool HasStencil() const;
    // A display record the shell rebuilt over new buffers of the same kind.
    void Resize(unsigned internalFormat, int width, int height, int samples);

protected:
    RenderSurfaceGLES30(int type, unsigned internalFormat, int width, int height, int samples);

    int m_Type;
    unsigned m_InternalFormat;
};

RenderSurfaceGLES30* ToSurfaceGLES30(RenderSurfaceHandle handle);

// A GL texture (the one of the surface's texture id) as the target.
class RenderTexture2DGLES30 : public RenderSurfaceGLES30
{
public:
    // allocate: specify level 0 now (false for a texture the shell made).
    RenderTexture2DGLES30(TextureID texture, unsigned internalFormat, int width, int height, int samples,
                          bool allocate);
    ~RenderTexture2DGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
    // A texture the shell owns is not deleted with the surface.
    void SetOwnsTexture(bool owns) { m_OwnsTexture = owns; }

private:
    bool m_OwnsTexture = true;
};

class RenderTextureCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderTextureCubeGLES30(TextureID texture, unsigned internalFormat, int size);
    ~RenderTextureCubeGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
};

class RenderBufferGLES30 : public RenderSurfaceGLES30
{
public:
    // existingName != 0: wrap that renderbuffer (no GL call, never deleted).
    RenderBufferGLES30(unsigned internalFormat, int width, int height, int samples, unsigned existingName);
    ~RenderBufferGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
    unsigned GetName() const { return m_Name; }
    void ForgetName() { m_Name = 0; }
    // Wraps the shell's renderbuffer in place of the one held (never deleted).
    void Rewrap(unsigned existingName);

private:
    unsigned m_Name = 0;
    bool m_Owned = true;
};

class RenderBufferCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderBufferCubeGLES30(unsigned internalFormat, int size, int samples);
    ~RenderBufferCubeGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
    RenderBufferGLES30& Face(int face) const;

private:
    std::unique_ptr<RenderBufferGLES30> m_Faces[6];
};

class DummyRenderSurfaceGLES30 : public RenderSurfaceGLES30
{
public:
    DummyRenderSurfaceGLES30(int width, int height) : RenderSurfaceGLES30(kSurfaceDummy, 0, width, height, 1) {}
    void AttachColor(int, int) override {}
    void AttachDepth(int) override {}
};

// The key of a framebuffer object.
struct FramebufferAttachmentsGLES30
{
    enum { kMaxColors = 4 };
    int colorCount = 0;
    RenderSurfaceGLES30* colors[kMaxColors] = {};
    RenderSurfaceGLES30* depth = nullptr;
    int face = -1;

    bool operator<(const FramebufferAttachmentsGLES30& other) const;
    bool Holds(const RenderSurfaceGLES30* surface) const;
};

class FramebufferObjectGLES30
{
public:
    // glName -1: generate and attach; else wrap that framebuffer.
    FramebufferObjectGLES30(const FramebufferAttachmentsGLES30& key, int glName);
    unsigned GetName() const { return m_Name; }
    void ForgetName() { m_Name = 0; }
    const FramebufferAttachmentsGLES30& GetKey() const { return m_Key; }
    // Lowest non-empty colour slot, or -1.
    int FirstColorIndex() const;
    bool IsWrapped() const { return m_Wrapped; }

private:
    unsigned m_Name = 0;
    bool m_Wrapped = false;
    FramebufferAttachmentsGLES30 m_Key;
};

class FramebufferCacheGLES30
{
public:
    FramebufferCacheGLES30() = default;
    ~FramebufferCacheGLES30() { Clear(); }
    FramebufferCacheGLES30(const FramebufferCacheGLES30&) = delete;
    FramebufferCacheGLES30& operator=(const FramebufferCacheGLES30&) = delete;

    FramebufferObjectGLES30* FindOrCreate(const FramebufferAttachmentsGLES30& key, int glName);
    FramebufferObjectGLES30* Find(const FramebufferAttachmentsGLES30& key) const;
    // Single-sample, shared by every user of the same format and size.
    RenderBufferGLES30* GetSharedRenderbuffer(unsigned internalFormat, int width, int height);
    // A colour (and/or depth) target of shared renderbuffers; 0 leaves one out.
    FramebufferObjectGLES30* GetScratchFramebuffer(unsigned colorFormat, unsigned depthFormat, int width, int height);
    // Drops and deletes every framebuffer object that has the surface.
    void RemoveSurface(const RenderSurfaceGLES30* surface);
    // Context lost: every entry dropped without a GL call.
    void Forget();
    // Every entry deleted.
    void Clear();

    size_t FramebufferCount() const { return m_Framebuffers.size(); }
    size_t SharedRenderbufferCount() const { return m_Renderbuffers.size(); }

private:
    std::map<FramebufferAttachmentsGLES30, std::unique_ptr<FramebufferObjectGLES30>> m_Framebuffers;
    std::map<std::tuple<unsigned, int, int>, std::unique_ptr<RenderBufferGLES30>> m_Renderbuffers;
};

// The process's cache (the OpenGL ES 3.0 device empties it when it goes).
FramebufferCacheGLES30& GetFramebufferCacheGLES30();

// Binding. The framebuffer object the ES 3.0 device last bound for
// rendering (null: none) and the display's, set by the shell.
void BindFramebufferObjectGLES30(FramebufferObjectGLES30& object);
void BindBackBufferGLES30();
FramebufferObjectGLES30* GetBackBufferFramebufferGLES30();

// Surface makers of the device (dimension 2 or 4, else null).
RenderSurfaceGLES30* CreateTextureSurfaceGLES30(TextureID texture, unsigned internalFormat, int width, int height,
                                                int samples, int dimension);
RenderSurfaceGLES30* CreateRenderbufferSurfaceGLES30(unsigned internalFormat, int width, int height, int samples,
                                                     int dimension);
// Dummy back-buffer surfaces made with the device.
RenderSurfaceGLES30* CreateBackBufferColorSurfaceGLES30();
RenderSurfaceGLES30* CreateBackBufferDepthSurfaceGLES30();

// The name of "Framebuffer is not complete: %s" for a status.
const char* FramebufferStatusNameGLES30(unsigned status);

// The framebuffer registered for the display pair holding this colour
// surface, 0 when none.
unsigned FindDisplayFramebufferGLES30(RenderSurfaceHandle color);
