// Compute shader assets written to a file, loaded through the
// PersistentManager and built on a device that records the compute calls.
#include <gtest/gtest.h>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

using namespace materialtest;

namespace
{
// Copies what each compute call passes in and answers with predictable handles, so a test can
// compare exact values. Nothing is compiled or allocated, and a destroy call leaves the earlier
// creation records in place.
class ComputeRecordingDevice : public ProgramTestDevice
{
public:
    ComputeRecordingDevice() : ProgramTestDevice(8) {}
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        programs.emplace_back(code, code + size);
        // The handle follows from the number of recorded programs: the first gets 10, the second
        // 20. A test that clears `programs` therefore starts again at 10.
        return static_cast<ComputeProgramHandle>(programs.size()) * 10;
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        destroyedPrograms.push_back(program);
        // The handle comes in by reference, so zeroing it also clears the caller's copy. The value
        // has to be recorded before that.
        program = 0;
    }
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferHandle* handles) override
    {
        bufferCreations.push_back(std::vector<uint32_t>(sizes, sizes + count));
        // Numbering restarts at 100 on every call, so building the same three buffers again gives
        // 100, 101 and 102 again. Handles tell buffers apart within one creation, not between two.
        for (int i = 0; i < count; ++i)
            handles[i] = 100 + i;
    }
    void DestroyComputeConstantBuffers(int count, const ComputeBufferHandle* handles) override
    {
        bufferReleases.push_back(std::vector<ComputeBufferHandle>(handles, handles + count));
    }

    std::vector<std::vector<uint8_t>> programs;
    std::vector<ComputeProgramHandle> destroyedPrograms;
    std::vector<std::vector<uint32_t>> bufferCreations;
    std::vector<std::vector<ComputeBufferHandle>> bufferReleases;
};

// Builds a serialized body by hand, apart from the shader's own writing code, so that comparing
// the two means something. Each call returns the object itself, which lets fields be chained in
// file order.
class ComputeShaderBytes
{
public:
    ComputeShaderBytes& Int(int32_t value)
    {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), raw, raw + 4);
        return *this;
    }
    // A string is its byte count, its characters, then zeros up to a multiple of four. "cs" takes
    // 8 bytes: 4 for the count 2, 2 characters and 2 zeros. The count leaves the padding out.
    ComputeShaderBytes& Text(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return Align();
    }
    // Padding is measured from the start of `data`, so it is right only while `data` holds the
    // body from its first byte.
    ComputeShaderBytes& Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    std::vector<uint8_t> data;
};

struct Resource
{
    std::string name;
    int32_t bindPoint;
};
// The tests fill this by position, and four of the lists share one type. Swapping two members
// would still compile but would move a case's entries to another kind of resource.
struct Kernel
{
    std::string name;
    std::vector<Resource> cbs, textures;
    std::vector<std::pair<int32_t, int32_t>> samplers;
    std::vector<Resource> inBuffers, outBuffers;
    std::vector<uint8_t> code;
};
struct Buffer
{
    std::string name;
    int32_t byteSize;
    int32_t paramCount = 0;
};

// Writes the fields in the order the shader reads and writes them: name, kernels, then constant
// buffers, each list led by its count. Counts come from the lists as they are, with no limit
// applied, so the same function also makes bodies that must be refused.
std::vector<uint8_t> ComputeBody(const std::vector<Kernel>& kernels, const std::vector<Buffer>& buffers)
{
    ComputeShaderBytes b;
    b.Text("cs");
    b.Int(static_cast<int32_t>(kernels.size()));
    auto resources = [&](const std::vector<Resource>& list) {
        b.Int(static_cast<int32_t>(list.size()));
        for (const Resource& r : list)
            b.Text(r.name).Int(r.bindPoint);
    };
    for (const Kernel& k : kernels)
    {
        b.Text(k.name);
        resources(k.cbs);
        resources(k.textures);
        b.Int(static_cast<int32_t>(k.samplers.size()));
        for (const auto& s : k.samplers)
            b.Int(s.first).Int(s.second);
        resources(k.inBuffers);
        resources(k.outBuffers);
        b.Int(static_cast<int32_t>(k.code.size()));
        b.data.insert(b.data.end(), k.code.begin(), k.code.end());
        // Code is raw bytes of any length. Without this padding, the five-byte code used below
        // would leave the next count three bytes too early.
        b.Align();
    }
    b.Int(static_cast<int32_t>(buffers.size()));
    for (const Buffer& buffer : buffers)
    {
        b.Text(buffer.name).Int(buffer.byteSize).Int(buffer.paramCount);
        // The five integers are type, offset, array size, row count and column count. Parameters
        // sit four bytes apart, so two of them get offsets 0 and 4.
        for (int p = 0; p < buffer.paramCount; ++p)
            b.Text("_P" + std::to_string(p)).Int(1).Int(p * 4).Int(0).Int(1).Int(1);
    }
    return b.data;
}

