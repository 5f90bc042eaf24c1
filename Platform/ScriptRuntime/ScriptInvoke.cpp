// Calling script methods through their generated invokers. A script
// exception never leaves Invoke: it lands in the caller's slot.
#include <cxxabi.h>
#include <exception>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptAppDomain.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptStackFrames.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex
{
namespace
{
System::Object* Failure(System::Object** slot, Class* exceptionClass, const std::string& message)
{
    System::Exception* exception = NewExceptionOfClass(exceptionClass, message.c_str());
    *slot = exception != nullptr ? exception : Defaults().outOfMemoryInstance;
    return nullptr;
}

// The per-frame case: a cached method called on an object of its own class
// goes straight to the invoker, without the checks of the general path.
inline bool IsDirectCall(const Method* method, const void* target)
{
    return method != nullptr && method->directInstanceCall && target != nullptr &&
           ObjectClass(static_cast<const System::Object*>(target)) == method->klass;
}

// Calls the generated invoker; a script exception lands in the slot.
__attribute__((always_inline)) inline System::Object* CallInvoker(const Method* callee, void* target, void** args,
                                                                 System::Object** exception)
{
    try
    {
        const Detail::ScriptFrameScope frame(callee);
        return callee->invoker(callee, target, args);
    }
    catch (...)
    {
        *exception = CaughtInvokeException(callee);
    }
    return nullptr;
}

// Everything but an instance method called on an object of its own class.
__attribute__((noinline)) System::Object* InvokeChecked(const Method* method, void* target, void** args, System::Object** exception)
{
    ORVEL_GUARD(method != nullptr, "Invoke was given no method", nullptr);
    const Method* callee = method;
    Class* klass = method->klass;
    if ((method->flags & kMethodStatic) != 0)
    {
        if (klass->initState.load(std::memory_order_acquire) != kClassInitDone && !RunClassConstructor(klass, exception))
            return nullptr;
    }
    else
    {
        if (target == nullptr)
            return Failure(exception, Defaults().nullReference, "Object reference not set to an instance of an object");
        if (!klass->IsValueType())
        {
            Class* targetClass = ObjectClass(static_cast<System::Object*>(target));
            if (targetClass != klass && !ClassDerivesFrom(targetClass, klass))
                return Failure(exception, Defaults().argument,
                               FormatString("Object of type '%s' does not match the target type '%s'.", targetClass->fullName.c_str(),
                                            klass->fullName.c_str()));
            if (callee->invoker == nullptr)
                callee = ClassVirtualMethod(targetClass, const_cast<Method*>(method));
        }
    }
    if (callee->invoker == nullptr)
        return Failure(exception, Defaults().executionEngine,
                       FormatString("The method %s::%s has no compiled code.", callee->klass->fullName.c_str(), callee->name.c_str()));
    return CallInvoker(callee, target, args, exception);
}

// A call whose caller takes no exception: what it raises is unhandled.
__attribute__((noinline)) System::Object* InvokeUncaught(const Method* method, void* target, void** args)
{
    System::Object* raised = nullptr;
    System::Object* result = Invoke(method, target, args, &raised);
    if (raised != nullptr)
        RaiseUnhandledException(raised);
    return result;
}
} // namespace

System::Object* CaughtInvokeException(const Method* callee)
{
    System::Object* exception = nullptr;
    try
    {
        throw;
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        exception = wrapper.Exception();
        Detail::NoteStackFrame(exception, callee);
    }
    catch (abi::__forced_unwind&)
    {
        throw; // thread cancellation must keep unwinding
    }
    catch (const std::exception& native)
    {
        Failure(&exception, Defaults().executionEngine,
                FormatString("A native exception escaped the script method %s::%s: %s", callee->klass->fullName.c_str(),
                             callee->name.c_str(), native.what()));
    }
    catch (...)
    {
        Failure(&exception, Defaults().executionEngine,
                FormatString("An unknown native exception escaped the script method %s::%s", callee->klass->fullName.c_str(),
                             callee->name.c_str()));
    }
    return exception;
}

Invoker DirectInvoker(const Method* method, const System::Object* target)
{
    // Invoke's fast path, decided once: an object's class never changes.
    if (IsDirectCall(method, target))
        return method->invoker;
    return nullptr;
}

Invoker DirectStaticInvoker(const Method* method)
{
    if (method == nullptr || (method->flags & kMethodStatic) == 0 || method->invoker == nullptr)
        return nullptr;
    if (method->klass->initState.load(std::memory_order_acquire) != kClassInitDone)
        return nullptr;
    return method->invoker;
}

System::Object* InvokeDirect(const Method* method, void* target, void** args, System::Object** exception)
{
    *exception = nullptr;
    return CallInvoker(method, target, args, exception);
}

System::Object* Invoke(const Method* method, void* target, void** args, System::Object** exception)
{
    if (exception == nullptr)
        return InvokeUncaught(method, target, args);
    *exception = nullptr;
    if (IsDirectCall(method, target))
        return CallInvoker(method, target, args, exception);
    return InvokeChecked(method, target, args, exception);
}

System::Object* InvokeConverting(const Method* method, void* target, System::Object** args, int32_t count,
                                 System::Object** exception)
{
    bool rejected = false;
    if (exception != nullptr)
        return Detail::InvokeConvertingChecked(method, target, args, count, exception, rejected);
    System::Object* raised = nullptr;
    System::Object* result = Detail::InvokeConvertingChecked(method, target, args, count, &raised, rejected);
    if (raised != nullptr)
        RaiseUnhandledException(raised);
    return result;
}

System::Object* Detail::InvokeConvertingChecked(const Method* method, void* target, System::Object** args, int32_t count,
                                                System::Object** exception, bool& rejected)
{
    rejected = true;
    System::Object* local = nullptr;
    if (exception == nullptr)
        exception = &local;
    *exception = nullptr;
    ORVEL_GUARD(method != nullptr, "InvokeConverting was given no method", nullptr);
    if (count != static_cast<int32_t>(method->params.size()) || (count > 0 && args == nullptr))
        return Failure(exception, Defaults().targetParameterCount, "Parameter count mismatch.");

    // The converted pointers may be the only references to fresh zero boxes:
    // keep them where the collector looks (the stack, or a scanned block).
    void* onStack[16];
    void** converted = onStack;
    if (count > 16)
    {
        converted = static_cast<void**>(Gc::AllocateScanned(sizeof(void*) * static_cast<size_t>(count)));
        if (converted == nullptr)
            return Failure(exception, Defaults().outOfMemory, "Out of memory.");
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const Type* param = method->params[static_cast<size_t>(i)];
        Class* paramClass = param->klass;
        System::Object*& arg = args[i];
        if (!paramClass->IsValueType())
        {
            if (arg != nullptr && !IsInstance(arg, paramClass))
                return Failure(exception, Defaults().argument,
                               FormatString("Object of type '%s' cannot be converted to type '%s'.", ObjectClass(arg)->fullName.c_str(),
                                            paramClass->fullName.c_str()));
            // A by-reference parameter writes its new reference into the vector.
            converted[i] = param->byRef ? static_cast<void*>(&arg) : static_cast<void*>(arg);
            continue;
        }
        if (arg == nullptr)
        {
            // A zero value; by reference, the box it lives in is handed back.
            System::Object* zero = BoxValue(paramClass, nullptr);
            if (zero == nullptr)
                return Failure(exception, Defaults().outOfMemory, "Out of memory.");
            if (param->byRef)
                arg = zero;
            converted[i] = UnboxData(zero);
            continue;
        }
        Class* argClass = ObjectClass(arg);
        const bool compatible = argClass == paramClass || (argClass->enumBase != nullptr && argClass->enumBase == paramClass) ||
                                (paramClass->enumBase != nullptr && paramClass->enumBase == argClass);
        if (!compatible)
            return Failure(exception, Defaults().argument,
                           FormatString("Object of type '%s' cannot be converted to type '%s'.", argClass->fullName.c_str(),
                                        paramClass->fullName.c_str()));
        // The box's own data: by-reference writes land in the caller's box.
        converted[i] = UnboxData(arg);
    }

    void* callTarget = target;
    if (target != nullptr && (method->flags & kMethodStatic) == 0 && method->klass->IsValueType())
    {
        System::Object* box = static_cast<System::Object*>(target);
        if (ObjectClass(box) != method->klass)
            return Failure(exception, Defaults().argument, "Object does not match target type.");
        callTarget = UnboxData(box);
    }
    rejected = false;
    return Invoke(method, callTarget, converted, exception);
}
} // namespace Durnex
