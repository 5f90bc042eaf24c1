/*
 * Checks two stages of a GPU program's life: choosing a program by the prefix of its text and the
 * renderer, and packing parameter values into a byte buffer. Creation goes through factories
 * registered per program kind, here replaced by one that only keeps the text it is given. The
 * parameter tests add parameters, sort them by name id with MakeReady, and let PrepareValues write
 * values, textures and buffers in that order, noting in patch lists what did not come from the
 * sheet. The active device, the factories and the property access are shared state, so tests that
 * set them clear them afterwards.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TestSupport/FakePropertySheet.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"

namespace
{
// Stands in for a real backend program and keeps the text its factory received, which shows how
// much of the prefix was stripped: "!!GLESvertex" arrives as "vertex".
class MarkerProgram : public GpuProgram
{
public:
    // The impl type is the same for every kind of factory, which is enough here because the tests
    // read only m_Body.
    explicit MarkerProgram(std::string body) : m_Body(std::move(body)) { m_ImplType = kGpuProgramGLSLES; }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    std::string m_Body;
};

// One function serves all three registered kinds. The new object belongs to the caller, and the
// status is left untouched.
GpuProgram* MakeMarker(const char* body, GpuProgramCreateStatus&)
{
    return new MarkerProgram(body);
}

// Prefixes that are recognised but give no program. They are refused without a log message, unlike
// "!!error" or "!!ATIfs1.0".
const char* const kRefused[] = {
    "vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0",
    "vs_5_0", "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "vs_360", "ps_360",
    "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps", "sce_vp_psp2", "sce_fp_psp2", "sce_vs", "sce_ps", "sce_hs",
    "sce_ds", "sce_gs",
};

class GpuProgramCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGpuProgramFactory(kGpuProgramKindGLES, MakeMarker);
        SetGpuProgramFactory(kGpuProgramKindGLES3, MakeMarker);
        SetGpuProgramFactory(kGpuProgramKindMetal, MakeMarker);
    }
    void TearDown() override
    {
        // Clears every kind, not just the three set above, so no factory outlives the test.
        for (int kind = 0; kind < kGpuProgramKindCount; ++kind)
            SetGpuProgramFactory(static_cast<GpuProgramKind>(kind), nullptr);
    }
    // The body of the program made, "" for none.
    static std::string Create(GfxDevice& device, const char* text)
    {
        // A new status for each call, so errors of one text don't reach the next.
        GpuProgramCreateStatus status;
        std::unique_ptr<GpuProgram> program(device.CreateGpuProgram(text, status));
        // The cast holds because the registered factories make nothing but MarkerProgram. The
        // "<null>" text keeps "no program" apart from a program with an empty body.
        return program ? static_cast<MarkerProgram*>(program.get())->m_Body : std::string("<null>");
    }
};
} // namespace

TEST_F(GpuProgramCreationTest, PrefixSelectsTheProgramForTheRenderer)
{
    // The template number selects the renderer: 8 and 10 accept "!!GLES" texts, 11 accepts
    // "!!GLES3" and 16 accepts the Metal headers.
    RendererDevice<8> es2;
    // IsGpuProgramSourceSupported takes no device and answers for the active one, so this must be
    // set before each group of checks.
    SetActiveGfxDevice(&es2);
    EXPECT_EQ(Create(es2, "!!GLESvertex"), "vertex");
    // This text also begins with "!!GLES". The longer prefix has to win, or a program with the
    // body "3vertex" would come out.
    EXPECT_EQ(Create(es2, "!!GLES3vertex"), "<null>");
    EXPECT_FALSE(IsGpuProgramSourceSupported("!!GLES3vertex"));
    EXPECT_TRUE(IsGpuProgramSourceSupported("!!GLESvertex"));
    EXPECT_EQ(Create(es2, "metal_vs x"), "<null>");
    EXPECT_FALSE(IsGpuProgramSourceSupported("metal_fs x"));
    for (const char* prefix : {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"})
    {
        EXPECT_EQ(Create(es2, prefix), "<null>") << prefix;
        EXPECT_FALSE(IsGpuProgramSourceSupported(prefix)) << prefix;
    }
    for (const char* prefix : kRefused)
    {
        const std::string text = std::string(prefix) + " body";
        TestSupport::LogCapture log;
        EXPECT_EQ(Create(es2, text.c_str()), "<null>") << prefix;
        EXPECT_FALSE(IsGpuProgramSourceSupported(text.c_str())) << prefix;
        // Refusing such a text is an ordinary result and must leave the log empty.
        EXPECT_EQ(log.Count(), 0u) << prefix;
    }

    RendererDevice<11> es3;
    SetActiveGfxDevice(&es3);
    EXPECT_EQ(Create(es3, "!!GLES3frag"), "frag");
    EXPECT_EQ(Create(es3, "!!GLESfrag"), "<null>");
    EXPECT_FALSE(IsGpuProgramSourceSupported("!!GLESfrag"));

    RendererDevice<10> es2Alt;
    SetActiveGfxDevice(&es2Alt);
    EXPECT_EQ(Create(es2Alt, "!!GLESx"), "x");

    RendererDevice<16> metal;
    SetActiveGfxDevice(&metal);
    // Metal texts are passed on with their header, because the Metal program reads its stage from
    // it.
    EXPECT_EQ(Create(metal, "metal_fs main"), "metal_fs main");
    // The answer depends on the prefix alone; no program body is needed.
    EXPECT_TRUE(IsGpuProgramSourceSupported("metal_vs"));

    RecordingGfxDevice null;
    SetActiveGfxDevice(&null);
    // With this device active, support is reported for each of these texts, even one with no known
    // prefix.
    for (const char* text : {"!!GLES3x", "!!GLESx", "vs_2_0", "!!ARBfp1.0", "anything", "metal_vs"})
        EXPECT_TRUE(IsGpuProgramSourceSupported(text)) << text;
    // The devices are locals, so the global pointer must be cleared before they go out of scope.
    SetActiveGfxDevice(nullptr);
}

TEST_F(GpuProgramCreationTest, TextsOfNoKnownKind)
{
    RendererDevice<8> device;
    SetActiveGfxDevice(&device);
    {
        TestSupport::LogCapture log;
        GpuProgramCreateStatus status;
        EXPECT_EQ(device.CreateGpuProgram("!!error", status), nullptr);
        EXPECT_TRUE(log.HasError("Shader had programs with errors, disabling subshader\n"));
        // The "!!error" text is reported to the log only; the status stays free of errors.
        EXPECT_FALSE(status.HasErrors());
    }
    {
        GpuProgramCreateStatus status;
        EXPECT_EQ(device.CreateGpuProgram("", status), nullptr);
        ASSERT_EQ(status.GetErrors().size(), 1u);
        EXPECT_EQ(status.GetErrors()[0], "Empty program string");
    }
    {
        // 25 characters, of which the message shows 10; the text is never a format.
        GpuProgramCreateStatus status;
        EXPECT_EQ(device.CreateGpuProgram("%s%n%x%d-abcdefghijklmnopq", status), nullptr);
        ASSERT_EQ(status.GetErrors().size(), 1u);
        EXPECT_EQ(status.GetErrors()[0], "Unrecognized program string: %s%n%x%d-a ...");
        // An unknown text counts as supported although creation fails. The query rules out known
        // prefixes the renderer can't use; it does not promise a program.
        EXPECT_TRUE(IsGpuProgramSourceSupported("%s%n%x%d-abcdefghijklmnopq"));
    }
    {
        GpuProgramCreateStatus status;
        EXPECT_EQ(device.CreateGpuProgram("abc", status), nullptr);
        // The dots are added even when the text is shorter than the ten characters shown.
        EXPECT_EQ(status.GetErrors()[0], "Unrecognized program string: abc ...");
    }
    {
        TestSupport::LogCapture log;
        GpuProgramCreateStatus status;
        // Refused like the prefixes in kRefused, but with a console message.
        EXPECT_EQ(device.CreateGpuProgram("!!ATIfs1.0 x", status), nullptr);
        EXPECT_FALSE(IsGpuProgramSourceSupported("!!ATIfs1.0 x"));
        EXPECT_TRUE(log.ConsoleContains("@TODO: found ATIfs1.0 shader; those are not supported anymore\n"));
    }
    device.DestroyGpuProgram(nullptr);
    SetActiveGfxDevice(nullptr);
}

// Name ids are ordered as signed numbers, so an id with the top bit set sorts ahead of the
// ordinary ones. A lookup that compared them as unsigned would search in the wrong order.
TEST(GpuProgramParameters, MakeReadySortsNamesAsSignedIds)
{
    GpuProgramParameters params;
    params.AddVectorParam(0, GpuProgramParameters::kValueFloat, 4, "_Color", -1, nullptr);
    params.AddVectorParam(1, GpuProgramParameters::kValueFloat, 4, "_ProjectionParams", -1, nullptr); // 0x40000024
    params.AddMatrixParam(2, GpuProgramParameters::kValueFloat, "orvel_MatrixV", 4, 4, -1, nullptr);  // 0x80000000
    // The returned index ties a parameter to its constant buffer; the -1 passed above means none.
    const int cb = params.AddConstantBuffer("Globals", 64, 3);
    params.AddVectorParam(16, GpuProgramParameters::kValueFloat, 4, "_Tint", cb, nullptr);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusChanged);
    params.MakeReady();
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusReady);

    const std::vector<uint64_t>& index = params.GetNameIndex();
    // Four named values, the one inside the constant buffer included. The buffer itself has no
    // entry.
    ASSERT_EQ(index.size(), 4u);
    for (size_t i = 1; i < index.size(); ++i)
        EXPECT_LE(static_cast<int32_t>(index[i - 1]), static_cast<int32_t>(index[i]));
    // The low 32 bits of an entry are the name id. As signed numbers 0x80000000 is the smallest
    // possible and comes first, while 0x40000024 lies above the ordinary ids and comes last.
    EXPECT_EQ(static_cast<uint32_t>(index.front()), 0x80000000u);
    EXPECT_EQ(static_cast<uint32_t>(index.back()), 0x40000024u);

    // Starts at a value neither lookup returns, so the checks prove that FindParam wrote it.
    int cbIndex = 7;
    const GpuProgramParameters::ValueParameter* tint = params.FindParam(FastPropertyName("_Tint"), &cbIndex);
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->index, 16);
    EXPECT_EQ(cbIndex, cb);
    const GpuProgramParameters::ValueParameter* view = params.FindParam(FastPropertyName("orvel_MatrixV"), &cbIndex);
    ASSERT_NE(view, nullptr);
    // A parameter outside any constant buffer resets the output to -1.
    EXPECT_EQ(cbIndex, -1);
    EXPECT_EQ(params.FindParam(FastPropertyName("_Missing"), &cbIndex), nullptr);
}

// Some names go to fixed built-in slots, others become value parameters, and the set of used names
// collects only part of the latter, each once.
TEST(GpuProgramParameters, BuiltinsAndUsedNames)
{
    GpuProgramParameters params;
    PropertyNamesSet names;
    params.AddVectorParam(5, 0, 4, "orvel_Scale", -1, &names);
    params.AddMatrixParam(6, 0, "glstate_matrix_mvp", 4, 4, -1, &names);
    // Both names above went to built-in slots that keep just their GPU index, so they take no room
    // in the values buffer.
    EXPECT_EQ(params.GetValueParams().size(), 0u);
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_EQ(params.GetBuiltinParams().vec.gpuIndex, 5);
    EXPECT_EQ(params.GetBuiltinParams().mat[0].gpuIndex, 6);

    params.AddVectorParam(0, 0, 4, "_Color", -1, &names);
    params.AddVectorParam(1, 0, 4, "_Color", -1, &names);
    params.AddVectorParam(2, 0, 4, "_Time", -1, &names);
    params.AddMatrixParam(3, 0, "_Bend", 4, 4, -1, &names);
    params.AddTextureParam(0, -1, "_MainTex", kTexDim2D, &names);
    params.AddTextureParam(1, -1, "lightmap", kTexDim2D, &names);
    params.AddBufferParam(0, "_Data", &names);
    // Three vectors at 16, a matrix as a 4-byte count plus 16 floats, two textures at 88 and a
    // buffer at 8: 48 + 68 + 176 + 8 = 300. The repeated _Color is counted twice here.
    EXPECT_EQ(params.GetValuesSize(), 16 * 3 + 68 + 88 * 2 + 8);
    EXPECT_EQ(names.names.size(), 4u);
    // In the name set _Color counts once, and _Time and lightmap are left out: 16 + 68 + 88 + 8 =
    // 180.
    EXPECT_EQ(names.valueSize, 16 + 68 + 88 + 8);
    EXPECT_NE(params.FindTextureParam(FastPropertyName("_MainTex"), kTexDim2D), nullptr);
    // A texture is found only when both name and dimension match.
    EXPECT_EQ(params.FindTextureParam(FastPropertyName("_MainTex"), kTexDimCube), nullptr);
}

// Covers each place a value can come from: the sheet, the global sheet, the device's built-in
// values, or nowhere. The first kind is final, the others are listed for patching.
TEST(GpuProgramParameters, PrepareValuesLayoutAndPatches)
{
    FakePropertySheet::Install();
    RecordingGfxDevice device;
    SetActiveGfxDevice(&device);
    device.GetBuiltinParamValues().GetVector(kShaderVecProjectionParams) = Vector4f(1, 2, 3, 4);

    FakePropertySheet sheet;
    sheet.SetFloat(FastPropertyName("_Gloss"), 0.75F);
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(0.1F, 0.2F, 0.3F, 0.4F));
    float bones[32];
    for (int i = 0; i < 32; ++i)
        bones[i] = static_cast<float>(i);
    // 32 floats are two matrices, though _Bones is declared below as a single 4x4. The length in
    // the sheet decides how much is written.
    sheet.SetArray(FastPropertyName("_Bones"), bones, 32);
    sheet.SetTexture(FastPropertyName("_MainTex"), TextureID(42), kTexDim2D);
    sheet.SetBuffer(FastPropertyName("_Data"), 0x1122334455667788ull);
    FakePropertySheet::Global().SetVector(FastPropertyName("_GlobalTint"), Vector4f(5, 6, 7, 8));

    GpuProgramParameters params;
    params.AddVectorParam(0, 0, 1, "_Gloss", -1, nullptr);
    params.AddVectorParam(1, 0, 4, "_Color", -1, nullptr);
    params.AddVectorParam(2, 0, 4, "_GlobalTint", -1, nullptr);
    params.AddVectorParam(3, 0, 4, "_ProjectionParams", -1, nullptr);
    params.AddVectorParam(4, 0, 4, "_Absent", -1, nullptr);
    params.AddMatrixParam(5, 0, "_Bones", 4, 4, -1, nullptr);
    params.AddMatrixParam(6, 0, "_Pair", 4, 4, -1, nullptr);
    params.AddTextureParam(0, -1, "_MainTex", kTexDim2D, nullptr);
    params.AddTextureParam(1, -1, "_DetailTex", kTexDim2D, nullptr);
    params.AddBufferParam(0, "_Data", nullptr);

    std::vector<uint8_t> buffer(4096, 0xCD);
    ValuePatchLists patches;
    bool missingTexture = false;
    // Both pointers are the start of the buffer, so the patch offsets checked below count from
    // there.
    uint8_t* end = params.PrepareValues(sheet.AsSheet(), buffer.data(), buffer.data(), &patches, &missingTexture);

    // Value parameters in name order: ordinary names by id, the tagged built-in last.
    size_t expected = 5 * 16 + (4 + 32 * 4) + (4 + 16 * 4) + 2 * 88 + 8;
    // 80 for the five vectors, 132 for _Bones, 68 for _Pair, 176 for two textures and 8 for the
    // buffer: 464 bytes.
    EXPECT_EQ(static_cast<size_t>(end - buffer.data()), expected);
    EXPECT_TRUE(missingTexture);

    params.MakeReady();
    // Walks the sorted parameters and sums their sizes, so it must mirror the layout PrepareValues
    // uses: 16 bytes for a vector of any width, a count and the floats for a matrix. An unknown
    // name gives the largest size_t.
    auto offsetOf = [&](const char* name) {
        size_t offset = 0;
        for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
        {
            if (p.name == FastPropertyName(name))
                return offset;
            offset += p.rows == 1 ? 16 : 4 + (p.name == FastPropertyName("_Bones") ? 32 : 16) * 4;
        }
        return static_cast<size_t>(-1);
    };
    float floats[4];
    std::memcpy(floats, buffer.data() + offsetOf("_Gloss"), 16);
    // A one-component value still fills four floats, with the rest set to zero.
    EXPECT_EQ(Vector4f(floats), Vector4f(0.75F, 0, 0, 0));
    std::memcpy(floats, buffer.data() + offsetOf("_ProjectionParams"), 16);
    EXPECT_EQ(Vector4f(floats), Vector4f(1, 2, 3, 4));
    int32_t count = 0;
    std::memcpy(&count, buffer.data() + offsetOf("_Bones"), 4);
    EXPECT_EQ(count, 32);
    std::memcpy(&count, buffer.data() + offsetOf("_Pair"), 4);
    // Nothing provides _Pair, yet room for a full matrix is written so that a later patch has
    // space to fill.
    EXPECT_GE(count, 16);

    // Textures follow all value parameters, at 80 + 132 + 68 = 280.
    const uint8_t* textures = buffer.data() + 5 * 16 + (4 + 32 * 4) + (4 + 16 * 4);
    TextureBindingRecord record;
    std::memcpy(&record, textures, sizeof(record));
    EXPECT_EQ(record.textureID, 42u);
    // The dimension sits in the low four bits of the flags.
    EXPECT_EQ(record.flags & 0xF, kTexDim2D);
    uint64_t data = 0;
    std::memcpy(&data, textures + 2 * 88, 8);
    EXPECT_EQ(data, 0x1122334455667788ull);

    // Global, built-in and missing values are patched; the sheet's own are not.
    EXPECT_EQ(patches.floatsAndVectors.size(), 3u);
    ASSERT_EQ(patches.matricesAndArrays.size(), 1u);
    EXPECT_EQ(patches.matricesAndArrays[0].name, FastPropertyName("_Pair").index);
    // The offset skips the 4-byte count and points at the first float.
    EXPECT_EQ(static_cast<size_t>(patches.matricesAndArrays[0].offset), offsetOf("_Pair") + 4);
    EXPECT_EQ(patches.matricesAndArrays[0].source, nullptr);
    ASSERT_EQ(patches.textures.size(), 1u);
    EXPECT_EQ(patches.textures[0].name, FastPropertyName("_DetailTex").index);
    SetActiveGfxDevice(nullptr);
    SetShaderPropertyAccess(nullptr);
}

TEST(GpuProgramParameters, ArrayOfTwoMatricesWritesAtLeastSixteen)
{
    SetShaderPropertyAccess(nullptr);
    GpuProgramParameters params;
    params.AddMatrixParam(0, 0, "_TwoMatrices", 4, 4, -1, nullptr, 2);
    std::vector<uint8_t> buffer(1024);
    // The sheet, the patch lists and the missing-texture flag may all be null. Two 4x4 matrices
    // give a count of 32, so 4 + 128 = 132 bytes are written.
    uint8_t* end = params.PrepareValues(nullptr, buffer.data(), buffer.data(), nullptr, nullptr);
    int32_t count = 0;
    std::memcpy(&count, buffer.data(), 4);
    EXPECT_GE(count, 16);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(end - buffer.data(), 4 + count * 4);
}

// Callers size the values buffer by GetValuesSize: what PrepareValues writes
// must fit in it, arrays included.
TEST(GpuProgramParameters, ValuesSizeCoversWhatPrepareValuesWrites)
{
    SetShaderPropertyAccess(nullptr);
    struct Case
    {
        bool matrix;
        int rows, cols, arraySize;
        int expectedSize;
    };
    // An array size of 1 is a plain 16-byte vector; larger arrays get a count first. Fewer than 16
    // floats are raised to 16: three float4 hold 12 and a single 3x3 holds 9, but both reserve 16.
    // Above that the real number counts, as with 27 for three 3x3.
    const Case cases[] = {
        {false, 1, 4, 1, 16},          {false, 1, 1, 1, 16},          {false, 1, 4, 3, 4 + 16 * 4},
        {false, 1, 4, 6, 4 + 24 * 4},  {true, 4, 4, 1, 68},           {true, 3, 3, 1, 68},
        {true, 4, 4, 2, 4 + 32 * 4},   {true, 3, 3, 3, 4 + 27 * 4},
        // A row count from shader text is kept as a byte: -3 is read back as 253 rows.
        {true, -3, 4, 1, 4 + 253 * 4 * 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.matrix ? "matrix " : "vector ") << c.rows << "x" << c.cols << "["
                                        << c.arraySize << "]");
        GpuProgramParameters params;
        if (c.matrix)
            params.AddMatrixParam(0, 0, "_SizedValue", c.rows, c.cols, -1, nullptr, c.arraySize);
        else
            params.AddVectorParam(0, 0, c.cols, "_SizedValue", -1, nullptr, c.arraySize);
        EXPECT_EQ(params.GetValuesSize(), c.expectedSize);
        // The spare 1024 bytes keep an overrun inside the vector, where the check below reports it
        // instead of the heap being damaged.
        std::vector<uint8_t> buffer(static_cast<size_t>(c.expectedSize) + 1024, 0);
        const uint8_t* end = params.PrepareValues(nullptr, buffer.data(), buffer.data(), nullptr, nullptr);
        // The reported size is an upper bound; writing less is allowed.
        EXPECT_LE(end - buffer.data(), params.GetValuesSize());
    }
}
