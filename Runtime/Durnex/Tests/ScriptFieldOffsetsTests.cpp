// Field offsets of a script class looked up once and used to fill objects.
#include "Runtime/Durnex/ScriptFieldOffsets.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"

namespace
{
using namespace ScriptFieldTest;

// Looks up the offsets of named fields once for a class and then stores values straight into
// objects of that class. Resolve has to succeed before Store is used, and Store picks a field by
// its position in the name array.
class ScriptFieldOffsetsTest : public ScriptFieldFixture
{
};

TEST_F(ScriptFieldOffsetsTest, StoresEachValueIntoItsNamedField)
{
    const char* const names[] = {"shots", "target"};
    ScriptFieldOffsets<2> fields(names);
    ASSERT_TRUE(fields.Resolve(GameClass("Shooter"), "Shooter", "nothing is filled in"));
    ScriptingObjectPtr object = NewScriptObject(GameClass("Shooter"));
    ASSERT_NE(object, nullptr);
    ScriptingObjectPtr target = NewScriptObject(GameClass("Target"));
    // The index follows the order of names: 0 is shots, 1 is target. The explicit int32_t matches
    // the field's width.
    fields.Store(object, 0, int32_t(7));
    fields.Store(object, 1, target);
    Shooter* shooter = reinterpret_cast<Shooter*>(object);
    EXPECT_EQ(shooter->shots, 7);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(shooter->target.Get()), target);
}

TEST_F(ScriptFieldOffsetsTest, AMissingFieldIsLoggedOncePerClassAndLookedUpAgainForANewClass)
{
    const char* const names[] = {"shots", "m_Missing"};
    ScriptFieldOffsets<2> fields(names);
    TestSupport::LogCapture log;
    EXPECT_FALSE(fields.Resolve(GameClass("Shooter"), "Shooter", "nothing is filled in"));
    // The failure is remembered for the class, so this second call fails without logging.
    EXPECT_FALSE(fields.Resolve(GameClass("Shooter"), "Shooter", "nothing is filled in"));
    ASSERT_EQ(log.Errors(), std::vector<std::string>{"The script class Shooter has no field m_Missing; nothing is filled in"});
    EXPECT_FALSE(fields.Resolve(GameClass("Target"), "Target", "nothing is filled in"));
    EXPECT_EQ(log.Errors().size(), 2u);
    // A different class starts a new lookup, and its message names shots, the first entry that
    // Target lacks.
    EXPECT_EQ(log.Errors().back(), "The script class Target has no field shots; nothing is filled in");
}
} // namespace
