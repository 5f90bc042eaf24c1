// Calls by name (SendMessage, Invoke, the first start) and the engine
// messages a script component receives through its method cache.
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptMethodNameCache.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
// Element kinds of script types (the runtime's type codes).
enum TypeKind : int32_t
{
    kKindBoolean = 2,
    kKindInt32 = 8,
    kKindFloat32 = 12,
    kKindFloat64 = 13,
    kKindString = 14,
    kKindValueType = 17,
    kKindClass = 18,
    kKindObject = 28,
};

DurnexBehaviour::ScriptCollisionMaker s_MakeCollision = nullptr;
DurnexBehaviour::ScriptCollisionMaker s_MakeCollision2D = nullptr;

// A boxed value's data follows the object header.
void* BoxedValue(ScriptingObjectPtr box)
{
    return reinterpret_cast<uint8_t*>(box) + kScriptObjectHeaderSize;
}

// The argument converted for a one-parameter method; false when no direct
// conversion exists (the reflective call decides then). `storage` holds a
// converted primitive until the call returns.
bool PushConvertedArgument(ScriptArgumentList& arguments, ScriptType parameterType, ScriptingObjectPtr argument,
                           double& storage)
{
    const int32_t parameterKind = ScriptTypeKind(parameterType);
    ScriptClass argumentClass = ScriptObjectClass(argument);
    const int32_t argumentKind = ScriptTypeKind(ScriptClassType(argumentClass));
    if (parameterKind >= kKindBoolean && parameterKind <= kKindFloat64)
    {
        if (argumentKind == parameterKind)
            return arguments.PushValuePointer(BoxedValue(argument));
        const void* value = BoxedValue(argument);
        if (parameterKind == kKindFloat64 && (argumentKind == kKindFloat32 || argumentKind == kKindInt32))
        {
            storage = argumentKind == kKindFloat32 ? static_cast<double>(*static_cast<const float*>(value))
                                                   : static_cast<double>(*static_cast<const int32_t*>(value));
            return arguments.PushValuePointer(&storage);
        }
        if (parameterKind == kKindFloat32 && (argumentKind == kKindFloat64 || argumentKind == kKindInt32))
        {
            const float converted = argumentKind == kKindFloat64 ? static_cast<float>(*static_cast<const double*>(value))
                                                                 : static_cast<float>(*static_cast<const int32_t*>(value));
            std::memcpy(&storage, &converted, sizeof(converted));
            return arguments.PushValuePointer(&storage);
        }
        if (parameterKind == kKindInt32 && (argumentKind == kKindFloat64 || argumentKind == kKindFloat32))
        {
            const double source = argumentKind == kKindFloat64 ? *static_cast<const double*>(value)
                                                               : static_cast<double>(*static_cast<const float*>(value));
            // Out of range (or NaN) has no int32 value: leave it to reflection.
            if (!(std::fabs(source) < 2147483648.0))
                return false;
            const int32_t converted = static_cast<int32_t>(std::trunc(source));
            std::memcpy(&storage, &converted, sizeof(converted));
            return arguments.PushValuePointer(&storage);
        }
        return false;
    }
    switch (parameterKind)
    {
        case kKindString:
            return argumentKind == kKindString && arguments.PushObject(argument);
        case kKindValueType:
            return argumentClass == ScriptClassOfType(parameterType) && arguments.PushValuePointer(BoxedValue(argument));
        case kKindClass:
            return ScriptClassDerivesFrom(argumentClass, ScriptClassOfType(parameterType)) && arguments.PushObject(argument);
        case kKindObject:
            return arguments.PushObject(argument);
        default:
            return false;
    }
}

bool IsEnabledOnlyMessage(int messageId)
{
    const MessageIdentifier& record = GetMessageRegistry().MessageRecord(messageId);
    return (record.options & MessageIdentifier::kDontSendToDisabledScripts) != 0;
}

