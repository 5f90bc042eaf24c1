// Type-tree commands of single script fields: the nodes that describe each
// field's binary form.
#include <string>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldTypeTree.h"
#include "Runtime/Serialize/ReferenceTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Used for every reference node below, so the type name depends on the class alone and not on the
// field that holds the reference.
std::string MakeScriptPPtrTypeName(ScriptClass klass)
{
    const char* name = ScriptClassName(klass);
    std::string typeName("PPtr<$");
    // A class without a name gives "PPtr<$>", since appending a null pointer would be undefined.
    typeName.append(name != nullptr ? name : "").append(">");
    return typeName;
}

namespace
{
// Nodes of values that are not described from inside the object point here.
uint8_t s_ScratchValue[64];

// The transfer is stored untyped and the cast is not checked, so the handlers here may only run on
// a target whose transfer is a TypeTreeBuilder.
TypeTreeBuilder& BuilderOf(const ScriptTransferTarget& target)
{
    return *static_cast<TypeTreeBuilder*>(target.transfer);
}

// Null is tested before the offset is applied, so a target without an object gives a null address
// and not a small bogus one. Callers must accept null.
const uint8_t* FieldData(const ScriptFieldCommand& command, const ScriptTransferTarget& target)
{
    return target.data != nullptr ? target.FieldAddress(command.offset) : nullptr;
}

// The size is set between begin and end because it belongs to the node that is open at that
// moment. A leaf has no children, so nothing else may be opened in between.
void Leaf(TypeTreeBuilder& builder, const char* name, const char* typeName, const void* data, uint32_t metaFlags, int32_t size)
{
    builder.BeginNode(name, typeName, data, metaFlags);
    builder.SetByteSize(size);
    builder.EndNode();
}

// One instantiation serves each number type. The padding comes after the leaf is closed: a bool or
// byte field is a 1-byte leaf followed by alignment, an int is a bare 4-byte leaf.
template<const char* TypeName, int Size, bool Align>
void NumberNode(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    Leaf(builder, command.name, TypeName, FieldData(command, target), command.metaFlags, Size);
    if constexpr (Align)
        builder.AlignTo4();
}

// These are named arrays because a string literal cannot be a template argument, while an array
// with static storage can.
constexpr char kUInt8[] = "UInt8";
constexpr char kSInt8[] = "SInt8";
constexpr char kUInt16[] = "UInt16";
constexpr char kSInt16[] = "SInt16";
constexpr char kInt[] = "int";
constexpr char kUnsignedInt[] = "unsigned int";
constexpr char kSInt64[] = "SInt64";
constexpr char kUInt64[] = "UInt64";
constexpr char kFloat[] = "float";
constexpr char kDouble[] = "double";

// Describes the layout of a string and never looks at the field's own text, so it works the same
// with or without an object. One "data" child stands for the characters, whatever their number.
void StringNode(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    builder.BeginNode(command.name, "string", s_ScratchValue, command.metaFlags);
    builder.BeginArrayNode("Array", "Array", s_ScratchValue, 1);
    Leaf(builder, "data", "char", s_ScratchValue, 0, 1);
    builder.EndArrayNode();
    // The alignment is requested while the string node is still open, unlike NumberNode, which
    // aligns after its leaf is closed. It covers the characters: a 5-byte text needs 3 bytes of
    // padding before the next value.
    builder.AlignTo4();
    builder.EndNode();
}

void ReferenceNode(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    // Held in a local so that the characters behind c_str() stay alive until the node is closed.
    const std::string typeName = MakeScriptPPtrTypeName(command.valueClass);
    builder.BeginNode(command.name, typeName.c_str(), s_ScratchValue, command.metaFlags);
    DescribeReferenceFields(builder);
    builder.EndNode();
}

// A field of an engine value type, in the one form every engine class gives
// it. The script object lays the value out as the engine does, so its nodes
// point into the field; without an object they point nowhere.
template<class Value>
void EngineValueNode(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    const uint8_t* data = FieldData(command, target);
    // With an object the value is visited in place. The const_cast is needed because Transfer
    // takes a non-const reference.
    if (data != nullptr)
    {
        builder.Transfer(*reinterpret_cast<Value*>(const_cast<uint8_t*>(data)), command.name, command.metaFlags);
        return;
    }
    // Without an object a zero-initialized value stands in, so that the same nodes come out. It
    // dies when this handler returns, hence the separate call for temporary values.
    Value scratch{};
    TransferTemporaryValue(builder, scratch, command.name, command.metaFlags);
}

// Returns null for None and for AnimationCurve, Gradient, RectOffset and GUIStyle; callers then
// ask EngineValueTypeTreeHandler. Padding is part of the choice: 1- and 2-byte numbers align, 4-
// and 8-byte numbers do not. A change here has to be matched in NumberLeafOfShape, which repeats
// the names and sizes for array elements.
ScriptFieldHandler HandlerOfShape(ScriptValueShape shape)
{
    switch (shape)
    {
        case ScriptValueShape::Bool:
        case ScriptValueShape::UInt8: return &NumberNode<kUInt8, 1, true>;
        case ScriptValueShape::Char:
        case ScriptValueShape::UInt16: return &NumberNode<kUInt16, 2, true>;
        case ScriptValueShape::Int8: return &NumberNode<kSInt8, 1, true>;
        case ScriptValueShape::Int16: return &NumberNode<kSInt16, 2, true>;
        case ScriptValueShape::Int32: return &NumberNode<kInt, 4, false>;
        case ScriptValueShape::UInt32: return &NumberNode<kUnsignedInt, 4, false>;
        case ScriptValueShape::Int64: return &NumberNode<kSInt64, 8, false>;
        case ScriptValueShape::UInt64: return &NumberNode<kUInt64, 8, false>;
        case ScriptValueShape::Float: return &NumberNode<kFloat, 4, false>;
        case ScriptValueShape::Double: return &NumberNode<kDouble, 8, false>;
        case ScriptValueShape::String: return &StringNode;
        case ScriptValueShape::Vector3: return &EngineValueNode<Vector3f>;
        case ScriptValueShape::Vector2: return &EngineValueNode<Vector2f>;
        case ScriptValueShape::Vector4: return &EngineValueNode<Vector4f>;
        case ScriptValueShape::Rect: return &EngineValueNode<Rectf>;
        case ScriptValueShape::Quaternion: return &EngineValueNode<Quaternionf>;
        case ScriptValueShape::Matrix4x4: return &EngineValueNode<Matrix4x4f>;
        case ScriptValueShape::Bounds: return &EngineValueNode<AABB>;
        case ScriptValueShape::Color: return &EngineValueNode<ColorRGBA>;
        case ScriptValueShape::Color32: return &EngineValueNode<PackedColorRGBA>;
        case ScriptValueShape::LayerMask: return &EngineValueNode<BitField>;
        case ScriptValueShape::Reference: return &ReferenceNode;
        default: return nullptr;
    }
}

// Picks the handler for a single field from its classified shape. A null result means that no
// handler describes the value, and holdsReferences then stays false.
ScriptFieldHandler SelectTypeTreeHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences)
{
    holdsReferences = false;
    const ScriptValueShape shape = ClassifyScriptValue(command.valueClass, command.valueKind, descriptor);
    // Bool and UInt8 share one handler and one type name, so this flag is what marks the node as a
    // boolean. An enumeration stored as a byte classifies as UInt8 and does not get it.
    if (shape == ScriptValueShape::Bool)
        command.metaFlags |= kScriptFieldBoolMetaFlag;
    ScriptFieldHandler handler = HandlerOfShape(shape);
    if (handler == nullptr)
        handler = EngineValueTypeTreeHandler(shape);
    // References are reported only for a field that has a handler.
    if (handler != nullptr)
        holdsReferences = ScriptValueHoldsReferences(shape);
    return handler;
}

