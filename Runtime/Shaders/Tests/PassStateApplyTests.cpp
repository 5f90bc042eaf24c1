// The fixed-function values of a pass on their way to the device: literals
// as they are, property references through the sheet, whole colours from
// one vector, and everything unresolved while a display list is recorded.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/PassStateApply.h"
#include "Runtime/Shaders/PropertySheet.h"

using namespace Teolin;

namespace
{
// Device double that keeps the arguments of the last call of each kind and logs the names of all
// calls in order. It overrides both the immediate and the Record forms, so a test can tell which
// of the two an apply function chose and with what values.
class PassValueDevice : public NullGfxDevice
{
public:
    // Flips the inherited flag directly, so the recording path can be tested without opening a
    // display list.
    void SetRecordingForTest(bool recording) { m_IsRecording = recording; }

    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        calls.push_back("SetBlendState");
        // Only the address is kept; nothing here reads through it, so tests may pass a pointer to
        // something that is no blend state, or null.
        blend = state;
        alphaReference = alphaRef;
    }
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shine) override
    {
        calls.push_back("SetMaterial");
        // Flattens the four colours into 16 floats: ambient at 0 to 3, diffuse at 4 to 7, specular
        // at 8 to 11, emissive at 12 to 15. The assign drops the values of an earlier call before
        // the inserts append.
        material.assign(ambient, ambient + 4);
        material.insert(material.end(), diffuse, diffuse + 4);
        material.insert(material.end(), specular, specular + 4);
        material.insert(material.end(), emissive, emissive + 4);
        shininess = shine;
    }
    void SetColor(const float value[4]) override
    {
        calls.push_back("SetColor");
        color.assign(value, value + 4);
    }
    void SetFog(const GfxFogParams& value) override
    {
        calls.push_back("SetFog");
        fog = value;
    }
    void RecordSetBlendState(const DeviceBlendState* state, int alphaRefProperty, const PropertySheet* props) override
    {
        calls.push_back("RecordSetBlendState");
        // The Record forms share this one vector and each replaces its contents, so a test must
        // check it before the next recorded call.
        recorded = {alphaRefProperty};
        recordedSheet = props;
    }
    void RecordSetMaterial(const int colorProperties[4], int shininessProperty, const PropertySheet* props) override
    {
        calls.push_back("RecordSetMaterial");
        // Four colour ids in the order of the immediate call, with the shininess id as a fifth
        // entry.
        recorded.assign(colorProperties, colorProperties + 4);
        recorded.push_back(shininessProperty);
        recordedSheet = props;
    }
    void RecordSetColor(int colorProperty, const PropertySheet* props) override
    {
        calls.push_back("RecordSetColor");
        recorded = {colorProperty};
        recordedSheet = props;
    }
    void RecordSetFog(int fogMode, int colorProperty, int densityProperty, const PropertySheet* props) override
    {
        calls.push_back("RecordSetFog");
        recorded = {fogMode, colorProperty, densityProperty};
        recordedSheet = props;
    }

    std::vector<std::string> calls;
    const DeviceBlendState* blend = nullptr;
    // Starts at a value no test expects, so a call that never arrives fails the comparison.
    float alphaReference = -1.0F;
    std::vector<float> material;
    float shininess = -1.0F;
    std::vector<float> color;
    GfxFogParams fog;
    std::vector<int> recorded;
    const PropertySheet* recordedSheet = nullptr;
};

// Fixture that makes the double the active device, which is where the apply functions send their
// values, and gives each test an empty property sheet.
class PassStateApplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PropertySheet::InitGlobals();
        m_Sheet = new PropertySheet();
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The double is a member of the fixture and dies with it, so the global must stop pointing
        // at it first. The sheet is released while the property globals still exist.
        SetActiveGfxDevice(m_Previous);
        m_Sheet->Release();
        PropertySheet::ReleaseGlobals();
    }

    static ShaderVectorValue LiteralColor(float r, float g, float b, float a) { return ShaderVectorValue::Literal(r, g, b, a); }
    static ShaderVectorValue WholeColor(const char* name)
    {
        // The zero literals make a lookup that ignores the whole-colour id visible, as it would
        // yield transparent black.
        ShaderVectorValue value = ShaderVectorValue::Literal(0, 0, 0, 0);
        value.prop = FastPropertyName(name).index;
        return value;
    }
    // The 123 is a marker: no test expects it, so it shows up if the stored literal is used
    // instead of the property.
    static ShaderFloatValue FloatProperty(const char* name) { return ShaderFloatValue(123.0F, FastPropertyName(name).index); }

    PassValueDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    PropertySheet* m_Sheet = nullptr;
};

TEST_F(PassStateApplyTest, AnAlphaReferencePassesItsLiteralOrTheSheetsValue)
{
    m_Sheet->SetFloat(FastPropertyName("_Cutoff"), 0.25F);
    // Serves only as a distinct non-null address to compare after the call; it is never read as a
    // blend state.
    const DeviceBlendState* state = reinterpret_cast<const DeviceBlendState*>(&m_Device);
    ApplyPassBlendState(state, ShaderFloatValue::Literal(0.75F), m_Sheet);
    EXPECT_EQ(m_Device.alphaReference, 0.75F);
    EXPECT_EQ(m_Device.blend, state);
    ApplyPassBlendState(state, FloatProperty("_Cutoff"), m_Sheet);
    EXPECT_EQ(m_Device.alphaReference, 0.25F) << "the sheet's value, not the stored literal";
}

