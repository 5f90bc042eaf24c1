// Fuzz entry point of a mesh's serialized body: the input is read as the
// mesh's fields, woken as after loading (which uploads it to a null device),
// and then everything the engine computes from a mesh runs over it: bounds,
// normals, triangles, bone weights and bone bounds, and a draw upload of
// every channel, written back compressed and copied transformed. Hostile
// bytes must give logged errors only.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/BaseObjectClasses.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
int DiscardPrint(int, const char*, va_list)
{
    return 0;
}

void DiscardLog(const std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

bool StartEngine()
{
    RuntimeInitialize();
    RegisterBaseObjectClasses();
    Mesh::RegisterClassCallbacks();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    SetConsolePrintHook(&DiscardPrint);
    SetLogPreprocessHook(&DiscardLog);
    static NullGfxDevice device;
    SetActiveGfxDevice(&device);
    return true;
}

void ReadMesh(Mesh& mesh, const uint8_t* data, size_t size)
{
    // Other data follows the object's bytes, as in a file.
    const size_t blockSize = (size + 16 + 3) / 4 * 4;
    std::vector<uint8_t> block(blockSize, 0x5A);
    if (size > 0)
        std::memcpy(block.data(), data, size);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks source(blocks, static_cast<int32_t>(blockSize), blockSize);
    BinaryReadTransfer transfer(kSerializeForFile);
    transfer.GetReader().Begin(source, 0, size);
    mesh.ReadObjectData(transfer);
    transfer.GetReader().End();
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
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer write(kSerializeForFile, sink);
    write.GetWriter().Begin(sink);
    mesh->WriteObjectData(write);
    write.GetWriter().Finish();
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
