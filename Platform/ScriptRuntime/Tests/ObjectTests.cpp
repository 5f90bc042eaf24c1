// Making objects: zero-filled memory, static constructors, the header
// layout, the null and destroyed rules, casts and boxes.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Creates script objects, boxes and casts and checks the rules script code relies on, from raw
// memory layout up to comparison and arithmetic. NewObject allocates and sees to the static
// constructor, RunDefaultConstructor adds the instance constructor, and New<T> does both. Failures
// come in two forms: runtime calls such as NewObject return null or false, while templates such as
// New<T>, Cast and Unbox throw a DurnexExceptionWrapper that holds the script exception. Static
// state outlasts a single test, so instance counts are compared with a value read beforehand, and
// tests that need a fresh process use the isolated fixture.
class ObjectTest : public RuntimeTest
{
};

// Copies the bytes out instead of dereferencing a cast pointer, which keeps the read valid
// whatever the alignment or declared type at that offset.
template<class T>
T ReadAt(const void* object, int offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof(T));
    return value;
}

// Compares byte by byte, so padding counts as well as fields; an empty range counts as zero.
bool AllZero(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}
} // namespace

TEST_F(ObjectTest, NewObjectIsZeroFilledAndRunsNoInstanceConstructor)
{
    // Earlier tests in the same process may have made Movers, so only the change in this count
    // means anything.
    const int32_t instancesBefore = Mover::s_Instances;
    System::Object* object = NewObject(ClassOf<Mover>());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ObjectClass(object), ClassOf<Mover>());
    // The first 16 bytes are the header, two 8-byte words for the vtable and the class, and are
    // not zero; the check starts after them.
    EXPECT_TRUE(AllZero(reinterpret_cast<char*>(object) + 16, sizeof(Mover) - 16)) << "every field zero";
    EXPECT_EQ(Mover::s_Instances, instancesBefore) << "the script constructor did not run";
    EXPECT_EQ(static_cast<Mover*>(object)->speed, 0.0f);

    // The script constructor runs separately; New<T> runs both.
    System::Object* exception = nullptr;
    RunDefaultConstructor(object, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(static_cast<Mover*>(object)->speed, 2.5f);
    // Has to come before New<Mover>() below, which runs the constructor once more and would raise
    // the count again.
    EXPECT_EQ(Mover::s_Instances, instancesBefore + 1);
    EXPECT_EQ(New<Mover>()->speed, 2.5f);
    RunDefaultConstructor(nullptr, &exception); // nothing for null
    EXPECT_EQ(exception, nullptr);

    // A subclass without a constructor of its own runs its base's.
    System::Object* fast = NewObject(ClassOf<FastMover>());
    // The exception pointer may be null when the caller does not want the exception.
    RunDefaultConstructor(fast, nullptr);
    EXPECT_EQ(static_cast<FastMover*>(fast)->speed, 2.5f);
}

// A class's static constructor runs once for the runtime, which runs once per
// process: this needs a process in which no test has made a Counted object.
class ObjectIsolatedTest : public ObjectTest
{
};

TEST_F(ObjectIsolatedTest, StaticConstructorRunsOnceBeforeTheFirstObject)
{
    // Must stay ahead of the first NewObject, which is what triggers the static constructor.
    EXPECT_EQ(Counted::s_Runs, 0) << "registration runs no static constructor";
    System::Object* first = NewObject(ClassOf<Counted>());
    System::Object* second = NewObject(ClassOf<Counted>());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Counted::s_Runs, 1);
    System::Object* exception = nullptr;
    // For a class already initialized this reports success without running the constructor a
    // second time.
    EXPECT_TRUE(RunClassConstructor(ClassOf<Counted>(), &exception));
    EXPECT_EQ(Counted::s_Runs, 1);
}

// Static fields are the program's own storage: a shutdown lets go of the
// objects they reference, so nothing of the old heap is found through them
// after a restart, and the next start's static constructor sets them anew.
TEST_F(ObjectIsolatedTest, AShutdownLetsGoOfStaticReferencesAndTheNextStartSetsThemAgain)
{
    // Making a Mover runs its static constructor, which is what fills s_Label.
    ASSERT_NE(New<Mover>().Get(), nullptr);
    ASSERT_NE(Mover::s_Label.Get(), nullptr) << "the static constructor ran";
    const int32_t instances = Mover::s_Instances;
    Shutdown();
    // Only the reference is cleared by the shutdown; the integer beside it keeps its value.
    EXPECT_EQ(Mover::s_Label.Get(), nullptr);
    EXPECT_EQ(Mover::s_Instances, instances) << "plain values stay";

    ASSERT_TRUE(StartTestRuntime());
    // The restart alone is not relied on to set the label: a new Mover is made first so that the
    // static constructor runs again.
    ASSERT_NE(New<Mover>().Get(), nullptr);
    ASSERT_NE(Mover::s_Label.Get(), nullptr);
    EXPECT_EQ(StringToUtf8(Mover::s_Label.Get()), "mover");
}

