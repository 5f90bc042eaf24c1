#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A property name in a compute shader file: its text, kept as an id.
struct ComputeShaderName
{
    static const char* TypeName() { return "FastPropertyName"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    FastPropertyName id;
};

struct ComputeShaderResource
{
    static const char* TypeName() { return "ComputeShaderResource"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ComputeShaderName name;
    int32_t bindPoint = 0;
};

struct ComputeShaderBuiltinSampler
{
    static const char* TypeName() { return "ComputeShaderBuiltinSampler"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t sampler = 0;
    int32_t bindPoint = 0;
};

struct ComputeShaderParam
{
    static const char* TypeName() { return "ComputeShaderParam"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 24;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ComputeShaderName name;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;
};

struct ComputeShaderCB
{
    static const char* TypeName() { return "ComputeShaderCB"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ComputeShaderName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
};

struct ComputeShaderKernel
{
    static const char* TypeName() { return "ComputeShaderKernel"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 28;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ComputeShaderName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    std::vector<uint8_t> code;
};

// Compiled compute kernels with the resources each binds and the layout of
// the shader's constant buffers. Loading asks the graphics device for one
// program per kernel and for the constant buffers, and keeps per kernel a
// table of bind points.
class ComputeShader : public NamedObject
{
    ORVEL_OBJECT_CLASS(ComputeShader, NamedObject, 72)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum { kMaxSlots = 16 };

    struct KernelBindings
    {
        ComputeProgramHandle program = 0;
        int32_t constantBufferBindPoints[kMaxSlots];
        int32_t textureBindPoints[kMaxSlots] = {};
        uint64_t boundTextures[kMaxSlots] = {};
        int32_t builtinSamplers[kMaxSlots] = {};
        int32_t inBufferBindPoints[kMaxSlots] = {};
        uint64_t boundInBuffers[kMaxSlots] = {};
        int32_t outBufferBindPoints[kMaxSlots] = {};
        uint64_t boundOutBuffers[kMaxSlots] = {};
        uint64_t outBufferSecondValues[kMaxSlots] = {};

        KernelBindings();
    };

    ComputeShader(MemoryLabel label, ObjectCreationMode mode);
    ~ComputeShader() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Releases and builds the device objects again.
    void AwakeAfterLoad(AwakeMode mode) override;
    // A shader that declares more than 16 of one kind, or a negative buffer
    // size, is refused with a logged error: it gets no device objects.
    void CreateDeviceObjects();
    void ReleaseDeviceObjects();

    std::vector<ComputeShaderKernel>& GetKernels() { return m_Kernels; }
    std::vector<ComputeShaderCB>& GetConstantBuffers() { return m_ConstantBuffers; }
    const std::vector<KernelBindings>& GetKernelBindings() const { return m_KernelBindings; }
    const std::vector<uint8_t>& GetConstantBufferData() const { return m_ConstantBufferData; }
    const int32_t* GetConstantBufferOffsets() const { return m_ConstantBufferOffsets; }
    const int32_t* GetConstantBufferSizes() const { return m_ConstantBufferSizes; }
    const ComputeBufferHandle* GetConstantBufferHandles() const { return m_ConstantBufferHandles; }
    // The largest constant buffer the active device takes, in bytes.
    static int32_t ConstantBufferSizeLimit();

private:
    // Empty when the shader fits the tables; else the reason it does not.
    std::string FindLayoutProblem() const;

    std::vector<ComputeShaderKernel> m_Kernels;
    std::vector<ComputeShaderCB> m_ConstantBuffers;
    std::vector<KernelBindings> m_KernelBindings;
    std::vector<uint8_t> m_ConstantBufferData;
    int32_t m_ConstantBufferOffsets[kMaxSlots] = {};
    // Sizes as the device takes them.
    uint32_t m_ConstantBufferSizesForDevice[kMaxSlots] = {};
    int32_t m_ConstantBufferSizes[kMaxSlots] = {};
    ComputeBufferHandle m_ConstantBufferHandles[kMaxSlots] = {};
    // Buffers the device was asked for, given back on release.
    int m_CreatedBufferCount = 0;
    bool m_HasDeviceObjects = false;
};
