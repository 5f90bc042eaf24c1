// Read-only queries over classes, methods, fields and type records.
#include <cstdlib>
#include <cstring>
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace Durnex
{
namespace
{
// Answers lookups on the metadata records that classes, methods, fields and types are kept in, and
// returns pointers into those records rather than copies. Null handles are tested before use and
// answered with a neutral value such as null, zero, false or -1. ClassDerivesFrom is the shared
// subtype test, and the attribute searches rest on it. Name lookups walk from a class towards its
// root, so the nearest declaration wins, and virtual dispatch repeats that walk with a looser
// match. Static field access is the exception to plain reading: it first runs the declaring
// class's constructor and then copies bytes in or out. TypeName alone hands out memory the caller
// must give back, through Free.
bool HasAttribute(const std::vector<AttributeRecord>& attributes, const Class* attributeClass)
{
    if (attributeClass == nullptr)
        return false;
    for (const AttributeRecord& record : attributes)
    {
        if (ClassDerivesFrom(record.klass, attributeClass))
            return true;
    }
    return false;
}

// Returns the first match in record order, so when several attributes derive from the class asked
// for, the later ones are reached only through ClassAttributeCount and ClassAttributeAt.
System::Object* FindAttribute(const std::vector<AttributeRecord>& attributes, const Class* attributeClass)
{
    if (attributeClass == nullptr)
        return nullptr;
    for (const AttributeRecord& record : attributes)
    {
        if (ClassDerivesFrom(record.klass, attributeClass))
            return record.instance;
    }
    return nullptr;
}

// Type records are compared by address, not by content. This works because each class holds its
// own by-value and by-reference record, so `int` and `ref int` parameters differ here too. Return
// types play no part.
bool SameParameters(const Method* a, const Method* b)
{
    if (a->params.size() != b->params.size())
        return false;
    for (size_t i = 0; i < a->params.size(); ++i)
    {
        if (a->params[i] != b->params[i])
            return false;
    }
    return true;
}

// Does `candidate` implement or override `method`? Explicit interface
// implementations are named after the interface ("Namespace.IFace.Name").
bool Overrides(const Method* candidate, const Method* method)
{
    // A candidate without an invoker is passed over, so an abstract redeclaration does not end the
    // search in ClassVirtualMethod; the walk goes on to a base that has code.
    if ((candidate->flags & kMethodStatic) != 0 || candidate->invoker == nullptr || !SameParameters(candidate, method))
        return false;
    if (candidate->name == method->name)
        return true;
    const std::string& iface = method->klass->fullName;
    // The length test comes first and makes the indexing after it valid. With interface
    // "Game.IHit" (9 characters) and method "Apply" (5), the candidate must have 15 characters:
    // the interface name at 0 to 8, the dot at 9 and "Apply" from 10.
    return candidate->name.size() == iface.size() + 1 + method->name.size() && candidate->name.compare(0, iface.size(), iface) == 0 &&
           candidate->name[iface.size()] == '.' && candidate->name.compare(iface.size() + 1, std::string::npos, method->name) == 0;
}

// Builds the name recursively, since array elements and generic arguments may themselves be arrays
// or generic instances. An array is tested for first and writes its element's name before its own
// brackets.
void AppendTypeName(std::string& out, const Class* klass)
{
    if (klass->category == ClassCategory::Array)
    {
        AppendTypeName(out, klass->elementClass);
        // Rank 1 gives "[]", rank 2 "[,]" and rank 3 "[,,]": one comma fewer than the rank. The
        // rank must be at least 1, or the count would wrap when cast to size_t.
        out += "[" + std::string(static_cast<size_t>(klass->rank - 1), ',') + "]";
        return;
    }
    if (klass->genericDefinition != nullptr)
    {
        out += klass->genericDefinition->fullName + "<";
        for (size_t i = 0; i < klass->genericArguments.size(); ++i)
        {
            if (i > 0)
                out += ",";
            AppendTypeName(out, klass->genericArguments[i]);
        }
        out += ">";
        return;
    }
    out += klass->fullName;
}
} // namespace

// ---- Classes -------------------------------------------------------------
const char* ClassName(const Class* klass)
{
    return klass != nullptr ? klass->name.c_str() : nullptr;
}

const char* ClassNamespace(const Class* klass)
{
    return klass != nullptr ? klass->nameSpace.c_str() : nullptr;
}

Class* ClassParent(const Class* klass)
{
    return klass != nullptr ? klass->parent : nullptr;
}

Image* ClassImage(const Class* klass)
{
    return klass != nullptr ? klass->image : nullptr;
}

// Gives the image's `name`, which carries the file ending, and not the shorter `assemblyName` kept
// beside it. The class must already have its image set.
const char* ClassAssemblyName(const Class* klass)
{
    return klass != nullptr ? klass->image->name.c_str() : nullptr;
}

uint32_t ClassFlags(const Class* klass)
{
    return klass != nullptr ? klass->flags : 0;
}

bool ClassIsAbstract(const Class* klass)
{
    return klass != nullptr && (klass->flags & kClassAbstract) != 0;
}

bool ClassIsInterface(const Class* klass)
{
    // Generic parameters are reported as interfaces as well, whatever their flags say.
    // ClassDerivesFrom goes by category instead, so it does not treat them that way.
    return klass != nullptr && ((klass->flags & kClassInterface) != 0 || klass->category == ClassCategory::GenericParameter);
}

bool ClassIsValueType(const Class* klass)
{
    return klass != nullptr && klass->IsValueType();
}

bool ClassIsEnum(const Class* klass)
{
    return klass != nullptr && klass->category == ClassCategory::Enum;
}

bool ClassIsGenericDefinition(const Class* klass)
{
    return klass != nullptr && klass->category == ClassCategory::GenericDefinition;
}

Type* EnumBaseType(const Class* klass)
{
    return klass != nullptr && klass->enumBase != nullptr ? &klass->enumBase->byvalType : nullptr;
}

// For value types the result includes the 16 bytes that ClassArrayElementSize takes off again, so
// it is not the size of the bare data.
int32_t ClassInstanceSize(const Class* klass)
{
    return klass != nullptr ? klass->instanceSize : 0;
}

// The size one element takes when this class is the element of an array; the argument is the
// element class, not the array class. -1 means there is no such size, as for a null class, a
// generic parameter or definition, or a static class.
int32_t ClassArrayElementSize(const Class* klass)
{
    if (klass == nullptr)
        return -1;
    switch (klass->category)
    {
        case ClassCategory::Primitive:
            switch (klass->kind)
            {
                case kTypeVoid: return 0;
                case kTypeBoolean:
                case kTypeI1:
                case kTypeU1: return 1;
                case kTypeChar:
                case kTypeI2:
                case kTypeU2: return 2;
                case kTypeI4:
                case kTypeU4:
                case kTypeR4: return 4;
                default: return 8;
            }
        case ClassCategory::Enum:
            // An enum is as wide as its underlying primitive: one based on kTypeU1 recurses once
            // and gives 1.
            return klass->enumBase != nullptr ? ClassArrayElementSize(klass->enumBase) : -1;
        case ClassCategory::ValueType:
            // The instance size counts 16 bytes ahead of the fields, which array elements do not
            // carry. A structure with an instance size of 28 takes 12 bytes per element.
            return klass->instanceSize - 16;
        case ClassCategory::Reference:
        case ClassCategory::String:
        case ClassCategory::Array:
        case ClassCategory::Interface:
            // An array of references stores pointers, so the size of the object pointed to does
            // not matter.
            return 8;
        default:
            return -1;
    }
}

Class* ArrayElementClass(const Class* arrayClass)
{
    return arrayClass != nullptr ? arrayClass->elementClass : nullptr;
}

int32_t ArrayClassRank(const Class* arrayClass)
{
    return arrayClass != nullptr ? arrayClass->rank : 0;
}

// Takes the array class itself and reads the size stored in it, unlike ClassArrayElementSize. The
// category test matters because elementSize is 0 by default in other classes, which would look
// like a real answer.
int32_t ArrayClassElementSize(const Class* arrayClass)
{
    return arrayClass != nullptr && arrayClass->category == ClassCategory::Array ? arrayClass->elementSize : -1;
}

// True also when both are the same class. Class targets are settled by one indexed read, while
// interface targets need a search, as a class lists its interfaces without a fixed position.
bool ClassDerivesFrom(const Class* a, const Class* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (a == b)
        return true;
    if (b->category != ClassCategory::Interface)
    {
        // A class's chain of bases from the root ends with itself: a base
        // sits at its own depth in every class derived from it. Every class
        // (interfaces and value types too) counts as an object.
        const size_t depth = b->supertypes.size() - 1;
        // With a chain Object, A, B, the depth of A is 1, so B derives from A because B's
        // supertypes[1] is A. The size test keeps a shallower class from being read past its end.
        if (a->supertypes.size() > depth && a->supertypes[depth] == b)
            return true;
        return b == Defaults().object;
    }
    // Each base is visited because its interfaces are not assumed to be repeated in the derived
    // class; the recursion covers interfaces that extend other interfaces.
    for (const Class* c = a; c != nullptr; c = c->parent)
    {
        for (const Class* iface : c->interfaces)
        {
            if (iface == b || ClassDerivesFrom(iface, b))
                return true;
        }
    }
    return false;
}

Class* GenericDefinitionOf(const Class* klass)
{
    return klass != nullptr ? klass->genericDefinition : nullptr;
}

int32_t GenericArgumentCount(const Class* klass)
{
    return klass != nullptr ? static_cast<int32_t>(klass->genericArguments.size()) : 0;
}

Class* GenericArgument(const Class* klass, int32_t index)
{
    if (klass == nullptr || index < 0 || index >= static_cast<int32_t>(klass->genericArguments.size()))
        return nullptr;
    return klass->genericArguments[static_cast<size_t>(index)];
}

// Accepts both the open definition and its instances, which keep the same short name. Comparing
// the image keeps out a class of that name declared in another assembly.
bool IsCorlibGenericList(const Class* klass)
{
    return klass != nullptr && klass->image == Corlib() && klass->name == "List`1" &&
           (klass->genericDefinition != nullptr || klass->category == ClassCategory::GenericDefinition);
}

Field* GenericListItemsField(const Class* klass)
{
    if (!IsCorlibGenericList(klass) || klass->fields.size() < 2)
        return nullptr;
    // The field is picked by position, not by name, so this depends on the order in which the list
    // class's fields are recorded; a field added ahead of it would change the answer.
    return klass->fields[1];
}

// ---- Members -------------------------------------------------------------
Method* ClassMethods(const Class* klass, int32_t* cursor)
{
    if (klass == nullptr || cursor == nullptr || *cursor < 0 || *cursor >= static_cast<int32_t>(klass->methods.size()))
        return nullptr;
    return klass->methods[static_cast<size_t>((*cursor)++)];
}

Field* ClassFields(const Class* klass, int32_t* cursor)
{
    if (klass == nullptr || cursor == nullptr || *cursor < 0 || *cursor >= static_cast<int32_t>(klass->fields.size()))
        return nullptr;
    return klass->fields[static_cast<size_t>((*cursor)++)];
}

Class* ClassInterfaces(const Class* klass, int32_t* cursor)
{
    if (klass == nullptr || cursor == nullptr || *cursor < 0 || *cursor >= static_cast<int32_t>(klass->interfaces.size()))
        return nullptr;
    return klass->interfaces[static_cast<size_t>((*cursor)++)];
}

// A paramCount of -1 accepts any number of parameters. Overloads with equal counts are not told
// apart: the first recorded one is returned, and FindMethodWithParameters is the way to choose
// between them.
Method* FindMethod(const Class* klass, const char* name, int32_t paramCount, int32_t flags)
{
    if (name == nullptr)
        return nullptr;
    const bool filtered = (flags & (kSearchInstanceOnly | kSearchStaticOnly | kSearchNoParameters)) != 0;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (Method* method : c->methods)
        {
            // Generic definitions are skipped, so a generic and a plain method may share a name
            // without the generic one being returned.
            if (method->genericDefinition || std::strcmp(method->name.c_str(), name) != 0)
                continue;
            const int32_t count = static_cast<int32_t>(method->params.size());
            if (paramCount != -1 && paramCount != count)
                continue;
            if (filtered)
            {
                const bool isStatic = (method->flags & kMethodStatic) != 0;
                if ((flags & kSearchInstanceOnly) != 0 && isStatic)
                    continue;
                if ((flags & kSearchStaticOnly) != 0 && !isStatic)
                    continue;
                if ((flags & kSearchNoParameters) != 0 && count != 0)
                    continue;
            }
            return method;
        }
        // Tested after the class's own methods have been searched, so the first class is still
        // covered. This flag is left out of `filtered` because it limits the walk and not the
        // single method.
        if ((flags & kSearchDeclaredOnly) != 0)
            break;
    }
    return nullptr;
}

