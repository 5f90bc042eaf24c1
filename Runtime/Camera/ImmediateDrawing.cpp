#include "Runtime/Camera/ImmediateDrawing.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// One pass per combination of the three clear flags.
const size_t kClearShaderPassCount = 8;
// The quad lies at the far end of the clear projection's depth range.
const float kClearQuadDepth = -100.0F;
const float kClearNear = -1.0F;
const float kClearFar = 100.0F;

void DrawAtWorld(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int transformType, int subMeshIndex)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    if (const CameraRegistry* registry = GetCameraRegistryPtr())
    {
        if (const Camera* camera = registry->GetCurrentCamera())
            device->SetViewMatrix(camera->GetWorldToCameraMatrix());
    }
    SetDeviceWorldMatrix(*device, matrix, transformType);
    if (subMeshIndex == -1)
    {
        for (size_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubset(channels, mesh, static_cast<int>(i));
    }
    else
        DrawMeshSubset(channels, mesh, subMeshIndex);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}
} // namespace

void DrawMeshSubsetWithVBO(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex)
{
    const size_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return;
    // Compared unsigned: a negative index selects the last submesh.
    const size_t index = std::min(static_cast<size_t>(static_cast<uint32_t>(subMeshIndex)), count - 1);
    const SubMesh& subMesh = mesh.GetSubMesh(index);
    vbo.DrawVBO(channels, subMesh.firstByte, subMesh.indexCount, subMesh.topology, subMesh.firstVertex, subMesh.vertexCount);
}

void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex)
{
    VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMap());
    if (vbo == nullptr)
        return;
    DrawMeshSubsetWithVBO(*vbo, mesh, channels, subMeshIndex);
}

void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    // The caller's matrix may scale.
    DrawAtWorld(channels, mesh, matrix, 1, subMeshIndex);
}

void DrawMeshNowWithPose(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                         int subMeshIndex)
{
    Matrix4x4f matrix;
    RotationMatrix4x4FromQuaternion(rotation, matrix);
    matrix.Get(0, 3) = position.x;
    matrix.Get(1, 3) = position.y;
    matrix.Get(2, 3) = position.z;
    DrawAtWorld(channels, mesh, matrix, 0, subMeshIndex);
}

void ClearViewport(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    const GfxIntRect viewport = device->GetViewport();
    if (viewport.x == 0 && viewport.y == 0 && viewport.width == device->GetCurrentTargetWidth() &&
        viewport.height == device->GetCurrentTargetHeight())
    {
        device->Clear(clearFlags, color, depth, stencil);
        return;
    }
    ClearWithShader(clearFlags, color);
}

void ClearWithShader(uint32_t clearFlags, const ColorRGBA& color)
{
    GfxDevice* device = GetActiveGfxDevice();
    Shader* shader = Shader::GetClearShader();
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (device == nullptr || parsed == nullptr || parsed->subShaders.empty())
        return;
    const int active = parsed->activeSubShader >= 0 && static_cast<size_t>(parsed->activeSubShader) < parsed->subShaders.size()
                           ? parsed->activeSubShader
                           : 0;
    const std::vector<Teolin::ShaderPass*>& passes = parsed->subShaders[static_cast<size_t>(active)]->GetPasses();
    if (passes.size() != kClearShaderPassCount)
        return;
    passes[clearFlags & 7]->ApplyPass(0, nullptr, shader);

    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    {
        DeviceMatricesScope matrices(*device);
        LoadFullScreenOrtho(0, *device, kClearNear, kClearFar);
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(color.r, color.g, color.b, color.a);
        device->ImmediateVertex(0.0F, 0.0F, kClearQuadDepth);
        device->ImmediateVertex(0.0F, 1.0F, kClearQuadDepth);
        device->ImmediateVertex(1.0F, 1.0F, kClearQuadDepth);
        device->ImmediateVertex(1.0F, 0.0F, kClearQuadDepth);
        device->ImmediateEnd();
        device->SetWireframe(wireframe);
    }
}
