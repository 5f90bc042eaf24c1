// Objects, strings, arrays and calls.
#include <cstring>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
ScriptClassForClassIdFunction g_ClassForClassId = nullptr;
} // namespace

// ---- Objects ---------------------------------------------------------------
ScriptingObjectPtr NewScriptObject(ScriptClass klass)
{
    if (klass == nullptr)
        return nullptr;
    return Durnex::NewObject(klass);
}

void SetScriptClassForClassIdLookup(ScriptClassForClassIdFunction lookup)
{
    g_ClassForClassId = lookup;
}

ScriptingObjectPtr NewScriptObjectForClassId(int32_t classId)
{
    ORVEL_GUARD(g_ClassForClassId != nullptr,
                FormatString("No script class table is installed; no script object for class id %d", classId), nullptr);
    // Walk up to the nearest engine base that has a script class of its own;
    // the walk ends when the base is the root id 0.
    int32_t id = classId;
    do
    {
        if (ScriptClass klass = g_ClassForClassId(id))
            return NewScriptObject(klass);
        id = GetBaseClassId(id);
    } while (id > 0);
    return nullptr;
}

void RunScriptObjectConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    Durnex::RunDefaultConstructor(object, exception);
}

void RunDefaultConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    Durnex::RunDefaultConstructor(object, &exception);
    LogScriptException(exception, 0, nullptr);
}

ScriptingObjectPtr BoxScriptValue(ScriptClass valueClass, const void* value)
{
    return valueClass != nullptr ? Durnex::BoxValue(valueClass, value) : nullptr;
}

ScriptClass ScriptObjectClass(ScriptingObjectPtr object)
{
    return Durnex::ObjectClass(object);
}

bool ScriptObjectIsInstanceOf(ScriptingObjectPtr object, ScriptClass klass)
{
    return object != nullptr && klass != nullptr && Durnex::IsInstance(object, klass);
}

// ---- Strings ---------------------------------------------------------------
EngineString ScriptStringToUtf8(ScriptingStringPtr string)
{
    // Short texts convert on the stack: the result is the only block made.
    const ScopedScriptStringUtf8 text(string);
    return EngineString(text.View().data(), text.View().size());
}

bool LowerAsciiScriptString(ScriptingStringPtr string, char* out, size_t capacity, size_t& outLength)
{
    outLength = 0;
    const int32_t length = string != nullptr ? Durnex::StringLength(string) : 0;
    if (length <= 0)
        return true;
    const auto* units = reinterpret_cast<const UTF16*>(Durnex::StringChars(string));
    const size_t count = static_cast<size_t>(length);
    // Lowered up to the first unit that is not ASCII or is a NUL: nearly
    // every path is ASCII throughout, and a loop that may stop early is
    // quicker for paths of usual length than a vectorised one with its
    // set-up and tails.
    const size_t limit = count < capacity ? count : capacity;
    size_t end = 0;
    for (; end < limit; ++end)
    {
        const UTF16 unit = units[end];
        if (unit == 0 || unit >= 0x80)
            break;
        const UTF16 upper = static_cast<UTF16>(static_cast<UTF16>(unit - 'A') < 26);
        out[end] = static_cast<char>(unit + upper * ('a' - 'A'));
    }
    // The text ends at its first NUL. A unit past ASCII before it, or more
    // text than fits, is the caller's other way.
    if (end == count || units[end] == 0)
    {
        outLength = end;
        return true;
    }
    return false;
}