Method* FindMethodWithParameters(const Class* klass, const char* name, const Type* const* paramTypes, int32_t count)
{
    if (name == nullptr || count < 0 || (count > 0 && paramTypes == nullptr))
        return nullptr;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (Method* method : c->methods)
        {
            if (method->genericDefinition || method->name != name || static_cast<int32_t>(method->params.size()) != count)
                continue;
            bool same = true;
            // Matches by record address, so callers must pass the records themselves, such as
            // those from ClassType and ClassByRefType; a copy with equal contents would not match.
            for (int32_t i = 0; i < count && same; ++i)
                same = method->params[static_cast<size_t>(i)] == paramTypes[i];
            if (same)
                return method;
        }
    }
    return nullptr;
}

// A field declared in a derived class hides a base field of the same name. Static and instance
// fields are searched alike.
Field* FindField(const Class* klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (Field* field : c->fields)
        {
            if (field->name == name)
                return field;
        }
    }
    return nullptr;
}

// Static and non-virtual methods come back unchanged, as there is nothing to dispatch. So does a
// method for which no implementation is found, which means the result may still lack code;
// MethodHasCode tells.
Method* ClassVirtualMethod(const Class* klass, Method* method)
{
    if (klass == nullptr || method == nullptr || (method->flags & kMethodStatic) != 0)
        return method;
    // Interface methods skip the virtual flag test and always go through the search, since their
    // implementation lies in the object's class or one of its bases.
    const bool fromInterface = method->klass->category == ClassCategory::Interface;
    if (!fromInterface && (method->flags & kMethodVirtual) == 0)
        return method;
    // The most derived implementation, searching from the object's class up
    // to (and for class methods, not past) the declaring class.
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (Method* candidate : c->methods)
        {
            if (Overrides(candidate, method))
                return candidate;
        }
        // The check follows the search so that the declaring class's own body can still be found.
        // Going further could pick up an unrelated base method that merely has the same name and
        // parameters.
        if (c == method->klass)
            break;
    }
    return method;
}

