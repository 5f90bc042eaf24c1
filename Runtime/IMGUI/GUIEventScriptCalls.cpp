// Native bodies of the OrvelEngine.Event script calls. Every call on an
// event takes the record from the script object's first field; a null
// event or a missing record raises the null-reference exception "GetRef".
// Scripts and the GUI make events by the thousand, so a record the event
// makes lives in collector memory that goes with the event, and the event
// is finalized only once the record owns native memory: a command name, or
// a record it took over from the engine (the script side asks too for the
// current and master events, whose records the GUI copies names into).
#include <new>
#include "Runtime/IMGUI/GUIEventScriptCalls.h"
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"

namespace
{
NativeEvent*& GUIEventRecordSlot(ScriptingObjectPtr self)
{
    return *reinterpret_cast<NativeEvent**>(reinterpret_cast<uint8_t*>(self) + kScriptNativeRecordPtrOffset);
}

NativeEvent& GUIEventRecordOf(ScriptingObjectPtr self)
{
    if (self == nullptr || GUIEventRecordSlot(self) == nullptr)
        ThrowNullReferenceException("GetRef");
    return *GUIEventRecordSlot(self);
}

// Memory for a record the event makes; out of memory raises.
void* OwnedRecordMemory()
{
    void* memory = AllocateScriptOwnedData(sizeof(NativeEvent));
    if (memory == nullptr)
        ThrowScriptException("System", "OutOfMemoryException", "No memory for an event record");
    return memory;
}

// A name is native memory the collector cannot free with the record.
void FinalizeWhenNamed(ScriptingObjectPtr self, const NativeEvent& record)
{
    if (record.GetCommandName() != nullptr)
        RegisterScriptFinalizer(self);
}

void Event_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        ThrowNullReferenceException("GetRef");
    GUIEventRecordSlot(self) = ::new (OwnedRecordMemory()) NativeEvent();
}

// Frees the record (for one in collector memory, what it owns); the GUI
// state never keeps pointing at a freed one.
void Event_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr || GUIEventRecordSlot(self) == nullptr)
        return;
    NativeEvent* record = GUIEventRecordSlot(self);
    if (GUIState* state = GetGUIStatePtr(); state != nullptr && &state->GetCurrentEvent() == record)
        state->SetCurrentEventRecord(nullptr);
    GUIEventRecordSlot(self) = nullptr;
    if (IsScriptOwnedData(record))
        record->~NativeEvent();
    else
        delete record;
}

void Event_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    const NativeEvent& source = GUIEventRecordOf(other);
    if (self == nullptr)
        ThrowNullReferenceException("GetRef");
    NativeEvent* record = ::new (OwnedRecordMemory()) NativeEvent(source);
    GUIEventRecordSlot(self) = record;
    FinalizeWhenNamed(self, *record);
}

// The event owns the record from now on, as if it had made it.
void Event_InitPtr(ScriptingObjectPtr self, void* record)
{
    if (self == nullptr)
        ThrowNullReferenceException("GetRef");
    GUIEventRecordSlot(self) = static_cast<NativeEvent*>(record);
    if (record != nullptr)
        RegisterScriptFinalizer(self);
}

int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(GUIEventRecordOf(self).type);
}

int32_t Event_get_type(ScriptingObjectPtr self)
{
    const NativeEvent& record = GUIEventRecordOf(self);
    const GUIState* state = GetGUIStatePtr();
    return static_cast<int32_t>(state != nullptr ? state->GetEventType(record) : record.type);
}

void Event_set_type(ScriptingObjectPtr self, int32_t type)
{
    GUIEventRecordOf(self).type = type;
}

int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlId)
{
    const NativeEvent& record = GUIEventRecordOf(self);
    const GUIState* state = GetGUIStatePtr();
    return static_cast<int32_t>(state != nullptr ? state->GetEventTypeForControl(record, controlId) : record.type);
}

void Event_SetMousePosition(ScriptingObjectPtr self, const Vector2f* value)
{
    NativeEvent& record = GUIEventRecordOf(self);
    if (value != nullptr)
        record.mousePosition = *value;
}

void Event_GetMousePosition(ScriptingObjectPtr self, Vector2f* out)
{
    const NativeEvent& record = GUIEventRecordOf(self);
    if (out != nullptr)
        *out = record.mousePosition;
}

void Event_SetMouseDelta(ScriptingObjectPtr self, const Vector2f* value)
{
    NativeEvent& record = GUIEventRecordOf(self);
    if (value != nullptr)
        record.mouseDelta = *value;
}

void Event_GetMouseDelta(ScriptingObjectPtr self, Vector2f* out)
{
    const NativeEvent& record = GUIEventRecordOf(self);
    if (out != nullptr)
        *out = record.mouseDelta;
}