// The first request runs the throwing constructor and the runtime remembers the failure, so later
// requests fail without repeating its side effects.
TEST_F(ObjectTest, FailedStaticConstructorGivesNullEveryTime)
{
    EXPECT_EQ(NewObject(ClassOf<Exploding>()), nullptr);
    EXPECT_EQ(NewObject(ClassOf<Exploding>()), nullptr);
    EXPECT_EQ(g_ExplodingStaticConstructorRuns, 1) << "a failed static constructor is not run again";

    System::Object* exception = nullptr;
    EXPECT_FALSE(RunClassConstructor(ClassOf<Exploding>(), &exception));
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectClass(exception), ClassOf<System::TypeInitializationException>());
    // The exception handed out is a wrapper, and what the static constructor itself raised is
    // found as its inner exception.
    System::Exception* inner = static_cast<System::Exception*>(exception)->_innerException.Get();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ObjectClass(inner), ClassOf<System::InvalidOperationException>());
    EXPECT_EQ(StringToUtf8(inner->_message), "static constructor failed");

    // Script code gets the same exception raised.
    try
    {
        New<Exploding>();
        // Reached only when nothing was raised; without it a missing exception would let the test
        // pass.
        ADD_FAILURE() << "New<T> must raise";
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        EXPECT_EQ(ObjectClass(wrapper.Exception()), ClassOf<System::TypeInitializationException>());
    }
}

TEST_F(ObjectTest, ClassesWithoutInstancesAreRefused)
{
    // An interface, an abstract class, String, the Array base class, an open generic definition
    // and void: none of them can be made by NewObject.
    Class* refused[] = {GameClass("", "IGreeting"), ClassOf<System::Attribute>(), ClassOf<System::String>(),
                        FindClass(Corlib(), "System", "Array"), FindClass(Corlib(), "System.Collections.Generic", "List`1"),
                        ClassOf<void>()};
    for (Class* klass : refused)
    {
        SCOPED_TRACE(ClassName(klass));
        // Emptied for each class so that the count below means exactly one error for this refusal.
        LoggedLines().clear();
        EXPECT_EQ(NewObject(klass), nullptr);
        EXPECT_EQ(ErrorCount(), 1);
    }
    EXPECT_EQ(NewObject(nullptr), nullptr);
}

TEST_F(ObjectTest, HeaderAndEngineObjectLayout)
{
    Mover* mover = New<Mover>().Get();
    // Byte 0 is the C++ vtable, the class takes the second header word.
    EXPECT_EQ(ReadAt<Class*>(mover, 8), ClassOf<Mover>());
    EXPECT_EQ(ReadAt<Class*>(mover, 8), ObjectClass(mover));
    mover->m_InstanceID = -1234;
    int marker = 0;
    mover->m_CachedPtr = &marker;
    // The constants and the registered field offsets must describe the same layout. The 4-byte id
    // sits at 16 and the pointer, aligned to 8, at 24.
    EXPECT_EQ(ReadAt<int32_t>(mover, kEngineObjectInstanceIdOffset), -1234);
    EXPECT_EQ(ReadAt<void*>(mover, kEngineObjectNativePointerOffset), &marker);
    EXPECT_EQ(FieldOffset(FindField(ClassOf<EngineObject>(), "m_InstanceID")), 16);
    EXPECT_EQ(FieldOffset(FindField(ClassOf<EngineObject>(), "m_CachedPtr")), 24);
    // Value types keep their native layout after the header.
    Vector3 v{1, 2, 3};
    System::Object* box = BoxValue(ClassOf<Vector3>(), &v);
    EXPECT_EQ(ReadAt<Class*>(box, 8), ClassOf<Vector3>());
    // x is at 16 right after the header, so y is at 20 and reads 2.0.
    EXPECT_EQ(ReadAt<float>(box, 16 + 4), 2.0f);
}

TEST_F(ObjectTest, NullAccessRaisesTheNullReferenceException)
{
    Ref<Mover> none;
    try
    {
        none->Update();
        ADD_FAILURE() << "member access through null must raise";
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        EXPECT_EQ(ObjectClass(wrapper.Exception()), ClassOf<System::NullReferenceException>());
    }
    Ref<Mover> some = New<Mover>();
    some->Update();
    EXPECT_EQ(some->updates, 1);
}

