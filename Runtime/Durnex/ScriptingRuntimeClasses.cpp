// Classes, type records, methods and fields: plain reads of the runtime's
// metadata.
#include <cstdlib>
#include <cstring>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

bool IsPublicFieldAccess(uint32_t fieldFlags)
{
    return (fieldFlags & 0xF) == Durnex::kFieldPublic;
}

// ---- Classes and types ----------------------------------------------------
ScriptClass GetScriptClassFromTypeObject(ScriptingObjectPtr typeObject)
{
    if (typeObject == nullptr)
        return nullptr;
    return Durnex::ClassFromTypeObject(typeObject);
}

const char* ScriptClassName(ScriptClass klass)
{
    return Durnex::ClassName(klass);
}

const char* ScriptClassNamespace(ScriptClass klass)
{
    return Durnex::ClassNamespace(klass);
}

ScriptClass ScriptClassParent(ScriptClass klass)
{
    return Durnex::ClassParent(klass);
}

ScriptImage ScriptClassImage(ScriptClass klass)
{
    return Durnex::ClassImage(klass);
}

const char* ScriptClassAssemblyName(ScriptClass klass)
{
    return Durnex::ClassAssemblyName(klass);
}

ScriptType ScriptClassType(ScriptClass klass)
{
    return Durnex::ClassType(klass);
}

ScriptClass ScriptClassOfType(ScriptType type)
{
    return Durnex::TypeClass(type);
}

ScriptClass ScriptTypeClassOrElementClass(ScriptType type)
{
    return Durnex::TypeClassOrElementClass(type);
}

int32_t ScriptTypeKind(ScriptType type)
{
    return type != nullptr ? static_cast<int32_t>(Durnex::TypeKindOf(type)) : 0;
}

char* ScriptTypeName(ScriptType type)
{
    return type != nullptr ? Durnex::TypeName(type) : nullptr;
}

void FreeScriptTypeName(char* name)
{
    if (name != nullptr)
        Durnex::Free(name);
}

EngineString ScriptTypeNameString(ScriptType type)
{
    char* name = ScriptTypeName(type);
    EngineString result(name != nullptr ? name : "");
    FreeScriptTypeName(name);
    return result;
}

ScriptingObjectPtr ScriptClassTypeObject(ScriptClass klass)
{
    return klass != nullptr ? reinterpret_cast<ScriptingObjectPtr>(Durnex::ClassTypeObject(klass)) : nullptr;
}

uint32_t ScriptClassFlags(ScriptClass klass)
{
    return Durnex::ClassFlags(klass);
}

bool ScriptClassIsAbstract(ScriptClass klass)
{
    return Durnex::ClassIsAbstract(klass);
}

bool ScriptClassIsInterface(ScriptClass klass)
{
    return Durnex::ClassIsInterface(klass);
}

bool ScriptClassIsValueType(ScriptClass klass)
{
    return Durnex::ClassIsValueType(klass);
}

bool ScriptClassIsEnum(ScriptClass klass)
{
    return Durnex::ClassIsEnum(klass);
}

bool ScriptClassIsGenericDefinition(ScriptClass klass)
{
    return Durnex::ClassIsGenericDefinition(klass);
}

ScriptType ScriptEnumBaseType(ScriptClass klass)
{
    return Durnex::EnumBaseType(klass);
}

int32_t ScriptClassInstanceSize(ScriptClass klass)
{
    return Durnex::ClassInstanceSize(klass);
}

int32_t ScriptClassArrayElementSize(ScriptClass klass)
{
    return Durnex::ClassArrayElementSize(klass);
}

ScriptClass ScriptArrayClass(ScriptClass elementClass, int32_t rank)
{
    return elementClass != nullptr ? Durnex::ArrayClass(elementClass, rank) : nullptr;
}

int32_t ScriptArrayClassElementSize(ScriptClass arrayClass)
{
    return Durnex::ArrayClassElementSize(arrayClass);
}

bool ScriptClassDerivesFrom(ScriptClass klass, ScriptClass base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    // Most asks are of the object's own class.
    if (klass == base)
        return true;
    return Durnex::ClassDerivesFrom(klass, base);
}

namespace
{
bool InterfaceNameMatches(ScriptClass interfaceClass, const char* name)
{
    const char* shortName = Durnex::ClassName(interfaceClass);
    if (shortName == nullptr)
        return false;
    if (std::strcmp(shortName, name) == 0)
        return true;
    const char* nameSpace = Durnex::ClassNamespace(interfaceClass);
    if (nameSpace == nullptr || nameSpace[0] == '\0')
        return false;
    const size_t spaceLength = std::strlen(nameSpace);
    return std::strncmp(name, nameSpace, spaceLength) == 0 && name[spaceLength] == '.' &&
           std::strcmp(name + spaceLength + 1, shortName) == 0;
}

ScriptClass FindInterfaceAmong(ScriptClass klass, const char* name, int depth)
{
    // Interfaces extending interfaces form a shallow tree; the bound keeps
    // a malformed cycle from recursing without end.
    if (klass == nullptr || depth > 16)
        return nullptr;
    int32_t cursor = 0;
    while (ScriptClass interfaceClass = Durnex::ClassInterfaces(klass, &cursor))
    {
        if (InterfaceNameMatches(interfaceClass, name))
            return interfaceClass;
        if (ScriptClass inner = FindInterfaceAmong(interfaceClass, name, depth + 1))
            return inner;
    }
    return nullptr;
}
} // namespace

