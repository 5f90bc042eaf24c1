// The serialized axis list: key names in the data, key codes in memory, the
// stream form, the type tree, and names that match no key.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using player_test::InputManagerFixture;

namespace
{
// One axis in the stream form, written field by field.
struct AxisData
{
    // The key fields are strings here because the stream holds key names, while InputAxis keeps
    // key codes. The members stand in stream order, so a braced initializer reads like the data:
    // negative comes before positive in both pairs.
    std::string name, descriptive, descriptiveNegative;
    std::string negative, positive, altNegative, altPositive;
    float gravity, dead, sensitivity;
    bool snap, invert;
    int32_t type, axis, joyNum;
};

// Builds the expected bytes without going through InputManager's own transfer code, so a change to
// the manager's field order, types or alignment shows up as a difference. The list starts with an
// int32 count, and an empty list gives the count alone.
std::vector<uint8_t> StreamOf(const std::vector<AxisData>& axes)
{
    return WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
        int32_t count = static_cast<int32_t>(axes.size());
        transfer.Transfer(count);
        // Copied by value because the list comes in const, while the loop below takes non-const
        // pointers to the strings.
        for (AxisData axis : axes)
        {
            for (std::string* text : {&axis.name, &axis.descriptive, &axis.descriptiveNegative, &axis.negative,
                                      &axis.positive, &axis.altNegative, &axis.altPositive})
                transfer.Transfer(*text);
            transfer.Transfer(axis.gravity);
            transfer.Transfer(axis.dead);
            transfer.Transfer(axis.sensitivity);
            transfer.Transfer(axis.snap);
            transfer.Transfer(axis.invert);
            // Brings the ints after the two bools back to a 4-byte boundary. The type tree test
            // expects the matching flag on "invert", so the two must change together.
            transfer.AlignTo4();
            transfer.Transfer(axis.type);
            transfer.Transfer(axis.axis);
            transfer.Transfer(axis.joyNum);
        }
    });
}

class InputAxisTransferTest : public InputManagerFixture
{
protected:
    // Passes the same first argument to WriteBytes as StreamOf does, which lets the tests compare
    // both results byte for byte.
    std::vector<uint8_t> WriteManager(InputManager& manager)
    {
        return WriteBytes(0, [&](BinaryWriteTransfer& transfer) { manager.WriteObjectData(transfer); });
    }
    // Reads into the fixture's manager and then runs the after-load step, which clears the axis
    // values. A failed ASSERT here leaves only this helper, not the calling test, so callers check
    // the axis count themselves before they index the list.
    void ReadManager(const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { Input().ReadObjectData(transfer); }));
        Input().CheckConsistency();
    }
};

