/*
 * Gathers the arguments of a managed method call, checks them against the method's parameters and
 * makes the call. Each push fills the same index of three parallel arrays (value, pointer, kind),
 * and the pointer array is what the runtime receives. Method, target and arguments must be set
 * before calling. Every call that goes ahead first clears the stored exception; if the method
 * throws, the exception is stored, logged when logging is on, and null is returned. A null result
 * may thus mean a refused call, an exception or a method that returned null.
 */
#include "Runtime/Durnex/ScriptingInvocation.h"
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
const char* MethodDescription(ScriptMethodRef method)
{
    const char* name = ScriptMethodName(method);
    return name != nullptr ? name : "";
}

bool IsPrimitiveKind(int32_t kind)
{
    return kind == kScriptArgumentBool || kind == kScriptArgumentInt || kind == kScriptArgumentFloat;
}

// A value pointer belongs to neither this group nor the primitives, so ArgumentsFitParameters has
// to treat it separately.
bool IsReferenceKind(int32_t kind)
{
    return kind == kScriptArgumentString || kind == kScriptArgumentObject || kind == kScriptArgumentArray;
}
} // namespace

// ---- ScriptArgumentList -------------------------------------------------------

ScriptArgumentList::ScriptArgumentList()
{
    std::memset(values, 0, sizeof(values));
    std::memset(pointers, 0, sizeof(pointers));
    std::memset(kinds, 0, sizeof(kinds));
    count = 0;
}

// Every push passes through here before it writes. A negative count is refused as well, since it
// would index in front of the arrays.
bool ScriptArgumentList::HasRoom(const char* what)
{
    if (count >= 0 && count < kMaxArguments)
        return true;
    // Writing on would run past the arrays.
    ErrorString(FormatString("A script call takes at most %d arguments; the %s argument was not added", kMaxArguments, what));
    return false;
}

bool ScriptArgumentList::PushPrimitive(ScriptArgumentKind kind, Value value)
{
    // Indexed by the argument kind, so the order has to follow the values of the enumeration.
    static const char* const kNames[] = {"boolean", "int", "float"};
    if (!HasRoom(kNames[kind]))
        return false;
    values[count] = value;
    // The runtime takes primitives by address, so the pointer leads into this list's own storage.
    // The list must stay where it is until the call has been made.
    pointers[count] = &values[count];
    kinds[count] = kind;
    ++count;
    return true;
}

bool ScriptArgumentList::PushPointer(ScriptArgumentKind kind, void* pointer)
{
    // The empty entries keep the places of the three primitive kinds, which go through
    // PushPrimitive, so that string lands at index 3.
    static const char* const kNames[] = {"", "", "", "string", "object", "value", "array"};
    if (!HasRoom(kNames[kind]))
        return false;
    values[count].i = 0;
    pointers[count] = pointer;
    kinds[count] = kind;
    ++count;
    return true;
}

bool ScriptArgumentList::PushBool(bool value)
{
    // The whole integer is written, not just one byte, so no part of the slot is left undefined.
    Value slot;
    slot.i = value ? 1 : 0;
    return PushPrimitive(kScriptArgumentBool, slot);
}

bool ScriptArgumentList::PushInt(int32_t value)
{
    Value slot;
    slot.i = value;
    return PushPrimitive(kScriptArgumentInt, slot);
}

bool ScriptArgumentList::PushFloat(float value)
{
    Value slot;
    slot.f = value;
    return PushPrimitive(kScriptArgumentFloat, slot);
}

bool ScriptArgumentList::PushString(const char* utf8)
{
    // Checked first: a refused argument allocates nothing.
    if (!HasRoom("string"))
        return false;
    // Null text becomes an empty managed string, so the method does not receive a null reference.
    return PushPointer(kScriptArgumentString, NewScriptString(utf8 != nullptr ? utf8 : ""));
}

bool ScriptArgumentList::PushStringUtf16(const char16_t* units, int32_t unitCount)
{
    if (!HasRoom("string"))
        return false;
    return PushPointer(kScriptArgumentString, NewScriptStringFromUtf16(units, unitCount));
}

// A null reference is accepted and reaches the method as null; the later check looks only at the
// kind of this argument.
bool ScriptArgumentList::PushObject(ScriptingObjectPtr reference)
{
    return PushPointer(kScriptArgumentObject, reference);
}

// Only the address is kept, so the value must stay alive until the call. Null is accepted here but
// makes the call itself be refused.
bool ScriptArgumentList::PushValuePointer(void* address)
{
    return PushPointer(kScriptArgumentValuePointer, address);
}

bool ScriptArgumentList::PushArray(ScriptingArrayPtr reference)
{
    return PushPointer(kScriptArgumentArray, reference);
}

// ---- ScriptingInvocationNoArgs ------------------------------------------------

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs() : ScriptingInvocationNoArgs(ScriptMethodRef())
{
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptMethodRef method_)
    : method(method_), target(nullptr), contextInstanceId(0), logException(true), exception(nullptr)
{
}

// The exception is kept even when logging is off, so the caller can still inspect it.
void ScriptingInvocationNoArgs::NoteException(ScriptingExceptionPtr raised)
{
    exception = raised;
    if (logException)
        LogScriptException(raised, contextInstanceId, nullptr);
}

// A caller that passes no slot gets a local one, because the slot is how a thrown exception is
// detected after the call.
ScriptingObjectPtr ScriptingInvocationNoArgs::CallWithException(ScriptingExceptionPtr* exceptionSlot)
{
    ScriptingExceptionPtr local = nullptr;
    if (exceptionSlot == nullptr)
        exceptionSlot = &local;
    *exceptionSlot = nullptr;
    // Cleared before the method is checked, so a refused call does not show the exception of an
    // earlier one.
    exception = nullptr;
    ORVEL_GUARD(!method.IsNull(), "A script method call was made without a method; nothing was called", nullptr);
    ScriptingObjectPtr result = InvokeScriptMethod(method, target, nullptr, 0, exceptionSlot, false);
    if (*exceptionSlot == nullptr)
        return result;
    NoteException(*exceptionSlot);
    return nullptr;
}

