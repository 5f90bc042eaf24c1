/*
 * Gives scripts the input event: a thin object around an engine record whose address is in m_Ptr,
 * with its properties, the pointer ray aside, read and written through engine calls. The statics
 * hold the current event and a lazily made master event; making an event current also tells the
 * engine which record to use, so both sides change together. Above that sit helpers written here:
 * modifier bits, key descriptions parsed into key-down events, and a hash, comparison and text
 * built from the event's contents. RegisterEventClasses publishes the class and its enums to the
 * script runtime.
 */
#include "ScriptAPI/Event.h"
#include <bit>
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptFieldOffset.h"

namespace OrvelEngine
{
using System::String;

// The engine finds its record right after the object header.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(Event, m_Ptr) == 16);

namespace EventCalls
{
typedef System::Object* ObjectPtr;
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_Init("OrvelEngine.Event::Init()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_Cleanup("OrvelEngine.Event::Cleanup()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ObjectPtr)> s_InitCopy("OrvelEngine.Event::InitCopy(OrvelEngine.Event)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, void*)> s_InitPtr("OrvelEngine.Event::InitPtr(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<EventType(ObjectPtr)> s_GetRawType("OrvelEngine.Event::get_rawType()");
SCRIPT_CALL_SLOT ScriptCall<EventType(ObjectPtr)> s_GetType("OrvelEngine.Event::get_type()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, EventType)> s_SetType("OrvelEngine.Event::set_type(OrvelEngine.EventType)");
SCRIPT_CALL_SLOT ScriptCall<EventType(ObjectPtr, int32_t)> s_GetTypeForControl("OrvelEngine.Event::GetTypeForControl(System.Int32)");
// The setters are bound under an INTERNAL_CALL name that lists the event as a parameter, the
// getters under an instance name that leaves it out; in C++ both take the event and a Vector2
// address.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, Vector2*)> s_SetMousePosition(
    "OrvelEngine.Event::INTERNAL_CALL_Internal_SetMousePosition(OrvelEngine.Event,OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, Vector2*)> s_GetMousePosition("OrvelEngine.Event::Internal_GetMousePosition(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, Vector2*)> s_SetMouseDelta(
    "OrvelEngine.Event::INTERNAL_CALL_Internal_SetMouseDelta(OrvelEngine.Event,OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, Vector2*)> s_GetMouseDelta("OrvelEngine.Event::Internal_GetMouseDelta(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetButton("OrvelEngine.Event::get_button()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetButton("OrvelEngine.Event::set_button(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<EventModifiers(ObjectPtr)> s_GetModifiers("OrvelEngine.Event::get_modifiers()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, EventModifiers)> s_SetModifiers("OrvelEngine.Event::set_modifiers(OrvelEngine.EventModifiers)");
SCRIPT_CALL_SLOT ScriptCall<float(ObjectPtr)> s_GetPressure("OrvelEngine.Event::get_pressure()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, float)> s_SetPressure("OrvelEngine.Event::set_pressure(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetClickCount("OrvelEngine.Event::get_clickCount()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetClickCount("OrvelEngine.Event::set_clickCount(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<char16_t(ObjectPtr)> s_GetCharacter("OrvelEngine.Event::get_character()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, char16_t)> s_SetCharacter("OrvelEngine.Event::set_character(System.Char)");
SCRIPT_CALL_SLOT ScriptCall<String*(ObjectPtr)> s_GetCommandName("OrvelEngine.Event::get_commandName()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, String*)> s_SetCommandName("OrvelEngine.Event::set_commandName(System.String)");
SCRIPT_CALL_SLOT ScriptCall<KeyCode(ObjectPtr)> s_GetKeyCode("OrvelEngine.Event::get_keyCode()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, KeyCode)> s_SetKeyCode("OrvelEngine.Event::set_keyCode(OrvelEngine.KeyCode)");
SCRIPT_CALL_SLOT ScriptCall<void(void*)> s_SetNativeEvent("OrvelEngine.Event::Internal_SetNativeEvent(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_Use("OrvelEngine.Event::Use()");
// Static on the script side: the pointer is the argument named in the signature, not an instance.
SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr)> s_PopEvent("OrvelEngine.Event::PopEvent(OrvelEngine.Event)");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_GetEventCount("OrvelEngine.Event::GetEventCount()");
} // namespace EventCalls

namespace
{
// What a named key of a description makes of the event: its character
// (0: left alone), its key code, and the function-key bit.
enum class FunctionKeyBit : int8_t
{
    Unchanged,
    Set,
    // Takes the bit away; used for return and space.
    Cleared,
};

// One row of the key table. KeyNames stores the row number under the name, and FromKeyDescription
// applies the row to the event.
struct NamedKey
{
    // Has to be lower case, since descriptions are lower-cased before the lookup; a capital here
    // would not match.
    const char* name;
    char16_t character;
    KeyCode keyCode;
    FunctionKeyBit functionKey;
};

// In entry order; the keypad's multiply key has no name here.
const NamedKey kNamedKeys[] = {
    {"[0]", u'0', KeyCode::Keypad0, FunctionKeyBit::Unchanged},
    {"[1]", u'1', KeyCode::Keypad1, FunctionKeyBit::Unchanged},
    {"[2]", u'2', KeyCode::Keypad2, FunctionKeyBit::Unchanged},
    {"[3]", u'3', KeyCode::Keypad3, FunctionKeyBit::Unchanged},
    {"[4]", u'4', KeyCode::Keypad4, FunctionKeyBit::Unchanged},
    {"[5]", u'5', KeyCode::Keypad5, FunctionKeyBit::Unchanged},
    {"[6]", u'6', KeyCode::Keypad6, FunctionKeyBit::Unchanged},
    {"[7]", u'7', KeyCode::Keypad7, FunctionKeyBit::Unchanged},
    {"[8]", u'8', KeyCode::Keypad8, FunctionKeyBit::Unchanged},
    {"[9]", u'9', KeyCode::Keypad9, FunctionKeyBit::Unchanged},
    {"[.]", u'.', KeyCode::KeypadPeriod, FunctionKeyBit::Unchanged},
    {"[/]", u'/', KeyCode::KeypadDivide, FunctionKeyBit::Unchanged},
    {"[-]", u'-', KeyCode::KeypadMinus, FunctionKeyBit::Unchanged},
    {"[+]", u'+', KeyCode::KeypadPlus, FunctionKeyBit::Unchanged},
    {"[=]", u'=', KeyCode::KeypadEquals, FunctionKeyBit::Unchanged},
    {"[equals]", u'=', KeyCode::KeypadEquals, FunctionKeyBit::Unchanged},
    {"[enter]", u'\n', KeyCode::KeypadEnter, FunctionKeyBit::Unchanged},
    {"up", 0, KeyCode::UpArrow, FunctionKeyBit::Set},
    {"down", 0, KeyCode::DownArrow, FunctionKeyBit::Set},
    {"left", 0, KeyCode::LeftArrow, FunctionKeyBit::Set},
    {"right", 0, KeyCode::RightArrow, FunctionKeyBit::Set},
    {"insert", 0, KeyCode::Insert, FunctionKeyBit::Set},
    {"home", 0, KeyCode::Home, FunctionKeyBit::Set},
    {"end", 0, KeyCode::End, FunctionKeyBit::Set},
    {"pgdown", 0, KeyCode::PageDown, FunctionKeyBit::Set},
    {"page up", 0, KeyCode::PageUp, FunctionKeyBit::Set},
    {"pgup", 0, KeyCode::PageUp, FunctionKeyBit::Set},
    {"page down", 0, KeyCode::PageDown, FunctionKeyBit::Set},
    {"backspace", 0, KeyCode::Backspace, FunctionKeyBit::Set},
    {"delete", 0, KeyCode::Delete, FunctionKeyBit::Set},
    {"tab", 0, KeyCode::Tab, FunctionKeyBit::Unchanged},
    {"f1", 0, KeyCode::F1, FunctionKeyBit::Set},
    {"f2", 0, KeyCode::F2, FunctionKeyBit::Set},
    {"f3", 0, KeyCode::F3, FunctionKeyBit::Set},
    {"f4", 0, KeyCode::F4, FunctionKeyBit::Set},
    {"f5", 0, KeyCode::F5, FunctionKeyBit::Set},
    {"f6", 0, KeyCode::F6, FunctionKeyBit::Set},
    {"f7", 0, KeyCode::F7, FunctionKeyBit::Set},
    {"f8", 0, KeyCode::F8, FunctionKeyBit::Set},
    {"f9", 0, KeyCode::F9, FunctionKeyBit::Set},
    {"f10", 0, KeyCode::F10, FunctionKeyBit::Set},
    {"f11", 0, KeyCode::F11, FunctionKeyBit::Set},
    {"f12", 0, KeyCode::F12, FunctionKeyBit::Set},
    {"f13", 0, KeyCode::F13, FunctionKeyBit::Set},
    {"f14", 0, KeyCode::F14, FunctionKeyBit::Set},
    {"f15", 0, KeyCode::F15, FunctionKeyBit::Set},
    {"escape", 0, KeyCode::Escape, FunctionKeyBit::Unchanged},
    {"return", u'\n', KeyCode::Return, FunctionKeyBit::Cleared},
    {"space", u' ', KeyCode::Space, FunctionKeyBit::Cleared},
};
constexpr int32_t kNamedKeyCount = static_cast<int32_t>(sizeof(kNamedKeys) / sizeof(kNamedKeys[0]));
// Adding or removing a row stops the build until this number is changed to match.
static_assert(kNamedKeyCount == 49);

// A scoped enum has no bit operators and no implicit conversion, so the masks are combined as
// integers.
int32_t ModifierBits(EventModifiers modifiers)
{
    return static_cast<int32_t>(modifiers);
}

// Counts derived exceptions too. A null exception or a class that cannot be found gives false, and
// FromKeyDescription then rethrows instead of logging.
bool IsArgumentException(System::Exception* exception)
{
    Durnex::Class* argument = Durnex::FindClass(Durnex::Corlib(), "System", "ArgumentException");
    return exception != nullptr && argument != nullptr && Durnex::ClassDerivesFrom(Durnex::ObjectClass(exception), argument);
}

// Fixes the boxed type to int32_t, so Describe prints a character as its number: 'a' appears as
// 97.
Ref<System::Object> Boxed(int32_t value)
{
    return Durnex::Box(value);
}
} // namespace

// Empty until set_current or Internal_MakeMasterEventCurrent runs; both then leave it set.
Ref<Event> Event::s_Current;
// Made once on first need and reused from then on by both functions that fall back to it.
Ref<Event> Event::masterEvent;
// Stays empty until a key description is first looked up.
Ref<Event::KeyNameTable> Event::keyNames;

void Event::ctor()
{
    Init();
}

// The null test has to come before InitCopy, which passes the pointer on to the engine as it is.
void Event::ctor(Ref<Event> other)
{
    if (other.Get() == nullptr)
        Durnex::ThrowArgumentException("Event to copy from is null.");
    InitCopy(other);
}

void Event::ctor(void* record)
{
    InitPtr(record);
}

// Works like a try/finally: the base finalizer runs even when Cleanup raises, and the script
// exception continues only afterwards. A C++ exception of another type is not caught here and
// skips the base call.
void Event::Finalize()
{
    System::Exception* raised = nullptr;
    try
    {
        Cleanup();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        raised = wrapper.Exception();
    }
    System::Object::Finalize();
    if (raised != nullptr)
        Durnex::Raise(raised);
}

void Event::Init() { EventCalls::s_Init(this); }
void Event::Cleanup() { EventCalls::s_Cleanup(this); }
void Event::InitCopy(Ref<Event> other) { EventCalls::s_InitCopy(this, other.Get()); }
void Event::InitPtr(void* record) { EventCalls::s_InitPtr(this, record); }

EventType Event::get_rawType() { return EventCalls::s_GetRawType(this); }
EventType Event::get_type() { return EventCalls::s_GetType(this); }
void Event::set_type(EventType type) { EventCalls::s_SetType(this, type); }
EventType Event::GetTypeForControl(int32_t controlId) { return EventCalls::s_GetTypeForControl(this, controlId); }

void Event::Internal_SetMousePosition(Vector2 value) { EventCalls::s_SetMousePosition(this, &value); }
void Event::Internal_GetMousePosition(Vector2& value) { EventCalls::s_GetMousePosition(this, &value); }
void Event::Internal_SetMouseDelta(Vector2 value) { EventCalls::s_SetMouseDelta(this, &value); }
void Event::Internal_GetMouseDelta(Vector2& value) { EventCalls::s_GetMouseDelta(this, &value); }

Vector2 Event::get_mousePosition()
{
    // Set to zero first so the answer is defined even if the engine writes nothing.
    Vector2 value{0.0F, 0.0F};
    Internal_GetMousePosition(value);
    return value;
}

void Event::set_mousePosition(Vector2 value) { Internal_SetMousePosition(value); }

Vector2 Event::get_moveDelta()
{
    Vector2 value{0.0F, 0.0F};
    Internal_GetMouseDelta(value);
    return value;
}

void Event::set_moveDelta(Vector2 value) { Internal_SetMouseDelta(value); }

// Ignores the event: the ray is always built from two up vectors, and the setter drops whatever it
// is given.
Ray Event::get_pointerRay()
{
    return Ray::Make(Vector3::get_up(), Vector3::get_up());
}

void Event::set_pointerRay(Ray)
{
}

int32_t Event::get_button() { return EventCalls::s_GetButton(this); }
void Event::set_button(int32_t value) { EventCalls::s_SetButton(this, value); }
EventModifiers Event::get_modifiers() { return EventCalls::s_GetModifiers(this); }
void Event::set_modifiers(EventModifiers value) { EventCalls::s_SetModifiers(this, value); }
float Event::get_pressure() { return EventCalls::s_GetPressure(this); }
void Event::set_pressure(float value) { EventCalls::s_SetPressure(this, value); }
int32_t Event::get_clickCount() { return EventCalls::s_GetClickCount(this); }
void Event::set_clickCount(int32_t value) { EventCalls::s_SetClickCount(this, value); }
char16_t Event::get_character() { return EventCalls::s_GetCharacter(this); }
void Event::set_character(char16_t value) { EventCalls::s_SetCharacter(this, value); }
Ref<String> Event::get_commandName() { return EventCalls::s_GetCommandName(this); }
void Event::set_commandName(Ref<String> value) { EventCalls::s_SetCommandName(this, value.Get()); }
KeyCode Event::get_keyCode() { return EventCalls::s_GetKeyCode(this); }
void Event::set_keyCode(KeyCode value) { EventCalls::s_SetKeyCode(this, value); }

// True if at least one bit of the mask is set, so a mask of several bits is not tested as a whole.
bool Event::HasModifier(EventModifiers bit)
{
    return (ModifierBits(get_modifiers()) & ModifierBits(bit)) != 0;
}

// Reads the whole set, changes the given bit and writes the set back, so the other modifiers
// survive. With a set of 5 and a bit of 4, true gives 5 | 4 = 5 and false gives 5 & ~4 = 1.
void Event::SetModifier(EventModifiers bit, bool value)
{
    const int32_t modifiers = ModifierBits(get_modifiers());
    set_modifiers(static_cast<EventModifiers>(value ? modifiers | ModifierBits(bit) : modifiers & ~ModifierBits(bit)));
}

bool Event::get_shiftHeld() { return HasModifier(EventModifiers::Shift); }
void Event::set_shiftHeld(bool value) { SetModifier(EventModifiers::Shift, value); }
bool Event::get_controlHeld() { return HasModifier(EventModifiers::Control); }
void Event::set_controlHeld(bool value) { SetModifier(EventModifiers::Control, value); }
bool Event::get_altHeld() { return HasModifier(EventModifiers::Alt); }
void Event::set_altHeld(bool value) { SetModifier(EventModifiers::Alt, value); }
bool Event::get_commandHeld() { return HasModifier(EventModifiers::Command); }
void Event::set_commandHeld(bool value) { SetModifier(EventModifiers::Command, value); }
bool Event::get_capsLockOn() { return HasModifier(EventModifiers::CapsLock); }
void Event::set_capsLockOn(bool value) { SetModifier(EventModifiers::CapsLock, value); }
bool Event::get_keypadKey() { return HasModifier(EventModifiers::Keypad); }
void Event::set_keypadKey(bool value) { SetModifier(EventModifiers::Keypad, value); }
// Has no setter beside it; FromKeyDescription changes the bit through SetModifier.
bool Event::get_functionKeyFlag() { return HasModifier(EventModifiers::FunctionKey); }

// Answers an empty reference before an event was made current; it does not fall back to the master
// event as set_current does.
Ref<Event> Event::get_current()
{
    return s_Current;
}

// Null does not clear the current event but selects the master event, so s_Current holds an object
// after this call.
void Event::set_current(Ref<Event> value)
{
    if (value.Get() == nullptr)
    {
        // The master event is made when the first pass or script needs it.
        if (masterEvent.Get() == nullptr)
            masterEvent = Durnex::New<Event>();
        value = masterEvent;
    }
    // The script's current event and the engine's current record have to change together, or
    // scripts would read one event while the engine fills another.
    s_Current = value;
    MakeRecordCurrent(value.Get());
}

void Event::Internal_MakeMasterEventCurrent()
{
    if (masterEvent.Get() == nullptr)
        masterEvent = Durnex::New<Event>();
    s_Current = masterEvent;
    MakeRecordCurrent(masterEvent.Get());
}

// Needs a non-null event, as m_Ptr is read from it; both callers see to that by making the master
// event when there is none.
void Event::MakeRecordCurrent(Event* event)
{
    // The GUI copies every input event, command names too, into the current
    // record, which the event's finalizer then frees.
    Durnex::RegisterFinalizer(event);
    // The engine receives just the record address, read at this moment; s_Current, set by the
    // callers beforehand, holds the object it belongs to.
    Internal_SetNativeEvent(event->m_Ptr);
}

void Event::Internal_SetNativeEvent(void* record) { EventCalls::s_SetNativeEvent(record); }
void Event::Use() { EventCalls::s_Use(this); }
bool Event::PopEvent(Ref<Event> outEvent) { return EventCalls::s_PopEvent(outEvent.Get()); }
int32_t Event::GetEventCount() { return EventCalls::s_GetEventCount(); }

bool Event::get_isKeyEvent()
{
    const EventType type = get_type();
    return type == EventType::KeyDown || type == EventType::KeyUp;
}

// ScrollWheel is left out, which carries through to HashValue, SameAs and Describe: a scroll event
// is hashed, compared and printed without its position.
bool Event::get_isMouseEvent()
{
    const EventType type = get_type();
    return type == EventType::MouseDown || type == EventType::MouseUp || type == EventType::MouseMove || type == EventType::MouseDrag;
}

// Maps each name to its row in kNamedKeys, so "up" gives 17. Built on the first lookup and kept
// afterwards.
Event::KeyNameTable& Event::KeyNames()
{
    if (keyNames.Get() == nullptr)
    {
        // Filled through a local and published last, so an exception midway leaves keyNames empty
        // and the next call starts over.
        Ref<KeyNameTable> table = Durnex::New<KeyNameTable>(kNamedKeyCount);
        for (int32_t entry = 0; entry < kNamedKeyCount; ++entry)
            table->Add(Durnex::NewString(kNamedKeys[entry].name), entry);
        keyNames = table;
    }
    return *keyNames;
}

// Reads leading modifier marks and then a key name. "#up" gives Shift, key code UpArrow and the
// function-key bit; "^a" gives Control, key code 97 and no character. A null or empty description
// gives a key-down event with nothing else set, and an unknown name is logged, not thrown.
Ref<Event> Event::FromKeyDescription(Ref<String> key)
{
    Ref<Event> event = Durnex::New<Event>();
    event->set_type(EventType::KeyDown);
    if (String::IsNullOrEmpty(key.Get()))
        return event;
    const int32_t length = key->get_Length();
    const char16_t* chars = key->Chars();
    int32_t modifiers = 0;
    int32_t at = 0;
    // Marks may come in any order and repeat, as each only adds its bit; the loop stops at the
    // first other character, so a mark after that belongs to the name.
    for (; at < length; ++at)
    {
        const char16_t c = chars[at];
        if (c == u'&')
            modifiers |= ModifierBits(EventModifiers::Alt);
        else if (c == u'^')
            modifiers |= ModifierBits(EventModifiers::Control);
        else if (c == u'%')
            modifiers |= ModifierBits(EventModifiers::Command);
        else if (c == u'#')
            modifiers |= ModifierBits(EventModifiers::Shift);
        else
            break;
    }
    // set_modifiers replaces the whole set, so it has to come before the FunctionKey changes
    // further down.
    if (modifiers != 0)
        event->set_modifiers(static_cast<EventModifiers>(modifiers));
    // With no marks the string is used as it is; for "^#F1" the index is 2 and Substring(2, 2)
    // leaves "F1", lower-cased to "f1". A description made only of marks leaves an empty name.
    Ref<String> name = (at == 0 ? key : key->Substring(at, length - at))->ToLowerInvariant();

    int32_t entry = -1;
    if (KeyNames().TryGetValue(name, entry))
    {
        const NamedKey& named = kNamedKeys[entry];
        if (named.character != 0)
            event->set_character(named.character);
        event->set_keyCode(named.keyCode);
        if (named.functionKey == FunctionKeyBit::Set)
            event->SetModifier(EventModifiers::FunctionKey, true);
        else if (named.functionKey == FunctionKeyBit::Cleared)
            event->SetModifier(EventModifiers::FunctionKey, false);
        return event;
    }
    // Reached only when the table has no such name, so plain digits and letters land here while
    // "[1]" was handled above as a keypad key.
    if (name->get_Length() == 1)
    {
        const char16_t c = name->Chars()[0];
        // A mark in the description suppresses the character and leaves the key code to identify
        // the key.
        event->set_character(modifiers != 0 ? u'\0' : c);
        // The UTF-16 value itself serves as the key code: "a" gives 97, and so does "A" after
        // lower-casing.
        event->set_keyCode(static_cast<KeyCode>(c));
        return event;
    }
    try
    {
        // Last comes the name of a KeyCode member. It is lower case by now and the members are
        // not, so the match has to ignore case.
        event->set_keyCode(static_cast<KeyCode>(Durnex::ParseEnumValue(Durnex::ClassOf<KeyCode>(), name.Get(), true)));
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        // An argument exception means the name is no member and is only logged; the bare throw
        // passes on anything else unchanged.
        if (!IsArgumentException(wrapper.Exception()))
            throw;
        Debug::WriteError(Ref<System::Object>(
            Durnex::FormatComposite("Unable to find key name that matches '{0}'", {static_cast<System::Object*>(name.Get())}).Get()));
    }
    // After a failed parse the event still has its key-down type and modifiers, with no key code
    // assigned.
    return event;
}

// Draws on fields that SameAs compares, so equal key events hash equally. The value follows the
// event's present contents and changes with the record, so an event stored under its hash can no
// longer be found once it is refilled.
int32_t Event::HashValue()
{
    // Types that are neither key nor mouse events keep this 1 and differ only by modifiers: 1 * 37
    // = 37 when none is set.
    uint32_t hash = 1;
    if (get_isKeyEvent())
        hash = static_cast<uint16_t>(get_keyCode());
    else if (get_isMouseEvent())
    {
        const Vector2 position = get_mousePosition();
        // Works on the raw bits of the floats; the shift keeps equal x and y from always
        // cancelling to zero.
        hash = std::bit_cast<uint32_t>(position.x) ^ (std::bit_cast<uint32_t>(position.y) << 2);
    }
    // Unsigned arithmetic lets the product wrap. The multiplication comes before the OR: key code
    // 97 gives 97 * 37 = 3589, and the modifier bits are then ORed in.
    return static_cast<int32_t>(hash * 37U | static_cast<uint32_t>(ModifierBits(get_modifiers())));
}

// Null and identity are settled first, without an engine call. Two separate events of a type that
// is neither key nor mouse are never equal, even with the same type and modifiers.
bool Event::SameAs(Ref<System::Object> other)
{
    if (other.Get() == nullptr)
        return false;
    if (other.Get() == this)
        return true;
    // Exact class, not a base or derived one, which also makes the cast below valid.
    if (Durnex::ObjectClass(other.Get()) != Durnex::ObjectClass(this))
        return false;
    Event* event = static_cast<Event*>(other.Get());
    if (get_type() != event->get_type() || get_modifiers() != event->get_modifiers())
        return false;
    // Key events are compared by key code alone once type and modifiers agree; the character plays
    // no part.
    if (get_isKeyEvent())
        return get_keyCode() == event->get_keyCode();
    if (get_isMouseEvent())
        return Vector2::op_Equality(get_mousePosition(), event->get_mousePosition());
    return false;
}

Ref<String> Event::Describe()
{
    const EventType type = get_type();
    Ref<System::Object> typeText = Durnex::Box(type);
    Ref<System::Object> modifiers = Durnex::Box(get_modifiers());
    if (get_isKeyEvent())
    {
        Ref<System::Object> keyCode = Durnex::Box(get_keyCode());
        const char16_t character = get_character();
        // Zero means no character, as in an event made from "^a", and the Character part is left
        // out.
        if (character == 0)
            return Durnex::FormatComposite("Event:{0}   Modifiers:{1}   KeyCode:{2}", {typeText.Get(), modifiers.Get(), keyCode.Get()});
        Ref<System::Object> code = Boxed(static_cast<int32_t>(character));
        return Durnex::FormatComposite("Event:{0}   Character:{1}   Modifiers:{2}   KeyCode:{3}",
                                       {typeText.Get(), code.Get(), modifiers.Get(), keyCode.Get()});
    }
    if (get_isMouseEvent())
    {
        Ref<String> position = get_mousePosition().ToString();
        return Durnex::FormatComposite("Event:{0}   Position:{1}   Modifiers:{2}",
                                       {typeText.Get(), static_cast<System::Object*>(position.Get()), modifiers.Get()});
    }
    const int32_t number = static_cast<int32_t>(type);
    // These two types are tested by number; their text carries the command name in quotes in place
    // of the modifiers.
    if (number == 13 || number == 14)
    {
        Ref<String> command = get_commandName();
        return Durnex::FormatComposite("Event:{0}   \"{1}\"", {typeText.Get(), static_cast<System::Object*>(command.Get())});
    }
    return Durnex::FormatComposite("Event:{0}", {typeText.Get()});
}

void RegisterEventClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<EventType>(image, "OrvelEngine", "EventType")
        .Value("MouseDown", EventType::MouseDown)
        .Value("MouseUp", EventType::MouseUp)
        .Value("MouseMove", EventType::MouseMove)
        .Value("MouseDrag", EventType::MouseDrag)
        .Value("KeyDown", EventType::KeyDown)
        .Value("KeyUp", EventType::KeyUp)
        .Value("ScrollWheel", EventType::ScrollWheel)
        .Value("Repaint", EventType::Repaint)
        .Value("Layout", EventType::Layout)
        .Value("Ignore", EventType::Ignore)
        .Value("Used", EventType::Used)
        .Build();
    ClassBuilder<EventModifiers>(image, "OrvelEngine", "EventModifiers")
        .Value("None", EventModifiers::None)
        .Value("Shift", EventModifiers::Shift)
        .Value("Control", EventModifiers::Control)
        .Value("Alt", EventModifiers::Alt)
        .Value("Command", EventModifiers::Command)
        .Value("Keypad", EventModifiers::Keypad)
        .Value("CapsLock", EventModifiers::CapsLock)
        .Value("FunctionKey", EventModifiers::FunctionKey)
        .Build();
    using Construct = void (Event::*)();
    using ConstructCopy = void (Event::*)(Ref<Event>);
    using ConstructFromRecord = void (Event::*)(void*);
    const MemberOptions internal{.flags = kMethodPrivate};
    ClassBuilder<Event> builder(image, "OrvelEngine", "Event");
    // Finalized once its record owns native memory (GUIEventScriptCalls.cpp).
    builder.FinalizedOnRequest();
    // m_Ptr has to stay the first field, as the offset check at the top requires.
    builder.Field("m_Ptr", &Event::m_Ptr, {.flags = kFieldPrivate})
        .StaticField("s_Current", &Event::s_Current, {.flags = kFieldPrivate})
        .StaticField("masterEvent", &Event::masterEvent, {.flags = kFieldPrivate})
        .StaticField("keyNames", &Event::keyNames, {.flags = kFieldPrivate})
        .Constructor<static_cast<Construct>(&Event::ctor)>()
        .Constructor<static_cast<ConstructCopy>(&Event::ctor)>()
        .Constructor<static_cast<ConstructFromRecord>(&Event::ctor)>()
        .Method<&Event::get_rawType>("get_rawType")
        .Method<&Event::get_type>("get_type")
        .Method<&Event::set_type>("set_type")
        .Method<&Event::GetTypeForControl>("GetTypeForControl")
        .Method<&Event::get_mousePosition>("get_mousePosition")
        .Method<&Event::set_mousePosition>("set_mousePosition")
        .Method<&Event::get_moveDelta>("get_moveDelta")
        .Method<&Event::set_moveDelta>("set_moveDelta");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // A statement of its own, so that the deprecation warning is silenced for these two
    // registrations and nowhere else.
    builder.Method<&Event::get_pointerRay>("get_pointerRay").Method<&Event::set_pointerRay>("set_pointerRay");
#pragma GCC diagnostic pop
    builder.Method<&Event::get_button>("get_button")
        .Method<&Event::set_button>("set_button")
        .Method<&Event::get_modifiers>("get_modifiers")
        .Method<&Event::set_modifiers>("set_modifiers")
        .Method<&Event::get_pressure>("get_pressure")
        .Method<&Event::set_pressure>("set_pressure")
        .Method<&Event::get_clickCount>("get_clickCount")
        .Method<&Event::set_clickCount>("set_clickCount")
        .Method<&Event::get_character>("get_character")
        .Method<&Event::set_character>("set_character")
        .Method<&Event::get_commandName>("get_commandName")
        .Method<&Event::set_commandName>("set_commandName")
        .Method<&Event::get_keyCode>("get_keyCode")
        .Method<&Event::set_keyCode>("set_keyCode")
        .Method<&Event::get_shiftHeld>("get_shiftHeld")
        .Method<&Event::set_shiftHeld>("set_shiftHeld")
        .Method<&Event::get_controlHeld>("get_controlHeld")
        .Method<&Event::set_controlHeld>("set_controlHeld")
        .Method<&Event::get_altHeld>("get_altHeld")
        .Method<&Event::set_altHeld>("set_altHeld")
        .Method<&Event::get_commandHeld>("get_commandHeld")
        .Method<&Event::set_commandHeld>("set_commandHeld")
        .Method<&Event::get_capsLockOn>("get_capsLockOn")
        .Method<&Event::set_capsLockOn>("set_capsLockOn")
        .Method<&Event::get_keypadKey>("get_keypadKey")
        .Method<&Event::set_keypadKey>("set_keypadKey")
        .Method<&Event::get_functionKeyFlag>("get_functionKeyFlag")
        .Method<&Event::get_current>("get_current")
        .Method<&Event::set_current>("set_current")
        .Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent", internal)
        .Method<&Event::Use>("Use")
        .Method<&Event::PopEvent>("PopEvent")
        .Method<&Event::GetEventCount>("GetEventCount")
        .Method<&Event::get_isKeyEvent>("get_isKeyEvent")
        .Method<&Event::get_isMouseEvent>("get_isMouseEvent")
        .Method<&Event::FromKeyDescription>("FromKeyDescription")
        .Method<&Event::HashValue>("HashValue")
        .Method<&Event::SameAs>("SameAs")
        .Method<&Event::Describe>("Describe")
        .Method<&Event::GetHashCode>("GetHashCode", {.flags = kMethodPublic | kMethodVirtual})
        // Scripts pass the other object as a reference: their Equals is SameAs.
        .Method<&Event::SameAs>("Equals", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&Event::ToString>("ToString", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&Event::Init>("Init", internal)
        .Method<&Event::Cleanup>("Cleanup", internal)
        .Method<&Event::InitCopy>("InitCopy", internal)
        .Method<&Event::InitPtr>("InitPtr", internal)
        .Method<&Event::Internal_SetMousePosition>("Internal_SetMousePosition", internal)
        .Method<&Event::Internal_GetMousePosition>("Internal_GetMousePosition", internal)
        .Method<&Event::Internal_SetMouseDelta>("Internal_SetMouseDelta", internal)
        .Method<&Event::Internal_GetMouseDelta>("Internal_GetMouseDelta", internal)
        .Method<&Event::Internal_SetNativeEvent>("Internal_SetNativeEvent", internal)
        .Build();
}
} // namespace OrvelEngine
