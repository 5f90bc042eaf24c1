/*
 * Gathers the raw state of keys, mouse and joysticks and answers queries for named axes and
 * buttons from it. Callers feed in key and joystick changes, ProcessInput merges the joysticks and
 * updates the axes, and EndFrame drops what belongs to one frame alone. Button queries read the
 * key sets directly, while axis queries read the axes that ProcessInput updated. Queries by name
 * walk a chain of same-named axes in a cached index and start again if a name no longer fits.
 */
#include "Runtime/Misc/InputManager.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Misc/AxisNameIndex.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr FieldMetaFlags kAxesMetaFlags = 0x800;

constexpr int32_t kInputManagerLayoutVersion = 2;

// Names are turned into codes here, once. KeyCodeFromName gives 0 for a name it doesn't know, and
// for any name while the tables are not built, so the key name tables must exist before a manager
// is constructed.
InputAxis KeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                  const char* altNegative)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.positiveButton = KeyCodeFromName(positive);
    axis.negativeButton = KeyCodeFromName(negative);
    axis.altPositiveButton = KeyCodeFromName(altPositive);
    axis.altNegativeButton = KeyCodeFromName(altNegative);
    axis.type = InputAxis::kKeyOrButton;
    axis.gravity = 3;
    axis.sensitivity = 3;
    axis.snap = true;
    return axis;
}

InputAxis ButtonAxis(const char* name, const char* positive, const char* altPositive)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.positiveButton = KeyCodeFromName(positive);
    axis.altPositiveButton = KeyCodeFromName(altPositive);
    axis.type = InputAxis::kKeyOrButton;
    axis.gravity = 1000;
    axis.sensitivity = 1000;
    return axis;
}

InputAxis MouseAxis(const char* name, int32_t source)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.type = InputAxis::kMouseMovement;
    axis.axis = source;
    axis.dead = 0;
    axis.sensitivity = 0.1f;
    return axis;
}

InputAxis JoystickAxis(const char* name, int32_t stick, bool invert)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.type = InputAxis::kJoystickAxis;
    axis.axis = stick;
    axis.sensitivity = 1;
    axis.gravity = 0;
    axis.dead = 0.19f;
    axis.invert = invert;
    return axis;
}

// Button b is key code 323 + b, whatever key that is; a button whose code
// would fall outside the key table reads as no key (code 0, never set).
int32_t MouseButtonKeyCode(int32_t button)
{
    // The sum is taken in 64 bits because 323 plus a button near the int32 maximum would overflow.
    // Button 246 gives 569, the last code; button 247 gives 570 and so becomes 0.
    const int64_t code = int64_t(kFirstMouseButtonKeyCode) + button;
    return code >= 0 && code < kKeyCodeCount ? static_cast<int32_t>(code) : 0;
}
} // namespace

bool KeyStateSet::None() const
{
    // The 570 codes need 9 words, which hold 576 bits. Set refuses codes from 570 up, so the 6
    // spare bits stay clear and whole words can be compared with 0.
    for (uint64_t word : m_Words)
    {
        if (word != 0)
            return false;
    }
    return true;
}

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_IMECompositionMode(0), m_QuitRequested(false), m_TouchesDriveMouseButtons(true)
{
    MakeDefaultAxes();
}

void InputManager::RegisterClass()
{
    RegisterObjectClass<InputManager>(&ProduceObject<InputManager>, false);
}

void InputManager::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &BuildKeyNameTables, nullptr, &DestroyKeyNameTables);
}

InputManager* InputManager::Get()
{
    Object* manager = ManagerSlotAt(kInputManagerSlot);
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), kClassID))
        return nullptr;
    return static_cast<InputManager*>(manager);
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetAll();
}

void InputManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    // MakeDefaultAxes only appends, so without this the old axes would stay in front of the new
    // ones.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