bool ScriptingInvocationNoArgs::ArgumentsMatch() const
{
    return true;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Call()
{
    ScriptingExceptionPtr local = nullptr;
    return CallWithException(&local);
}

// ---- ScriptingInvocation --------------------------------------------------------

ScriptingInvocation::ScriptingInvocation() = default;

ScriptingInvocation::ScriptingInvocation(ScriptMethodRef method_) : ScriptingInvocationNoArgs(method_)
{
}

// A lookup that finds no method is not reported here; a null method is refused when the call is
// made.
ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName)
    : ScriptingInvocationNoArgs(FindScriptMethodByName(assemblyName, nameSpace, className, methodName))
{
}

ScriptingInvocation::ScriptingInvocation(ScriptClass klass, const char* methodName)
    : ScriptingInvocationNoArgs(FindScriptMethodInClass(klass, methodName, -1, 0))
{
}

// The counts must be equal. Two arguments for a one-parameter method do not match until
// TrimArgumentsToParameters has cut the list to one.
bool ScriptingInvocation::ArgumentsMatch() const
{
    return !method.IsNull() && arguments.count == ScriptMethodParamCount(method);
}

// Drops surplus arguments from the end: with three pushed and one parameter, only the first is
// passed. Too few arguments are left as they are.
void ScriptingInvocation::TrimArgumentsToParameters()
{
    if (method.IsNull())
        return;
    const int32_t parameterCount = ScriptMethodParamCount(method);
    if (parameterCount < arguments.count)
        arguments.count = parameterCount;
}

bool ScriptingInvocation::ArgumentsFitParameters(bool convertArguments) const
{
    // The runtime takes every pointer at its word: a value slot handed over
    // as a reference (or the other way round) would be read as garbage.
    const int32_t parameterCount = ScriptMethodParamCount(method);
    // Stops at the shorter of the two counts, since a surplus argument has no parameter type to
    // compare with. Equal counts are not enforced here.
    for (int32_t index = 0; index < arguments.count && index < parameterCount; ++index)
    {
        const int32_t kind = arguments.kinds[index];
        const char* problem = nullptr;
        // The order of the tests matters. A converting call takes only strings, objects and
        // arrays, so it refuses primitives and value addresses alike. In a plain call a non-null
        // value address passes unchecked, and the rest are compared with the parameter: an int
        // pushed for a string parameter is refused.
        if (convertArguments && !IsReferenceKind(kind))
            problem = "is not an object, and the call converts objects";
        else if (kind == kScriptArgumentValuePointer && arguments.pointers[index] == nullptr)
            problem = "is a null value address";
        else if (kind == kScriptArgumentValuePointer || convertArguments)
            continue;
        else
        {
            const bool valueParameter = ScriptClassIsValueType(ScriptClassOfType(ScriptMethodParamType(method, index)));
            if (IsPrimitiveKind(kind) && !valueParameter)
                problem = "is a primitive value for a reference parameter";
            else if (IsReferenceKind(kind) && valueParameter)
                problem = "is a reference for a value parameter";
        }
        ORVEL_GUARD(
            problem == nullptr,
            FormatString("Script method %s was not called: argument %d %s", MethodDescription(method), index, problem),
            false);
    }
    return true;
}

// Shared by plain and converting calls. The method is checked for null before the arguments,
// because that check asks the method for its parameters.
ScriptingObjectPtr ScriptingInvocation::CallImpl(ScriptingExceptionPtr* exceptionSlot, bool convertArguments)
{
    ScriptingExceptionPtr local = nullptr;
    if (exceptionSlot == nullptr)
        exceptionSlot = &local;
    *exceptionSlot = nullptr;
    exception = nullptr;
    ORVEL_GUARD(!method.IsNull(), "A script method call was made without a method; nothing was called", nullptr);
    if (!ArgumentsFitParameters(convertArguments))
        return nullptr;
    ScriptingObjectPtr result =
        InvokeScriptMethod(method, target, arguments.pointers, arguments.count, exceptionSlot, convertArguments);
    if (*exceptionSlot == nullptr)
        return result;
    NoteException(*exceptionSlot);
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocation::CallWithException(ScriptingExceptionPtr* exceptionSlot)
{
    return CallImpl(exceptionSlot, false);
}

ScriptingObjectPtr ScriptingInvocation::Call()
{
    ScriptingExceptionPtr local = nullptr;
    return CallWithException(&local);
}

bool ScriptingInvocation::CallReturningBool()
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingObjectPtr result = CallWithException(&local);
    // An exception, a refused call and a method that returns nothing all read as false.
    if (local != nullptr || result == nullptr)
        return false;
    // A result without data (not a boxed value) has no byte to read.
    if (ScriptClassInstanceSize(ScriptObjectClass(result)) <= kScriptObjectHeaderSize)
        return false;
    // The boxed boolean is the byte after the object header.
    return reinterpret_cast<const uint8_t*>(result)[kScriptObjectHeaderSize] != 0;
}

// A mismatch returns null without logging, and without touching the exception stored by an earlier
// call. Use it where a method may legitimately have another signature.
ScriptingObjectPtr ScriptingInvocation::CallIfArgumentsMatch()
{
    if (!ArgumentsMatch())
        return nullptr;
    ScriptingExceptionPtr local = nullptr;
    return CallWithException(&local);
}
