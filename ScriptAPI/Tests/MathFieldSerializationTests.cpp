// Script fields of the engine's own math value types: the serializer of
// script fields takes the script API's classes exactly as it took the test
// image's copies (same layouts, same streams, same type trees).
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"

namespace MathFieldSerializationTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// Writes script objects holding math values to bytes, reads them back into fresh objects, and
// describes them as type trees. The two behaviour classes become known to the runtime when
// RegisterMathGameImage ties each field name to its member, and the fixture starts the runtime
// with those images. Fields are written one after another in their declared order, so the offsets,
// sizes and node lists in the tests all depend on that order.
class EngineMathHolder : public ScriptFieldTest::FieldTestBehaviour
{
public:
    E::Vector3 position;
    E::Vector2 offset;
    E::Vector4 tint;
    E::Rect area;
    E::Quaternion rotation;
    E::Matrix4x4 transform;
    E::Bounds box;
    E::Color color;
    E::Color32 packed;
    // The one field that is not a script API class: it comes from the test support code and takes
    // the last 4 bytes of the stream.
    ScriptFieldTest::LayerMask mask;
};

// The fields are references and start out null, so a copy that has arrays after reading must have
// been given them by the reader.
class EngineMathArrays : public ScriptFieldTest::FieldTestBehaviour
{
public:
    Ref<Durnex::Array<E::Vector3>> points;
    Ref<Durnex::Array<E::Matrix4x4>> matrices;
    Ref<System::Collections::Generic::List<E::Color32>> palette;
};

// Both sets go into one image, so a math class looked up there by name is the script API's own.
// SetUp checks this with Vector3.
void RegisterEngineImageWithRealMath(Durnex::Image* image)
{
    ScriptFieldTest::RegisterEngineObjectClasses(image);
    RegisterEngineMathClasses(image);
}

void RegisterMathGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The engine image has to be open before its DurnexBehaviour can be looked up as the parent
    // class.
    OpenImage("OrvelEngine.dll");
    Class* durnexBehaviour = ScriptFieldTest::EngineClass("DurnexBehaviour");
    // Names and order matter here: the type tree test expects these names, and the byte tests
    // count offsets in this order.
    ClassBuilder<EngineMathHolder>(image, "", "EngineMathHolder")
        .Parent(durnexBehaviour)
        .Field("position", &EngineMathHolder::position)
        .Field("offset", &EngineMathHolder::offset)
        .Field("tint", &EngineMathHolder::tint)
        .Field("area", &EngineMathHolder::area)
        .Field("rotation", &EngineMathHolder::rotation)
        .Field("transform", &EngineMathHolder::transform)
        .Field("box", &EngineMathHolder::box)
        .Field("color", &EngineMathHolder::color)
        .Field("packed", &EngineMathHolder::packed)
        .Field("mask", &EngineMathHolder::mask)
        .Build();
    ClassBuilder<EngineMathArrays>(image, "", "EngineMathArrays")
        .Parent(durnexBehaviour)
        .Field("points", &EngineMathArrays::points)
        .Field("matrices", &EngineMathArrays::matrices)
        .Field("palette", &EngineMathArrays::palette)
        .Build();
}

class MathFieldSerializationTest : public ScriptFieldTest::ScriptFieldFixture
{
protected:
    // Does not call the base SetUp, so the manager and the log are filled in here. The images can
    // only start once the runtime is initialized and the classes are registered.
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        // The engine image is listed first because registering the game image opens it.
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages(
            {{"OrvelEngine.dll", &RegisterEngineImageWithRealMath}, {"GameScripts.dll", &RegisterMathGameImage}}));
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", "GameScripts.dll"});
        m_Log.emplace();
        // Makes sure the class found by name is the one the C++ type stands for; otherwise the
        // tests would exercise some other Vector3.
        ASSERT_EQ(ScriptFieldTest::EngineClass("Vector3"), Durnex::ClassOf<E::Vector3>());
    }
};
} // namespace

TEST_F(MathFieldSerializationTest, MatrixIsStoredRowByRowFromColumnMemory)
{
    auto* holder = NewScript<EngineMathHolder>("EngineMathHolder");
    // The single index runs down the columns, so element 4 is row 0, column 1. In the row-by-row
    // stream that value must come second: stored[1] is 4, while stored[4] is 1.
    for (int i = 0; i < 16; ++i)
        holder->transform.set_Item(i, static_cast<float>(i));
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("EngineMathHolder"));
    // position 12, offset 8, tint 16, area 16, rotation 16: the matrix starts at 68.
    ASSERT_GE(bytes.size(), 68u + 64u);
    float stored[16];
    std::memcpy(stored, bytes.data() + 68, sizeof(stored));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(stored[row * 4 + column], holder->transform.get_Item(row, column)) << row << "," << column;

    // The copy is a fresh object, so equality shows that reading turns the rows back into columns.
    auto* copy = NewScript<EngineMathHolder>("EngineMathHolder");
    ReadScript(bytes, copy, GameClass("EngineMathHolder"));
    EXPECT_TRUE(copy->transform == holder->transform);
}