// The number leaf of an array element: no padding after each element.
struct NumberLeaf
{
    const char* typeName;
    int32_t size;
};

// A null type name tells the caller that the shape is not a plain number and needs a full handler.
// An Int16 element is a bare 2-byte leaf here, so three of them take 6 bytes, where three separate
// Int16 fields would each be padded to 4.
NumberLeaf NumberLeafOfShape(ScriptValueShape shape)
{
    switch (shape)
    {
        case ScriptValueShape::Bool:
        case ScriptValueShape::UInt8: return {kUInt8, 1};
        case ScriptValueShape::Int8: return {kSInt8, 1};
        case ScriptValueShape::Int16: return {kSInt16, 2};
        case ScriptValueShape::Char:
        case ScriptValueShape::UInt16: return {kUInt16, 2};
        case ScriptValueShape::Int32: return {kInt, 4};
        case ScriptValueShape::UInt32: return {kUnsignedInt, 4};
        case ScriptValueShape::Int64: return {kSInt64, 8};
        case ScriptValueShape::UInt64: return {kUInt64, 8};
        case ScriptValueShape::Float: return {kFloat, 4};
        case ScriptValueShape::Double: return {kDouble, 8};
        default: return {nullptr, 0};
    }
}

// "vector" > "Array" > "data": bytes also pad inside the vector after its
// "Array"; every 1- and 2-byte element kind pads after the vector.
template<ScriptValueShape Shape>
void TypeTreeArrayElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    // The field's meta flags go on this outer node alone; the "Array" and "data" nodes below carry
    // none of them.
    builder.BeginNode(command.name, "vector", s_ScratchValue, command.metaFlags);
    builder.BeginArrayNode("Array", "Array", s_ScratchValue, 0);
    // The single "data" child describes every element; the array's real length is never consulted.
    const NumberLeaf leaf = NumberLeafOfShape(Shape);
    if (leaf.typeName != nullptr)
        Leaf(builder, "data", leaf.typeName, s_ScratchValue, 0, leaf.size);
    else
    {
        // Other elements are described like a field named "data" of no object.
        ScriptFieldCommand element = command;
        // The command is shared and const, so a copy is renamed. Clearing the flags keeps those of
        // the field from appearing a second time on the element.
        element.name = "data";
        element.metaFlags = 0;
        ScriptTransferTarget scratch = target;
        // The copied command still has the offset of the array field. With the object's data left
        // in place, an engine value handler would take the bytes of the array reference for an
        // element; null sends it to its scratch value.
        scratch.data = nullptr;
        ScriptFieldHandler handler = HandlerOfShape(Shape);
        if (handler == nullptr)
            handler = EngineValueTypeTreeHandler(Shape);
        if (handler != nullptr)
            handler(element, scratch);
    }
    builder.EndArrayNode();
    // Traced by shape: Bool aligns before and after the vector node is closed, Int16 only after,
    // Int32 and String not at all here. String elements already align inside their own node.
    constexpr bool kBytes = Shape == ScriptValueShape::Bool || Shape == ScriptValueShape::UInt8;
    constexpr bool kSmall = kBytes || Shape == ScriptValueShape::Int8 || Shape == ScriptValueShape::Int16 ||
                            Shape == ScriptValueShape::UInt16 || Shape == ScriptValueShape::Char;
    if constexpr (kBytes)
        builder.AlignTo4();
    builder.EndNode();
    if constexpr (kSmall)
        builder.AlignTo4();
}