ScriptClass FindImplementedInterfaceNamed(ScriptClass klass, const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    for (ScriptClass c = klass; c != nullptr; c = Durnex::ClassParent(c))
        if (ScriptClass found = FindInterfaceAmong(c, name, 0))
            return found;
    return nullptr;
}

bool ScriptClassHasAttribute(ScriptClass klass, ScriptClass attributeClass)
{
    return Durnex::ClassHasAttribute(klass, attributeClass);
}

int32_t ScriptClassAttributeCount(ScriptClass klass)
{
    return Durnex::ClassAttributeCount(klass);
}

ScriptingObjectPtr ScriptClassAttributeAt(ScriptClass klass, int32_t index)
{
    return Durnex::ClassAttributeAt(klass, index);
}

ScriptClass FindScriptClassInImage(ScriptImage image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    return Durnex::FindClass(image, nameSpace != nullptr ? nameSpace : "", name);
}

bool IsCorlibGenericList(ScriptClass klass)
{
    return Durnex::IsCorlibGenericList(klass);
}

ScriptField GenericListItemsField(ScriptClass klass)
{
    return Durnex::GenericListItemsField(klass);
}

// ---- Methods ------------------------------------------------------------------
ScriptMethodRef FindScriptMethodInClass(ScriptClass klass, const char* name, int32_t parameterCount, int32_t flags)
{
    if (klass == nullptr || name == nullptr)
        return ScriptMethodRef();
    return MakeScriptMethodRef(Durnex::FindMethod(klass, name, parameterCount, flags));
}

void CollectScriptMethods(ScriptClass klass, std::vector<ScriptMethodRef>& methods)
{
    if (klass == nullptr)
        return;
    int32_t cursor = 0;
    while (Durnex::Method* method = Durnex::ClassMethods(klass, &cursor))
        methods.push_back(MakeScriptMethodRef(method));
}

const char* ScriptMethodName(ScriptMethodRef method)
{
    return Durnex::MethodName(method.method);
}

int32_t ScriptMethodParamCount(ScriptMethodRef method)
{
    return Durnex::MethodParamCount(method.method);
}

ScriptType ScriptMethodParamType(ScriptMethodRef method, int32_t index)
{
    if (index < 0 || index >= ScriptMethodParamCount(method))
        return nullptr;
    return Durnex::MethodParamType(method.method, index);
}

ScriptType ScriptMethodReturnType(ScriptMethodRef method)
{
    return Durnex::MethodReturnType(method.method);
}

ScriptClass ScriptMethodClass(ScriptMethodRef method)
{
    return Durnex::MethodClass(method.method);
}

bool ScriptMethodIsInstance(ScriptMethodRef method)
{
    return Durnex::MethodIsInstance(method.method);
}

bool ScriptMethodHasAttribute(ScriptMethodRef method, ScriptClass attributeClass)
{
    return Durnex::MethodHasAttribute(method.method, attributeClass);
}

ScriptMethodRef ScriptObjectVirtualMethod(ScriptingObjectPtr object, ScriptMethodRef method)
{
    if (object == nullptr || method.IsNull())
        return ScriptMethodRef();
    return MakeScriptMethodRef(Durnex::ObjectVirtualMethod(object, method.method));
}

int32_t GetScriptMethodParameterCount(ScriptMethodRef method)
{
    return ScriptMethodParamCount(method);
}

ScriptType GetScriptMethodParameterType(ScriptMethodRef method, int32_t index)
{
    return ScriptMethodParamType(method, index);
}

ScriptClass GetScriptObjectClass(ScriptingObjectPtr object)
{
    return Durnex::ObjectClass(object);
}

// ---- Fields -----------------------------------------------------------------
void CollectScriptFields(ScriptClass klass, std::vector<ScriptField>& fields)
{
    if (klass == nullptr)
        return;
    int32_t cursor = 0;
    while (Durnex::Field* field = Durnex::ClassFields(klass, &cursor))
        fields.push_back(field);
}

ScriptField FindScriptField(ScriptClass klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    return Durnex::FindField(klass, name);
}

const char* ScriptFieldName(ScriptField field)
{
    return Durnex::FieldName(field);
}

uint32_t ScriptFieldFlags(ScriptField field)
{
    return Durnex::FieldFlags(field);
}

ScriptClass ScriptFieldClass(ScriptField field)
{
    return Durnex::FieldParent(field);
}

int32_t ScriptFieldOffset(ScriptField field)
{
    return field != nullptr ? Durnex::FieldOffset(field) : -1;
}

ScriptType ScriptFieldType(ScriptField field)
{
    return Durnex::FieldType(field);
}

bool ScriptFieldHasAttribute(ScriptField field, ScriptClass attributeClass)
{
    return Durnex::FieldHasAttribute(field, attributeClass);
}

EngineString FormatUnsupportedEnumTypeMessage(ScriptField field)
{
    EngineString enumTypeName = ScriptTypeNameString(ScriptFieldType(field));
    const char* fieldName = ScriptFieldName(field);
    const char* className = ScriptClassName(ScriptFieldClass(field));
    return EngineString(FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", enumTypeName.c_str(),
                                     fieldName != nullptr ? fieldName : "", className != nullptr ? className : "")
                            .c_str());
}
