// Fuzz entry point of a mesh's serialized body: the input is read as the
// mesh's fields, woken as after loading (which uploads it to a null device),
// and then everything the engine computes from a mesh runs over it: bounds,
// normals, triangles, bone weights and bone bounds, and a draw upload of
// every channel, written back compressed and copied transformed. Hostile
// bytes must give logged errors only.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/FuzzObjectModel.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
bool StartEngine()
{
    FuzzSupport::StartObjectModel({&Mesh::RegisterClassCallbacks});
    static NullGfxDevice device;
    SetActiveGfxDevice(&device);
    return true;
}

void ReadMesh(Mesh& mesh, const uint8_t* data, size_t size)
{
    ReadBytes(std::vector<uint8_t>(data, data + size), kSerializeForFile,
              [&](BinaryReadTransfer& transfer) { mesh.ReadObjectData(transfer); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartEngine();
    (void)started;
    if (size > (1u << 20))
        return 0;
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return 0;
    ReadMesh(*mesh, data, size);
    mesh->AfterRead();
    mesh->AwakeAfterLoad(kAwakeLoadedFromFile);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    for (int quality : {1, 2, 4})
        mesh->GetBoneWeights(quality);
    mesh->GetMaxBoneIndex();
    mesh->GetCachedBoneBounds();
    mesh->GetSharedVBO(0x3f);

    // Written back at a compression level the input picks, and copied transformed.
    mesh->SetMeshCompression(static_cast<uint8_t>(size % 4));
    WriteBytes(kSerializeForFile, [&](BinaryWriteTransfer& transfer) { mesh->WriteObjectData(transfer); });
    auto* copy = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (copy != nullptr)
    {
        Matrix4x4f matrix;
        matrix.Get(0, 0) = 2.0F;
        copy->CopyTransformed(*mesh, matrix);
        copy->RecalculateBounds();
        copy->ReleaseResourcesBeforeDelete();
        DeleteObject(copy);
    }
    mesh->ReleaseResourcesBeforeDelete();
    DeleteObject(mesh);
    return 0;
}
