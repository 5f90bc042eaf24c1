// Curves and gradients in script fields and the binary forms of their native
// values; engine value classes whose native type no module registered.
#include <optional>
#include "Runtime/Durnex/ScriptSerialization/EngineValueTypes.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
using namespace ScriptFieldTest;

// Puts curves and gradients through their binary form and back, then checks how the registry of
// native types steers the commands built for script fields. Bytes turns a native value into its
// stored bytes and ReadBytes feeds such bytes, whole or damaged, to a reader and reports whether
// it ran past the end. The later tests share one registry with everything else in the process: one
// takes entries out and must put them back before it ends, the other makes registrations that have
// to be refused and so changes nothing.
class ScriptFieldEngineValueTest : public ScriptFieldFixture
{
protected:
    // Runs fill against a binary writer over a memory cache, then copies the cached blocks into
    // one flat vector. Finish comes before the length is taken, so that the size covers everything
    // fill wrote.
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

    // The file behind the reader is 16 zero bytes longer than the data, but the reader is opened
    // with the true size. Running out is therefore judged by the range given to Begin and not by
    // where the file ends.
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
        // The flag is fetched while the reader is still open, before End.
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
    // A count below two is raised to two and one above eight is cut to eight: 1 becomes 2, 200
    // becomes 8 and 0 becomes 2. Counts already in range, such as 3 and 8, stay as they are.
    for (const Case& c : {Case{1, 3, 2, 3}, Case{200, 0, 8, 2}, Case{8, 8, 8, 8}})
    {
        ::Gradient written;
        // Colour and alpha keys share one array, colour in r, g, b and alpha in a. The two entries
        // differ in all that is checked later, so a repair that copies the first key can be told
        // from one that keeps the second.
        written.m_Keys[0] = PackedColorRGBA(255, 0, 0, 90);
        written.m_Keys[1] = PackedColorRGBA(0, 0, 255, 10);
        // A stored time other than 65535, so the check further down shows that the repair sets the
        // end time itself.
        written.m_ColorTimes[1] = 500;
        written.m_NumColorKeys = c.colorKeys;
        written.m_NumAlphaKeys = c.alphaKeys;
        const std::vector<uint8_t> bytes = Bytes([&](BinaryWriteTransfer& t) { written.TransferWrite(t); });
        // The size is the same for every case: the key counts are plain values in the data and do
        // not decide how much of it there is.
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
        // Only the second case gets here. Its second alpha must be the 90 of the first key, not
        // the 10 that was stored beside the blue key.
        if (c.alphaKeys < 2)
        {
            EXPECT_EQ(read.m_Keys[1].a, 90);
        }
        // Baking runs on the repaired counts. Eight colour and eight alpha keys have at most 16
        // different times between them.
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
    // A four-byte key count, two keys of 16 bytes each and 8 bytes for what follows the keys, 44
    // in all.
    EXPECT_EQ(bytes.size(), 4u + 2 * 16u + 8u);
    ::AnimationCurve read;
    // Evaluating before the read gives the curve a chance to fill its cache, so the check on
    // m_Cache below also covers a curve that was already in use.
    read.ValueAt(0.25F);
    EXPECT_FALSE(ReadBytes(bytes, [&](BinaryReadTransfer& t) { read.TransferRead(t); }));
    ASSERT_EQ(read.KeyCount(), 2);
    EXPECT_EQ(read.GetKey(1).outSlope, 3.0F);
    EXPECT_EQ(read.m_PostInfinity, ::AnimationCurve::kRepeat);
    // A start of infinity means that no time falls into the cached stretch. Without this reset a
    // lookup could still answer from the keys held before the read.
    EXPECT_EQ(read.m_Cache.start, std::numeric_limits<float>::infinity());

    std::vector<uint8_t> damaged;
    // At 16 bytes a key, 0x10000000 keys need 2^32 bytes, which is 0 in 32-bit arithmetic. The
    // count has to be refused even though such a product would seem to fit into the 8 bytes that
    // follow.
    AppendValue<int32_t>(damaged, 0x10000000);
    AppendValue<int64_t>(damaged, 0);
    EXPECT_TRUE(ReadBytes(damaged, [&](BinaryReadTransfer& t) { read.TransferRead(t); }));
    // The curve still held two keys from the good read, so zero shows that a refused count also
    // clears the old ones.
    EXPECT_EQ(read.KeyCount(), 0);
}

// The rect offset and style belong to the immediate-mode GUI, above the
// bridge: this test takes their native types away (whatever started the
// engine may have registered them) and puts them back after.
class WithoutGUINativeTypes
{
public:
    WithoutGUINativeTypes()
    {
        for (size_t i = 0; i < 2; ++i)
        {
            // The entry is copied by value, because the registration below replaces what the
            // pointer refers to.
            if (const EngineValueType* type = FindEngineValueType(kShapes[i]))
                m_Saved[i] = *type;
            RegisterEngineValueType(kShapes[i], nullptr);
        }
    }
    ~WithoutGUINativeTypes()
    {
        for (size_t i = 0; i < 2; ++i)
            RegisterEngineValueType(kShapes[i], m_Saved[i] ? &*m_Saved[i] : nullptr);
    }

private:
    static constexpr ScriptValueShape kShapes[2] = {ScriptValueShape::RectOffset, ScriptValueShape::GUIStyle};
    // An empty optional means that the shape had no native type before, and the destructor then
    // registers null again.
    std::optional<EngineValueType> m_Saved[2];
};

TEST_F(ScriptFieldEngineValueTest, FieldsOfClassesWithoutANativeTypeAreSkippedWithAnError)
{
    // Has to stand before the first list is built, since the missing types are noticed while
    // building. As a local object it restores the registry even when an ASSERT leaves the test
    // early.
    WithoutGUINativeTypes withoutGUI;
    Painter* painter = NewScript<Painter>("Painter");
    // One null element: the array has something to write, and the remap at the end has an element
    // it could wrongly fill.
    painter->styles = Durnex::Array<Ref<StyleObject>>::New(1);
    const std::vector<uint8_t> bytes = WriteScript(painter, GameClass("Painter"));
    // texture 8, curve 12, gradient 68; no rect offset or style, single or in arrays.
    EXPECT_EQ(bytes.size(), 8u + 12u + 68u);
    for (const char* field : {"'RectOffset': field 'offset'", "'GUIStyle': field 'style'", "'GUIStyle': field 'styles'",
                              "'RectOffset': field 'offsets'"})
        EXPECT_GT(ErrorsContaining(std::string("No native type is registered for the script class ") + field), 0) << field;

    Painter* copy = NewScript<Painter>("Painter");
    const ReadOutcome outcome = ReadScript(bytes, copy, GameClass("Painter"));
    EXPECT_FALSE(outcome.outOfRange);
    // Reading uses up exactly the 88 bytes written, so both directions leave out the same fields.
    // If only one did, the values after the first skipped field would be read from the wrong
    // place.
    EXPECT_EQ(outcome.end, bytes.size());
    EXPECT_NE(copy->curve.Get(), nullptr);
    EXPECT_NE(copy->gradient.Get(), nullptr);
    EXPECT_EQ(copy->style.Get(), nullptr);
    EXPECT_EQ(copy->offsets.Get(), nullptr);

    const std::vector<std::string> kept{"texture", "curve", "gradient"};
    EXPECT_EQ(CommandNames(BuildList(GameClass("Painter"), kScriptFieldTypeTreeKey)), kept);
    // Curves and gradients hold no object references, so only the texture is left for the remap.
    EXPECT_EQ(CommandNames(BuildList(GameClass("Painter"), kScriptFieldRemapKey)), std::vector<std::string>{"texture"});
    // A remap writing back would give null styles new objects; it leaves them alone.
    struct KeepIds : GenerateIDFunctor
    {
        // Hands every id back unchanged, so anything that differs in the painter afterwards comes
        // from the writing back alone.
        int32_t ProduceId(int32_t instanceId, FieldMetaFlags) override { return instanceId; }
    } keepIds;
    ReferenceRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&keepIds);
    ScriptFieldTransfer::RemapReferences(remap, painter, GameClass("Painter"), nullptr);
    EXPECT_EQ(painter->style.Get(), nullptr);
    EXPECT_EQ((*painter->styles)[0].Get(), nullptr);
}

