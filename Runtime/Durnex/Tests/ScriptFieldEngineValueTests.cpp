// Curves, gradients, rect offsets and styles in script fields, and the
// binary forms of their native values.
#include "Runtime/Durnex/Tests/ScriptFieldTestImage.h"

namespace
{
using namespace ScriptFieldTest;

class ScriptFieldEngineValueTest : public ScriptFieldFixture
{
protected:
    template<class Fill>
    static std::vector<uint8_t> Bytes(Fill fill)
    {
        BlockMemoryCacheWriter sink;
        BinaryWriteTransfer transfer(0, sink);
        transfer.GetWriter().Begin(sink);
        fill(transfer);
        transfer.GetWriter().Finish();
        std::vector<uint8_t> bytes(sink.GetFileLength());
        MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
        source.ReadRange(bytes.data(), 0, bytes.size());
        return bytes;
    }

    template<class Read>
    static bool ReadBytes(const std::vector<uint8_t>& bytes, Read read)
    {
        std::vector<uint8_t> file = bytes;
        file.resize(bytes.size() + 16, 0);
        ByteBlocks blocks(file, 256);
        MemoryCacherReadBlocks source(blocks.Blocks(), static_cast<int32_t>(file.size()), 256);
        BinaryReadTransfer transfer(0);
        transfer.GetReader().Begin(source, 0, bytes.size());
        read(transfer);
        const bool outOfRange = transfer.GetReader().IsOutOfRange();
        transfer.GetReader().End();
        return outOfRange;
    }
};

TEST_F(ScriptFieldEngineValueTest, GradientReadRepairsShortAndOverlongKeyCounts)
{
    struct Case
    {
        uint8_t colorKeys;
        uint8_t alphaKeys;
        uint8_t expectedColor;
        uint8_t expectedAlpha;
    };
    for (const Case& c : {Case{1, 3, 2, 3}, Case{200, 0, 8, 2}, Case{8, 8, 8, 8}})
    {
        ::Gradient written;
        written.m_Keys[0] = PackedColorRGBA(255, 0, 0, 90);
        written.m_Keys[1] = PackedColorRGBA(0, 0, 255, 10);
        written.m_ColorTimes[1] = 500;
        written.m_NumColorKeys = c.colorKeys;
        written.m_NumAlphaKeys = c.alphaKeys;
        const std::vector<uint8_t> bytes = Bytes([&](BinaryWriteTransfer& t) { written.TransferWrite(t); });
        ASSERT_EQ(bytes.size(), 68u);
        ::Gradient read;
        EXPECT_FALSE(ReadBytes(bytes, [&](BinaryReadTransfer& t) { read.TransferRead(t); }));
        EXPECT_EQ(read.m_NumColorKeys, c.expectedColor);
        EXPECT_EQ(read.m_NumAlphaKeys, c.expectedAlpha);
        if (c.colorKeys < 2)
        {
            // Two red keys at both ends.
            EXPECT_EQ(read.m_Keys[1].r, 255);
            EXPECT_EQ(read.m_Keys[1].b, 0);
            EXPECT_EQ(read.m_ColorTimes[0], 0);
            EXPECT_EQ(read.m_ColorTimes[1], 65535);
        }
        if (c.alphaKeys < 2)
        {
            EXPECT_EQ(read.m_Keys[1].a, 90);
        }
        BakedGradient baked;
        BakeGradient(read, baked);
        EXPECT_LE(baked.m_Count, 16u);
    }
}

TEST_F(ScriptFieldEngineValueTest, CurveRoundTripsAndRejectsDamagedKeyCounts)
{
    ::AnimationCurve curve;
    Keyframe key(0.5F, 2);
    key.outSlope = 3;
    curve.AddKey(Keyframe(0, 1));
    curve.AddKey(key);
    curve.m_PostInfinity = ::AnimationCurve::kRepeat;
    const std::vector<uint8_t> bytes = Bytes([&](BinaryWriteTransfer& t) { curve.TransferWrite(t); });
    EXPECT_EQ(bytes.size(), 4u + 2 * 16u + 8u);
    ::AnimationCurve read;
    read.ValueAt(0.25F);
    EXPECT_FALSE(ReadBytes(bytes, [&](BinaryReadTransfer& t) { read.TransferRead(t); }));
    ASSERT_EQ(read.KeyCount(), 2);
    EXPECT_EQ(read.GetKey(1).outSlope, 3.0F);
    EXPECT_EQ(read.m_PostInfinity, ::AnimationCurve::kRepeat);
    EXPECT_EQ(read.m_Cache.start, std::numeric_limits<float>::infinity());

    std::vector<uint8_t> damaged;
    AppendValue<int32_t>(damaged, 0x10000000);
    AppendValue<int64_t>(damaged, 0);
    EXPECT_TRUE(ReadBytes(damaged, [&](BinaryReadTransfer& t) { read.TransferRead(t); }));
    EXPECT_EQ(read.KeyCount(), 0);
}

TEST_F(ScriptFieldEngineValueTest, NullFieldsReadIntoNewObjectsAndWriteAsDefaults)
{
    Painter* painter = NewScript<Painter>("Painter");
    const std::vector<uint8_t> bytes = WriteScript(painter, GameClass("Painter"));
    // Writing leaves the null fields null.
    EXPECT_EQ(painter->gradient.Get(), nullptr);
    EXPECT_EQ(painter->curve.Get(), nullptr);

    Painter* copy = NewScript<Painter>("Painter");
    StyleObject::s_AfterDeserializeCalls = 0;
    const ReadOutcome outcome = ReadScript(bytes, copy, GameClass("Painter"));
    EXPECT_FALSE(outcome.outOfRange);
    EXPECT_EQ(outcome.end, bytes.size());
    ASSERT_NE(copy->gradient.Get(), nullptr);
    const ::Gradient& gradient = copy->gradient->Value();
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    ASSERT_NE(copy->curve.Get(), nullptr);
    EXPECT_EQ(copy->curve->Value().KeyCount(), 0);
    ASSERT_NE(copy->style.Get(), nullptr);
    EXPECT_EQ(StyleObject::s_AfterDeserializeCalls, 1);
}

TEST_F(ScriptFieldEngineValueTest, FieldValuesRoundTripThroughTheirNativeForms)
{
    Painter* painter = NewScript<Painter>("Painter");
    painter->curve = static_cast<CurveObject*>(NewScriptObject(EngineClass("AnimationCurve")));
    RunDefaultConstructorLogged(painter->curve.Get());
    painter->curve->Value().AddKey(Keyframe(1, 4));
    painter->style = static_cast<StyleObject*>(NewScriptObject(EngineClass("GUIStyle")));
    RunDefaultConstructorLogged(painter->style.Get());
    painter->style->Value().m_Name = "Title";
    painter->style->Value().m_FontSize = 14;
    painter->offsets = Durnex::Array<Ref<RectOffsetObject>>::New(2);
    auto* offset = static_cast<RectOffsetObject*>(NewScriptObject(EngineClass("RectOffset")));
    RunDefaultConstructorLogged(offset);
    offset->Value().m_Bottom = 9;
    (*painter->offsets)[1] = offset;
    const std::vector<uint8_t> bytes = WriteScript(painter, GameClass("Painter"));

    Painter* copy = NewScript<Painter>("Painter");
    copy->offsets = Durnex::Array<Ref<RectOffsetObject>>::New(2);
    Durnex::Array<Ref<RectOffsetObject>>* offsetsBefore = copy->offsets.Get();
    ReadScript(bytes, copy, GameClass("Painter"));
    ASSERT_NE(copy->curve.Get(), nullptr);
    ASSERT_EQ(copy->curve->Value().KeyCount(), 1);
    EXPECT_EQ(copy->curve->Value().GetKey(0).value, 4.0F);
    EXPECT_STREQ(copy->style->Value().m_Name.c_str(), "Title");
    EXPECT_EQ(copy->style->Value().m_FontSize, 14);
    // Same length: the array is reused; its null first element gets an object.
    EXPECT_EQ(copy->offsets.Get(), offsetsBefore);
    ASSERT_NE((*copy->offsets)[0].Get(), nullptr);
    EXPECT_EQ((*copy->offsets)[0]->Value().m_Bottom, 0);
    EXPECT_EQ((*copy->offsets)[1]->Value().m_Bottom, 9);
}

TEST_F(ScriptFieldEngineValueTest, StyleRecordHasItsDocumentedSize)
{
    ::GUIStyle style;
    style.m_Name = "ab";
    const std::vector<uint8_t> bytes = Bytes([&](BinaryWriteTransfer& t) { WriteGUIStyleRecord(style, t); });
    // name 8, states 8 x 24, offsets 64, font 8, three ints 12, two bools
    // padded 4, two ints 8, content offset 8, two floats 8, two bools padded 4.
    EXPECT_EQ(bytes.size(), 8u + 192u + 64u + 8u + 12u + 4u + 8u + 8u + 8u + 4u);
    ::GUIStyle read;
    EXPECT_FALSE(ReadBytes(bytes, [&](BinaryReadTransfer& t) { ReadGUIStyleRecord(read, t); }));
    EXPECT_STREQ(read.m_Name.c_str(), "ab");
    EXPECT_EQ(read.m_RichText, style.m_RichText);
    EXPECT_EQ(read.m_StretchWidth, style.m_StretchWidth);
}
TEST_F(ScriptFieldEngineValueTest, DamagedStyleAndOffsetCountsAreRejected)
{
    Painter* painter = NewScript<Painter>("Painter");
    std::vector<uint8_t> bytes = WriteScript(painter, GameClass("Painter"));
    // texture 8, curve 12, gradient 68, offset 16, an unnamed style 312.
    const size_t stylesAt = 8 + 12 + 68 + 16 + 312;
    ASSERT_EQ(bytes.size(), stylesAt + 8);
    for (size_t at : {stylesAt, stylesAt + 4})
    {
        std::vector<uint8_t> damaged = bytes;
        const int32_t count = 0x00FFFFFF;
        std::memcpy(damaged.data() + at, &count, 4);
        Painter* copy = NewScript<Painter>("Painter");
        EXPECT_TRUE(ReadScript(damaged, copy, GameClass("Painter")).outOfRange);
        ASSERT_NE(copy->styles.Get(), nullptr);
        EXPECT_EQ(copy->styles->Length(), 0);
        ASSERT_NE(copy->offsets.Get(), nullptr);
        EXPECT_EQ(copy->offsets->Length(), 0);
    }
}
} // namespace
