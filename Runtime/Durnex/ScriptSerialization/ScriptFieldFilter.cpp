// Which script fields are serialized, and the nesting depth limit.
#include <cstdio>
#include <cstring>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
constexpr uint16_t kSkippedFieldAttributes = Durnex::kFieldStatic | Durnex::kFieldInitOnly | Durnex::kFieldNotSerialized;
// Kinds a script field never uses directly: char, int16, uint16, uint32, int64, uint64.
constexpr uint32_t kUnusedFieldKindMask = 0xEC8;

bool IsUnusedFieldKind(int32_t kind)
{
    return kind >= 0 && kind < 32 && ((kUnusedFieldKindMask >> kind) & 1) != 0;
}

// "Namespace::Name", or the bare name without a namespace.
std::string QualifiedClassName(ScriptClass klass)
{
    const char* nameSpace = ScriptClassNamespace(klass);
    const char* name = ScriptClassName(klass);
    std::string text;
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        text.append(nameSpace).append("::");
    text.append(name != nullptr ? name : "");
    return text;
}

void ReportDepthLimit(ScriptFieldCommandList& list, ScriptClass declaringClass)
{
    if (list.depthErrorReported)
        return;
    int32_t instanceId = 0;
    // The script asset lookup belongs to the main thread.
    if (CurrentThreadIsMainThread())
    {
        if (DurnexManager* manager = DurnexManagerInstance())
        {
            if (DurnexScript* script = manager->FindScriptForClass(declaringClass))
                instanceId = script->GetInstanceID();
        }
    }
    // Sized to the text, so a class name of any length fits.
    const char* const format =
        "Serialization depth limit exceeded at '%s'. There may be an object composition cycle in one or more of your serialized classes.";
    const std::string name = QualifiedClassName(declaringClass);
    std::string message(static_cast<size_t>(std::snprintf(nullptr, 0, format, name.c_str())), '\0');
    std::snprintf(message.data(), message.size() + 1, format, name.c_str());
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError, instanceId, 0);
    list.depthErrorReported = 1;
}
} // namespace

bool IsScriptArrayOrList(ScriptClass klass)
{
    if (klass == nullptr)
        return false;
    return ScriptTypeKind(ScriptClassType(klass)) == Durnex::kTypeSzArray || IsCorlibGenericList(klass);
}

bool IsCustomSerializableClass(const ScriptFieldDescriptor& descriptor)
{
    ScriptClass klass = descriptor.fieldClass;
    if (klass == nullptr || (ScriptClassFlags(klass) & Durnex::kClassSerializable) == 0)
        return false;
    if (ScriptClassIsAbstract(klass) || ScriptClassIsInterface(klass))
        return false;
    ScriptImage image = ScriptClassImage(klass);
    if (image == nullptr || image == ScriptRuntimeCorlib())
        return false;
    const DurnexManager* manager = DurnexManagerInstance();
    return manager != nullptr && manager->IndexOfAssemblyImage(image) != -1;
}

void FillScriptFieldInfo(ScriptFieldCommand& command, ScriptField field)
{
    ScriptType type = ScriptFieldType(field);
    command.field = field;
    command.name = ScriptFieldName(field);
    command.fieldClass = ScriptClassOfType(type);
    command.typeName = ScriptClassName(command.fieldClass);
    command.kind = ScriptTypeKind(type);
    command.offset = ScriptFieldOffset(field);
}

bool ScriptFieldTransfer::ShouldSerializeField(ScriptFieldCommandList& list, ScriptClass declaringClass, int32_t depth,
                                               ScriptFieldDescriptor& descriptor, const CommonScriptClasses& classes)
{
    descriptor.metaFlags = kScriptFieldMetaFlags;
    if ((descriptor.attributes & kSkippedFieldAttributes) != 0)
        return false;
    const int32_t kind = descriptor.kind;
    if (IsUnusedFieldKind(kind))
        return false;
    if (kind == Durnex::kTypeSzArray)
    {
        ScriptClass elementClass = ScriptTypeClassOrElementClass(descriptor.type);
        if (IsUnusedFieldKind(ScriptTypeKind(ScriptClassType(elementClass))))
            return false;
    }
    if (kind == Durnex::kTypeClass)
    {
        if (classes.multicastDelegate != nullptr && ScriptClassDerivesFrom(descriptor.fieldClass, classes.multicastDelegate))
            return false;
        // A class holding itself by value would nest without end; engine objects are references.
        if (descriptor.fieldClass == declaringClass &&
            (classes.engineObject == nullptr || !ScriptClassDerivesFrom(declaringClass, classes.engineObject)))
            return false;
    }
    if (depth >= kScriptFieldMaxDepth && (kind == Durnex::kTypeClass || IsScriptArrayOrList(descriptor.fieldClass)))
    {
        ReportDepthLimit(list, declaringClass);
        return false;
    }
    if (descriptor.name != nullptr && std::strchr(descriptor.name, '.') != nullptr)
        return false;
    if (IsPublicFieldAccess(descriptor.attributes))
        return true;
    if (classes.serializePrivateVariables != nullptr && ScriptClassHasAttribute(declaringClass, classes.serializePrivateVariables))
        return true;
    return classes.serializeField != nullptr && ScriptFieldHasAttribute(descriptor.field, classes.serializeField);
}

const CommonScriptClasses& ScriptFieldTransfer::CurrentCommonScriptClasses()
{
    if (ScriptingManager* manager = ScriptingManagerInstance())
        return manager->GetCommonClasses();
    static const CommonScriptClasses s_Empty;
    return s_Empty;
}
