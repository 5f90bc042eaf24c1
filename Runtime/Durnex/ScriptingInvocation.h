#pragma once
#include <cstdint>
#include "Runtime/Durnex/ScriptingRuntime.h"

// Call objects for script methods. Engine code builds one on its stack, sets
// the method, target, context object and arguments, and calls it; a script
// exception never escapes: it is logged against the context object (unless
// logging was turned off), kept in the invocation and the call gives null.
//
// The argument list lives inside the invocation and its pointers point into
// it, so invocations are neither copied nor moved. They belong on the stack:
// the collector finds pushed references there.

// Argument kinds, as kept in ScriptArgumentList::kinds.
enum ScriptArgumentKind : int32_t
{
    kScriptArgumentBool = 0,
    kScriptArgumentInt = 1,
    kScriptArgumentFloat = 2,
    kScriptArgumentString = 3,
    kScriptArgumentObject = 4,
    kScriptArgumentValuePointer = 5,
    kScriptArgumentArray = 6,
};

struct ScriptArgumentList
{
    static constexpr int kMaxArguments = 10;

    // Primitives keep their 32-bit value here; a boolean as 0 or 1.
    union Value
    {
        int32_t i;
        float f;
    };

    Value values[kMaxArguments];
    // Kinds 0-2: the value slot; 3, 4, 6: the reference itself; 5: the
    // caller's value data, alive until the call returns.
    void* pointers[kMaxArguments];
    int32_t kinds[kMaxArguments];
    int32_t count;

    ScriptArgumentList();
    ScriptArgumentList(const ScriptArgumentList&) = delete;
    ScriptArgumentList& operator=(const ScriptArgumentList&) = delete;

    // Each writes entry `count` and increments it. An eleventh argument is
    // refused with an error and the list stays as it was; the calls give
    // false then.
    bool PushBool(bool value);
    bool PushInt(int32_t value);
    bool PushFloat(float value);
    // A new script string made from the UTF-8 text (null gives "").
    bool PushString(const char* utf8);
    // A new script string of the UTF-16 units as they stand.
    bool PushStringUtf16(const char16_t* units, int32_t unitCount);
    bool PushObject(ScriptingObjectPtr reference);
    bool PushValuePointer(void* address);
    bool PushArray(ScriptingArrayPtr reference);

private:
    bool PushPrimitive(ScriptArgumentKind kind, Value value);
    bool PushPointer(ScriptArgumentKind kind, void* pointer);
    bool HasRoom(const char* what);
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs();
    explicit ScriptingInvocationNoArgs(ScriptMethodRef method);
    virtual ~ScriptingInvocationNoArgs() = default;
    ScriptingInvocationNoArgs(const ScriptingInvocationNoArgs&) = delete;
    ScriptingInvocationNoArgs& operator=(const ScriptingInvocationNoArgs&) = delete;

    // Runs the call; the result or null. The slot (a local one when null)
    // receives the exception or null.
    virtual ScriptingObjectPtr CallWithException(ScriptingExceptionPtr* exception);
    virtual bool ArgumentsMatch() const;

    // The result; null when the call raised.
    ScriptingObjectPtr Call();

    ScriptMethodRef method;
    // Null for a static method.
    ScriptingObjectPtr target;
    // The engine object a logged exception is tied to; 0 for none.
    InstanceID contextInstanceId;
    bool logException;
    // The exception of the last call; null when it raised none.
    ScriptingExceptionPtr exception;

protected:
    // Stores and (when logging is on) logs an exception of the last call.
    void NoteException(ScriptingExceptionPtr raised);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation();
    explicit ScriptingInvocation(ScriptMethodRef method);
    // The method by name in the class; the null handle when either is missing.
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
    // The first method of the name in the class or its bases.
    ScriptingInvocation(ScriptClass klass, const char* methodName);

    ScriptingObjectPtr CallWithException(ScriptingExceptionPtr* exception) override;
    // True when as many arguments were pushed as the method has parameters.
    bool ArgumentsMatch() const override;

    ScriptingObjectPtr Call();
    // True exactly when no exception was raised and the boxed boolean result
    // is not 0.
    bool CallReturningBool();
    // Null without calling unless the arguments match the method.
    ScriptingObjectPtr CallIfArgumentsMatch();
    // Drops the arguments beyond the method's parameter count.
    void TrimArgumentsToParameters();

    // The body of every call. With `convertArguments` every argument is handed
    // over as an object reference for the runtime to convert.
    ScriptingObjectPtr CallImpl(ScriptingExceptionPtr* exception, bool convertArguments);

    ScriptArgumentList arguments;

private:
    bool ArgumentsFitParameters(bool convertArguments) const;
};
