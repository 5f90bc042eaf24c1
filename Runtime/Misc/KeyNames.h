#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Every key, mouse button and joystick button has one key code 0-569; most
// codes have one lower-case name. Mouse button b is code 323 + b, button b
// of joystick j (0 = any joystick) is code 330 + 20 * j + b.
enum
{
    kKeyCodeCount = 570,
    kFirstMouseButtonKeyCode = 323,
    kMouseButtonCount = 7,
    kFirstJoystickButtonKeyCode = 330,
    kJoystickButtonCount = 20,
    kJoystickRowCount = 12,
};

// Fills both tables once; a later call changes nothing. Run by the input
// manager's class init step.
void BuildKeyNameTables();
// Forgets both tables (the class clean-up step); a later build starts afresh.
void DestroyKeyNameTables();
bool AreKeyNameTablesBuilt();
// The number of named codes (0 before the tables are built).
int KeyNameCount();

// Exact match: same bytes, letter case included. 0 for an unknown name.
int32_t KeyCodeFromName(std::string_view name);
// The empty string for a code without a name.
const std::string& KeyCodeToName(int32_t code);
