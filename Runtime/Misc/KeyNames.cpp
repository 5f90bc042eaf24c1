/*
 * Translates between key codes and key names through two maps that BuildKeyNameTables fills
 * together. The code-to-name map comes first, from fixed lists and from number rules for the
 * regular groups, and the name-to-code map is then derived from it, so names need entering in one
 * place only. Lookups change nothing, and before the build or after DestroyKeyNameTables they
 * answer code 0 or the empty name.
 */
#include "Runtime/Misc/KeyNames.h"
#include <cstdio>
#include <functional>
#include <map>

namespace
{
struct KeyNameTables
{
    std::map<int32_t, std::string> codeToName;
    // std::less<> lets find take a string_view directly; without it KeyCodeFromName would have to
    // build a std::string for each lookup.
    std::map<std::string, int32_t, std::less<>> nameToCode;
};

// Built on the main thread during class init and only read afterwards.
KeyNameTables* s_KeyNameTables = nullptr;
const std::string s_NoName;

struct FixedName
{
    int32_t code;
    const char* name;
};

// The named keys below the joystick buttons that are not built by rule.
constexpr FixedName kFixedNames[] = {
    {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"}, {32, "space"},
    {127, "delete"},
    {266, "[.]"}, {267, "[/]"}, {268, "[*]"}, {269, "[-]"}, {270, "[+]"},
    {271, "enter"}, {272, "equals"}, {273, "up"}, {274, "down"}, {275, "right"}, {276, "left"}, {277, "insert"},
    {278, "home"}, {279, "end"}, {280, "page up"}, {281, "page down"},
    {300, "numlock"}, {301, "caps lock"}, {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"},
    {305, "right ctrl"}, {306, "left ctrl"}, {307, "right alt"}, {308, "left alt"}, {309, "right cmd"},
    {310, "left cmd"}, {311, "left super"}, {312, "right super"}, {313, "alt gr"}, {314, "compose"}, {315, "help"},
    {316, "print screen"}, {317, "sys req"}, {318, "break"}, {319, "menu"}, {320, "power"}, {321, "euro"},
    {322, "undo"},
};

// Printable characters named by themselves: every code of each range.
struct CharacterRange
{
    int32_t first;
    int32_t last;
};
// Code 37 and the upper-case letters, 65-90, lie in no range and get no name.
constexpr CharacterRange kCharacterRanges[] = {{33, 36}, {38, 64}, {91, 122}};

std::string Formatted(const char* format, int a, int b = 0)
{
    char buffer[48];
    // A format with a single %d leaves b unused, which printf allows for extra arguments.
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return buffer;
}

void EnterFixedNames(std::map<int32_t, std::string>& codes)
{
    for (const CharacterRange& range : kCharacterRanges)
    {
        for (int32_t code = range.first; code <= range.last; ++code)
            codes[code] = std::string(1, static_cast<char>(code));
    }
    for (const FixedName& entry : kFixedNames)
        codes[entry.code] = entry.name;
    for (int n = 0; n <= 95; ++n)
        codes[160 + n] = Formatted("world %d", n);
    for (int n = 0; n <= 9; ++n)
        codes[256 + n] = Formatted("[%d]", n);
    // Counts from 1, so f1 is 282, right after page down at 281, and f15 is 296.
    for (int n = 1; n <= 15; ++n)
        codes[281 + n] = Formatted("f%d", n);
    for (int n = 0; n < kMouseButtonCount; ++n)
        codes[kFirstMouseButtonKeyCode + n] = Formatted("mouse %d", n);
}

void EnterJoystickNames(std::map<int32_t, std::string>& codes)
{
    for (int joystick = 0; joystick < kJoystickRowCount; ++joystick)
    {
        for (int button = 0; button < kJoystickButtonCount; ++button)
        {
            // Joystick 2, button 3 is 330 + 20 * 2 + 3 = 373. The last one, joystick 11, button
            // 19, is 569, just below kKeyCodeCount.
            const int32_t code = kFirstJoystickButtonKeyCode + kJoystickButtonCount * joystick + button;
            codes[code] = joystick == 0 ? Formatted("joystick button %d", button)
                                        : Formatted("joystick %d button %d", joystick, button);
        }
    }
}
} // namespace

void BuildKeyNameTables()
{
    if (s_KeyNameTables != nullptr)
        return;
    s_KeyNameTables = new KeyNameTables();
    EnterFixedNames(s_KeyNameTables->codeToName);
    EnterJoystickNames(s_KeyNameTables->codeToName);
    // Codes come in rising order, so if two entries ever shared a name, it would lead to the
    // higher code.
    for (const auto& [code, name] : s_KeyNameTables->codeToName)
        s_KeyNameTables->nameToCode[name] = code;
}

void DestroyKeyNameTables()
{
    // References that KeyCodeToName returned for named codes dangle from here on; only the one to
    // s_NoName outlives the tables.
    delete s_KeyNameTables;
    s_KeyNameTables = nullptr;
}

bool AreKeyNameTablesBuilt()
{
    return s_KeyNameTables != nullptr;
}

int KeyNameCount()
{
    return s_KeyNameTables != nullptr ? static_cast<int>(s_KeyNameTables->codeToName.size()) : 0;
}

int32_t KeyCodeFromName(std::string_view name)
{
    if (s_KeyNameTables == nullptr)
        return 0;
    auto found = s_KeyNameTables->nameToCode.find(name);
    return found != s_KeyNameTables->nameToCode.end() ? found->second : 0;
}

const std::string& KeyCodeToName(int32_t code)
{
    if (s_KeyNameTables == nullptr)
        return s_NoName;
    auto found = s_KeyNameTables->codeToName.find(code);
    return found != s_KeyNameTables->codeToName.end() ? found->second : s_NoName;
}
