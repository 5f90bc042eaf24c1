// Invoking script methods: argument kinds, boxed results, by-reference
// parameters, converting invoke and the exception slot.
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
class InvocationTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        mover = New<Mover>().Get();
        moverClass = ClassOf<Mover>();
    }
    Method* Find(const char* name, int32_t count = -1) { return FindMethod(moverClass, name, count, 0); }

    Mover* mover = nullptr;
    Class* moverClass = nullptr;
};

// An argument vector as the engine builds it: kinds 0-2 point at 32-bit value
// slots, kinds 3, 4 and 6 hold the reference, kind 5 points at value data.
struct ArgumentList
{
    uint32_t values[10] = {};
    void* pointers[10] = {};
    int count = 0;

    void PushBool(bool value) { PushValue(value ? 1u : 0u); }
    void PushInt(int32_t value) { PushValue(static_cast<uint32_t>(value)); }
    void PushFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        PushValue(bits);
    }
    void PushObject(System::Object* object) { pointers[count++] = object; }
    void PushValuePointer(void* data) { pointers[count++] = data; }

private:
    void PushValue(uint32_t value)
    {
        values[count] = value;
        pointers[count] = &values[count];
        ++count;
    }
};
} // namespace

TEST_F(InvocationTest, ArgumentKindsZeroToSix)
{
    Vector3 direction{1.5f, -2.0f, 3.25f};
    Ref<Array<int32_t>> numbers = Array<int32_t>::New(3);
    (*numbers)[0] = 7;
    (*numbers)[1] = 8;
    (*numbers)[2] = 9;
    ArgumentList args;
    args.PushBool(true);                        // 0 boolean
    args.PushInt(-12);                          // 1 int32
    args.PushFloat(0.5f);                       // 2 float32
    args.PushObject(NewString("name").Get());   // 3 string
    args.PushObject(mover);                     // 4 object
    args.PushValuePointer(&direction);          // 5 value-type pointer
    args.PushObject(numbers.Get());             // 6 array
    System::Object* exception = nullptr;
    System::Object* result = Invoke(Find("Describe"), mover, args.pointers, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(StringToUtf8(static_cast<System::String*>(result)), "true|-12|0.500000|name|Mover|1.500000,-2.000000,3.250000|3:7:8:9");

    // A boolean slot with any non-zero value is true; nulls pass as null.
    ArgumentList nulls;
    nulls.PushInt(0);
    nulls.PushInt(0);
    nulls.PushFloat(0.0f);
    nulls.PushObject(nullptr);
    nulls.PushObject(nullptr);
    nulls.PushValuePointer(&direction);
    nulls.PushObject(Array<int32_t>::New(0).Get());
    result = Invoke(Find("Describe"), mover, nulls.pointers, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(StringToUtf8(static_cast<System::String*>(result)), "false|0|0.000000||null|1.500000,-2.000000,3.250000|0");
}

TEST_F(InvocationTest, ResultsAreBoxedOrNull)
{
    ArgumentList args;
    args.PushInt(40);
    args.PushInt(2);
    System::Object* result = Invoke(Find("Add"), mover, args.pointers, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ObjectClass(result), ClassOf<int32_t>());
    EXPECT_EQ(Unbox<int32_t>(result), 42);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxData(result)), 42) << "the value sits right after the header";

    mover->speed = 6.0f;
    result = Invoke(Find("IsFast"), mover, nullptr, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ObjectClass(result), ClassOf<bool>());
    EXPECT_EQ(*reinterpret_cast<uint8_t*>(reinterpret_cast<char*>(result) + 16), 1) << "boxed booleans: the byte after the header";

    mover->position = Vector3{1, 2, 3};
    Vector3 by{10, 20, 30};
    ArgumentList offset;
    offset.PushValuePointer(&by);
    result = Invoke(Find("Offset"), mover, offset.pointers, nullptr);
    ASSERT_EQ(ObjectClass(result), ClassOf<Vector3>());
    const Vector3 sum = Unbox<Vector3>(result);
    EXPECT_FLOAT_EQ(sum.x, 11);
    EXPECT_FLOAT_EQ(sum.z, 33);

    EXPECT_EQ(Invoke(Find("Update"), mover, nullptr, nullptr), nullptr);
    EXPECT_EQ(mover->updates, 1);
}

TEST_F(InvocationTest, StaticMethodsTakeNoTarget)
{
    ArgumentList args;
    args.PushInt(21);
    EXPECT_EQ(Unbox<int32_t>(Invoke(Find("Twice"), nullptr, args.pointers, nullptr)), 42);
    // A target given to a static method is not used.
    EXPECT_EQ(Unbox<int32_t>(Invoke(Find("Twice"), mover, args.pointers, nullptr)), 42);
}