int32_t Event_get_button(ScriptingObjectPtr self) { return GUIEventRecordOf(self).button; }
void Event_set_button(ScriptingObjectPtr self, int32_t value) { GUIEventRecordOf(self).button = value; }
int32_t Event_get_modifiers(ScriptingObjectPtr self) { return GUIEventRecordOf(self).modifiers; }
void Event_set_modifiers(ScriptingObjectPtr self, int32_t value) { GUIEventRecordOf(self).modifiers = value; }
float Event_get_pressure(ScriptingObjectPtr self) { return GUIEventRecordOf(self).pressure; }
void Event_set_pressure(ScriptingObjectPtr self, float value) { GUIEventRecordOf(self).pressure = value; }
int32_t Event_get_clickCount(ScriptingObjectPtr self) { return GUIEventRecordOf(self).clickCount; }
void Event_set_clickCount(ScriptingObjectPtr self, int32_t value) { GUIEventRecordOf(self).clickCount = value; }
char16_t Event_get_character(ScriptingObjectPtr self) { return static_cast<char16_t>(GUIEventRecordOf(self).character); }
void Event_set_character(ScriptingObjectPtr self, char16_t value) { GUIEventRecordOf(self).character = static_cast<uint16_t>(value); }
int32_t Event_get_keyCode(ScriptingObjectPtr self) { return GUIEventRecordOf(self).keyCode; }
void Event_set_keyCode(ScriptingObjectPtr self, int32_t value) { GUIEventRecordOf(self).keyCode = static_cast<uint16_t>(value); }

ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const char* name = GUIEventRecordOf(self).GetCommandName();
    return NewScriptString(name != nullptr ? name : "");
}

// Scripts cannot rename a command.
void Event_set_commandName(ScriptingObjectPtr, ScriptingStringPtr)
{
}

void Event_Internal_SetNativeEvent(void* record)
{
    if (GUIState* state = GetGUIStatePtr())
        state->SetCurrentEventRecord(static_cast<NativeEvent*>(record));
}

void Event_Use(ScriptingObjectPtr self)
{
    GUIEventRecordOf(self).type = kEventUsed;
}

bool Event_PopEvent(ScriptingObjectPtr self)
{
    NativeEvent& record = GUIEventRecordOf(self);
    GUIEventQueue* queue = GetGUIEventQueue();
    if (queue == nullptr || !queue->PopEvent(record))
        return false;
    FinalizeWhenNamed(self, record);
    return true;
}

int32_t Event_GetEventCount()
{
    const GUIEventQueue* queue = GetGUIEventQueue();
    return queue != nullptr ? queue->GetEventCount() : 0;
}
} // namespace

void RegisterGUIEventInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Event::Init", &Event_Init);
    RegisterInternalCall("OrvelEngine.Event::Cleanup", &Event_Cleanup);
    RegisterInternalCall("OrvelEngine.Event::InitCopy", &Event_InitCopy);
    RegisterInternalCall("OrvelEngine.Event::InitPtr", &Event_InitPtr);
    RegisterInternalCall("OrvelEngine.Event::get_rawType", &Event_get_rawType);
    RegisterInternalCall("OrvelEngine.Event::get_type", &Event_get_type);
    RegisterInternalCall("OrvelEngine.Event::set_type", &Event_set_type);
    RegisterInternalCall("OrvelEngine.Event::GetTypeForControl", &Event_GetTypeForControl);
    RegisterInternalCall("OrvelEngine.Event::INTERNAL_CALL_Internal_SetMousePosition", &Event_SetMousePosition);
    RegisterInternalCall("OrvelEngine.Event::Internal_GetMousePosition", &Event_GetMousePosition);
    RegisterInternalCall("OrvelEngine.Event::INTERNAL_CALL_Internal_SetMouseDelta", &Event_SetMouseDelta);
    RegisterInternalCall("OrvelEngine.Event::Internal_GetMouseDelta", &Event_GetMouseDelta);
    RegisterInternalCall("OrvelEngine.Event::get_button", &Event_get_button);
    RegisterInternalCall("OrvelEngine.Event::set_button", &Event_set_button);
    RegisterInternalCall("OrvelEngine.Event::get_modifiers", &Event_get_modifiers);
    RegisterInternalCall("OrvelEngine.Event::set_modifiers", &Event_set_modifiers);
    RegisterInternalCall("OrvelEngine.Event::get_pressure", &Event_get_pressure);
    RegisterInternalCall("OrvelEngine.Event::set_pressure", &Event_set_pressure);
    RegisterInternalCall("OrvelEngine.Event::get_clickCount", &Event_get_clickCount);
    RegisterInternalCall("OrvelEngine.Event::set_clickCount", &Event_set_clickCount);
    RegisterInternalCall("OrvelEngine.Event::get_character", &Event_get_character);
    RegisterInternalCall("OrvelEngine.Event::set_character", &Event_set_character);
    RegisterInternalCall("OrvelEngine.Event::get_keyCode", &Event_get_keyCode);
    RegisterInternalCall("OrvelEngine.Event::set_keyCode", &Event_set_keyCode);
    RegisterInternalCall("OrvelEngine.Event::get_commandName", &Event_get_commandName);
    RegisterInternalCall("OrvelEngine.Event::set_commandName", &Event_set_commandName);
    RegisterInternalCall("OrvelEngine.Event::Internal_SetNativeEvent", &Event_Internal_SetNativeEvent);
    RegisterInternalCall("OrvelEngine.Event::Use", &Event_Use);
    RegisterInternalCall("OrvelEngine.Event::PopEvent", &Event_PopEvent);
    RegisterInternalCall("OrvelEngine.Event::GetEventCount", &Event_GetEventCount);
}