// Turns a shape known at run time into a handler instantiated at compile time. The fold compares
// the shape with each listed one in turn and keeps the handler of the match; the listed shapes are
// distinct, so at most one matches. A shape that is not listed gives null.
template<ScriptValueShape... Shapes>
ScriptFieldHandler ArrayHandlerOf(ScriptValueShape shape)
{
    ScriptFieldHandler handler = nullptr;
    ((handler = shape == Shapes ? &TypeTreeArrayElements<Shapes> : handler), ...);
    return handler;
}

// Array counterpart of SelectTypeTreeHandler; here the command's value class and kind are those of
// the element. The boolean flag ends up on the vector node, because the element leaf is written
// with no flags.
ScriptFieldHandler SelectTypeTreeArrayHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command,
                                              bool& holdsReferences)
{
    holdsReferences = false;
    const ScriptValueShape shape = ClassifyScriptValue(command.valueClass, command.valueKind, descriptor);
    if (shape == ScriptValueShape::Bool)
        command.metaFlags |= kScriptFieldBoolMetaFlag;
    using S = ScriptValueShape;
    // Every shape except None is listed. A shape added to the enumeration must be added here too,
    // or arrays of it get no handler while single fields of it might.
    ScriptFieldHandler handler =
        ArrayHandlerOf<S::Bool, S::Char, S::Int8, S::UInt8, S::Int16, S::UInt16, S::Int32, S::UInt32, S::Int64, S::UInt64, S::Float,
                       S::Double, S::String, S::Vector3, S::Vector2, S::Vector4, S::Rect, S::Quaternion, S::Matrix4x4, S::Bounds,
                       S::Color, S::Color32, S::LayerMask, S::AnimationCurve, S::Gradient, S::RectOffset, S::GUIStyle,
                       S::Reference>(shape);
    if (handler != nullptr)
        holdsReferences = ScriptValueHoldsReferences(shape);
    return handler;
}