class ComputeShaderTest : public MaterialTest
{
protected:
    ComputeShaderTest() : m_Folder("compute-shaders") {}
    void SetUp() override
    {
        MaterialTest::SetUp();
        // Replaces the device in use after the base set-up, so it must come second. TearDown puts
        // `m_Device` back before the base class cleans up.
        SetActiveGfxDevice(&m_Compute);
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // The shaders are collected first and destroyed afterwards, so the search does not run
        // over objects that are going away. This happens while `m_Compute` is still the active
        // device, so what they release goes to the device that made it.
        std::vector<Object*> shaders;
        FindAllObjectsOfClass(ComputeShader::kClassID, &shaders, false);
        for (Object* shader : shaders)
            DestroyObjectImmediate(shader);
        DestroyPersistentManager();
        ClearBaseDirectory();
        SetActiveGfxDevice(m_Device.get());
        MaterialTest::TearDown();
    }
    // Takes a body through a real file and the manager. Each call uses a new file name, so path id
    // 1 can be used again without meeting an object loaded earlier. The file is written by full
    // path but loaded by bare name, which relies on the base directory set in SetUp. The result is
    // null when nothing loads or the object is of another class.
    ComputeShader* WriteAndLoad(const std::vector<uint8_t>& body)
    {
        const std::string file = "compute" + std::to_string(++m_FileNumber) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, ComputeShader::kClassID, body);
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(file)));
        return dynamic_cast<ComputeShader*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(file, 1)));
    }

    ComputeRecordingDevice m_Compute;
    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    int m_FileNumber = 0;
};

