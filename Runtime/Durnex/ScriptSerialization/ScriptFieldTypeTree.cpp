// Type-tree commands of single script fields: the nodes that describe each
// field's binary form.
#include <string>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldTypeTree.h"
#include "Runtime/Serialize/ReferenceTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

std::string MakeScriptPPtrTypeName(ScriptClass klass)
{
    const char* name = ScriptClassName(klass);
    std::string typeName("PPtr<$");
    typeName.append(name != nullptr ? name : "").append(">");
    return typeName;
}

namespace
{
constexpr uint32_t kValueTypeNodeFlag = 0x200000;

// Nodes of values that are not described from inside the object point here.
uint8_t s_ScratchValue[64];

TypeTreeBuilder& BuilderOf(const ScriptTransferTarget& target)
{
    return *static_cast<TypeTreeBuilder*>(target.transfer);
}

const uint8_t* FieldData(const ScriptFieldCommand& command, const ScriptTransferTarget& target)
{
    return target.data != nullptr ? target.FieldAddress(command.offset) : nullptr;
}

void Leaf(TypeTreeBuilder& builder, const char* name, const char* typeName, const void* data, uint32_t metaFlags, int32_t size)
{
    builder.BeginNode(name, typeName, data, metaFlags);
    builder.SetByteSize(size);
    builder.EndNode();
}

template<const char* TypeName, int Size, bool Align>
void NumberNode(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    Leaf(builder, command.name, TypeName, FieldData(command, target), command.metaFlags, Size);
    if constexpr (Align)
        builder.AlignTo4();
}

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

void StringNode(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    builder.BeginNode(command.name, "string", s_ScratchValue, command.metaFlags);
    builder.BeginArrayNode("Array", "Array", s_ScratchValue, 1);
    Leaf(builder, "data", "char", s_ScratchValue, 0, 1);
    builder.EndArrayNode();
    builder.AlignTo4();
    builder.EndNode();
}

void ReferenceNode(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    const std::string typeName = MakeScriptPPtrTypeName(command.valueClass);
    builder.BeginNode(command.name, typeName.c_str(), s_ScratchValue, command.metaFlags);
    DescribeReferenceFields(builder);
    builder.EndNode();
}

// Value types whose members are all floats, described in place.
struct FloatValueLayout
{
    const char* typeName;
    uint32_t nodeFlags;
    int32_t layoutVersion; // 0: unchanged
    uint32_t memberFlags;
    const char* members[16];
    int32_t memberOffsets[16];
    int32_t memberCount;
};

void FloatMembers(TypeTreeBuilder& builder, const FloatValueLayout& layout, const uint8_t* data)
{
    for (int32_t i = 0; i < layout.memberCount; ++i)
        Leaf(builder, layout.members[i], "float", data != nullptr ? data + layout.memberOffsets[i] : nullptr, layout.memberFlags, 4);
}

void FloatValueNode(const char* name, uint32_t metaFlags, const FloatValueLayout& layout, TypeTreeBuilder& builder,
                    const uint8_t* data)
{
    builder.BeginNode(name, layout.typeName, data, metaFlags | layout.nodeFlags);
    if (layout.layoutVersion != 0)
        builder.SetLayoutVersion(layout.layoutVersion);
    FloatMembers(builder, layout, data);
    builder.EndNode();
}

const FloatValueLayout kVector2Layout{"Vector2f", kValueTypeNodeFlag, 0, 0, {"x", "y"}, {0, 4}, 2};
const FloatValueLayout kVector3Layout{"Vector3f", kValueTypeNodeFlag, 0, 0, {"x", "y", "z"}, {0, 4, 8}, 3};
const FloatValueLayout kVector4Layout{"Vector4f", kValueTypeNodeFlag, 0, 0, {"x", "y", "z", "w"}, {0, 4, 8, 12}, 4};
const FloatValueLayout kQuaternionLayout{"Quaternionf", kValueTypeNodeFlag, 0, 0, {"x", "y", "z", "w"}, {0, 4, 8, 12}, 4};
const FloatValueLayout kRectLayout{"Rectf", 0, 2, 0, {"x", "y", "width", "height"}, {0, 4, 8, 12}, 4};
const FloatValueLayout kColorLayout{"ColorRGBA", kValueTypeNodeFlag, 0, 1, {"r", "g", "b", "a"}, {0, 4, 8, 12}, 4};
// "eRC" lies C * 16 + R * 4 bytes in: matrices are stored column by column.
const FloatValueLayout kMatrixLayout{"Matrix4x4f",
                                     0,
                                     0,
                                     0,
                                     {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30",
                                      "e31", "e32", "e33"},
                                     {0, 16, 32, 48, 4, 20, 36, 52, 8, 24, 40, 56, 12, 28, 44, 60},
                                     16};

template<const FloatValueLayout& Layout>
void FloatValueHandler(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    FloatValueNode(command.name, command.metaFlags, Layout, BuilderOf(target), FieldData(command, target));
}

void BoundsNode(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    TypeTreeBuilder& builder = BuilderOf(target);
    const uint8_t* data = FieldData(command, target);
    builder.BeginNode(command.name, "AABB", data, command.metaFlags);
    FloatValueNode("m_Center", 0, kVector3Layout, builder, data);
    FloatValueNode("m_Extent", 0, kVector3Layout, builder, data != nullptr ? data + 12 : nullptr);
    builder.EndNode();
}

// A 32-bit value with one "unsigned int" member and layout version 2.
void PackedNode(TypeTreeBuilder& builder, const ScriptFieldCommand& command, const uint8_t* data, const char* typeName,
                const char* member, uint32_t memberFlags)
{
    builder.BeginNode(command.name, typeName, data, command.metaFlags);
    builder.SetLayoutVersion(2);
    Leaf(builder, member, "unsigned int", data, memberFlags, 4);
    builder.EndNode();
}

void Color32Node(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    PackedNode(BuilderOf(target), command, FieldData(command, target), "ColorRGBA", "rgba", 1);
}

void LayerMaskNode(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    PackedNode(BuilderOf(target), command, FieldData(command, target), "BitField", "m_Bits", 0x400001);
}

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
        case ScriptValueShape::Vector3: return &FloatValueHandler<kVector3Layout>;
        case ScriptValueShape::Vector2: return &FloatValueHandler<kVector2Layout>;
        case ScriptValueShape::Vector4: return &FloatValueHandler<kVector4Layout>;
        case ScriptValueShape::Rect: return &FloatValueHandler<kRectLayout>;
        case ScriptValueShape::Quaternion: return &FloatValueHandler<kQuaternionLayout>;
        case ScriptValueShape::Matrix4x4: return &FloatValueHandler<kMatrixLayout>;
        case ScriptValueShape::Bounds: return &BoundsNode;
        case ScriptValueShape::Color: return &FloatValueHandler<kColorLayout>;
        case ScriptValueShape::Color32: return &Color32Node;
        case ScriptValueShape::LayerMask: return &LayerMaskNode;
        case ScriptValueShape::Reference: return &ReferenceNode;
        default: return nullptr;
    }
}