TEST_F(ScriptFieldEngineValueTest, OnlyEngineValueClassesTakeANativeTypeAndOnlyAComplete)
{
    // A copy of a complete, working type. In the loop below only the shape can then be the reason
    // for a refusal.
    const EngineValueType gradientType = *FindEngineValueType(ScriptValueShape::Gradient);
    for (ScriptValueShape shape : {ScriptValueShape::None, ScriptValueShape::Int32, ScriptValueShape::Reference})
    {
        RegisterEngineValueType(shape, &gradientType);
        EXPECT_EQ(FindEngineValueType(shape), nullptr);
    }
    EXPECT_EQ(ErrorsContaining("is not an engine value class"), 3);

    // A type without a function it needs leaves the one in place untouched.
    EngineValueType noRead = gradientType;
    noRead.read = nullptr;
    EngineValueType noSize = gradientType;
    noSize.size = 0;
    // Each of the two differs from the registered type in a single member, so the two refusals are
    // tested separately.
    for (const EngineValueType* incomplete : {&noRead, &noSize})
    {
        RegisterEngineValueType(ScriptValueShape::Gradient, incomplete);
        ASSERT_NE(FindEngineValueType(ScriptValueShape::Gradient), nullptr);
        EXPECT_NE(FindEngineValueType(ScriptValueShape::Gradient)->read, nullptr);
        EXPECT_EQ(FindEngineValueType(ScriptValueShape::Gradient)->size, gradientType.size);
    }
    EXPECT_EQ(ErrorsContaining("lacks its size or one of its functions"), 2);
    // The two the bridge knows itself are there from the start.
    ASSERT_NE(FindEngineValueType(ScriptValueShape::AnimationCurve), nullptr);
    EXPECT_STREQ(FindEngineValueType(ScriptValueShape::AnimationCurve)->typeName, "AnimationCurve");
    // The registered name is GradientNEW, which differs from the native class name Gradient.
    EXPECT_STREQ(FindEngineValueType(ScriptValueShape::Gradient)->typeName, "GradientNEW");
}
} // namespace