// Names repeat: Horizontal, for example, has a keyboard axis and a joystick axis, and a query by
// name looks at both. If their values are 0.5 and -0.8, GetAxis returns -0.8. The 15 entries here
// and the 3 appended last make up kDefaultAxisCount.
void InputManager::MakeDefaultAxes()
{
    m_Axes.push_back(KeyAxis("Horizontal", "right", "left", "d", "a"));
    m_Axes.push_back(KeyAxis("Vertical", "up", "down", "w", "s"));
    m_Axes.push_back(ButtonAxis("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(ButtonAxis("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(ButtonAxis("Fire3", "left cmd", "mouse 2"));
    m_Axes.push_back(ButtonAxis("Jump", "space", ""));
    m_Axes.push_back(MouseAxis("Mouse X", 0));
    m_Axes.push_back(MouseAxis("Mouse Y", 1));
    m_Axes.push_back(MouseAxis("Mouse ScrollWheel", 2));
    m_Axes.push_back(JoystickAxis("Horizontal", 0, false));
    m_Axes.push_back(JoystickAxis("Vertical", 1, true));
    m_Axes.push_back(ButtonAxis("Fire1", "joystick button 0", ""));
    m_Axes.push_back(ButtonAxis("Fire2", "joystick button 1", ""));
    m_Axes.push_back(ButtonAxis("Fire3", "joystick button 2", ""));
    m_Axes.push_back(ButtonAxis("Jump", "joystick button 3", ""));
    AppendJoystickDefaultAxes();
}

void InputManager::AppendJoystickDefaultAxes()
{
    m_Axes.push_back(ButtonAxis("Submit", "return", "joystick button 0"));
    m_Axes.push_back(ButtonAxis("Submit", "enter", "space"));
    m_Axes.push_back(ButtonAxis("Cancel", "escape", "joystick button 1"));
}

// For each axis, row 0 takes the value furthest from 0 and keeps its sign; the lower joystick
// number wins a tie. With 0.3 on joystick 1 and -0.8 on joystick 2 it holds -0.8.
void InputManager::RebuildAnyJoystickRow()
{
    auto& anyRow = m_JoystickAxes[0];
    // Starts from 0 so that last frame's value can't outweigh a stick that has since moved back to
    // centre.
    anyRow.fill(0.0f);
    for (int joystick = 1; joystick < kJoystickRowCount; ++joystick)
    {
        for (int axis = 0; axis < kJoystickAxisCount; ++axis)
        {
            const float value = m_JoystickAxes[joystick][axis];
            if (std::fabs(value) > std::fabs(anyRow[axis]))
                anyRow[axis] = value;
        }
    }
}

void InputManager::ProcessInput()
{
    const TimeManager* time = TimeManager::Get();
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float deltaTime)
{
    // Comes before the updates so that an axis reading joystick 0 gets this frame's values, not
    // the last frame's.
    RebuildAnyJoystickRow();
    // Values only: the name index stays.
    for (InputAxis& axis : m_Axes.ItemsWithoutEdit())
        axis.Update(*this, deltaTime);
}

// Call this after the frame's last query, since it erases the presses and releases. Held keys,
// joystick axes and the mouse position carry over into the next frame.
void InputManager::EndFrame()
{
    m_KeysDownThisFrame.Clear();
    m_KeysUpThisFrame.Clear();
    m_MouseDelta = Vector2f();
    m_MouseScrollDelta = Vector2f();
    m_InputString.clear();
}

void InputManager::ResetAll()
{
    for (InputAxis& axis : m_Axes.ItemsWithoutEdit())
        axis.value = axis.rawValue = 0;
    // A key that is physically down is forgotten without an up edge. The next SetKeyState with
    // down true counts as a fresh press.
    m_KeysHeld.Clear();
    m_KeysDownThisFrame.Clear();
    m_KeysUpThisFrame.Clear();
    for (auto& row : m_JoystickAxes)
        row.fill(0.0f);
    m_MouseDelta = Vector2f();
    m_MouseScrollDelta = Vector2f();
}

void InputManager::SetKeyState(int32_t code, bool down)
{
    // Code 0 is "no key": an axis without a button tests it, so setting it
    // would make every unset button read as pressed.
    if (code == 0 || !KeyStateSet::IsValid(code))
        return;
    if (down)
    {
        // Only the change from up to down is a press, so repeated down events for a held key add
        // nothing. The test must come before the held bit is set, or no press would register.
        if (!m_KeysHeld.Test(code))
            m_KeysDownThisFrame.Set(code);
        m_KeysHeld.Set(code);
    }
    else
    {
        // The down edge is left alone, so a press and release within one frame sets both edges.
        if (m_KeysHeld.Test(code))
            m_KeysUpThisFrame.Set(code);
        m_KeysHeld.Reset(code);
    }
}

bool InputManager::GetMouseButton(int32_t button) const
{
    return GetKey(MouseButtonKeyCode(button));
}

bool InputManager::GetMouseButtonDown(int32_t button) const
{
    return GetKeyDown(MouseButtonKeyCode(button));
}

bool InputManager::GetMouseButtonUp(int32_t button) const
{
    return GetKeyUp(MouseButtonKeyCode(button));
}

void InputManager::SetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickAxes[joystick][axis] = value;
}

float InputManager::GetJoystickAxis(int32_t joystick, int32_t axis) const
{
    if (joystick < 0 || joystick >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickAxes[joystick][axis];
}

// Handles what the inline LargestOfNamed can't: a name the index doesn't know yet, or a chain gone
// stale. A name that no axis has gives an empty chain and so 0.
template<float (InputAxis::*Candidate)() const>
float InputManager::LargestOfNamedAfterRebuild(std::string_view name) const
{
    float best = 0.0f;
    const int32_t first = m_NameIndex.First(m_Axes, name);
    for (int32_t i = first; i != AxisNameIndex::kNone; i = m_NameIndex.Next(i))
    {
        const InputAxis& axis = m_Axes[static_cast<size_t>(i)];
        // First has checked the first axis; the others are checked here.
        if (i != first && !AxisNameIndex::Named(axis, name))
        {
            // The chain no longer matches the names, so the partial best can't be relied on. It is
            // dropped, and the search starts over once the index is marked as changed.
            m_NameIndex.MarkChanged();
            return LargestOfNamedAfterRebuild<Candidate>(name);
        }
        const float candidate = (axis.*Candidate)();
        if (std::fabs(candidate) > std::fabs(best))
            best = candidate;
    }
    return best;
}
// The header's inline code needs these two in other source files, but the body is only here. A
// query using another InputAxis member needs its own line, or it fails to link.
template float InputManager::LargestOfNamedAfterRebuild<&InputAxis::AxisValue>(std::string_view name) const;
template float InputManager::LargestOfNamedAfterRebuild<&InputAxis::RawOrValue>(std::string_view name) const;

// Unset buttons hold code 0, whose bit SetKeyState never sets, so they need no check of their own.
bool InputManager::AnyButtonIn(const InputAxis& axis, const KeyStateSet& keys) const
{
    return keys.Test(axis.positiveButton) || keys.Test(axis.negativeButton) || keys.Test(axis.altPositiveButton) ||
           keys.Test(axis.altNegativeButton);
}

bool InputManager::GetButton(std::string_view name) const
{
    const int32_t first = m_NameIndex.First(m_Axes, name);
    for (int32_t i = first; i != AxisNameIndex::kNone; i = m_NameIndex.Next(i))
    {
        const InputAxis& axis = m_Axes[static_cast<size_t>(i)];
        // First has checked the first axis; the others are checked here.
        if (i != first && !AxisNameIndex::Named(axis, name))
        {
            m_NameIndex.MarkChanged();
            return GetButton(name);
        }
        // A key pressed and released within one frame is no longer held, so this frame's presses
        // are tested as well, as in GetKey.
        if ((AnyButtonIn(axis, m_KeysHeld) || AnyButtonIn(axis, m_KeysDownThisFrame)))
            return true;
    }
    return false;
}

bool InputManager::GetButtonDown(std::string_view name) const
{
    const int32_t first = m_NameIndex.First(m_Axes, name);
    for (int32_t i = first; i != AxisNameIndex::kNone; i = m_NameIndex.Next(i))
    {
        const InputAxis& axis = m_Axes[static_cast<size_t>(i)];
        // First has checked the first axis; the others are checked here.
        if (i != first && !AxisNameIndex::Named(axis, name))
        {
            m_NameIndex.MarkChanged();
            return GetButtonDown(name);
        }
        // Each button has its own edge: with left ctrl already held, pressing mouse 0 makes
        // GetButtonDown("Fire1") true again.
        if (axis.type == InputAxis::kKeyOrButton &&
            AnyButtonIn(axis, m_KeysDownThisFrame))
            return true;
    }
    return false;
}

bool InputManager::GetButtonUp(std::string_view name) const
{
    const int32_t first = m_NameIndex.First(m_Axes, name);
    for (int32_t i = first; i != AxisNameIndex::kNone; i = m_NameIndex.Next(i))
    {
        const InputAxis& axis = m_Axes[static_cast<size_t>(i)];
        // First has checked the first axis; the others are checked here.
        if (i != first && !AxisNameIndex::Named(axis, name))
        {
            m_NameIndex.MarkChanged();
            return GetButtonUp(name);
        }
        if (axis.type == InputAxis::kKeyOrButton &&
            AnyButtonIn(axis, m_KeysUpThisFrame))
            return true;
    }
    return false;
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(kInputManagerLayoutVersion);
    // ItemsWithoutEdit doesn't count as an edit, so Edited has to follow. It runs for writes too,
    // which costs an index rebuild at the next query by name.
    transfer.Transfer(m_Axes.ItemsWithoutEdit(), "m_Axes", kAxesMetaFlags);
    // A read replaces the list.
    m_Axes.Edited();
}
ORVEL_INSTANTIATE_TRANSFER(InputManager);
