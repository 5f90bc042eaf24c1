/*
 * Turns loaded compute kernels into graphics device objects. The Transfer functions fill the
 * kernel and constant buffer lists, then AwakeAfterLoad drops what an earlier load created and
 * builds anew. Building first checks the layout, because the bind point tables have a fixed number
 * of slots and are filled without further checks. It then creates the programs, lays all constant
 * buffers out in one block of memory and asks the device for the buffers. A flag set at the very
 * end tells the release whether there is anything to give back.
 */
#include "Runtime/Shaders/ComputeShader.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ComputeShader, &ProduceObject<ComputeShader>, false)

template<class TransferFunction>
void ComputeShaderName::Transfer(TransferFunction& transfer)
{
    // The stored form is the text, not the id: writing looks the text up from the id, and reading
    // makes the id from the text again.
    std::string text;
    if constexpr (TransferFunction::kIsWriting)
        text = id.NameText();
    transfer.Transfer(text, "name");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
        transfer.ForgetDataOfLastChild();
    // The text can have any length, so padding puts the next field back on a 4-byte boundary.
    transfer.AlignTo4();
    if constexpr (TransferFunction::kIsReading)
        id.SetFromName(text.c_str());
}
ORVEL_INSTANTIATE_TRANSFER(ComputeShaderName);

// The order of the calls is the order of the fields in the stored data, here and in the Transfer
// functions below, so moving a line changes the format.
template<class TransferFunction>
void ComputeShaderResource::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(bindPoint, "bindPoint");
}
ORVEL_INSTANTIATE_TRANSFER(ComputeShaderResource);

template<class TransferFunction>
void ComputeShaderBuiltinSampler::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}
ORVEL_INSTANTIATE_TRANSFER(ComputeShaderBuiltinSampler);

template<class TransferFunction>
void ComputeShaderParam::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(type, "type");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(arraySize, "arraySize");
    transfer.Transfer(rowCount, "rowCount");
    transfer.Transfer(colCount, "colCount");
}
ORVEL_INSTANTIATE_TRANSFER(ComputeShaderParam);

template<class TransferFunction>
void ComputeShaderCB::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(byteSize, "byteSize");
    transfer.Transfer(params, "params");
}
ORVEL_INSTANTIATE_TRANSFER(ComputeShaderCB);

template<class TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(cbs, "cbs");
    transfer.Transfer(textures, "textures");
    transfer.Transfer(builtinSamplers, "builtinSamplers");
    transfer.Transfer(inBuffers, "inBuffers");
    transfer.Transfer(outBuffers, "outBuffers");
    transfer.Transfer(code, "code", 1);
    // The code is a byte array that may end off a 4-byte boundary.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(ComputeShaderKernel);

ComputeShader::KernelBindings::KernelBindings()
{
    // -1 marks a constant buffer the kernel does not use, since 0 is a bind point like any other.
    // The remaining tables start at 0.
    std::fill(std::begin(constantBufferBindPoints), std::end(constantBufferBindPoints), -1);
}

ComputeShader::ComputeShader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

ComputeShader::~ComputeShader()
{
    ReleaseDeviceObjects();
}

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Kernels, "kernels");
    transfer.Transfer(m_ConstantBuffers, "constantBuffers");
}
ORVEL_INSTANTIATE_TRANSFER(ComputeShader);

void ComputeShader::AwakeAfterLoad(AwakeMode)
{
    // The release must come first: it needs the old programs, handles and buffer count, which
    // creating overwrites.
    ReleaseDeviceObjects();
    CreateDeviceObjects();
}

int32_t ComputeShader::ConstantBufferSizeLimit()
{
    // The smallest limit any device of ours reports, unless the device says more.
    constexpr int32_t kDefaultLimit = 64 * 1024;
    const int reported = GetGraphicsCaps().maxUniformBlockSize;
    // A device that reports 0 or less gets the default of 65536 bytes.
    return reported > 0 ? reported : kDefaultLimit;
}

// Returns the first problem found. CreateDeviceObjects relies on these checks for its table
// indexes and its casts.
std::string ComputeShader::FindLayoutProblem() const
{
    const size_t limit = kMaxSlots;
    if (m_ConstantBuffers.size() > limit)
        return std::to_string(m_ConstantBuffers.size()) + " constant buffers (at most 16 of each kind)";
    const int32_t sizeLimit = ConstantBufferSizeLimit();
    // Summed in 64 bits so that the total itself cannot wrap: 16 buffers of 128 MiB make
    // 2147483648, one more than INT32_MAX.
    int64_t total = 0;
    for (const ComputeShaderCB& buffer : m_ConstantBuffers)
    {
        if (buffer.byteSize < 0)
            return "constant buffer '" + std::string(buffer.name.id.NameText()) + "' of negative size " +
                   std::to_string(buffer.byteSize);
        // Each is allocated and cleared whole before the device sees it.
        if (buffer.byteSize > sizeLimit)
            return "constant buffer '" + std::string(buffer.name.id.NameText()) + "' of " +
                   std::to_string(buffer.byteSize) + " bytes, above the device's limit of " + std::to_string(sizeLimit);
        total += buffer.byteSize;
    }
    // Offsets are 32-bit.
    if (total > INT32_MAX)
        return "constant buffers of " + std::to_string(total) + " bytes in all";
    // The kernel's own constant buffer list is not counted here, because its entries are matched
    // by name to the shader's buffers, whose number is already limited.
    for (const ComputeShaderKernel& kernel : m_Kernels)
    {
        const struct
        {
            size_t count;
            const char* what;
        } kinds[] = {{kernel.textures.size(), "textures"},
                     {kernel.builtinSamplers.size(), "samplers"},
                     {kernel.inBuffers.size(), "input buffers"},
                     {kernel.outBuffers.size(), "output buffers"}};
        for (const auto& kind : kinds)
        {
            if (kind.count > limit)
                return "kernel '" + std::string(kernel.name.id.NameText()) + "' with " + std::to_string(kind.count) + " " +
                       kind.what + " (at most 16 of each kind)";
        }
    }
    return std::string();
}