Method* ObjectVirtualMethod(const System::Object* object, Method* method)
{
    return object != nullptr ? ClassVirtualMethod(ObjectClass(object), method) : method;
}

// ---- Methods -------------------------------------------------------------
const char* MethodName(const Method* method)
{
    return method != nullptr ? method->name.c_str() : nullptr;
}

Class* MethodClass(const Method* method)
{
    return method != nullptr ? method->klass : nullptr;
}

uint16_t MethodFlags(const Method* method)
{
    return method != nullptr ? method->flags : 0;
}

bool MethodIsInstance(const Method* method)
{
    return method != nullptr && (method->flags & kMethodStatic) == 0;
}

bool MethodIsGenericDefinition(const Method* method)
{
    return method != nullptr && method->genericDefinition;
}

int32_t MethodParamCount(const Method* method)
{
    return method != nullptr ? static_cast<int32_t>(method->params.size()) : 0;
}

Type* MethodParamType(const Method* method, int32_t index)
{
    if (method == nullptr || index < 0 || index >= static_cast<int32_t>(method->params.size()))
        return nullptr;
    return method->params[static_cast<size_t>(index)];
}

Type* MethodReturnType(const Method* method)
{
    return method != nullptr ? method->returnType : nullptr;
}

bool MethodHasCode(const Method* method)
{
    return method != nullptr && method->invoker != nullptr;
}