TEST_F(ObjectTest, DestroyedEngineObjectsCompareEqualToNull)
{
    Ref<Mover> mover = New<Mover>();
    int native = 0;
    // A non-null m_CachedPtr is what marks the object as alive, so the address of a local is
    // enough here.
    mover->m_CachedPtr = &native;
    Ref<EngineObject> same = mover;
    Ref<Mover> other = New<Mover>();
    // Both objects share one native pointer and still compare unequal below: live objects are
    // compared by script identity, not by what they point to.
    other->m_CachedPtr = &native;
    EXPECT_FALSE(mover == nullptr);
    EXPECT_TRUE(static_cast<bool>(mover));
    EXPECT_TRUE(mover == same);
    EXPECT_FALSE(mover == other);

    // The engine object goes away: the script object now equals null and
    // every other destroyed object, but is still there to touch.
    mover->m_CachedPtr = nullptr;
    EXPECT_TRUE(mover == nullptr);
    EXPECT_TRUE(nullptr == mover);
    EXPECT_FALSE(static_cast<bool>(mover));
    EXPECT_TRUE(mover == Ref<Mover>());
    // One destroyed and one live object stay unequal; equality needs both to be destroyed.
    EXPECT_FALSE(mover == other);
    other->m_CachedPtr = nullptr;
    EXPECT_TRUE(mover == other);
    // The overloaded comparison treats two destroyed objects as equal, so telling them apart takes
    // ReferenceEquals.
    EXPECT_FALSE(ReferenceEquals(mover, other));
    EXPECT_TRUE(ObjectsEqual(mover.Get(), nullptr));
    mover->Update(); // the managed object itself still works
    EXPECT_EQ(mover->updates, 1);

    // Classes without the test follow plain identity.
    Ref<Counted> counted = New<Counted>();
    EXPECT_FALSE(counted == nullptr);
    EXPECT_FALSE(ObjectsEqual(counted.Get(), nullptr));
}

// The two conversions differ on a mismatch: As gives null, Cast raises. A null goes through Cast
// without an exception, yet is an instance of no class.
TEST_F(ObjectTest, CastsCheckTheClass)
{
    Ref<System::Object> object = New<FastMover>();
    EXPECT_EQ(As<Mover>(object).Get(), object.Get());
    EXPECT_EQ(As<Counted>(object).Get(), nullptr);
    EXPECT_EQ(Cast<EngineObject>(object).Get(), object.Get());
    EXPECT_EQ(Cast<Mover>(Ref<System::Object>()).Get(), nullptr) << "null casts to null";
    EXPECT_TRUE(IsInstance(object.Get(), ClassOf<Behaviour>()));
    EXPECT_FALSE(IsInstance(nullptr, ClassOf<Behaviour>()));
    try
    {
        Cast<Counted>(object);
        ADD_FAILURE() << "an invalid cast must raise";
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        EXPECT_EQ(ObjectClass(wrapper.Exception()), ClassOf<System::InvalidCastException>());
    }
}

TEST_F(ObjectTest, BoxesCopyValuesAndCheckTheirClass)
{
    Ref<System::Object> box = Box(int32_t(17));
    EXPECT_EQ(ObjectClass(box.Get()), ClassOf<int32_t>());
    EXPECT_EQ(Unbox<int32_t>(box), 17);
    EXPECT_EQ(StringToUtf8(box->ToString()), "17");
    EXPECT_TRUE(box->Equals(Box(int32_t(17)).Get()));
    // Equals compares the class before the value, so 17 as int32 and 17 as int64 are different.
    EXPECT_FALSE(box->Equals(Box(int64_t(17)).Get()));
    EXPECT_EQ(box->GetHashCode(), Box(int32_t(17))->GetHashCode());

    // An enumeration unboxes as its underlying type and shows its name.
    Ref<System::Object> mode = Box(MoveMode::Run);
    EXPECT_EQ(Unbox<int32_t>(mode), 4);
    EXPECT_EQ(StringToUtf8(mode->ToString()), "Run");
    // No member has the value 3, so the text falls back to the number.
    EXPECT_EQ(StringToUtf8(Box(MoveMode(3))->ToString()), "3");
    EXPECT_EQ(StringToUtf8(Box(true)->ToString()), "True");
    EXPECT_EQ(StringToUtf8(Box(1.5)->ToString()), "1.5");

    // Unboxing needs the exact class and does not convert: a boxed int64 is refused even though 1
    // would fit. Null raises a different exception from a wrong class.
    const struct
    {
        Ref<System::Object> box;
        Class* expected;
    } failures[] = {
        {Box(int64_t(1)), ClassOf<System::InvalidCastException>()},
        {Ref<System::Object>(), ClassOf<System::NullReferenceException>()},
        {New<Counted>(), ClassOf<System::InvalidCastException>()},
    };
    for (const auto& failure : failures)
    {
        try
        {
            Unbox<int32_t>(failure.box);
            ADD_FAILURE() << "unboxing must raise";
        }
        catch (const DurnexExceptionWrapper& wrapper)
        {
            EXPECT_EQ(ObjectClass(wrapper.Exception()), failure.expected);
        }
    }
    EXPECT_EQ(BoxValue(ClassOf<Mover>(), nullptr), nullptr) << "only values box";
    EXPECT_EQ(UnboxData(nullptr), nullptr);
}