TEST_F(InputAxisTransferTest, StreamFormHoldsKeyNamesAndRoundTrips)
{
    Input().GetAxes().resize(1);
    InputAxis& axis = Input().GetAxes()[0];
    // Overwrites what is left of the first default axis, so a field not set below has its
    // constructed value and not one from the "Horizontal" row.
    axis = InputAxis();
    axis.m_Name = "Strafe";
    axis.descriptiveName = "Right";
    axis.descriptiveNegativeName = "Left";
    axis.positiveButton = KeyCodeFromName("joystick 3 button 7");
    axis.negativeButton = KeyCodeFromName("[+]");
    axis.altPositiveButton = 0;
    axis.altNegativeButton = 297; // a code without a name
    axis.gravity = 2.5f;
    axis.dead = 0.125f;
    axis.sensitivity = 7;
    axis.snap = true;
    axis.invert = false;
    axis.type = 2;
    axis.axis = 4;
    axis.joyNum = 11;
    axis.value = 0.5f; // not part of the data

    const std::vector<uint8_t> written = WriteManager(Input());
    // The negative name precedes the positive one in the stream, although the test sets them the
    // other way round. Both alternative buttons come out as empty strings, code 0 as well as 297.
    EXPECT_EQ(written, StreamOf({{"Strafe", "Right", "Left", "[+]", "joystick 3 button 7", "", "", 2.5f, 0.125f, 7,
                                  true, false, 2, 4, 11}}));

    // Puts the whole default table back first, so a size of 1 after the read shows that reading
    // replaces the list and does not append to it. The reference taken to the old axis is not used
    // from here on.
    Input().ResetToDefaults();
    ReadManager(written);
    ASSERT_EQ(Input().GetAxes().size(), 1u);
    const InputAxis& read = Input().GetAxes()[0];
    EXPECT_EQ(read.m_Name, "Strafe");
    EXPECT_EQ(read.descriptiveName, "Right");
    EXPECT_EQ(read.descriptiveNegativeName, "Left");
    // Each joystick has 20 button codes from 330 on: 330 + 60 + 7 = 397.
    EXPECT_EQ(read.positiveButton, 330 + 20 * 3 + 7);
    EXPECT_EQ(read.negativeButton, 270);
    EXPECT_EQ(read.altPositiveButton, 0);
    // Was 297 before writing. The empty name in the stream reads back as no key, so a code without
    // a name does not survive a round trip.
    EXPECT_EQ(read.altNegativeButton, 0);
    EXPECT_EQ(read.gravity, 2.5f);
    EXPECT_EQ(read.dead, 0.125f);
    EXPECT_EQ(read.sensitivity, 7.0f);
    EXPECT_TRUE(read.snap);
    EXPECT_FALSE(read.invert);
    EXPECT_EQ(read.type, 2);
    EXPECT_EQ(read.axis, 4);
    EXPECT_EQ(read.joyNum, 11);
    EXPECT_EQ(read.value, 0.0f);
}

TEST_F(InputAxisTransferTest, DefaultAxesRoundTrip)
{
    const std::vector<uint8_t> written = WriteManager(Input());
    const std::vector<InputAxis> before = Input().GetAxes();
    // With the list emptied, each axis compared below must have come from the bytes.
    Input().GetAxes().clear();
    ReadManager(written);
    ASSERT_EQ(Input().GetAxes().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        const InputAxis& a = before[i];
        const InputAxis& b = Input().GetAxes()[i];
        EXPECT_EQ(a.m_Name, b.m_Name);
        EXPECT_EQ(a.positiveButton, b.positiveButton) << i;
        EXPECT_EQ(a.negativeButton, b.negativeButton) << i;
        EXPECT_EQ(a.altPositiveButton, b.altPositiveButton) << i;
        EXPECT_EQ(a.altNegativeButton, b.altNegativeButton) << i;
        EXPECT_EQ(a.gravity, b.gravity);
        EXPECT_EQ(a.dead, b.dead);
        EXPECT_EQ(a.sensitivity, b.sensitivity);
        EXPECT_EQ(a.snap, b.snap);
        EXPECT_EQ(a.invert, b.invert);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.axis, b.axis);
    }
    // The second write also covers what the loop leaves out, such as joyNum and the descriptive
    // names.
    EXPECT_EQ(WriteManager(Input()), written);
}

TEST_F(InputAxisTransferTest, UnknownKeyNamesBecomeNoKeyAndWriteBackEmpty)
{
    // Names must match exactly, so case and a leading space count. "joystick 12 button 0" would be
    // 330 + 240 = 570, one past the last code 569, and "mouse 9" lies beyond the seven mouse
    // buttons.
    const std::string unknown[] = {"Space", "SPACE", " space", "joystick 12 button 0", "mouse 9", "\xff\xfe"};
    for (const std::string& name : unknown)
    {
        // The unknown name fills both main buttons and "space" the alternative positive one, so
        // the test also sees that a failed lookup leaves a later key of the same axis intact (code
        // 32).
        ReadManager(StreamOf({{"Jump", "", "", name, name, "", "space", 1, 0.001f, 1, false, false, 0, 0, 0}}));
        ASSERT_EQ(Input().GetAxes().size(), 1u);
        EXPECT_EQ(Input().GetAxes()[0].positiveButton, 0) << name;
        EXPECT_EQ(Input().GetAxes()[0].negativeButton, 0) << name;
        EXPECT_EQ(Input().GetAxes()[0].altPositiveButton, 32);
        // Only the code is kept in memory, so an unknown name is lost after one load and save.
        EXPECT_EQ(WriteManager(Input()),
                  StreamOf({{"Jump", "", "", "", "", "", "space", 1, 0.001f, 1, false, false, 0, 0, 0}}));
    }
}

