#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

// Queries over the runtime's metadata: images, classes, methods, fields and
// type records. All of them are plain reads without side effects; null
// handles give null, 0 or false. Everything here comes from classes that
// C++ code registered: nothing is ever loaded from disk.

namespace Durnex
{
// Images and assemblies.
Image* Corlib();
const char* ImageName(const Image* image);
Assembly* ImageAssembly(const Image* image);
Image* AssemblyImage(const Assembly* assembly);
// Class by namespace ("" at top level) and name; null when absent.
Class* FindClass(const Image* image, const char* nameSpace, const char* name);
int32_t ImageClassCount(const Image* image);
Class* ImageClassAt(const Image* image, int32_t index);

// Classes.
const char* ClassName(const Class* klass);
const char* ClassNamespace(const Class* klass);
Class* ClassParent(const Class* klass);
Image* ClassImage(const Class* klass);
const char* ClassAssemblyName(const Class* klass);
uint32_t ClassFlags(const Class* klass);
bool ClassIsAbstract(const Class* klass);
// Also true for generic parameters.
bool ClassIsInterface(const Class* klass);
bool ClassIsValueType(const Class* klass);
bool ClassIsEnum(const Class* klass);
bool ClassIsGenericDefinition(const Class* klass);
// The underlying type of an enumeration; null for other classes.
Type* EnumBaseType(const Class* klass);
// The value an enumeration's text names: a member's name (compared without
// regard to ASCII case when `ignoreCase`) or a decimal integer, white space
// around it ignored. Raises System.ArgumentNullException for null, and
// System.ArgumentException for a class that is no enumeration or a text
// that names no value, and System.OverflowException for a number the
// underlying type cannot hold.
int64_t ParseEnumValue(const Class* enumClass, const System::String* text, bool ignoreCase);
// Instance size in bytes, header included (value types: their boxed size).
int32_t ClassInstanceSize(const Class* klass);
// Bytes per element in an array of this class: 1, 2, 4 or 8 for primitives,
// 8 for references, a value type's size less the header; -1 when the class
// cannot be an element type.
int32_t ClassArrayElementSize(const Class* klass);
// For array classes: the element class, rank and element size.
Class* ArrayElementClass(const Class* arrayClass);
int32_t ArrayClassRank(const Class* arrayClass);
int32_t ArrayClassElementSize(const Class* arrayClass);
// True when A is B, derives from B, or implements B (interfaces of A and its
// bases); true for any A when B is System.Object.
bool ClassDerivesFrom(const Class* a, const Class* b);
// Generic instances: their definition and type arguments.
Class* GenericDefinitionOf(const Class* klass);
int32_t GenericArgumentCount(const Class* klass);
Class* GenericArgument(const Class* klass, int32_t index);
// The core library's generic list, and its item array field.
bool IsCorlibGenericList(const Class* klass);
Field* GenericListItemsField(const Class* klass);

// Members, declared by the class itself, in declaration order. The cursor
// starts at 0; null ends the walk.
Method* ClassMethods(const Class* klass, int32_t* cursor);
Field* ClassFields(const Class* klass, int32_t* cursor);
Class* ClassInterfaces(const Class* klass, int32_t* cursor);

// First method named `name` (byte comparison) with `paramCount` parameters
// (-1 for any), skipping open generic definitions, filtered by
// MethodSearchFlags, in the class and then in its bases.
Method* FindMethod(const Class* klass, const char* name, int32_t paramCount, int32_t flags);
// First method of the name whose parameter types are exactly these.
Method* FindMethodWithParameters(const Class* klass, const char* name, const Type* const* paramTypes, int32_t count);
// First field of the name in the class, then in each base.
Field* FindField(const Class* klass, const char* name);
// The method that a class uses for a virtual or interface method; the
// method itself when nothing overrides it.
Method* ClassVirtualMethod(const Class* klass, Method* method);
Method* ObjectVirtualMethod(const System::Object* object, Method* method);

// Methods.
const char* MethodName(const Method* method);
Class* MethodClass(const Method* method);
uint16_t MethodFlags(const Method* method);
bool MethodIsInstance(const Method* method);
bool MethodIsGenericDefinition(const Method* method);
int32_t MethodParamCount(const Method* method);
// Null past the end.
Type* MethodParamType(const Method* method, int32_t index);
Type* MethodReturnType(const Method* method);
bool MethodHasCode(const Method* method);

// Fields.
const char* FieldName(const Field* field);
uint16_t FieldFlags(const Field* field);
Class* FieldParent(const Field* field);
// Bytes from the object start, header included; for value types the boxed
// offset (subtract 16 for unboxed data). Static fields: -1.
int32_t FieldOffset(const Field* field);
Type* FieldType(const Field* field);
// Static fields: copy the value out or in (the field type's size).
bool FieldGetStaticValue(const Field* field, void* value);
bool FieldSetStaticValue(const Field* field, const void* value);

// Attributes: whether a class, method or field carries one of a class (or of
// a subclass of it), and the attribute object itself.
bool ClassHasAttribute(const Class* klass, const Class* attributeClass);
bool MethodHasAttribute(const Method* method, const Class* attributeClass);
bool FieldHasAttribute(const Field* field, const Class* attributeClass);
System::Object* ClassAttribute(const Class* klass, const Class* attributeClass);
System::Object* FieldAttribute(const Field* field, const Class* attributeClass);
int32_t ClassAttributeCount(const Class* klass);
System::Object* ClassAttributeAt(const Class* klass, int32_t index);

// Type records.
Type* ClassType(const Class* klass);
Type* ClassByRefType(const Class* klass);
TypeKind TypeKindOf(const Type* type);
bool TypeIsByRef(const Type* type);
// The class of a type (the array class for array types).
Class* TypeClass(const Type* type);
// The class, or the element class for array types.
Class* TypeClassOrElementClass(const Type* type);
// Full name ("System.Collections.Generic.List`1<System.Int32>", "System.Int32[]");
// the caller releases it with Free.
char* TypeName(const Type* type);
void Free(void* memory);

// The managed type object of a class, one per class; null for null.
System::Type* ClassTypeObject(const Class* klass);
Class* ClassFromTypeObject(const System::Object* typeObject);
} // namespace Durnex
