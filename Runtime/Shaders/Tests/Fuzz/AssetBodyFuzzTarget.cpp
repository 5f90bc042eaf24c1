// Fuzz entry point of the material and compute shader bodies: the first byte
// picks the class (even: Material, odd: ComputeShader), the rest is read as
// its fields, woken as after loading (against the built-in error shader and a
// null device) and written back. Hostile bytes must give logged errors only.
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
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Takes one object of a fuzzed class through its life: created, filled from the input, woken, used
// if it is a material, written back and destroyed. StartEngine runs once per process and sets up
// what later inputs share: the registered classes, the null device, the global property sheet and
// the error shader.
const char kErrorShaderText[] = "Shader \"Hidden/InternalErrorShader\" { Properties { _Color (\"C\", Color) = (1,1,1,1)"
                                " _MainTex (\"T\", 2D) = \"white\" {} _F (\"F\", Float) = 1 } SubShader { Pass { Blend [_F] Zero } } }";
Shader* s_ErrorShader = nullptr;

// Ignores the class and name asked for, so each built-in lookup gets the one error shader.
Object* FindErrorShader(ClassID, const char*)
{
    return s_ErrorShader;
}

bool StartEngine()
{
    FuzzSupport::StartObjectModel({&TextAsset::RegisterClassCallbacks,
                                   &Shader::RegisterClassCallbacks,
                                   &Material::RegisterClassCallbacks,
                                   &ComputeShader::RegisterClassCallbacks});
    // Static because the device is handed out by pointer and must outlive this function.
    static NullGfxDevice device;
    SetActiveGfxDevice(&device);
    Teolin::PropertySheet::InitGlobals();
    s_ErrorShader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_ErrorShader->SetScriptText(kErrorShaderText);
    // Installed last, so that a lookup finds a shader that already has its text.
    Shader::SetBuiltinResourceFinder(&FindErrorShader);
    return true;
}

void ReadBody(Object& object, const uint8_t* data, size_t size)
{
    ReadBytes(std::vector<uint8_t>(data, data + size), kSerializeForFile,
              [&](BinaryReadTransfer& transfer) { object.ReadObjectData(transfer); });
}

void WriteBody(Object& object)
{
    WriteBytes(kSerializeForFile, [&](BinaryWriteTransfer& transfer) { object.WriteObjectData(transfer); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function-local static is initialised on the first call only, so later inputs skip the
    // setup.
    static const bool started = StartEngine();
    (void)started;
    // An empty input has no class byte to read, and inputs above 1 MiB (1048576 bytes) are
    // skipped.
    if (size < 1 || size > (1u << 20))
        return 0;
    // Only the lowest bit counts: 0x02 gives a Material, 0x03 a ComputeShader.
    const ClassID classId = (data[0] & 1) != 0 ? ComputeShader::kClassID : Material::kClassID;
    Object* object = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    // A one-byte input is valid and reads the object from an empty body.
    ReadBody(*object, data + 1, size - 1);
    object->AwakeAfterLoad(kAwakeLoadedFromFile);
    if (auto* material = dynamic_cast<Material*>(object))
    {
        material->SetPass(0, 0);
        material->GetColor(FastPropertyName("_Color"));
    }
    WriteBody(*object);
    DeleteObject(object);
    return 0;
}