// Boxed floating-point values are equal as script code has it (a NaN equals
// itself, zero equals negative zero), and equal boxes hash alike.
TEST_F(ObjectTest, BoxedFloatingPointValuesEqualAsScriptCodeHasIt)
{
    // Negating a NaN flips its sign bit, so that row pairs two different bit patterns that must
    // still be equal. Like the two zeros, it rules out comparing or hashing raw bits.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        Ref<System::Object> a;
        Ref<System::Object> b;
        bool equal;
    } cases[] = {
        {Box(0.0), Box(-0.0), true},
        {Box(0.0f), Box(-0.0f), true},
        {Box(nan), Box(-nan), true},
        {Box(std::numeric_limits<float>::quiet_NaN()), Box(std::numeric_limits<float>::quiet_NaN()), true},
        {Box(1.5), Box(1.5), true},
        {Box(1.5), Box(2.5), false},
        {Box(nan), Box(0.0), false},
        {Box(0.0), Box(0.0f), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(StringToUtf8(c.a->ToString()) + " and " + StringToUtf8(c.b->ToString()));
        EXPECT_EQ(c.a->Equals(c.b.Get()), c.equal);
        // Asked both ways round because equality has to be symmetric.
        EXPECT_EQ(c.b->Equals(c.a.Get()), c.equal);
        // Unequal values may share a hash code, so only equal pairs are held to it.
        if (c.equal)
        {
            EXPECT_EQ(c.a->GetHashCode(), c.b->GetHashCode());
        }
    }
}

TEST_F(ObjectTest, ObjectBasics)
{
    Ref<Counted> a = New<Counted>();
    Ref<Counted> b = New<Counted>();
    EXPECT_EQ(StringToUtf8(a->ToString()), "Counted");
    EXPECT_TRUE(a->Equals(a.Get()));
    EXPECT_FALSE(a->Equals(b.Get()));
    EXPECT_EQ(a->GetHashCode(), a->GetHashCode());
    EXPECT_EQ(ClassFromTypeObject(a->GetType().Get()), ClassOf<Counted>());
}

TEST_F(ObjectTest, IntegerArithmeticWrapsAndDivisionIsChecked)
{
    // Volatile makes the compiler read the operands at run time instead of folding the sum.
    // Standard C++ does not define signed overflow, so the wrap expected here depends on the
    // compiler being set to provide it.
    volatile int32_t max = INT32_MAX;
    volatile int32_t one = 1;
    EXPECT_EQ(max + one, INT32_MIN);
    volatile int64_t big = INT64_MIN;
    EXPECT_EQ(big - 1, INT64_MAX);

    // Division truncates toward zero: -7 / 2 is -3, and the remainder is -7 - (-3 * 2) = -1.
    EXPECT_EQ(Divide<int32_t>(-7, 2), -3);
    EXPECT_EQ(Remainder<int32_t>(-7, 2), -1);
    // The quotient, 2147483648, does not fit in int32, yet the remainder is plainly 0. Divide
    // raises for this same pair in the table below, Remainder does not.
    EXPECT_EQ(Remainder<int32_t>(INT32_MIN, -1), 0);
    EXPECT_EQ(Divide<uint32_t>(7u, 2u), 3u);
    const struct
    {
        int32_t a;
        int32_t b;
        Class* raised;
    } cases[] = {
        {1, 0, ClassOf<System::DivideByZeroException>()},
        {INT32_MIN, -1, ClassOf<System::OverflowException>()},
    };
    for (const auto& c : cases)
    {
        try
        {
            Divide(c.a, c.b);
            ADD_FAILURE() << "division must raise";
        }
        catch (const DurnexExceptionWrapper& wrapper)
        {
            EXPECT_EQ(ObjectClass(wrapper.Exception()), c.raised);
        }
    }
    EXPECT_THROW(Remainder(5, 0), DurnexExceptionWrapper);
}