// The message's native argument as a script argument.
void PushMessageArgument(ScriptArgumentList& arguments, const MessageData& data)
{
    switch (data.type)
    {
        case MessageIdentifier::kNoParameter:
            return;
        case MessageIdentifier::kIntParameter:
            arguments.PushInt(data.GetInt());
            return;
        case MessageIdentifier::kBoolParameter:
            arguments.PushBool(data.GetBool());
            return;
        case MessageIdentifier::kFloatParameter:
            arguments.PushFloat(data.GetFloat());
            return;
        case MessageIdentifier::kScriptObjectParameter:
            arguments.PushObject(data.scriptObject);
            return;
        case MessageIdentifier::kCollisionParameter:
            arguments.PushObject(s_MakeCollision != nullptr ? s_MakeCollision(data.GetPointer<void>()) : nullptr);
            return;
        case MessageIdentifier::kCollision2DParameter:
            arguments.PushObject(s_MakeCollision2D != nullptr ? s_MakeCollision2D(data.GetPointer<void>()) : nullptr);
            return;
        default:
            arguments.PushObject(GetOrCreateScriptObject(data.GetPointer<Object>()));
            return;
    }
}

struct InterestBit
{
    uint32_t bit;
    const char* message;
};
constexpr InterestBit kInterestBits[] = {
    {1, "OnCollisionStay"},
    {2, "OnCollisionEnter"},
    {2, "OnCollisionExit"},
    {16, "OnWillRenderObject"},
    {64, "OnAnimatorMove"},
    {128, "OnAnimatorIK"},
    {256, "OnCollisionEnter2D"},
    {256, "OnCollisionExit2D"},
    {256, "OnCollisionStay2D"},
};
} // namespace

ScriptMethodRef DurnexBehaviour::FindScriptMethod(const char* name) const
{
    if (GetInstance() == nullptr || name == nullptr)
        return ScriptMethodRef();
    return FindScriptMethodByNameCached(GetScriptClass(), name, kScriptMethodInstanceOnly);
}

ScriptMethodRef DurnexBehaviour::FindScriptMethod(const ScriptMethodNameKey& name) const
{
    if (GetInstance() == nullptr)
        return ScriptMethodRef();
    return FindScriptMethodByNameCached(GetScriptClass(), name, kScriptMethodInstanceOnly);
}

bool DurnexBehaviour::CallMethodByNameNoArgs(const char* name)
{
    if (GetInstance() == nullptr || name == nullptr)
        return false;
    ScriptMethodRef method = FindScriptMethodByNameCached(GetScriptClass(), name, kScriptMethodNoParameters);
    if (method.IsNull())
        return false;
    ScriptingInvocationNoArgs invocation(method);
    invocation.target = GetInstance();
    invocation.contextInstanceId = GetInstanceID();
    invocation.logException = true;
    invocation.Call();
    return true;
}

ScriptingObjectPtr DurnexBehaviour::CallMethodWithArgument(ScriptMethodRef method, ScriptingObjectPtr argument,
                                                           ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    if (exception == nullptr)
        exception = &local;
    *exception = nullptr;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || method.IsNull())
        return nullptr;

    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.contextInstanceId = GetInstanceID();
    invocation.logException = false;

    const int32_t parameterCount = ScriptMethodParamCount(method);
    if (parameterCount == 0)
        return invocation.CallWithException(exception);

    const char* methodName = ScriptMethodName(method);
    if (argument == nullptr || parameterCount >= 2)
    {
        const std::string firstLine =
            FormatString("Failed to call function %s of class %s\n", methodName, ScriptClassNameOrEmpty().c_str());
        const std::string reason =
            argument == nullptr
                ? FormatString("Calling function %s with no parameters but the function requires %d.", methodName, parameterCount)
                : FormatString("Calling function %s with 1 parameter but the function requires %d.", methodName, parameterCount);
        ErrorStringObject(firstLine + reason, GetInstanceID());
        return nullptr;
    }

    double storage = 0.0;
    if (PushConvertedArgument(invocation.arguments, ScriptMethodParamType(method, 0), argument, storage))
        return invocation.CallWithException(exception);

    // No direct conversion: the reflective call converts or raises.
    ScriptingManager* manager = ScriptingManagerInstance();
    ScriptMethodRef invokeMember = manager != nullptr ? manager->GetCommonClasses().setupCoroutineInvokeMember : ScriptMethodRef();
    ORVEL_GUARD_OBJECT(
        !invokeMember.IsNull(),
        FormatString("Failed to call function %s of class %s\n", methodName, ScriptClassNameOrEmpty().c_str()) +
            "The argument does not match the parameter and no reflective call is available.",
        GetInstanceID(), nullptr);
    ScriptingInvocation reflective(invokeMember);
    reflective.target = nullptr;
    reflective.contextInstanceId = GetInstanceID();
    reflective.logException = false;
    reflective.arguments.PushObject(instance);
    reflective.arguments.PushString(methodName);
    reflective.arguments.PushObject(argument);
    return reflective.CallWithException(exception);
}