// ---- Fields --------------------------------------------------------------
const char* FieldName(const Field* field)
{
    return field != nullptr ? field->name.c_str() : nullptr;
}

uint16_t FieldFlags(const Field* field)
{
    return field != nullptr ? field->flags : 0;
}

Class* FieldParent(const Field* field)
{
    return field != nullptr ? field->parent : nullptr;
}

// -1 is also the record's default, so a null field and one with no instance offset give the same
// answer.
int32_t FieldOffset(const Field* field)
{
    return field != nullptr ? field->offset : -1;
}

Type* FieldType(const Field* field)
{
    return field != nullptr ? field->type : nullptr;
}

// The buffer must hold at least the field's size in bytes. It is left untouched when false is
// returned, as for instance fields, which have no static address.
bool FieldGetStaticValue(const Field* field, void* value)
{
    if (field == nullptr || value == nullptr || field->staticAddress == nullptr)
        return false;
    // Runs before the copy so that values the static constructor assigns are the ones read.
    RunClassConstructor(field->parent, nullptr);
    std::memcpy(value, field->staticAddress, static_cast<size_t>(field->size));
    return true;
}

bool FieldSetStaticValue(const Field* field, const void* value)
{
    // Literal fields can be read through FieldGetStaticValue when they have storage, but are
    // refused here because they are constants.
    if (field == nullptr || value == nullptr || field->staticAddress == nullptr || (field->flags & kFieldLiteral) != 0)
        return false;
    // The constructor has to come first: run after the copy, it could overwrite the value just
    // stored.
    RunClassConstructor(field->parent, nullptr);
    std::memcpy(field->staticAddress, value, static_cast<size_t>(field->size));
    return true;
}