ScopedScriptStringUtf8::ScopedScriptStringUtf8(ScriptingStringPtr string)
{
    m_Inline[0] = '\0';
    const int32_t length = string != nullptr ? Durnex::StringLength(string) : 0;
    if (length <= 0)
        return;
    // The converter's bound: four bytes a unit (it takes no capacity), and
    // the closing NUL.
    const size_t capacity = static_cast<size_t>(length) * 4 + 1;
    if (capacity > kInlineBytes)
        m_Text = static_cast<char*>(AllocateWithLabel(capacity, 1, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    if (m_Text == nullptr)
    {
        m_Text = m_Inline;
        return;
    }
    const auto* units = reinterpret_cast<const UTF16*>(Durnex::StringChars(string));
    // Paths, names and keys are nearly always ASCII: one pass tells, one
    // narrows (both run as vector code); other text goes through the converter.
    UTF16 combined = 0;
    for (int32_t i = 0; i < length; ++i)
        combined |= units[i];
    if (combined < 0x80)
    {
        for (int32_t i = 0; i < length; ++i)
            m_Text[i] = static_cast<char>(units[i]);
        m_Size = static_cast<size_t>(length);
        m_Text[m_Size] = '\0';
        return;
    }
    Utf16ToUtf8(units, static_cast<size_t>(length), m_Text, m_Size);
    m_Text[m_Size] = '\0';
}

ScopedScriptStringUtf8::~ScopedScriptStringUtf8()
{
    if (m_Text != m_Inline)
        FreeWithLabel(m_Text, kMemTempAlloc);
}

ScriptingStringPtr NewScriptString(const char* utf8)
{
    return Durnex::NewString(utf8 != nullptr ? utf8 : "").Get();
}

ScriptingStringPtr NewScriptStringWithLength(const char* utf8, int32_t byteCount)
{
    if (utf8 == nullptr || byteCount <= 0)
        return Durnex::NewString("").Get();
    return Durnex::NewStringWithLength(utf8, byteCount).Get();
}

ScriptingStringPtr NewScriptStringFromUtf16(const char16_t* units, int32_t unitCount)
{
    if (units == nullptr || unitCount <= 0)
        return Durnex::NewString("").Get();
    return Durnex::NewStringUtf16(units, unitCount).Get();
}

// ---- Arrays ----------------------------------------------------------------
ScriptingArrayPtr NewScriptArray(ScriptClass elementClass, int32_t length)
{
    ORVEL_GUARD(elementClass != nullptr, "A script array was asked for without an element class", nullptr);
    return Durnex::NewArray(elementClass, length);
}

ScriptingArrayPtr NewScriptArrayToFill(ScriptClass elementClass, int32_t length)
{
    ORVEL_GUARD(elementClass != nullptr, "A script array was asked for without an element class", nullptr);
    return Durnex::NewArrayToFill(elementClass, length);
}

int32_t ScriptArrayLength(ScriptingArrayPtr array)
{
    return Durnex::ArrayLength(array);
}

void* ScriptArrayElementAddress(ScriptingArrayPtr array, int32_t index, int32_t elementSize)
{
    // Indices are the caller's to keep in range; a missing array is not.
    if (array == nullptr)
        return nullptr;
    return Durnex::ArrayElementAddress(array, index, elementSize);
}

void SetScriptArrayRef(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr value)
{
    ORVEL_GUARD(array != nullptr, "A reference was stored into a missing script array");
    Durnex::SetArrayReference(array, index, value);
}

ScriptingObjectPtr GetScriptArrayRef(ScriptingArrayPtr array, int32_t index)
{
    return array != nullptr ? Durnex::GetArrayReference(array, index) : nullptr;
}

// ---- Calls -----------------------------------------------------------------
ScriptingObjectPtr InvokeScriptMethod(ScriptMethodRef method, void* target, void** arguments, int32_t count,
                                      ScriptingExceptionPtr* exception, bool convertArguments)
{
    ScriptingExceptionPtr local = nullptr;
    if (exception == nullptr)
        exception = &local;
    *exception = nullptr;
    ORVEL_GUARD(!method.IsNull(), "A script method call was made without a method", nullptr);
    if (convertArguments)
        return Durnex::InvokeConverting(method.method, target, reinterpret_cast<System::Object**>(arguments), count, exception);
    // The runtime reads one entry per parameter: a shorter vector would be read past its end.
    if (count != ScriptMethodParamCount(method) || (count > 0 && arguments == nullptr))
    {
        *exception = Durnex::NewException(nullptr, "System.Reflection", "TargetParameterCountException", "Parameter count mismatch.");
        return nullptr;
    }
    return Durnex::Invoke(method.method, target, arguments, exception);
}

ScriptingObjectPtr InvokeParameterlessScriptMethod(ScriptMethodRef method, ScriptingObjectPtr target,
                                                   ScriptingExceptionPtr* exception)
{
    return Durnex::Invoke(method.method, target, nullptr, exception);
}
