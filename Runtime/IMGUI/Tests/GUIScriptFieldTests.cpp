// Rect offsets and styles in script fields, beside curves and gradients:
// the four transfers through the native types the GUI registers.
#include "Runtime/IMGUI/Tests/IMGUIScriptFieldFixture.h"
#include "Runtime/Serialize/TestSupport/OffsettingIdFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// A namespace of its own: the test image's names (Texture2D among them) stay
// out of the other files of a combined compile batch.
namespace GUIScriptFieldTests
{
using namespace ScriptFieldTest;

// Adds nothing to the shared fixture and gives these tests their own suite name. Most of them fill
// or leave null the fields of a Painter script, then write, read, describe or remap them through
// the GUI's native types.
class GUIScriptFieldTest : public IMGUITest::IMGUIScriptFieldFixture
{
protected:


};

TEST_F(GUIScriptFieldTest, NullFieldsReadIntoNewObjectsAndWriteAsDefaults)
{
    Painter* painter = NewScript<Painter>("Painter");
    // A null field is still written in full, as a default value, so the reader below finds data
    // for every field.
    const std::vector<uint8_t> bytes = WriteScript(painter, GameClass("Painter"));
    // Writing leaves the null fields null.
    EXPECT_EQ(painter->gradient.Get(), nullptr);
    EXPECT_EQ(painter->curve.Get(), nullptr);

    Painter* copy = NewScript<Painter>("Painter");
    // The counter is static and shared by all styles, so it is reset after the write to count only
    // the calls made by the read.
    StyleObject::s_AfterDeserializeCalls = 0;
    const ReadOutcome outcome = ReadScript(bytes, copy, GameClass("Painter"));
    EXPECT_FALSE(outcome.outOfRange);
    // Ending exactly at the last byte shows that the reader consumes what the writer produced,
    // field for field.
    EXPECT_EQ(outcome.end, bytes.size());
    ASSERT_NE(copy->gradient.Get(), nullptr);
    const ::Gradient& gradient = copy->gradient->Value();
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    ASSERT_NE(copy->curve.Get(), nullptr);
    // The null curve comes back as an object with no keys, not as null.
    EXPECT_EQ(copy->curve->Value().KeyCount(), 0);
    ASSERT_NE(copy->style.Get(), nullptr);
    EXPECT_EQ(StyleObject::s_AfterDeserializeCalls, 1);
}

TEST_F(GUIScriptFieldTest, FieldValuesRoundTripThroughTheirNativeForms)
{
    Painter* painter = NewScript<Painter>("Painter");
    painter->curve = static_cast<CurveObject*>(NewScriptObject(EngineClass("AnimationCurve")));
    // Creating the object and running its constructor are separate steps, and the constructor
    // comes before Value() is used.
    RunDefaultConstructorLogged(painter->curve.Get());
    painter->curve->Value().AddKey(Keyframe(1, 4));
    painter->style = static_cast<StyleObject*>(NewScriptObject(EngineClass("GUIStyle")));
    RunDefaultConstructorLogged(painter->style.Get());
    painter->style->Value().m_Name = "Title";
    painter->style->Value().m_FontSize = 14;
    // Only element 1 is filled below; element 0 stays null so that a null inside an array is
    // covered as well.
    painter->offsets = Durnex::Array<Ref<RectOffsetObject>>::New(2);
    auto* offset = static_cast<RectOffsetObject*>(NewScriptObject(EngineClass("RectOffset")));
    RunDefaultConstructorLogged(offset);
    offset->Value().m_Bottom = 9;
    (*painter->offsets)[1] = offset;
    const std::vector<uint8_t> bytes = WriteScript(painter, GameClass("Painter"));

    Painter* copy = NewScript<Painter>("Painter");
    copy->offsets = Durnex::Array<Ref<RectOffsetObject>>::New(2);
    // Kept only to compare addresses after the read, which tells a reused array from a newly made
    // one.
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
    // The null element was written as a default offset, so its bottom reads back as 0, beside the
    // 9 of the element that was set.
    EXPECT_EQ((*copy->offsets)[0]->Value().m_Bottom, 0);
    EXPECT_EQ((*copy->offsets)[1]->Value().m_Bottom, 9);
}

TEST_F(GUIScriptFieldTest, DamagedStyleAndOffsetCountsAreRejected)
{
    Painter* painter = NewScript<Painter>("Painter");
    std::vector<uint8_t> bytes = WriteScript(painter, GameClass("Painter"));
    // texture 8, curve 12, gradient 68, offset 16, an unnamed style 312.
    const size_t stylesAt = 8 + 12 + 68 + 16 + 312;
    // The last 8 bytes are the element counts of the two null arrays, 4 bytes each: styles at 416
    // and offsets at 420, 424 in all. If a field before them changes size, this stops the test
    // before it damages the wrong bytes.
    ASSERT_EQ(bytes.size(), stylesAt + 8);
    for (size_t at : {stylesAt, stylesAt + 4})
    {
        // Each round starts from the intact bytes, so only one count is damaged at a time.
        std::vector<uint8_t> damaged = bytes;
        // This claims 16777215 elements where at most 4 bytes follow the count, so the data cannot
        // hold them.
        const int32_t count = 0x00FFFFFF;
        std::memcpy(damaged.data() + at, &count, 4);
        Painter* copy = NewScript<Painter>("Painter");
        EXPECT_TRUE(ReadScript(damaged, copy, GameClass("Painter")).outOfRange);
        // Both arrays are checked in both rounds: whichever count is damaged, each field must end
        // as an empty array and not as null.
        ASSERT_NE(copy->styles.Get(), nullptr);
        EXPECT_EQ(copy->styles->Length(), 0);
        ASSERT_NE(copy->offsets.Get(), nullptr);
        EXPECT_EQ(copy->offsets->Length(), 0);
    }
}

TEST_F(GUIScriptFieldTest, EngineValueClassesDescribeTheirNativeForms)
{
    Painter* painter = NewScript<Painter>("Painter");
    const TypeTree tree = DescribeScriptFields(painter, GameClass("Painter"));
    // The children are compared as an ordered list, so moving or renaming a field of Painter fails
    // here as much as changing a type does.
    EXPECT_EQ(ChildNamesAndTypes(tree), (std::vector<std::string>{"texture:PPtr<$Texture2D>", "curve:AnimationCurve", "gradient:GradientNEW",
                                                         "offset:RectOffset", "style:GUIStyle", "styles:vector", "offsets:vector"}));
    EXPECT_EQ(ChildNamesAndTypes(*tree.FindChild("curve")),
              (std::vector<std::string>{"m_Curve:vector", "m_PreInfinity:int", "m_PostInfinity:int"}));
    const TypeTree* gradient = tree.FindChild("gradient");
    // Fatal, because front() below needs at least one child.
    ASSERT_EQ(gradient->m_Children.size(), 26u);
    EXPECT_EQ(ChildNamesAndTypes(gradient->m_Children.front()), (std::vector<std::string>{"rgba:unsigned int"}));
    EXPECT_EQ(ChildNamesAndTypes(*tree.FindChild("offset")),
              (std::vector<std::string>{"m_Left:int", "m_Right:int", "m_Top:int", "m_Bottom:int"}));
    const std::vector<std::string> style = ChildNamesAndTypes(*tree.FindChild("style"));
    // Also fatal, since the checks below index up to element 13.
    ASSERT_EQ(style.size(), 26u);
    EXPECT_EQ(style[1], "m_Normal:GUIStyleState");
    EXPECT_EQ(style[13], "m_Font:PPtr<Font>");
    // A vector node wraps a single array node, and that one holds the size and the element type.
    const TypeTree& styleArray = tree.FindChild("styles")->m_Children.front();
    EXPECT_EQ(ChildNamesAndTypes(styleArray), (std::vector<std::string>{"size:int", "data:GUIStyle"}));
}

TEST_F(GUIScriptFieldTest, StyleFieldsAndArraysAreRemappedStoredAndNotified)
{
    Painter* painter = NewScript<Painter>("Painter");
    // Both elements start null, so the remap has to make the styles before it can visit their
    // references.
    painter->styles = Durnex::Array<Ref<StyleObject>>::New(2);
    StyleObject::s_AfterDeserializeCalls = 0;
    OffsettingIdFunctor functor;
    RemapScriptFields(painter, "Painter", functor, true);
    // texture, the style field's nine, then two styles of nine each.
    EXPECT_EQ(functor.seen.size(), 1u + 9u + 18u);
    // These checks show that the objects made for the remap were stored back into the script's
    // field and array, not used once and dropped.
    ASSERT_NE(painter->style.Get(), nullptr);
    ASSERT_NE((*painter->styles)[1].Get(), nullptr);
    // One call for the style field and one for each of the two array elements.
    EXPECT_EQ(StyleObject::s_AfterDeserializeCalls, 3);
    // Curves, gradients and rect offsets hold no references.
    EXPECT_EQ(CommandNames(BuildList(GameClass("Painter"), kScriptFieldRemapKey)),
              (std::vector<std::string>{"texture", "style", "styles"}));
}
} // namespace GUIScriptFieldTests