TEST_F(InvocationTest, ByReferenceParametersWriteThrough)
{
    int32_t a = 1;
    int32_t b = 2;
    ArgumentList args;
    args.PushValuePointer(&a);
    args.PushValuePointer(&b);
    Invoke(Find("Swap"), nullptr, args.pointers, nullptr);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);

    System::String* text = NewString("before").Get();
    void* renameArgs[] = {&text};
    Invoke(Find("Rename"), nullptr, renameArgs, nullptr);
    EXPECT_EQ(StringToUtf8(text), "renamed");
}

TEST_F(InvocationTest, ConvertingInvokeUnboxesAndWritesBack)
{
    // Value parameters come from boxes; by-reference ones write back into them.
    Vector3 start{1, 2, 3};
    System::Object* vector = BoxValue(ClassOf<Vector3>(), &start);
    float factor = 2.0f;
    System::Object* args[] = {vector, BoxValue(ClassOf<float>(), &factor)};
    System::Object* exception = nullptr;
    InvokeConverting(Find("Grow"), mover, args, 2, &exception);
    EXPECT_EQ(exception, nullptr);
    const Vector3 grown = Unbox<Vector3>(vector);
    EXPECT_FLOAT_EQ(grown.x, 2);
    EXPECT_FLOAT_EQ(grown.y, 4);
    EXPECT_FLOAT_EQ(grown.z, 6);

    int32_t one = 1;
    int32_t two = 2;
    System::Object* swapArgs[] = {BoxValue(ClassOf<int32_t>(), &one), BoxValue(ClassOf<int32_t>(), &two)};
    System::Object* firstBox = swapArgs[0];
    InvokeConverting(Find("Swap"), nullptr, swapArgs, 2, &exception);
    EXPECT_EQ(swapArgs[0], firstBox) << "the box itself receives the value";
    EXPECT_EQ(Unbox<int32_t>(swapArgs[0]), 2);
    EXPECT_EQ(Unbox<int32_t>(swapArgs[1]), 1);

    // A null object gives a zero value; a by-reference one gets a new box.
    System::Object* nullArgs[] = {nullptr, swapArgs[1]};
    InvokeConverting(Find("Swap"), nullptr, nullArgs, 2, &exception);
    ASSERT_NE(nullArgs[0], nullptr);
    EXPECT_EQ(Unbox<int32_t>(nullArgs[0]), 1);
    EXPECT_EQ(Unbox<int32_t>(swapArgs[1]), 0);

    System::Object* addArgs[] = {nullptr, BoxValue(ClassOf<int32_t>(), &two)};
    EXPECT_EQ(Unbox<int32_t>(InvokeConverting(Find("Add"), mover, addArgs, 2, &exception)), 2);

    // A by-reference reference parameter writes into the vector.
    System::Object* renameArgs[] = {NewString("old").Get()};
    InvokeConverting(Find("Rename"), nullptr, renameArgs, 1, &exception);
    EXPECT_EQ(StringToUtf8(static_cast<System::String*>(renameArgs[0])), "renamed");
}

