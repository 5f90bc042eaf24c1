#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Vector2.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.EventType: what a GUI event is. 9, 10 and 13 to 16 have no
// name: nothing here makes them.
enum class EventType : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    Ignore = 11,
    Used = 12,
};

// OrvelEngine.EventModifiers: the modifier bits of a GUI event.
enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Keypad = 16,
    CapsLock = 32,
    FunctionKey = 64,
};

// OrvelEngine.Event: one immediate-mode GUI input event, as a view of the
// engine's event record that the event owns. The current event is the one
// every control of a GUI pass reads; the GUI's dispatcher makes the master
// event current before each event and fills its record.
class Event : public System::Object
{
public:
    using KeyNameTable = System::Collections::Generic::Dictionary<Ref<System::String>, int32_t>;

    void* m_Ptr; // the engine's record; null when there is none

    // A new Ignore event.
    void ctor();
    // A copy of the other's record, its command name included; a null
    // source raises the argument exception.
    void ctor(Ref<Event> other);
    // Takes over the engine record at the address.
    void ctor(void* record);
    // Frees the record; an error of that call is raised after the base
    // finalizer ran. Runs only for an event whose record owns native memory
    // or that was made current: a plain record goes with the event.
    void Finalize() override;

    EventType get_rawType();
    // The type as the GUI state lets the current view see it.
    EventType get_type();
    void set_type(EventType type);
    // The type as the control of that id sees it.
    EventType GetTypeForControl(int32_t controlId);

    Vector2 get_mousePosition();
    void set_mousePosition(Vector2 value);
    Vector2 get_moveDelta();
    void set_moveDelta(Vector2 value);
    // Up from (0, 1, 0) whatever the event; writes are dropped. Left to
    // old scripts only.
    [[deprecated("events carry no pointer ray")]] Ray get_pointerRay();
    [[deprecated("events carry no pointer ray")]] void set_pointerRay(Ray value);
    int32_t get_button();
    void set_button(int32_t value);
    EventModifiers get_modifiers();
    void set_modifiers(EventModifiers value);
    float get_pressure();
    void set_pressure(float value);
    int32_t get_clickCount();
    void set_clickCount(int32_t value);
    char16_t get_character();
    void set_character(char16_t value);
    // "" for an event without a command.
    Ref<System::String> get_commandName();
    // Changes nothing: a script cannot rename a command.
    void set_commandName(Ref<System::String> value);
    KeyCode get_keyCode();
    void set_keyCode(KeyCode value);

    bool get_shiftHeld();
    void set_shiftHeld(bool value);
    bool get_controlHeld();
    void set_controlHeld(bool value);
    bool get_altHeld();
    void set_altHeld(bool value);
    bool get_commandHeld();
    void set_commandHeld(bool value);
    bool get_capsLockOn();
    void set_capsLockOn(bool value);
    bool get_keypadKey();
    void set_keypadKey(bool value);
    bool get_functionKeyFlag();

    static Ref<Event> get_current();
    // Null makes the master event current again.
    static void set_current(Ref<Event> value);
    // Called by the GUI's dispatcher by name before each event.
    static void Internal_MakeMasterEventCurrent();

    // Marks the event used: later controls and views leave it alone.
    void Use();
    // Moves the oldest queued GUI event into the given event; false (the
    // event unchanged) when the queue is empty.
    static bool PopEvent(Ref<Event> outEvent);
    static int32_t GetEventCount();

    bool get_isKeyEvent();
    bool get_isMouseEvent();

    // A key-down event from a description: modifier prefixes ('&' alt,
    // '^' control, '%' command, '#' shift), then a key name ("a", "f3",
    // "page up", "[+]", or a KeyCode member's name in any case).
    static Ref<Event> FromKeyDescription(Ref<System::String> key);

    // Key events by key code, mouse events by position, every event by its
    // type and modifiers.
    int32_t HashValue();
    bool SameAs(Ref<System::Object> other);
    Ref<System::String> Describe();
    int32_t GetHashCode() override { return HashValue(); }
    bool Equals(System::Object* other) override { return SameAs(Ref<System::Object>(other)); }
    Ref<System::String> ToString() override { return Describe(); }

    static Ref<Event> s_Current;
    static Ref<Event> masterEvent;
    static Ref<KeyNameTable> keyNames;

    // The script calls behind the members above.
    void Init();
    void Cleanup();
    void InitCopy(Ref<Event> other);
    void InitPtr(void* record);
    void Internal_SetMousePosition(Vector2 value);
    void Internal_GetMousePosition(Vector2& value);
    void Internal_SetMouseDelta(Vector2 value);
    void Internal_GetMouseDelta(Vector2& value);
    static void Internal_SetNativeEvent(void* record);

private:
    // The GUI state's current record becomes the event's.
    static void MakeRecordCurrent(Event* event);
    bool HasModifier(EventModifiers bit);
    void SetModifier(EventModifiers bit, bool value);
    // The named keys' table, built on first use.
    static KeyNameTable& KeyNames();
};

void RegisterEventClasses(Durnex::Image* image);
} // namespace OrvelEngine
