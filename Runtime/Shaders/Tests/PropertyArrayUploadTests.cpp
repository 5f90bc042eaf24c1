// What a program's array parameter (more than one matrix) gets from the
// sheets when the device prepares its values: the stored floats, or the
// identity matrix when nothing holds the name, as a single matrix would.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/Shaders/PropertySheet.h"

using Teolin::PropertySheet;

namespace
{
// Sheets are given up through Release, so unique_ptr must not call its default delete on them.
struct ArrayUploadSheetRelease
{
    void operator()(PropertySheet* sheet) const { sheet->Release(); }
};

class PropertyArrayUploadTest : public ::testing::Test
{
protected:
    // The device is made active before the globals and the sheet come up, and TearDown goes the
    // opposite way, so the sheet is released while both are still there.
    void SetUp() override
    {
        SetActiveGfxDevice(&m_Device);
        PropertySheet::InitGlobals();
        m_Sheet.reset(new PropertySheet());
    }
    void TearDown() override
    {
        m_Sheet.reset();
        PropertySheet::ReleaseGlobals();
        SetActiveGfxDevice(nullptr);
    }

    NullGfxDevice m_Device;
    std::unique_ptr<PropertySheet, ArrayUploadSheetRelease> m_Sheet;
};

std::vector<float> ArrayUploadCounting(int count, float first)
{
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = first + static_cast<float>(i);
    return values;
}

// The parameter wants two matrices, but a sheet holds at most one here. The answer is then the 16
// floats that exist with a count of 16, not a failure and not 32 floats.
TEST_F(PropertyArrayUploadTest, AnArrayParameterGetsTheStoredMatrixOrTheIdentity)
{
    const FastPropertyName name("_ArrayUploadBones");
    const std::vector<float> own = ArrayUploadCounting(16, 1.0F);
    const std::vector<float> global = ArrayUploadCounting(16, 100.0F);
    const Matrix4x4f identity;
    const std::vector<float> identityFloats(identity.GetPtr(), identity.GetPtr() + 16);
    struct Case
    {
        const char* what;
        bool inSheet, inGlobal;
        const std::vector<float>* expected;
    };
    const Case cases[] = {
        {"one matrix in the material's sheet", true, false, &own},
        {"one matrix in the global sheet", false, true, &global},
        {"held nowhere", false, false, &identityFloats},
    };
    for (const Case& c : cases)
    {
        // A fresh sheet for each case, or the array of the first case would still answer in the
        // later ones.
        m_Sheet.reset(new PropertySheet());
        if (c.inSheet)
            m_Sheet->SetArray(name, 16, own.data());
        // The global sheet lives through all the cases, so what the second case stores has to be
        // removed for the third.
        if (c.inGlobal)
            PropertySheet::GetGlobal()->SetArray(name, 16, global.data());
        else
            PropertySheet::GetGlobal()->RemoveArray(name);

        // float4x4 _ArrayUploadBones[2]: 32 floats wanted.
        GpuProgramParameters params;
        params.AddMatrixParam(0, 0, name.NameText(), 4, 4, -1, nullptr, 2);
        // The 0xCD fill makes bytes that PrepareValues leaves unwritten differ from the expected
        // count and floats.
        std::vector<uint8_t> buffer(static_cast<size_t>(params.GetValuesSize()) + 256, 0xCD);
        params.PrepareValues(m_Sheet.get(), buffer.data(), buffer.data(), nullptr, nullptr);
        int32_t count = 0;
        // The prepared value starts with a four-byte count, and the floats follow at byte 4.
        // Copying them out avoids reading them through a pointer that may not be aligned.
        std::memcpy(&count, buffer.data(), 4);
        ASSERT_EQ(count, 16) << c.what;
        std::vector<float> uploaded(16);
        std::memcpy(uploaded.data(), buffer.data() + 4, 16 * sizeof(float));
        EXPECT_EQ(uploaded, *c.expected) << c.what;

        // The device may read as many floats as it asked for: past the
        // answer's own they read as zero.
        int source = 0, answered = 0;
        // Asks the lookup directly for 32 floats: 16 are reported as answered, yet elements 16 to
        // 31 must still be readable.
        const float* values = GetShaderPropertyAccess().getArrayValue(m_Sheet.get(), name.index, 32, &answered, &source);
        ASSERT_EQ(answered, 16) << c.what;
        EXPECT_EQ(std::vector<float>(values, values + 16), *c.expected) << c.what;
        EXPECT_EQ(std::vector<float>(values + 16, values + 32), std::vector<float>(16, 0.0F)) << c.what;
    }
}
} // namespace