TEST_F(MathFieldSerializationTest, MathValueTypesTakeTheirMembersAsThirtyTwoBitUnits)
{
    auto* holder = NewScript<EngineMathHolder>("EngineMathHolder");
    // Every component gets its own value, so two swapped members or fields would show up in the
    // comparison at the end.
    holder->position = {1, 2, 3};
    holder->offset = {4, 5};
    holder->tint = {6, 7, 8, 9};
    holder->area = {10, 11, 12, 13};
    holder->rotation = {14, 15, 16, 17};
    holder->box = {{18, 19, 20}, {21, 22, 23}};
    holder->color = {0.1F, 0.2F, 0.3F, 0.4F};
    holder->packed = {1, 2, 3, 4};
    holder->mask = {0x00FF00FF};
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("EngineMathHolder"));
    // One term per field in order, 180 bytes in all, with no padding between fields. A changed
    // field type has to be changed here too.
    const size_t expectedSize = 12 + 8 + 16 + 16 + 16 + 64 + 24 + 16 + 4 + 4;
    ASSERT_EQ(bytes.size(), expectedSize);
    float first[3];
    std::memcpy(first, bytes.data(), sizeof(first));
    EXPECT_EQ(first[2], 3.0F);
    // The colour and the mask are the last two fields at 4 bytes each, so the colour starts at 180
    // - 8 = 172 and its alpha is at 175.
    EXPECT_EQ(bytes[expectedSize - 8], 1); // Color32 bytes r, g, b, a
    EXPECT_EQ(bytes[expectedSize - 5], 4);

    auto* copy = NewScript<EngineMathHolder>("EngineMathHolder");
    const ReadOutcome outcome = ReadScript(bytes, copy, GameClass("EngineMathHolder"));
    // The reader must stop exactly at the end; a smaller value would mean bytes left unread.
    EXPECT_EQ(outcome.end, expectedSize);
    // Compares raw memory up to the end of the class, leaving out the leading 16 bytes, so the
    // fields need not be listed one by one. This works because they are plain values and not
    // references.
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(copy) + 16, reinterpret_cast<uint8_t*>(holder) + 16, sizeof(EngineMathHolder) - 16), 0);
}

TEST_F(MathFieldSerializationTest, MathValueNodesNameTheirComponents)
{
    auto* holder = NewScript<EngineMathHolder>("EngineMathHolder");
    const TypeTree tree = DescribeScriptFields(holder, GameClass("EngineMathHolder"));
    // Color and Color32 share the node type ColorRGBA although one takes 16 bytes and the other 4,
    // so the type name alone does not tell them apart.
    EXPECT_EQ(ChildNamesAndTypes(tree), (std::vector<std::string>{"position:Vector3f", "offset:Vector2f", "tint:Vector4f", "area:Rectf",
                                                                 "rotation:Quaternionf", "transform:Matrix4x4f", "box:AABB",
                                                                 "color:ColorRGBA", "packed:ColorRGBA", "mask:BitField"}));
    const TypeTree* matrix = tree.FindChild("transform");
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->m_Children.size(), 16u);
    // Child 1 is row 0, column 1, so the nodes follow the row-by-row order of the stream.
    EXPECT_EQ(std::string(std::next(matrix->m_Children.begin(), 1)->m_Name.c_str()), "e01");
    EXPECT_EQ(ChildNamesAndTypes(*tree.FindChild("box")), (std::vector<std::string>{"m_Center:Vector3f", "m_Extent:Vector3f"}));
    EXPECT_TRUE(m_Log->Errors().empty());
}

// Covers values held in arrays and in a list; the matrix goes through the same change of order as
// a single one, now as an array element.
TEST_F(MathFieldSerializationTest, ArraysAndListsOfMathValuesRoundTrip)
{
    auto* holder = NewScript<EngineMathArrays>("EngineMathArrays");
    holder->points = Durnex::Array<E::Vector3>::New(2);
    (*holder->points)[0] = E::Vector3{1, 2, 3};
    (*holder->points)[1] = E::Vector3{-4, 5, -6};
    holder->matrices = Durnex::Array<E::Matrix4x4>::New(1);
    (*holder->matrices)[0] = E::Matrix4x4::ScalingMatrix(E::Vector3{2, 3, 4});
    holder->palette = Durnex::New<System::Collections::Generic::List<E::Color32>>();
    holder->palette->Add(E::Color32{9, 8, 7, 6});
    const std::vector<uint8_t> bytes = WriteScript(holder, GameClass("EngineMathArrays"));

    auto* copy = NewScript<EngineMathArrays>("EngineMathArrays");
    ReadScript(bytes, copy, GameClass("EngineMathArrays"));
    ASSERT_NE(copy->points.Get(), nullptr);
    ASSERT_EQ(copy->points->get_Length(), 2);
    // Equals takes an object, so the expected value is boxed first. Checking the second element
    // also shows that the first was read at its full size.
    EXPECT_TRUE((*copy->points)[1].Equals(Durnex::Box(E::Vector3{-4, 5, -6})));
    ASSERT_NE(copy->matrices.Get(), nullptr);
    EXPECT_TRUE((*copy->matrices)[0] == (*holder->matrices)[0]);
    ASSERT_NE(copy->palette.Get(), nullptr);
    ASSERT_EQ(copy->palette->get_Count(), 1);
    // Green is the second of 9, 8, 7, 6, so a reversed byte order would give 7 here.
    EXPECT_EQ(copy->palette->get_Item(0).g, 8);
}
} // namespace MathFieldSerializationTests
