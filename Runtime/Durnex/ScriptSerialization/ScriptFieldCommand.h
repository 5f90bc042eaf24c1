#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Core/Containers.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

// The flat command lists that move a script object's serialized fields. One
// list per script class and transfer kind is built once from the runtime's
// field metadata; a transfer then only walks the list.

struct ScriptFieldCommand;
struct ScriptTransferTarget;

// Transfer kinds of the key's first byte.
enum ScriptFieldTransferKind : uint8_t
{
    kScriptFieldRead = 1,
    kScriptFieldWrite = 3,
    kScriptFieldTypeTree = 6,
    kScriptFieldRemap = 7,
};

// Two bytes: the transfer kind, then 1 when only fields that can hold object
// references get commands. Read as one little-endian number the four keys in
// use are 1, 3, 6 and 263.
struct ScriptFieldCommandKey
{
    uint8_t kind = 0;
    uint8_t referencesOnly = 0;

    uint16_t Value() const { return static_cast<uint16_t>(kind | (referencesOnly << 8)); }
    friend bool operator==(const ScriptFieldCommandKey& a, const ScriptFieldCommandKey& b)
    {
        return a.kind == b.kind && a.referencesOnly == b.referencesOnly;
    }
};

constexpr ScriptFieldCommandKey kScriptFieldReadKey{kScriptFieldRead, 0};
constexpr ScriptFieldCommandKey kScriptFieldWriteKey{kScriptFieldWrite, 0};
constexpr ScriptFieldCommandKey kScriptFieldTypeTreeKey{kScriptFieldTypeTree, 0};
constexpr ScriptFieldCommandKey kScriptFieldRemapKey{kScriptFieldRemap, 1};

// Type-tree meta flags the builder gives every serialized field and booleans.
constexpr uint32_t kScriptFieldMetaFlags = 0x800;
constexpr uint32_t kScriptFieldBoolMetaFlag = 0x100;

// A command's work: its parameters and what it works on.
typedef void (*ScriptFieldHandler)(const ScriptFieldCommand& command, ScriptTransferTarget& target);

// One command. Copied with plain memory copies, so it owns nothing; unused
// parameters are zero.
struct ScriptFieldCommand
{
    ScriptFieldHandler handler;
    ScriptField field;             // null for callbacks
    const char* name;              // null for callbacks
    const char* typeName;          // name of the field type's class
    ScriptClass fieldClass;
    int32_t kind;
    int32_t offset;                // from the object start, header included
    uint32_t metaFlags;
    ScriptClass valueClass;        // the field's class, or the element class of arrays
    int32_t valueKind;
    const char* elementTypeName;   // arrays of nested classes
    ScriptFieldHandler elementHandler;
    int32_t subCommandCount;       // commands that follow and belong to this one
    ScriptMethodRef method;        // callbacks
    uint8_t isBeforeSerialize;
    uint8_t isAfterDeserialize;
};
static_assert(std::is_trivially_copyable_v<ScriptFieldCommand>, "commands are moved with memory copies");

// Zero-filled command, the starting point of every command the builder adds.
inline ScriptFieldCommand EmptyScriptFieldCommand()
{
    ScriptFieldCommand command;
    std::memset(static_cast<void*>(&command), 0, sizeof(command));
    return command;
}

// The commands of one class for one key. Appending doubles the capacity
// (1 from 0); borrowed storage is copied out before it grows.
struct ScriptFieldCommandList
{
    DynamicArray<ScriptFieldCommand> commands;
    uint8_t depthErrorReported = 0;

    size_t Size() const { return commands.Size(); }
    bool Empty() const { return commands.Empty(); }
    const ScriptFieldCommand* Begin() const { return commands.begin(); }
    const ScriptFieldCommand* End() const { return commands.end(); }
    const ScriptFieldCommand& operator[](size_t i) const { return commands[i]; }

    // A new zero-filled slot at the end for the caller to fill; null when
    // the memory manager could not grow the list.
    ScriptFieldCommand* Append()
    {
        ScriptFieldCommand* slot = commands.PushBackSlot();
        if (slot != nullptr)
            *slot = EmptyScriptFieldCommand();
        return slot;
    }
    // Copies of [first, last) at the end.
    void AppendCopies(const ScriptFieldCommand* first, const ScriptFieldCommand* last)
    {
        for (; first != last; ++first)
        {
            if (ScriptFieldCommand* slot = commands.PushBackSlot())
                *slot = *first;
        }
    }
    // The storage grows to exactly the other list's size when it is short,
    // then the commands are copied in one block.
    void Assign(const ScriptFieldCommandList& other) { commands.Assign(other.Begin(), other.End()); }
};

// A managed array and its element count; count -1: there is no array.
struct ScriptArraySlot
{
    ScriptingArrayPtr array = nullptr;
    int32_t count = -1;
};

// The position in a running list. A handler may move `next` forward past
// the commands it consumed itself.
struct ScriptCommandCursor
{
    const ScriptFieldCommand* first = nullptr;
    const ScriptFieldCommand* next = nullptr;
    const ScriptFieldCommand* end = nullptr;
    int32_t remaining = 0;
    int32_t count = 0;

    static ScriptCommandCursor Over(const ScriptFieldCommand* begin, int32_t count)
    {
        ScriptCommandCursor cursor;
        cursor.first = begin;
        cursor.next = begin;
        cursor.end = begin + count;
        cursor.remaining = count;
        cursor.count = count;
        return cursor;
    }
};

// What a handler works on. `data` is a script object (isObject 1) or the bare
// storage of a value type (isObject 0, no 16-byte header), or null when a
// type tree is described without an instance.
struct ScriptTransferTarget
{
    uint8_t isObject = 1;
    uint8_t* data = nullptr;
    ScriptClass scriptClass = nullptr;
    ScriptCommandCursor* cursor = nullptr;
    void* transfer = nullptr;
    ScriptArraySlot* arraySlot = nullptr;

    // The address of a field at `offset` (which counts the object header).
    uint8_t* FieldAddress(int32_t offset) const
    {
        return data + offset - (isObject ? 0 : kScriptObjectHeaderSize);
    }
};

// Runs every command of the cursor in order; shared by the four kinds.
inline void RunScriptFieldCommands(ScriptCommandCursor& cursor, ScriptTransferTarget& target)
{
    ScriptCommandCursor* const outer = target.cursor;
    target.cursor = &cursor;
    while (cursor.next != cursor.end)
    {
        const ScriptFieldCommand& command = *cursor.next++;
        cursor.remaining = static_cast<int32_t>(cursor.end - cursor.next);
        command.handler(command, target);
    }
    target.cursor = outer;
}