void ComputeShader::CreateDeviceObjects()
{
    const std::string problem = FindLayoutProblem();
    // Nothing has been created at this point, so a refused shader has nothing to release.
    ORVEL_GUARD_OBJECT(problem.empty(),
                       "Compute shader '" + std::string(GetName()) + "' cannot be used: " + problem + ".",
                       GetInstanceID());
    GfxDevice* device = GetActiveGfxDevice();
    // Without a device the shader keeps its loaded data and stays without device objects, with no
    // error.
    if (device == nullptr)
        return;

    m_KernelBindings.assign(m_Kernels.size(), KernelBindings());
    for (size_t k = 0; k < m_Kernels.size(); ++k)
    {
        const ComputeShaderKernel& kernel = m_Kernels[k];
        KernelBindings& bindings = m_KernelBindings[k];
        bindings.program = device->CreateComputeProgram(kernel.code.data(), kernel.code.size());
        for (const ComputeShaderResource& used : kernel.cbs)
        {
            // The table is indexed by the buffer's place in the shader, not in the kernel's list.
            // A kernel that uses only the second buffer, at bind point 3, gets -1, 3, -1 and so
            // on. A name the shader does not declare is ignored, and of two buffers with one name
            // the first is taken.
            for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
            {
                if (m_ConstantBuffers[b].name.id == used.name.id)
                {
                    bindings.constantBufferBindPoints[b] = used.bindPoint;
                    break;
                }
            }
        }
        for (size_t i = 0; i < kernel.textures.size(); ++i)
            bindings.textureBindPoints[i] = kernel.textures[i].bindPoint;
        // Sampler and bind point share one value, the sampler in the upper 16 bits: sampler 2 at
        // bind point 5 gives 0x00020005.
        for (size_t i = 0; i < kernel.builtinSamplers.size(); ++i)
            bindings.builtinSamplers[i] = static_cast<int32_t>(
                (static_cast<uint32_t>(kernel.builtinSamplers[i].sampler) << 16) | static_cast<uint32_t>(kernel.builtinSamplers[i].bindPoint));
        for (size_t i = 0; i < kernel.inBuffers.size(); ++i)
            bindings.inBufferBindPoints[i] = kernel.inBuffers[i].bindPoint;
        for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
            bindings.outBufferBindPoints[i] = kernel.outBuffers[i].bindPoint;
    }

    size_t total = 0;
    for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
    {
        m_ConstantBufferSizes[b] = m_ConstantBuffers[b].byteSize;
        m_ConstantBufferSizesForDevice[b] = static_cast<uint32_t>(m_ConstantBuffers[b].byteSize);
        // Buffers lie back to back: sizes 64, 16 and 32 get the offsets 0, 64 and 80, with a total
        // of 112. The cast fits because the layout check limits the total to INT32_MAX.
        m_ConstantBufferOffsets[b] = static_cast<int32_t>(total);
        total += static_cast<size_t>(m_ConstantBuffers[b].byteSize);
    }
    m_ConstantBufferData.assign(total, 0);
    // Remembered apart from the list, since a reload can change the list's length before the old
    // buffers are released.
    m_CreatedBufferCount = static_cast<int>(m_ConstantBuffers.size());
    device->CreateComputeConstantBuffers(m_CreatedBufferCount, m_ConstantBufferSizesForDevice, m_ConstantBufferHandles);
    m_HasDeviceObjects = true;
}

void ComputeShader::ReleaseDeviceObjects()
{
    // Makes a second release, or one after a refused creation, do nothing.
    if (!m_HasDeviceObjects)
        return;
    m_HasDeviceObjects = false;
    // The device may already be gone; then only the tables and memory on this side are cleared.
    GfxDevice* device = GetActiveGfxDevice();
    for (KernelBindings& bindings : m_KernelBindings)
    {
        if (device != nullptr)
            device->DestroyComputeProgram(bindings.program);
    }
    m_KernelBindings.clear();
    if (device != nullptr)
        device->DestroyComputeConstantBuffers(m_CreatedBufferCount, m_ConstantBufferHandles);
    std::fill(std::begin(m_ConstantBufferHandles), std::end(m_ConstantBufferHandles), 0);
    m_CreatedBufferCount = 0;
    m_ConstantBufferData.clear();
    // Clearing alone keeps the capacity, so this asks for the memory to be given back as well.
    m_ConstantBufferData.shrink_to_fit();
}
