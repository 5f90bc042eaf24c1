/*
 * Turns the device calls that engine code makes into lists a test can compare afterwards. Many
 * calls are written as text into one shared list, which keeps their order. Others keep their
 * arguments as typed values in lists of their own, so their order against the text list is not
 * known. A few overrides also pass the call to the null base, so that state the base tracks stays
 * current. The scoped helper at the end makes such a device the active one and restores the
 * previous device when it ends.
 */
#pragma once
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/RecordingVBO.h"

// A null device (renderer 4) that records the calls engine code makes, for
// the tests of the subsystems above the device.
class RecordingGfxDevice : public NullGfxDevice
{
public:
    struct Vertex
    {
        float x, y, z;
    };

    // Starts a new shape, so the vertices and texture coordinates of the one before are dropped.
    // The normals are not cleared here and pile up over shapes.
    void ImmediateBegin(int primitiveType) override
    {
        m_Calls.push_back("ImmediateBegin " + std::to_string(primitiveType));
        m_ImmediateVertices.clear();
        m_ImmediateTexCoords.clear();
    }
    void ImmediateEnd() override
    {
        m_Calls.push_back("ImmediateEnd");
        // The copy is taken at the end call, so a shape that was begun but not ended leaves the
        // drawn list as it was.
        m_DrawnImmediateVertices = m_ImmediateVertices;
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        m_ImmediateVertices.push_back({x, y, z});
        // Stores the current coordinate with each vertex, so entry i here belongs to vertex i. A
        // coordinate set once covers the vertices that follow, even those of a later shape, until
        // another is set.
        m_ImmediateTexCoords.push_back(m_CurrentTexCoord);
    }
    void ImmediateTexCoordAll(float x, float y, float z) override { m_CurrentTexCoord = {x, y, z}; }
    void ImmediateNormal(float x, float y, float z) override
    {
        m_Calls.push_back("ImmediateNormal");
        m_ImmediateNormals.push_back({x, y, z});
    }
    std::vector<Vertex> m_ImmediateNormals;
    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        m_Calls.push_back("SetWorldMatrix");
        m_WorldMatrices.push_back(matrix);
        // Passed on after recording, so the base sees the matrix too; the texture calls below are
        // recorded and go no further.
        NullGfxDevice::SetWorldMatrix(matrix);
    }
    // Every world matrix set.
    std::vector<Matrix4x4f> m_WorldMatrices;
    void SetNormalizationAndWinding(int normalization, bool oddNegativeScale) override
    {
        // The flag is written as 1 or 0: normalization 2 with an odd negative scale gives
        // "SetNormalizationAndWinding 2 1".
        m_Calls.push_back("SetNormalizationAndWinding " + std::to_string(normalization) + " " +
                          std::to_string(oddNegativeScale ? 1 : 0));
        NullGfxDevice::SetNormalizationAndWinding(normalization, oddNegativeScale);
    }

    void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) override
    {
        // std::to_string writes a float with six decimals, so a bias of 0.5 ends the line as
        // "0.500000". Expected strings in tests must use that form.
        m_Calls.push_back("SetTexture " + std::to_string(shaderType) + " " + std::to_string(unit) + " " +
                          std::to_string(samplerUnit) + " " + std::to_string(texture.m_ID) + " " +
                          std::to_string(dimension) + " " + std::to_string(mipBias));
    }
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override
    {
        // The matrix values are left out of the text; a test can see the identity flag but not the
        // matrix.
        m_Calls.push_back("SetTextureTransform " + std::to_string(unit) + " " + std::to_string(dimension) + " " +
                          std::to_string(texGen) + " " + std::to_string(identity ? 1 : 0));
    }
    void InvalidateState() override { m_Calls.push_back("InvalidateState"); }
    void Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil) override
    {
        m_Calls.push_back("Clear " + std::to_string(clearFlags));
        // The scissor is read back from the device at this moment, because a later scissor change
        // would otherwise hide what the clear was limited to.
        m_Clears.push_back({clearFlags, color, depth, stencil, GetScissorRect(), IsScissorEnabled()});
    }
    void SetStereoTarget(int eye) override { m_Calls.push_back("SetStereoTarget " + std::to_string(eye)); }
    // Every stencil state set, with its reference value.
    struct StencilRecord
    {
        GfxStencilState state;
        int reference;
    };
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override
    {
        // A null state adds no entry, so the list can be shorter than the number of calls. The
        // source state is copied, which keeps the entry usable whatever becomes of the device
        // state.
        if (state != nullptr)
            m_StencilSets.push_back({state->sourceState, stencilRef});
    }
    std::vector<StencilRecord> m_StencilSets;
    int SetDisplayTarget(int display) override
    {
        m_DisplayTargets.push_back(display);
        return 0;
    }
    void DiscardContents(RenderSurfaceHandle& surface) override { m_DiscardedSurfaces.push_back(surface); }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width, int height) override
    {
        // The second surface handle is ignored; an entry holds the colour target and the rectangle
        // grabbed.
        m_Grabs.push_back({color, GfxIntRect{x, y, width, height}});
    }
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int cubeFace) override
    {
        // Holds the face of the latest call; -1 means no targets have been set yet.
        m_LastRenderTargetCubeFace = cubeFace;
        NullGfxDevice::SetRenderTargets(count, colors, depth, mipLevel, cubeFace);
    }
    std::vector<int> m_DisplayTargets;
    std::vector<RenderSurfaceHandle> m_DiscardedSurfaces;
    struct GrabRecord
    {
        RenderSurfaceHandle color;
        GfxIntRect rect;
    };
    std::vector<GrabRecord> m_Grabs;
    // Kept without allocating: every camera render sets targets.
    int m_LastRenderTargetCubeFace = -1;

    // Test set-up of the state engine code reads from the device.
    void SetRendererForTest(int renderer) { m_Renderer = renderer; }
    void SetFlipRectsOnlyWithFlippedProjectionForTest(bool on) { m_FlipRectsOnlyWithFlippedProjection = on; }
    // Fills slot 0 of the active render textures directly, without going through SetRenderTargets,
    // so nothing is recorded.
    void SetActiveRenderTextureForTest(void* texture) { m_ActiveRenderTextures[0] = texture; }
    void SetHalfTexelOffsetForTest(bool on) { m_UsesHalfTexelOffset = on; }
    int GetCurrentTargetHeight() const override { return m_TargetHeight; }
    // Returned by GetCurrentTargetHeight as it stands. It does not follow SetRenderTargets, so a
    // test that depends on the height must set it.
    int m_TargetHeight = 0;

    // Each clear with the scissor state it ran under.
    struct ClearRecord
    {
        uint32_t flags;
        ColorRGBA color;
        float depth;
        int stencil;
        GfxIntRect scissor;
        bool scissorEnabled;
    };
    std::vector<ClearRecord> m_Clears;

    // Buffers are recording VBOs, kept in creation order until deleted.
    VBO* CreateVBO() override
    {
        auto* vbo = new RecordingVBO();
        // The flag is read at creation; changing m_NewVBOsNeedSources later leaves existing
        // buffers as they are.
        vbo->SetNeedsSources(m_NewVBOsNeedSources);
        LinkVBO(*vbo);
        m_LiveVBOs.push_back(vbo);
        ++m_CreatedVBOs;
        return vbo;
    }
    void DeleteVBO(VBO* vbo) override
    {
        // A null pointer is neither counted nor passed on, so m_DeletedVBOs counts real buffers.
        if (vbo == nullptr)
            return;
        for (size_t i = 0; i < m_LiveVBOs.size(); ++i)
        {
            // The pointer leaves the live list before the base handles the deletion, so the list
            // does not keep a pointer to a deleted buffer.
            if (m_LiveVBOs[i] == vbo)
                m_LiveVBOs.erase(m_LiveVBOs.begin() + static_cast<std::ptrdiff_t>(i));
        }
        ++m_DeletedVBOs;
        NullGfxDevice::DeleteVBO(vbo);
    }
    // Notes the fence and returns at once; nothing is waited for.
    void WaitForFence(uint32_t fence) override { m_WaitedFences.push_back(fence); }

    std::vector<RecordingVBO*> m_LiveVBOs;
    int m_CreatedVBOs = 0;
    int m_DeletedVBOs = 0;
    bool m_NewVBOsNeedSources = false;
    std::vector<uint32_t> m_WaitedFences;
    void PresentToScreen() override { m_Calls.push_back("PresentToScreen"); }
    // False: the device acts as one that has lost its context.
    bool IsValidState() override { return m_ValidState; }
    bool m_ValidState = true;
    // Colours, uploads and shader bindings, with their values.
    void SetColor(const float color[4]) override
    {
        m_Colors.push_back(Vector4f(color));
    }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t uploadFlags, int skippedMipLevels,
                         int lightmapFormat, int colorSpace) override
    {
        // The size is noted even when data is null, while the byte copy is then empty. Sizes pile
        // up over uploads, but m_LastUpload holds the latest one alone.
        m_UploadedBytes.push_back(dataSize);
        m_LastUpload.assign(data, data != nullptr && dataSize > 0 ? data + dataSize : data);
    }
    struct BoundShaders
    {
        GpuShaderPrograms programs;
        // A copy of the parameter values for each of the six shader slots. The pointers inside
        // programs still refer to the caller's memory, so compare these bytes when that memory may
        // have changed since the call.
        std::vector<uint8_t> values[6];
    };
    void SetShadersRenderThread(const GpuShaderPrograms& programs) override
    {
        BoundShaders bound;
        bound.programs = programs;
        for (int i = 0; i < 6; ++i)
        {
            // The byte count comes from the slot's parameters. Without parameters, or with a size
            // of 0, the copy stays empty even if a values pointer was given.
            const int bytes = programs.params[i] != nullptr ? programs.params[i]->GetValuesSize() : 0;
            if (programs.values[i] != nullptr && bytes > 0)
                bound.values[i].assign(programs.values[i], programs.values[i] + bytes);
        }
        m_BoundShaders.push_back(bound);
    }
    std::vector<Vector4f> m_Colors;
    std::vector<int> m_UploadedBytes;
    std::vector<uint8_t> m_LastUpload;
    std::vector<BoundShaders> m_BoundShaders;

    std::vector<std::string> m_Calls;
    std::vector<Vertex> m_ImmediateVertices;
    std::vector<Vertex> m_DrawnImmediateVertices;
    // The texture coordinate given for every vertex of the last immediate
    // shape (all units).
    Vertex m_CurrentTexCoord{0, 0, 0};
    std::vector<Vertex> m_ImmediateTexCoords;
};

// A recording device that reports the given renderer (a GfxDeviceRenderer).
template<int Renderer>
class RendererDevice : public RecordingGfxDevice
{
public:
    // Runs after the base constructors, so this value replaces the one they set.
    RendererDevice() { m_Renderer = Renderer; }
};

// Makes a recording device the active one for the scope of a test.
class ScopedRecordingGfxDevice
{
public:
    // The previous device is read before m_Device is built, as members are initialised in the
    // order they are declared. Nested scopes must end in reverse order, or an ended scope's device
    // could become active again.
    ScopedRecordingGfxDevice() : m_Previous(GetActiveGfxDevice()) { SetActiveGfxDevice(&m_Device); }
    // The destructor body runs before m_Device is destroyed, so the active pointer has moved away
    // by the time the recording device goes.
    ~ScopedRecordingGfxDevice() { SetActiveGfxDevice(m_Previous); }
    RecordingGfxDevice& operator*() { return m_Device; }
    RecordingGfxDevice* operator->() { return &m_Device; }

private:
    GfxDevice* m_Previous;
    RecordingGfxDevice m_Device;
};