ScriptFieldHandler SelectTypeTreeHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command, bool& holdsReferences)
{
    holdsReferences = false;
    const ScriptValueShape shape = ClassifyScriptValue(command.valueClass, command.valueKind, descriptor);
    if (shape == ScriptValueShape::Bool)
        command.metaFlags |= kScriptFieldBoolMetaFlag;
    ScriptFieldHandler handler = HandlerOfShape(shape);
    if (handler == nullptr)
        handler = EngineValueTypeTreeHandler(shape);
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
    builder.BeginNode(command.name, "vector", s_ScratchValue, command.metaFlags);
    builder.BeginArrayNode("Array", "Array", s_ScratchValue, 0);
    const NumberLeaf leaf = NumberLeafOfShape(Shape);
    if (leaf.typeName != nullptr)
        Leaf(builder, "data", leaf.typeName, s_ScratchValue, 0, leaf.size);
    else
    {
        // Other elements are described like a field named "data" of no object.
        ScriptFieldCommand element = command;
        element.name = "data";
        element.metaFlags = 0;
        ScriptTransferTarget scratch = target;
        scratch.data = nullptr;
        ScriptFieldHandler handler = HandlerOfShape(Shape);
        if (handler == nullptr)
            handler = EngineValueTypeTreeHandler(Shape);
        if (handler != nullptr)
            handler(element, scratch);
    }
    builder.EndArrayNode();
    constexpr bool kBytes = Shape == ScriptValueShape::Bool || Shape == ScriptValueShape::UInt8;
    constexpr bool kSmall = kBytes || Shape == ScriptValueShape::Int8 || Shape == ScriptValueShape::Int16 ||
                            Shape == ScriptValueShape::UInt16 || Shape == ScriptValueShape::Char;
    if constexpr (kBytes)
        builder.AlignTo4();
    builder.EndNode();
    if constexpr (kSmall)
        builder.AlignTo4();
}

template<ScriptValueShape... Shapes>
ScriptFieldHandler ArrayHandlerOf(ScriptValueShape shape)
{
    ScriptFieldHandler handler = nullptr;
    ((handler = shape == Shapes ? &TypeTreeArrayElements<Shapes> : handler), ...);
    return handler;
}

ScriptFieldHandler SelectTypeTreeArrayHandler(const ScriptFieldDescriptor& descriptor, ScriptFieldCommand& command,
                                              bool& holdsReferences)
{
    holdsReferences = false;
    const ScriptValueShape shape = ClassifyScriptValue(command.valueClass, command.valueKind, descriptor);
    if (shape == ScriptValueShape::Bool)
        command.metaFlags |= kScriptFieldBoolMetaFlag;
    using S = ScriptValueShape;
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
    ScriptCommandCursor sub = TakeSubCommands(command, target);
    builder.BeginNode(command.name, command.elementTypeName != nullptr ? command.elementTypeName : "", s_ScratchValue,
                      command.metaFlags);
    builder.BeginArrayNode("Array", "Array", s_ScratchValue, 0);
    builder.BeginNode("data", "Generic Durnex", s_ScratchValue, 0);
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

const ScriptFieldKindHandlers& ScriptFieldTypeTreeHandlers()
{
    static const ScriptFieldKindHandlers s_Handlers{&SelectTypeTreeHandler, &SelectTypeTreeArrayHandler, &ScriptFieldArrayWrapper,
                                                    &TypeTreeNestedClass,   &TypeTreeNestedArrayHandler,        &RunTypeTreeCallback};
    return s_Handlers;
}