TEST_F(InvocationTest, ConvertingInvokeRefusesMismatchedArguments)
{
    const float wrong = 1.0f;
    System::Object* exception = nullptr;
    const struct
    {
        const char* method;
        int32_t count;
        System::Object* first;
        Class* raised;
    } cases[] = {
        {"Add", 1, nullptr, FindClass(Corlib(), "System.Reflection", "TargetParameterCountException")},
        {"Add", 2, BoxValue(ClassOf<float>(), &wrong), ClassOf<System::ArgumentException>()},
        {"Add", 2, NewString("text").Get(), ClassOf<System::ArgumentException>()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.method);
        System::Object* args[] = {c.first, nullptr};
        exception = nullptr;
        EXPECT_EQ(InvokeConverting(Find(c.method), mover, args, c.count, &exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ObjectClass(exception), c.raised);
    }
    // A reference parameter of the wrong class.
    System::Object* describeArgs[7] = {};
    describeArgs[3] = mover; // a Mover where a string belongs
    InvokeConverting(Find("Describe"), mover, describeArgs, 7, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectClass(exception), ClassOf<System::ArgumentException>());
}

TEST_F(InvocationTest, TheExceptionSlot)
{
    // Cleared on success, even when it held something.
    System::Object* exception = mover;
    Invoke(Find("Update"), mover, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);

    // A raised script exception: null result, the exception in the slot.
    EXPECT_EQ(Invoke(Find("Fail"), mover, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectClass(exception), ClassOf<System::ArgumentException>());
    EXPECT_EQ(StringToUtf8(static_cast<System::Exception*>(exception)->_message), "bad speed 42");
    EXPECT_NE(StringToUtf8(static_cast<System::Exception*>(exception)->_stackTraceString).find("Mover:Fail ()"), std::string::npos);

    EXPECT_EQ(Invoke(Find("FailWithResult"), mover, nullptr, &exception), nullptr);
    EXPECT_EQ(ObjectClass(exception), ClassOf<System::NullReferenceException>());

    // A native C++ exception does not cross the runtime either.
    EXPECT_EQ(Invoke(Find("NativeFailure"), nullptr, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectClass(exception), ClassOf<System::ExecutionEngineException>());
    EXPECT_NE(StringToUtf8(static_cast<System::Exception*>(exception)->_message).find("native trouble"), std::string::npos);

    EXPECT_EQ(ErrorCount(), 0) << "invoke reports through the slot, not the log";
    // Without a slot the exception is unhandled (logged, as the domain has no
    // handlers here) and the call still returns.
    EXPECT_EQ(Invoke(Find("Fail"), mover, nullptr, nullptr), nullptr);
    EXPECT_EQ(CountLogged(kLogKindError, "Unhandled script exception: System.ArgumentException: bad speed 42"), 1);
}

TEST_F(InvocationTest, StraightCallsOfStaticMethods)
{
    Method* twice = Find("Twice");
    ASSERT_NE(DirectStaticInvoker(twice), nullptr) << "the mover's class was set up by the fixture's object";
    EXPECT_EQ(DirectStaticInvoker(Find("Update")), nullptr) << "an instance method";
    EXPECT_EQ(DirectStaticInvoker(nullptr), nullptr);

    ArgumentList args;
    args.PushInt(21);
    System::Object* exception = mover;
    EXPECT_EQ(Unbox<int32_t>(InvokeDirect(twice, nullptr, args.pointers, &exception)), 42);
    EXPECT_EQ(exception, nullptr) << "the slot is cleared on success";

    // What the method raises lands in the slot, as with Invoke.
    Method* failing = Find("NativeFailure");
    ASSERT_NE(DirectStaticInvoker(failing), nullptr);
    EXPECT_EQ(InvokeDirect(failing, nullptr, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectClass(exception), ClassOf<System::ExecutionEngineException>());
    EXPECT_EQ(ErrorCount(), 0);
}

// Static constructors run once per process: this needs a process in which
// nothing has called a LateStatics or Exploding method yet.
class InvocationIsolatedTest : public InvocationTest
{
};

TEST_F(InvocationIsolatedTest, StraightStaticCallsWaitForTheStaticConstructor)
{
    Method* runs = FindMethod(ClassOf<LateStatics>(), "Runs", 0, 0);
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(DirectStaticInvoker(runs), nullptr) << "the class constructor has not run";
    EXPECT_EQ(LateStatics::s_Runs, 0);
    // The checked call sets the class up; from then on the call may go straight.
    System::Object* exception = nullptr;
    EXPECT_EQ(Unbox<int32_t>(Invoke(runs, nullptr, nullptr, &exception)), 1);
    ASSERT_NE(DirectStaticInvoker(runs), nullptr);
    EXPECT_EQ(Unbox<int32_t>(InvokeDirect(runs, nullptr, nullptr, &exception)), 1);
    EXPECT_EQ(LateStatics::s_Runs, 1);

    // A class whose constructor failed never goes straight.
    Method* value = FindMethod(ClassOf<Exploding>(), "Value", 0, 0);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Invoke(value, nullptr, nullptr, &exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(DirectStaticInvoker(value), nullptr);
}

TEST_F(InvocationTest, CallsThatCannotRunEndWithAnException)
{
    System::Object* exception = nullptr;
    const struct
    {
        Method* method;
        void* target;
        Class* raised;
    } cases[] = {
        {Find("NotCompiled"), mover, ClassOf<System::ExecutionEngineException>()},
        {Find("Update"), nullptr, ClassOf<System::NullReferenceException>()},
        // A target of a class that does not have the method.
        {Find("Update"), NewObject(ClassOf<Counted>()), ClassOf<System::ArgumentException>()},
    };
    for (const auto& c : cases)
    {
        exception = nullptr;
        EXPECT_EQ(Invoke(c.method, c.target, nullptr, &exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ObjectClass(exception), c.raised);
    }
    // No method at all: logged, nothing called.
    exception = mover;
    EXPECT_EQ(Invoke(nullptr, mover, nullptr, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ErrorCount(), 1);
}

TEST_F(InvocationTest, InheritedMethodsRunOnSubclassObjects)
{
    System::Object* fast = NewObject(ClassOf<FastMover>());
    Invoke(Find("Update"), fast, nullptr, nullptr);
    EXPECT_EQ(static_cast<FastMover*>(fast)->updates, 1);
    System::Object* result = Invoke(FindMethod(ClassOf<FastMover>(), "Describe", 0, 0), fast, nullptr, nullptr);
    EXPECT_EQ(StringToUtf8(static_cast<System::String*>(result)), "component");
}
