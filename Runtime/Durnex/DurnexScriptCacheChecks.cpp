/*
 * Judges whether a script method has a shape the engine can call. CheckScriptMessageMethod settles
 * what the parameter count alone can decide and passes the one-parameter case to
 * AcceptsMessageParameter, while ValidateScriptMethodSignature compares a method with a given list
 * of classes. Both send their reason through LogScriptCacheProblem before they return false, so a
 * caller need not log again. No state is kept here: the common classes arrive as an argument,
 * except in the signature check, which asks the scripting manager for them.
 */
#include "Runtime/Durnex/DurnexScriptCacheChecks.h"
#include <cstdio>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexManager.h"

namespace
{
// An error entry that is kept apart from plain script errors.
constexpr int kScriptCacheLogMode = 0x804;

// Runtime names are null for a missing class or method.
const char* NameOrEmpty(const char* name)
{
    return name != nullptr ? name : "";
}

ScriptClass ParameterClass(ScriptMethodRef method, int32_t index)
{
    return ScriptClassOfType(ScriptMethodParamType(method, index));
}

bool IsClassIdCode(int32_t code)
{
    // The sign is tested before the cast, since a negative code would turn into a large unsigned
    // number. Zero is refused as well.
    return code > 0 && static_cast<uint32_t>(code) < kClassIdCount;
}

bool AcceptsMessageParameter(ScriptClass parameter, const MessageIdentifier& message, const CommonScriptClasses& common)
{
    if (parameter == nullptr)
        return false;
    const int32_t code = message.parameter;
    // The lookup runs in the image that holds engineObject, so it needs that class to be loaded. A
    // class that is not found cannot match, because parameter is known to be non-null here. A
    // mismatch does not refuse the method; the tests below still get their turn.
    if (message.scriptParameterClassName != nullptr && message.scriptParameterClassName[0] != '\0' &&
        common.engineObject != nullptr &&
        parameter == FindScriptClassInImage(ScriptClassImage(common.engineObject), "OrvelEngine", message.scriptParameterClassName))
        return true;
    if (parameter == common.systemObject)
        return true;
    if (code == MessageIdentifier::kCollision2DParameter && parameter == common.collision2D)
        return true;
    if (code == MessageIdentifier::kCollisionParameter && parameter == common.collision)
        return true;
    if (IsClassIdCode(code))
    {
        // The test runs from the parameter's native class to the message's: a handler may declare
        // a class derived from the one the message names, but a base of it fails here. A negative
        // result means there is no native class to compare.
        const int32_t mapped = GetNativeClassIdForScriptClass(parameter);
        if (mapped >= 0 && IsClassDerivedFrom(mapped, code))
            return true;
    }
    // With this code any parameter class is accepted, whatever its type.
    if (code == MessageIdentifier::kScriptObjectParameter)
        return true;
    return (code == MessageIdentifier::kBoolParameter && parameter == common.boolean) ||
           (code == MessageIdentifier::kIntParameter && parameter == common.int32) ||
           (code == MessageIdentifier::kFloatParameter && parameter == common.single);
}

// The type a rejected message parameter should have had; "" when there is
// no single class to name.
std::string ExpectedMessageParameterName(const MessageIdentifier& message)
{
    // Follows the order of the tests in AcceptsMessageParameter, so a class name given by the
    // message wins over its parameter code.
    if (message.scriptParameterClassName != nullptr && message.scriptParameterClassName[0] != '\0')
        return message.scriptParameterClassName;
    if (message.parameter == MessageIdentifier::kCollision2DParameter)
        return "Collision2D";
    if (message.parameter == MessageIdentifier::kCollisionParameter)
        return "Collision";
    if (IsClassIdCode(message.parameter))
        return ClassIdToName(message.parameter);
    return std::string();
}
} // namespace

void LogScriptCacheProblem(const std::string& message, Object* context)
{
    const DurnexManager* manager = DurnexManagerInstance();
    LogMessage(message.c_str(), 0, "", 0, kScriptCacheLogMode, context != nullptr ? context->GetInstanceID() : 0,
               manager != nullptr ? manager->GetInstanceID() : 0);
}

bool IsCoroutineScriptMethod(ScriptMethodRef method, const CommonScriptClasses& common)
{
    // Compares for identity, so a return type that merely implements the enumerator does not
    // count. The null test keeps a method without a return class from matching an enumerator class
    // that was not loaded.
    return common.iEnumerator != nullptr && ScriptClassOfType(ScriptMethodReturnType(method)) == common.iEnumerator;
}

bool ValidateScriptMethodSignature(ScriptMethodRef method, ScriptClass klass, const ScriptClass* expectedTypes, int count,
                                   Object* context)
{
    const char* className = NameOrEmpty(ScriptClassName(klass));
    const char* methodName = NameOrEmpty(ScriptMethodName(method));
    // The count is settled first because the loop below uses one index for both the method's
    // parameters and expectedTypes.
    if (ScriptMethodParamCount(method) != count)
    {
        const std::string prefix = FormatString("Script error (%s): %s.\n", className, methodName);
        LogScriptCacheProblem(FormatString("%sThe function must have exactly %i parameters.\n%s", prefix.c_str(), count,
                                         "The function will be ignored."),
                              context);
        return false;
    }

    const ScriptingManager* manager = ScriptingManagerInstance();
    const ScriptClass systemObject = manager != nullptr ? manager->GetCommonClasses().systemObject : nullptr;
    for (int i = 0; i < count; ++i)
    {
        const ScriptClass parameter = ParameterClass(method, i);
        // The expected class must derive from the declared one, not the reverse: a wider parameter
        // can take the value, a narrower one is refused. The null test comes first so that a
        // parameter without a class cannot equal a null systemObject.
        if (parameter != nullptr && (parameter == systemObject || ScriptClassDerivesFrom(expectedTypes[i], parameter)))
            continue;

        // The first bad parameter ends the check, so a method gets one entry however many
        // parameters are wrong. The text lists the whole expected signature, for two types as "A
        // and B".
        std::string message = FormatString("Script error(%s): %s.\n", className, methodName);
        message += "The function parameters have to be of type: ";
        for (int t = 0; t < count; ++t)
        {
            if (t > 0)
                message += " and ";
            message += NameOrEmpty(ScriptClassName(expectedTypes[t]));
        }
        message += ".\nThe function will be ignored.";
        LogScriptCacheProblem(message, context);
        return false;
    }
    return true;
}

bool CheckScriptMessageMethod(ScriptMethodRef method, const MessageIdentifier& message, const CommonScriptClasses& common,
                              Object* context)
{
    const std::string prefix = std::string("Script error: ") + (message.name != nullptr ? message.name : "") + "\n";
    const char* suffix = "The message will be ignored.";
    const int32_t count = ScriptMethodParamCount(method);
    if (count >= 2)
    {
        LogScriptCacheProblem(prefix + "The message must have 0 or 1 parameters.\n" + suffix, context);
        return false;
    }
    if (count == 0)
        return true;
    // This has to come before the type test, which would accept a System.Object parameter even for
    // a message that carries nothing.
    if (message.parameter == MessageIdentifier::kNoParameter)
    {
        LogScriptCacheProblem(prefix + "The message may not have any parameters.\n" + suffix, context);
        return false;
    }
    if (AcceptsMessageParameter(ParameterClass(method, 0), message, common))
        return true;
    LogScriptCacheProblem(prefix + "This message parameter has to be of type: " + ExpectedMessageParameterName(message) + "\n" +
                              suffix,
                          context);
    return false;
}