TEST_F(InputAxisTransferTest, TruncatedDataIsReportedShort)
{
    std::vector<uint8_t> bytes = StreamOf({{"Jump", "", "", "", "space", "", "", 1, 0.001f, 1, false, false, 0, 0, 0}});
    // Removes the four bytes of joyNum and half of axis, so the data ends inside a field.
    bytes.resize(bytes.size() - 6);
    // Calls ReadBytes directly because ReadManager asserts that the read succeeds.
    EXPECT_FALSE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { Input().ReadObjectData(transfer); }));
    // A count far beyond the data does not allocate it.
    std::vector<uint8_t> huge = Int32Words({0x7fffffff});
    // The data is just the largest positive int32 as the count, with no axis behind it.
    EXPECT_FALSE(ReadBytes(huge, 0, [&](BinaryReadTransfer& transfer) { Input().ReadObjectData(transfer); }));
}

TEST_F(InputAxisTransferTest, TypeTreeDescribesTheAxisList)
{
    TypeTree tree;
    BuildTypeTreeForData(tree, kSerializeForFile, m_Input, sizeof(InputManager),
                         [&](TypeTreeBuilder& builder) { m_Input->BuildObjectTypeTree(builder); });
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "InputManager");
    EXPECT_EQ(tree.m_Version, 2);
    ASSERT_EQ(tree.m_Children.size(), 1u);
    const TypeTree& axes = tree.m_Children.front();
    EXPECT_EQ(axes.m_Name, "m_Axes");
    EXPECT_EQ(axes.m_Type, "vector");
    EXPECT_EQ(axes.m_MetaFlag & 0x800u, 0x800u);
    // The list nests as m_Axes, then "Array", then "data", which describes one element. Each
    // lookup is asserted because the next step dereferences it.
    const TypeTree* array = axes.FindChild("Array");
    ASSERT_NE(array, nullptr);
    const TypeTree* element = array->FindChild("data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "InputAxis");
    EXPECT_EQ(element->m_Version, 3);

    struct Field
    {
        const char* name;
        const char* type;
        bool shown;
    };
    // In stream order, the same as in StreamOf, since the loop below compares by position and not
    // by name.
    const Field fields[] = {
        {"m_Name", "string", false},       {"descriptiveName", "string", false},
        {"descriptiveNegativeName", "string", false}, {"negativeButton", "string", true},
        {"positiveButton", "string", true}, {"altNegativeButton", "string", true},
        {"altPositiveButton", "string", true}, {"gravity", "float", false},
        {"dead", "float", false},          {"sensitivity", "float", true},
        {"snap", "bool", false},           {"invert", "bool", false},
        {"type", "int", true},             {"axis", "int", false},
        {"joyNum", "int", false},
    };
    // Has to be an ASSERT: the loop advances the child iterator once per expected field without
    // checking for the end.
    ASSERT_EQ(element->m_Children.size(), std::size(fields));
    auto child = element->m_Children.begin();
    for (const Field& field : fields)
    {
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type) << field.name;
        // Every field inherits the list's flag; the shown ones carry it anyway.
        if (field.shown)
        {
            EXPECT_NE(child->m_MetaFlag & 0x800u, 0u) << field.name;
        }
        ++child;
    }
    // The node after "invert" is aligned to 4.
    const TypeTree* invert = element->FindChild("invert");
    ASSERT_NE(invert, nullptr);
    EXPECT_NE(invert->m_MetaFlag & 0x4000u, 0u);
}
} // namespace
