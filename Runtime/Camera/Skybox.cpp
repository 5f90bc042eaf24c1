/*
 * Draws a sky material as a cube centred on the camera, and holds the component that refers to
 * such a material. RenderSkybox is static and works only from the material and camera it is
 * handed; the component's own reference is read through GetMaterial. The matrices come first, with
 * the projection from MakeSkyboxProjection. The pass count then picks the path: six passes draw
 * one face each, other counts draw all of kSkyboxFaces in each pass.
 */
#include "Runtime/Camera/Skybox.h"
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Skybox, &ProduceObject<Skybox>, false)

namespace
{
constexpr FieldMetaFlags kSkyboxReferenceFlags = 2048;

// Channel mask of the face quads: position and texture coordinate 0.
constexpr uint32_t kFaceChannels = (1U << kShaderChannelVertex) | (1U << kShaderChannelTexCoord0);
constexpr uint32_t kFaceVertexBytes = 20;

// Copies the bit pattern unchanged, so the projection constants keep their exact last digits;
// memcpy does this without breaking the aliasing rules.
float FloatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
} // namespace

// For a six-pass material the row number is also the pass number: +z, -z, +x, -x, +y, -y.
// Reordering the rows would put textures on the wrong sides.
const SkyboxFaceVertex kSkyboxFaces[6][4] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
};

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kSkyboxReferenceFlags);
}
ORVEL_INSTANTIATE_TRANSFER(Skybox);

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Get();
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = material;
}

void MakeSkyboxProjection(const Camera& camera, float nearDistance, Matrix4x4f& out)
{
    if (camera.GetOrthographic())
        out.MakeIdentity();
    else
        camera.MakeProjectionWithNear(nearDistance, out);
    // Just inside the far end of the depth range, whatever the distance.
    out.Get(2, 2) = FloatFromBits(0xBF7FFFEFU);
    // For a perspective camera this makes w the distance d in front of it. Depth after the divide
    // is then about 0.999999 - 2 * near / d: roughly -1 at the near distance and still below 1
    // however large d grows, so distance alone does not push the cube past the far plane.
    out.Get(3, 2) = -1.0F;
    out.Get(2, 3) = nearDistance * FloatFromBits(0xBFFFFFF8U);
}

void Skybox::RenderSkybox(Material* material, const Camera& camera)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    Shader* shader = material->GetShader();
    // Declared before the matrices are set, so both ways out below put the old ones back.
    DeviceMatricesScope keepMatrices(*device);

    const float nearDistance = camera.GetNear() * 0.01F;
    const float farDistance = camera.GetFar() * 10.0F;
    Matrix4x4f world;
    // MakeScale fills the whole matrix, so the position goes in after it. With a camera far
    // distance of 1000 the faces lie 10000 units away.
    world.MakeScale(Vector3f(farDistance, farDistance, farDistance));
    world.SetPosition(camera.GetPosition());
    Matrix4x4f projection;
    MakeSkyboxProjection(camera, nearDistance, projection);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(camera.GetWorldToCameraMatrix());
    device->SetWorldMatrix(world);

    const int passCount = material->GetPassCount();
    if (passCount == 6)
    {
        // One face per pass with 2D texture coordinates.
        DynamicVBO& vbo = device->GetDynamicVBO();
        for (int face = 0; face < 6; ++face)
        {
            void* vertices = nullptr;
            void* noIndices = nullptr;
            if (!vbo.GetChunk(kFaceChannels, 4, 0, kDynamicVBOQuadsNoIndices, &vertices, &noIndices) || vertices == nullptr)
                continue;
            float* out = static_cast<float*>(vertices);
            for (const SkyboxFaceVertex& v : kSkyboxFaces[face])
            {
                *out++ = v.x;
                *out++ = v.y;
                *out++ = v.z;
                *out++ = v.u;
                *out++ = v.v;
            }
            static_assert(sizeof(float) * 5 == kFaceVertexBytes, "position and one 2D texture coordinate");
            vbo.ReleaseChunk(4, 0);
            const ChannelAssigns* channels = material->SetPassWithShader(face, shader, shader->GetActiveSubShaderIndex());
            if (channels != nullptr)
                vbo.DrawChunk(*channels);
        }
        return;
    }
    // The whole cube per pass, the direction from the camera as a 3D coordinate.
    for (int pass = 0; pass < passCount; ++pass)
    {
        material->SetPassWithShader(pass, shader, shader->GetActiveSubShaderIndex());
        device->ImmediateBegin(kPrimitiveQuads);
        for (const auto& face : kSkyboxFaces)
        {
            for (const SkyboxFaceVertex& v : face)
            {
                // The unscaled corner serves as the direction, since the scale sits only in the
                // world matrix.
                device->ImmediateTexCoordAll(v.x, v.y, v.z);
                device->ImmediateVertex(v.x, v.y, v.z);
            }
        }
        device->ImmediateEnd();
    }
}