// An array of nested classes: node (field, element class name) > "Array" >
// "data" ("Generic Durnex") > the element class's fields, described without
// an element.
void TypeTreeNestedArrayHandler(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    // The element class's commands run once, however many elements the array holds.
    ScriptCommandCursor sub = TakeSubCommands(command, target);
    builder.BeginNode(command.name, command.elementTypeName != nullptr ? command.elementTypeName : "", s_ScratchValue,
                      command.metaFlags);
    builder.BeginArrayNode("Array", "Array", s_ScratchValue, 0);
    builder.BeginNode("data", "Generic Durnex", s_ScratchValue, 0);
    // A fresh target is used so that nothing of the outer object reaches the element's fields. The
    // transfer alone is carried over, because the sub-commands must add their nodes to the same
    // builder, under the open "data" node.
    ScriptTransferTarget element;
    element.isObject = 1;
    element.scriptClass = nullptr;
    element.transfer = target.transfer;
    RunScriptFieldCommands(sub, element);
    builder.EndNode();
    builder.EndArrayNode();
    builder.EndNode();
}

// A nested class is a node named after the field, typed by the class name.
void TypeTreeNestedClass(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    // The nested fields run on a target of their own, while the sub-commands are taken from the
    // outer one. They must run before the node is closed in order to become its children.
    ScriptTransferTarget nested = ResolveNestedTarget(command, target);
    ScriptCommandCursor cursor = TakeSubCommands(command, target);
    builder.BeginNode(command.name, command.typeName != nullptr ? command.typeName : "", s_ScratchValue, command.metaFlags);
    RunScriptFieldCommands(cursor, nested);
    builder.EndNode();
}

// Callbacks describe nothing.
void RunTypeTreeCallback(const ScriptFieldCommand&, ScriptTransferTarget&)
{
}
} // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. The initializer goes by position: single value, array, array wrapper, nested class,
// nested array, callback. Swapping two entries of the same function type would still compile.
const ScriptFieldKindHandlers& ScriptFieldTypeTreeHandlers()
{
    static const ScriptFieldKindHandlers s_Handlers{&SelectTypeTreeHandler, &SelectTypeTreeArrayHandler, &ScriptFieldArrayWrapper,
                                                    &TypeTreeNestedClass,   &TypeTreeNestedArrayHandler,        &RunTypeTreeCallback};
    return s_Handlers;
}