TEST_F(ComputeShaderTest, LoadingBuildsBindingsBuffersAndWritesBackTheSameBytes)
{
    // "Missing" stands between the two names that do match, and "Lights" is third here but second
    // in the buffer list, so matching by position instead of by name would fail the checks below.
    Kernel main{"CSMain", {{"Globals", 3}, {"Missing", 9}, {"Lights", 1}}, {{"_Tex", 4}, {"_Noise", 6}}, {{3, 5}},
                {{"_In", 2}}, {{"_Out", 7}}, {1, 2, 3, 4, 5}};
    const std::vector<uint8_t> body = ComputeBody({main}, {{"Globals", 16, 2}, {"Lights", 64}, {"Extra", 32}});
    ComputeShader* shader = WriteAndLoad(body);
    ASSERT_NE(shader, nullptr);

    ASSERT_EQ(m_Compute.programs.size(), 1u);
    EXPECT_EQ(m_Compute.programs[0], (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(shader->GetKernelBindings().size(), 1u);
    const ComputeShader::KernelBindings& bindings = shader->GetKernelBindings()[0];
    EXPECT_EQ(bindings.program, 10);
    // The index is the buffer's place in the shader's list, not in the kernel's: "Globals" is
    // buffer 0 at bind point 3, "Lights" is buffer 1 at bind point 1.
    EXPECT_EQ(bindings.constantBufferBindPoints[0], 3);
    EXPECT_EQ(bindings.constantBufferBindPoints[1], 1);
    // "Missing" names no buffer and "Extra" is not used: both stay unbound.
    EXPECT_EQ(bindings.constantBufferBindPoints[2], -1);
    EXPECT_EQ(bindings.constantBufferBindPoints[3], -1);
    EXPECT_EQ(bindings.textureBindPoints[1], 6);
    // The sampler pair {3, 5} is packed into one integer, the first value in the upper 16 bits and
    // the second in the lower: 3 * 65536 + 5 = 0x30005.
    EXPECT_EQ(bindings.builtinSamplers[0], 0x30005);
    EXPECT_EQ(bindings.inBufferBindPoints[0], 2);
    EXPECT_EQ(bindings.outBufferBindPoints[0], 7);

    // Buffers lie one after another in a single zeroed block: 0, then 0 + 16 = 16, then 16 + 64 =
    // 80, with 80 + 32 = 112 bytes in all.
    EXPECT_EQ(shader->GetConstantBufferOffsets()[0], 0);
    EXPECT_EQ(shader->GetConstantBufferOffsets()[1], 16);
    EXPECT_EQ(shader->GetConstantBufferOffsets()[2], 80);
    EXPECT_EQ(shader->GetConstantBufferData(), std::vector<uint8_t>(112, 0));
    ASSERT_EQ(m_Compute.bufferCreations.size(), 1u);
    EXPECT_EQ(m_Compute.bufferCreations[0], (std::vector<uint32_t>{16, 64, 32}));
    EXPECT_EQ(shader->GetConstantBufferHandles()[2], 102);

    EXPECT_EQ(WriteObjectBody(*shader), body);

    // Awake again: everything released, then built again.
    shader->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(m_Compute.destroyedPrograms, std::vector<ComputeProgramHandle>{10});
    ASSERT_EQ(m_Compute.bufferReleases.size(), 1u);
    EXPECT_EQ(m_Compute.bufferReleases[0], (std::vector<ComputeBufferHandle>{100, 101, 102}));
    EXPECT_EQ(m_Compute.programs.size(), 2u);
}

TEST_F(ComputeShaderTest, WithoutKernelsTheBuffersAreStillAskedFor)
{
    ComputeShader* shader = WriteAndLoad(ComputeBody({}, {}));
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(m_Compute.programs.empty());
    // One call with a count of zero is expected, not the absence of a call, so the record holds a
    // single empty list.
    ASSERT_EQ(m_Compute.bufferCreations.size(), 1u);
    EXPECT_TRUE(m_Compute.bufferCreations[0].empty());
    EXPECT_TRUE(shader->GetConstantBufferData().empty());
}

// Each case breaks one limit and leaves the other lists empty or small, so its error can only come
// from that limit. A refused shader still loads as an object but reaches the device with nothing.
TEST_F(ComputeShaderTest, TooManyOfOneKindOrANegativeSizeIsRefused)
{
    std::vector<Resource> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.push_back({"_R" + std::to_string(i), i});
    std::vector<Buffer> seventeenBuffers;
    // Seventeen buffers of 4 bytes come to 68 bytes, so their number is at fault and not their
    // size.
    for (int i = 0; i < 17; ++i)
        seventeenBuffers.push_back({"B" + std::to_string(i), 4});
    std::vector<std::pair<int32_t, int32_t>> seventeenSamplers(17, {1, 1});
    const struct
    {
        const char* what;
        std::vector<uint8_t> body;
    } cases[] = {
        {"textures", ComputeBody({{"K", {}, seventeen, {}, {}, {}, {}}}, {})},
        {"samplers", ComputeBody({{"K", {}, {}, seventeenSamplers, {}, {}, {}}}, {})},
        {"input buffers", ComputeBody({{"K", {}, {}, {}, seventeen, {}, {}}}, {})},
        {"output buffers", ComputeBody({{"K", {}, {}, {}, {}, seventeen, {}}}, {})},
        {"constant buffers", ComputeBody({}, seventeenBuffers)},
        {"negative size", ComputeBody({}, {{"B", -4}})},
        // 1.97 GB would be allocated and cleared before the device could refuse it.
        {"size above the device's limit", ComputeBody({}, {{"B", 1970000000}})},
        {"one byte above the default limit", ComputeBody({}, {{"B", 64 * 1024 + 1}})},
    };
    for (const auto& c : cases)
    {
        m_Compute.programs.clear();
        m_Compute.bufferCreations.clear();
        TestSupport::LogCapture log;
        ComputeShader* shader = WriteAndLoad(c.body);
        ASSERT_NE(shader, nullptr) << c.what;
        EXPECT_TRUE(m_Compute.programs.empty()) << c.what;
        // Even a shader without kernels makes one creation call, so an empty record shows that the
        // refusal came before the device was asked.
        EXPECT_TRUE(m_Compute.bufferCreations.empty()) << c.what;
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
        EXPECT_NE(log.Entries()[0].message.find("cannot be used"), std::string::npos) << log.Entries()[0].message;
        // Still written back as read.
        EXPECT_EQ(WriteObjectBody(*shader), c.body) << c.what;
    }
    // Sixteen of each fit, and a buffer of the limit.
    m_Compute.bufferCreations.clear();
    // 65536 bytes is the largest size accepted; the last case above, at 65537, is refused.
    WriteAndLoad(ComputeBody({}, {{"B", 64 * 1024}}));
    EXPECT_EQ(m_Compute.bufferCreations.size(), 1u);
    seventeen.pop_back();
    m_Compute.programs.clear();
    // The kernel carries no code bytes, yet one program is still recorded, as an empty entry.
    WriteAndLoad(ComputeBody({{"K", {}, seventeen, {}, seventeen, seventeen, {}}}, {}));
    EXPECT_EQ(m_Compute.programs.size(), 1u);
}

TEST_F(ComputeShaderTest, CountsBeyondTheDataAreRefused)
{
    ComputeShaderBytes damaged;
    // Claims 268435456 kernels with only four bytes following the count. The load may give null or
    // a shader without kernels, but it must log something.
    damaged.Text("cs").Int(0x10000000).Int(0);
    TestSupport::LogCapture log;
    ComputeShader* shader = WriteAndLoad(damaged.data);
    if (shader != nullptr)
    {
        EXPECT_TRUE(shader->GetKernels().empty());
    }
    EXPECT_FALSE(log.Entries().empty());
}

TEST_F(ComputeShaderTest, TheTypeTreeNamesTheRecords)
{
    ComputeShader& shader = Make<ComputeShader>();
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, &shader, sizeof(ComputeShader), [&](TypeTreeBuilder& builder) { shader.BuildObjectTypeTree(builder); });
    EXPECT_EQ(std::string(tree.m_Type.c_str()), "ComputeShader");
    EXPECT_EQ(tree.m_Version, 1);
    // A vector is described as an "Array" node whose "data" child stands for one element, so the
    // kernel's layout can be read although no body was loaded.
    const TypeTree* kernel = tree.FindChild("kernels")->FindChild("Array")->FindChild("data");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(std::string(kernel->m_Type.c_str()), "ComputeShaderKernel");
    std::vector<std::string> fields;
    for (const TypeTree& child : kernel->m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    EXPECT_EQ(fields, (std::vector<std::string>{"name:FastPropertyName", "cbs:vector", "textures:vector",
                                                "builtinSamplers:vector", "inBuffers:vector", "outBuffers:vector",
                                                "code:vector"}));
    const TypeTree* code = kernel->FindChild("code");
    EXPECT_NE(code->m_MetaFlag & 1u, 0u);
    // The flag agrees with the padding ComputeBody writes after a kernel's code.
    EXPECT_NE(code->m_MetaFlag & kAlignBytesFlag, 0u);
    // The property name node wraps a single string, so in the file it takes the same bytes as a
    // plain string, which is why ComputeBody can write it with Text.
    EXPECT_EQ(std::string(kernel->FindChild("name")->FindChild("name")->m_Type.c_str()), "string");
    const TypeTree* sampler = kernel->FindChild("builtinSamplers")->FindChild("Array")->FindChild("data");
    EXPECT_EQ(std::string(sampler->m_Type.c_str()), "ComputeShaderBuiltinSampler");
    const TypeTree* param =
        tree.FindChild("constantBuffers")->FindChild("Array")->FindChild("data")->FindChild("params")->FindChild("Array")->FindChild("data");
    std::vector<std::string> paramFields;
    for (const TypeTree& child : param->m_Children)
        paramFields.push_back(child.m_Name.c_str());
    // Order matters as much as the names: it is the order in which ComputeBody writes a
    // parameter's values.
    EXPECT_EQ(paramFields, (std::vector<std::string>{"name", "type", "offset", "arraySize", "rowCount", "colCount"}));
}
} // namespace