TEST_F(PassStateApplyTest, AWholeColourIdTakesAllFourComponentsFromTheSheet)
{
    // Four different components, so a swapped or repeated channel fails the colour comparison.
    m_Sheet->SetVector(FastPropertyName("_FogTint"), Vector4f(0.1F, 0.2F, 0.3F, 0.4F));
    m_Sheet->SetFloat(FastPropertyName("_Density"), 0.5F);
    // Per-component ids are -1 (literals 0): the whole-colour id decides.
    ApplyPassFogState(2, ShaderFloatValue::Literal(1.0F), ShaderFloatValue::Literal(9.0F), FloatProperty("_Density"),
                      WholeColor("_FogTint"), m_Sheet);
    EXPECT_EQ(m_Device.fog.mode, 2);
    EXPECT_EQ(m_Device.fog.color, ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    EXPECT_EQ(m_Device.fog.start, 1.0F);
    EXPECT_EQ(m_Device.fog.end, 9.0F);
    EXPECT_EQ(m_Device.fog.density, 0.5F);

    // Without it each component resolves on its own.
    ShaderVectorValue mixed = LiteralColor(0.5F, 0, 0, 1);
    // Green is looked up as 0.5 while red, blue and alpha stay literals, which gives 0.5, 0.5, 0,
    // 1. The whole-colour id stays unset here, otherwise it would override all four.
    mixed.comps[1] = FloatProperty("_Density");
    ApplyPassColorState(mixed, m_Sheet);
    EXPECT_EQ(m_Device.color, (std::vector<float>{0.5F, 0.5F, 0.0F, 1.0F}));
}

TEST_F(PassStateApplyTest, MaterialColoursAndShininessResolveEachValue)
{
    m_Sheet->SetVector(FastPropertyName("_Diffuse"), Vector4f(1, 0.5F, 0.25F, 1));
    m_Sheet->SetFloat(FastPropertyName("_Shine"), 0.7F);
    ApplyPassMaterialState(LiteralColor(0.1F, 0.1F, 0.1F, 1), WholeColor("_Diffuse"), LiteralColor(0, 0, 0, 0),
                           LiteralColor(0.2F, 0, 0, 1), FloatProperty("_Shine"), m_Sheet);
    // Only the second group of four, the diffuse 1, 0.5, 0.25, 1, comes from the sheet; the other
    // three groups are the literals passed in.
    const std::vector<float> expected = {0.1F, 0.1F, 0.1F, 1, 1, 0.5F, 0.25F, 1, 0, 0, 0, 0, 0.2F, 0, 0, 1};
    EXPECT_EQ(m_Device.material, expected);
    EXPECT_EQ(m_Device.shininess, 0.7F);
}

TEST_F(PassStateApplyTest, WhileRecordingTheRecordFormsGetTheUnresolvedValues)
{
    m_Device.SetRecordingForTest(true);
    // Recording stores ids instead of values, so the sheet is left without any of these properties
    // and only the ids are compared.
    const int cutoff = FastPropertyName("_Cutoff").index;
    const int tint = FastPropertyName("_Tint").index;
    const int density = FastPropertyName("_Density").index;
    const int shine = FastPropertyName("_Shine").index;

    ApplyPassBlendState(nullptr, FloatProperty("_Cutoff"), m_Sheet);
    EXPECT_EQ(m_Device.recorded, std::vector<int>{cutoff});
    ApplyPassColorState(WholeColor("_Tint"), m_Sheet);
    EXPECT_EQ(m_Device.recorded, std::vector<int>{tint});
    ApplyPassFogState(3, ShaderFloatValue::Literal(0), ShaderFloatValue::Literal(1), FloatProperty("_Density"),
                      WholeColor("_Tint"), m_Sheet);
    // The mode is a plain number and is recorded as it is, while colour and density are recorded
    // as ids.
    EXPECT_EQ(m_Device.recorded, (std::vector<int>{3, tint, density}));
    EXPECT_EQ(m_Device.recordedSheet, m_Sheet);
    // Literals have no property to record: values that mix them with
    // properties are recorded as they are now.
    ApplyPassMaterialState(WholeColor("_Tint"), LiteralColor(1, 1, 1, 1), WholeColor("_Tint"), LiteralColor(0, 0, 0, 0),
                           FloatProperty("_Shine"), m_Sheet);
    // The literal diffuse sent this call down the immediate path even though recording is on. The
    // size is asserted first because index 4 below, the first diffuse component, needs a filled
    // vector.
    ASSERT_EQ(m_Device.material.size(), 16u);
    EXPECT_EQ(m_Device.material[4], 1.0F) << "the literal diffuse";
    ApplyPassMaterialState(WholeColor("_Tint"), WholeColor("_Tint"), WholeColor("_Tint"), WholeColor("_Tint"),
                           FloatProperty("_Shine"), m_Sheet);
    // With a property behind every value the Record form is used again: four times the tint id,
    // then the shininess id.
    EXPECT_EQ(m_Device.recorded, (std::vector<int>{tint, tint, tint, tint, shine}));
    // Fog start and end travel in a plain record the record form follows.
    EXPECT_EQ(m_Device.calls, (std::vector<std::string>{"RecordSetBlendState", "RecordSetColor", "SetFog", "RecordSetFog",
                                                        "SetMaterial", "RecordSetMaterial"}));

    m_Device.SetRecordingForTest(false);
    // The log grows over the whole test, so it is emptied to leave just the call made with
    // recording off.
    m_Device.calls.clear();
    ApplyPassColorState(LiteralColor(1, 0, 0, 1), m_Sheet);
    EXPECT_EQ(m_Device.calls, std::vector<std::string>{"SetColor"});
}
} // namespace