ScriptingObjectPtr DurnexBehaviour::CallMethodMaybeCoroutine(ScriptMethodRef method, ScriptingObjectPtr argument,
                                                             Coroutine** started)
{
    if (started != nullptr)
        *started = nullptr;
    ScriptingExceptionPtr exception = nullptr;
    const InstanceID instanceId = GetInstanceID();
    ScriptingObjectPtr instance = GetInstance();
    ScriptingObjectPtr result = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptException(exception, instanceId, nullptr);
        return nullptr;
    }
    // The method may have destroyed this behaviour.
    if (instance == nullptr || GetScriptObjectNativePtr(instance) == nullptr)
        return result;
    Coroutine* coroutine = TryStartCoroutineForMethod(method, result);
    if (started != nullptr)
        *started = coroutine;
    return result;
}

bool DurnexBehaviour::CanHandleMessage(Object* receiver, int messageId, MessageData&)
{
    DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(receiver);
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr || behaviour->m_Cache == nullptr)
        return false;
    return behaviour->m_Cache->HasMethod(kFixedScriptMethodSlots + messageId);
}

void DurnexBehaviour::HandleMessage(Object* receiver, int messageId, MessageData& data)
{
    DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(receiver);
    if (!CanHandleMessage(receiver, messageId, data))
        return;
    if (!behaviour->GetEnabled() && IsEnabledOnlyMessage(messageId))
        return;
    ScriptMethodRef method = behaviour->m_Cache->GetMessageMethod(messageId);
    ScriptingInvocation invocation(method);
    invocation.target = behaviour->GetInstance();
    invocation.contextInstanceId = behaviour->GetInstanceID();
    invocation.logException = true;

    if (data.type == MessageIdentifier::kScriptObjectParameter && data.scriptObject != nullptr &&
        ScriptMethodParamCount(method) > 0)
    {
        ScriptClass parameterClass = ScriptClassOfType(ScriptMethodParamType(method, 0));
        ScriptClass objectClass = ScriptObjectClass(data.scriptObject);
        ORVEL_GUARD_OBJECT(!(parameterClass != nullptr && !ScriptClassDerivesFrom(objectClass, parameterClass)),
                           FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                        ScriptMethodName(method), ScriptClassName(parameterClass),
                                        ScriptClassName(objectClass)),
                           behaviour->GetInstanceID());
    }
    PushMessageArgument(invocation.arguments, data);
    // A handler without a parameter ignores the argument.
    invocation.TrimArgumentsToParameters();
    ScriptingObjectPtr instance = invocation.target;
    ScriptingObjectPtr result = invocation.Call();
    // A handler that returns an enumerator runs as a coroutine, unless it
    // destroyed its behaviour.
    if (invocation.exception == nullptr && result != nullptr && GetScriptObjectNativePtr(instance) != nullptr)
        behaviour->TryStartCoroutineForMethod(method, result);
}

uint32_t DurnexBehaviour::GetMessageInterestMask()
{
    if (GetInstance() == nullptr || m_Cache == nullptr || !HasMessageRegistry())
        return 0;
    const MessageRegistry& registry = GetMessageRegistry();
    uint32_t mask = 0;
    for (const InterestBit& entry : kInterestBits)
    {
        const int messageId = registry.MessageIDFromName(entry.message);
        if (messageId >= 0 && m_Cache->HasMethod(kFixedScriptMethodSlots + messageId))
            mask |= entry.bit;
    }
    return mask;
}

void DurnexBehaviour::InitializeMessageHandling()
{
    RegisterScriptMessageForwarder(kClassID, &HandleMessage, &CanHandleMessage);
}

void DurnexBehaviour::SetScriptCollisionMakers(ScriptCollisionMaker make3D, ScriptCollisionMaker make2D)
{
    s_MakeCollision = make3D;
    s_MakeCollision2D = make2D;
}

DurnexBehaviour::ScriptCollisionMaker DurnexBehaviour::GetScriptCollisionMaker3D()
{
    return s_MakeCollision;
}

DurnexBehaviour::ScriptCollisionMaker DurnexBehaviour::GetScriptCollisionMaker2D()
{
    return s_MakeCollision2D;
}
