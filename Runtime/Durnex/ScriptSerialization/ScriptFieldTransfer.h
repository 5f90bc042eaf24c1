#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommand.h"

// Serialization of a script object's fields: the entry points through which
// a script component hands its script object to the four transfers, and the
// building of the per-class command lists they run.

class BinaryReadTransfer;
class BinaryWriteTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;
class DurnexScriptCache;
struct CommonScriptClasses;

// What the builder knows about one field while it decides; lives only while
// a list is built.
struct ScriptFieldDescriptor
{
    ScriptField field = nullptr;
    ScriptClass fieldClass = nullptr;
    ScriptType type = nullptr;
    int32_t kind = 0;
    uint16_t attributes = 0;
    const char* name = nullptr;
    ScriptFieldCommandKey key;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const CommonScriptClasses* classes = nullptr;
    // Array-like fields only.
    ScriptClass elementClass = nullptr;
    int32_t elementKind = 0;
};

// The class whose own fields are listed, at which nesting depth, for which key.
struct ScriptFieldBuildContext
{
    ScriptClass klass = nullptr;
    const CommonScriptClasses* classes = nullptr;
    int32_t depth = 0;
    ScriptFieldCommandKey key;
};

// Nested serializable classes deeper than this lose their class-kind and
// array-like fields.
constexpr int32_t kScriptFieldMaxDepth = 8;

namespace ScriptFieldTransfer
{
// Entry points. The cache may be null: the list is then built and freed on
// every call.
void Write(BinaryWriteTransfer& transfer, ScriptingObjectPtr object, ScriptClass klass, DurnexScriptCache* cache);
void Read(BinaryReadTransfer& transfer, ScriptingObjectPtr object, ScriptClass klass, DurnexScriptCache* cache);
void RemapReferences(ReferenceRemapTransfer& transfer, ScriptingObjectPtr object, ScriptClass klass, DurnexScriptCache* cache);
void BuildTypeTree(TypeTreeBuilder& builder, ScriptingObjectPtr object, ScriptClass klass, DurnexScriptCache* cache);

// Appending the commands of one class (its bases' fields first) to a list;
// `baseClassPass` leaves out the class's own callbacks.
void BuildReadCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool baseClassPass);
void BuildWriteCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool baseClassPass);
void BuildTypeTreeCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool baseClassPass);
void BuildRemapCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool baseClassPass);
// The builder of the context key's kind.
void BuildCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool baseClassPass);

// The field filter: whether the field gets commands. Sets the descriptor's
// meta flags; reports the depth limit once per list.
bool ShouldSerializeField(ScriptFieldCommandList& list, ScriptClass declaringClass, int32_t depth,
                          ScriptFieldDescriptor& descriptor, const CommonScriptClasses& classes);

// The list for `key` from the class's command cache, which is built and
// installed on first use; null for a null cache. `depthErrorReported` is the
// caller's flag, in and out.
const ScriptFieldCommandList* GetCommandList(DurnexScriptCache* cache, ScriptFieldCommandKey key, uint8_t& depthErrorReported);
// The same over a bare cache slot of class `klass`.
const ScriptFieldCommandList* GetCommandList(std::atomic<void*>& slot, ScriptClass klass, ScriptFieldCommandKey key,
                                             uint8_t& depthErrorReported);

// The table the builders read: the scripting manager's, or an empty one
// before the manager exists.
const CommonScriptClasses& CurrentCommonScriptClasses();
} // namespace ScriptFieldTransfer

// A one-dimensional array type, or the core library's generic list.
bool IsScriptArrayOrList(ScriptClass klass);
// Whether a value-type or class field may be expanded as a nested class:
// serializable, concrete, not an interface, from a script assembly the
// DurnexManager loaded.
bool IsCustomSerializableClass(const ScriptFieldDescriptor& descriptor);
// Fills field, name, type name, class, kind and offset from the field.
void FillScriptFieldInfo(ScriptFieldCommand& command, ScriptField field);