// ---- Attributes ----------------------------------------------------------
bool ClassHasAttribute(const Class* klass, const Class* attributeClass)
{
    return klass != nullptr && HasAttribute(klass->attributes, attributeClass);
}

bool MethodHasAttribute(const Method* method, const Class* attributeClass)
{
    return method != nullptr && HasAttribute(method->attributes, attributeClass);
}

bool FieldHasAttribute(const Field* field, const Class* attributeClass)
{
    return field != nullptr && HasAttribute(field->attributes, attributeClass);
}

// A derived attribute also satisfies the query, so the returned object may be of a more specific
// class than the one asked for.
System::Object* ClassAttribute(const Class* klass, const Class* attributeClass)
{
    return klass != nullptr ? FindAttribute(klass->attributes, attributeClass) : nullptr;
}

System::Object* FieldAttribute(const Field* field, const Class* attributeClass)
{
    return field != nullptr ? FindAttribute(field->attributes, attributeClass) : nullptr;
}

int32_t ClassAttributeCount(const Class* klass)
{
    return klass != nullptr ? static_cast<int32_t>(klass->attributes.size()) : 0;
}

System::Object* ClassAttributeAt(const Class* klass, int32_t index)
{
    if (klass == nullptr || index < 0 || index >= static_cast<int32_t>(klass->attributes.size()))
        return nullptr;
    return klass->attributes[static_cast<size_t>(index)].instance;
}

// ---- Type records --------------------------------------------------------
Type* ClassType(const Class* klass)
{
    // The record is embedded in the class, so each call for a class yields the same address, which
    // the parameter comparisons count on. The cast only drops the const taken on by the parameter.
    return klass != nullptr ? const_cast<Type*>(&klass->byvalType) : nullptr;
}

Type* ClassByRefType(const Class* klass)
{
    return klass != nullptr ? const_cast<Type*>(&klass->byrefType) : nullptr;
}

TypeKind TypeKindOf(const Type* type)
{
    return type != nullptr ? type->kind : kTypeEnd;
}

bool TypeIsByRef(const Type* type)
{
    return type != nullptr && type->byRef;
}

Class* TypeClass(const Type* type)
{
    return type != nullptr ? type->klass : nullptr;
}

Class* TypeClassOrElementClass(const Type* type)
{
    if (type == nullptr)
        return nullptr;
    // Peels off one array level only: for an array of arrays the result is the inner array class.
    return type->klass->category == ClassCategory::Array ? type->klass->elementClass : type->klass;
}

// The caller owns the returned text and releases it with Free. A by-reference type ends in "&", so
// a reference to a two-dimensional System.Int32 array reads "System.Int32[,]&".
char* TypeName(const Type* type)
{
    if (type == nullptr)
        return nullptr;
    std::string name;
    AppendTypeName(name, type->klass);
    if (type->byRef)
        name += "&";
    // One byte more than the length makes room for the terminator, which the copy below takes
    // along from c_str. The block comes from malloc because Free hands it to std::free.
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

// Meant for blocks such as TypeName returns. Null is accepted, as std::free ignores it, so the
// result of TypeName on a null type can be passed in directly.
void Free(void* memory)
{
    std::free(memory);
}
} // namespace Durnex
