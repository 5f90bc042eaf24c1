/*
 * Runs one parse from text to tree. ParseShaderSource fills the shared s_Context, starts the
 * scanner and lets the grammar work, then takes the tree out and empties the context for the next
 * parse. Token texts and error reports pass through the same context. While a parse runs, the
 * context points at locals of ParseShaderSource, so those pointers must be gone before it returns,
 * and parses cannot nest.
 */
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include <cstring>
#include "Runtime/Core/Memory.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseContext.h"

namespace
{
ShaderParseContext s_Context;

template <class List>
void ReleaseScratch(List& list)
{
    // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
    List().swap(list);
}
} // namespace

ShaderParseContext& GetShaderParseContext()
{
    return s_Context;
}

// The name outlives its parse: it is emptied when the next one starts, not when this one ends.
std::string& CurrentShaderName()
{
    static std::string s_Name;
    return s_Name;
}

const char* PlatformProgramKey(int platformValue)
{
    switch (platformValue)
    {
    case 0: return "opengl";
    case 1: return "d3d9";
    case 2: return "d3d11";
    case 3: return "ps3";
    case 6: return "xbox360";
    // The blank keeps "gles " from matching inside "glesdesktop ".
    case 8: return "gles ";
    case 9: return "flash";
    case 10: return "glesdesktop ";
    case 12: return "psp2";
    case 13: return "ps4";
    case 14: return "xboxone";
    default: return nullptr;
    }
}

bool PlatformExcludesSubProgram(int platformValue, const char* subProgramName)
{
    const char* key = PlatformProgramKey(platformValue);
    // With value 8, "gles3 " does not contain "gles " and is excluded; value 4 has no key, so it
    // excludes nothing.
    return subProgramName != nullptr && key != nullptr && std::strstr(subProgramName, key) == nullptr;
}

void ReportParseError(const char* message)
{
    if (s_Context.errors != nullptr)
        s_Context.errors->AddError(std::string("Parse error: ") + message, CurrentLine(), false);
}

char* CopyTokenText(const char* text, size_t length)
{
    // Needs a running parse, since the pool exists only then; the extra byte holds the terminator.
    char* copy = static_cast<char*>(s_Context.strings->Allocate(length + 1, 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void FreeTokenText(char* text)
{
    if (text != nullptr && s_Context.strings != nullptr)
        s_Context.strings->Deallocate(text);
}

Teolin::ParserShader* ParseShaderSource(const char* text, size_t length, int platformValue, ShaderErrors& errors)
{
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    s_Context.platform = platformValue;
    Teolin::ParserPassState defaultState = Teolin::MakeDefaultPassState();
    // The bottom entry is a local of this function, so the cleanup below stops at one entry and
    // never deletes it.
    s_Context.states.push_back(&defaultState);
    CurrentShaderName().clear();
    CurrentShaderName().reserve(99);
    s_Context.errors = &errors;
    s_Context.skipSubProgram = false;
    s_Context.root = new Teolin::ParserShader;
    StackAllocator strings(32768, "ALLOC_TEMP_STRINGS");
    s_Context.strings = &strings;

    BeginScanFromMemory(text, length);
    const int result = ParseShaderText();
    EndScan();

    s_Context.strings = nullptr;
    Teolin::ParserShader* root = s_Context.root;
    s_Context.root = nullptr;
    s_Context.errors = nullptr;
    s_Context.skipSubProgram = false;
    // Programs written outside any pass never reach a pass.
    for (Teolin::ParserProgram*& program : s_Context.programs)
    {
        delete program;
        program = nullptr;
    }
    // A parse that stopped on an error can leave blocks open, with their pushed copies still on
    // the stack.
    while (s_Context.states.size() > 1)
    {
        delete s_Context.states.back();
        s_Context.states.pop_back();
    }
    s_Context.states.clear();
    s_Context.states.shrink_to_fit();
    for (Teolin::ParserPassState* spare : s_Context.spareStates)
        delete spare;
    s_Context.spareStates.clear();
    s_Context.spareStates.shrink_to_fit();
    ReleaseScratch(s_Context.tagScratch);
    ReleaseScratch(s_Context.keywordScratch);
    ReleaseScratch(s_Context.stageScratch);
    ReleaseScratch(s_Context.passScratch);

    if (result != 0)
    {
        // A failed parse gives no partial tree; its messages remain in errors.
        delete root;
        return nullptr;
    }
    return root;
}
