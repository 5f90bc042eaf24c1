// Rect offsets and styles in script fields, beside curves and gradients:
// the four transfers through the native types the GUI registers.
#include "Runtime/IMGUI/Tests/IMGUIScriptFieldFixture.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
using namespace ScriptFieldTest;

class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t ProduceId(int32_t instanceId, FieldMetaFlags metaFlags) override
    {
        seen.push_back(instanceId);
        flags.push_back(metaFlags);
        return instanceId + offset;
    }
    std::vector<int32_t> seen;
    std::vector<FieldMetaFlags> flags;
    int32_t offset = 0;
};

class GUIScriptFieldTest : public IMGUITest::IMGUIScriptFieldFixture
{
protected:
    static void Remap(ScriptingObjectPtr object, const char* className, RecordingFunctor& functor, bool writeBack)
    {
        ReferenceRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        ScriptFieldTransfer::RemapReferences(transfer, object, GameClass(className), nullptr);
    }

    // The nodes of the script fields under a "Base" root.
    static TypeTree Describe(ScriptingObjectPtr object, ScriptClass klass)
    {
        TypeTree tree;
        BuildTypeTreeForData(tree, 0, object, object != nullptr ? ScriptClassInstanceSize(klass) : 0, [&](TypeTreeBuilder& builder) {
            builder.BeginNode("Base", "DurnexBehaviour", nullptr, 0);
            ScriptFieldTransfer::BuildTypeTree(builder, object, klass, nullptr);
            builder.EndNode();
        });
        return tree;
    }

    static std::vector<std::string> ChildNames(const TypeTree& node)
    {
        std::vector<std::string> names;
        for (const TypeTree& child : node.m_Children)
            names.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
        return names;
    }
};

TEST_F(GUIScriptFieldTest, NullFieldsReadIntoNewObjectsAndWriteAsDefaults)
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

TEST_F(GUIScriptFieldTest, FieldValuesRoundTripThroughTheirNativeForms)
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

TEST_F(GUIScriptFieldTest, DamagedStyleAndOffsetCountsAreRejected)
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

TEST_F(GUIScriptFieldTest, EngineValueClassesDescribeTheirNativeForms)
{
    Painter* painter = NewScript<Painter>("Painter");
    const TypeTree tree = Describe(painter, GameClass("Painter"));
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"texture:PPtr<$Texture2D>", "curve:AnimationCurve", "gradient:GradientNEW",
                                                         "offset:RectOffset", "style:GUIStyle", "styles:vector", "offsets:vector"}));
    EXPECT_EQ(ChildNames(*tree.FindChild("curve")),
              (std::vector<std::string>{"m_Curve:vector", "m_PreInfinity:int", "m_PostInfinity:int"}));
    const TypeTree* gradient = tree.FindChild("gradient");
    ASSERT_EQ(gradient->m_Children.size(), 26u);
    EXPECT_EQ(ChildNames(gradient->m_Children.front()), (std::vector<std::string>{"rgba:unsigned int"}));
    EXPECT_EQ(ChildNames(*tree.FindChild("offset")),
              (std::vector<std::string>{"m_Left:int", "m_Right:int", "m_Top:int", "m_Bottom:int"}));
    const std::vector<std::string> style = ChildNames(*tree.FindChild("style"));
    ASSERT_EQ(style.size(), 26u);
    EXPECT_EQ(style[1], "m_Normal:GUIStyleState");
    EXPECT_EQ(style[13], "m_Font:PPtr<Font>");
    const TypeTree& styleArray = tree.FindChild("styles")->m_Children.front();
    EXPECT_EQ(ChildNames(styleArray), (std::vector<std::string>{"size:int", "data:GUIStyle"}));
}

TEST_F(GUIScriptFieldTest, StyleFieldsAndArraysAreRemappedStoredAndNotified)
{
    Painter* painter = NewScript<Painter>("Painter");
    painter->styles = Durnex::Array<Ref<StyleObject>>::New(2);
    StyleObject::s_AfterDeserializeCalls = 0;
    RecordingFunctor functor;
    Remap(painter, "Painter", functor, true);
    // texture, the style field's nine, then two styles of nine each.
    EXPECT_EQ(functor.seen.size(), 1u + 9u + 18u);
    ASSERT_NE(painter->style.Get(), nullptr);
    ASSERT_NE((*painter->styles)[1].Get(), nullptr);
    EXPECT_EQ(StyleObject::s_AfterDeserializeCalls, 3);
    // Curves, gradients and rect offsets hold no references.
    EXPECT_EQ(CommandNames(BuildList(GameClass("Painter"), kScriptFieldRemapKey)),
              (std::vector<std::string>{"texture", "style", "styles"}));
}
} // namespace
