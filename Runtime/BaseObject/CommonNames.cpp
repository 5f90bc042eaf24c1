#include "Runtime/BaseObject/CommonNames.h"
#include <cstring>
#include <new>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace
{
typedef DynamicArray<char*> NameTable;

NameTable* s_CommonNames = nullptr;

// Shared entries are told from heap copies by bit 0 of their address.
alignas(8) const char kStaticEmptyName[8] = "";

char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(ORVEL_MALLOC(kMemDynamicArray, length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

void CreateCommonNames()
{
    void* memory = ORVEL_MALLOC(kMemDynamicArray, sizeof(NameTable));
    if (memory == nullptr)
        return;
    s_CommonNames = new (memory) NameTable(kMemDynamicArray);
    for (const char* text : {"", "TextMesh"})
    {
        if (char* copy = CopyText(text))
            s_CommonNames->PushBack(copy);
    }
}

void DestroyCommonNames()
{
    if (s_CommonNames == nullptr)
        return;
    for (char* entry : *s_CommonNames)
        ORVEL_FREE(kMemDynamicArray, entry);
    s_CommonNames->~NameTable();
    ORVEL_FREE(kMemDynamicArray, s_CommonNames);
    s_CommonNames = nullptr;
}

RegisterStartupShutdown s_RegisterCommonNames(CreateCommonNames, DestroyCommonNames, 0);
} // namespace

const char* FindCommonName(const char* text)
{
    if (s_CommonNames == nullptr || text == nullptr)
        return nullptr;
    for (const char* entry : *s_CommonNames)
    {
        if (std::strcmp(entry, text) == 0)
            return entry;
    }
    return nullptr;
}

const char* EmptyCommonName()
{
    if (s_CommonNames != nullptr && !s_CommonNames->Empty())
        return (*s_CommonNames)[0];
    return kStaticEmptyName;
}

size_t CommonNameCount()
{
    return s_CommonNames != nullptr ? s_CommonNames->Size() : 0;
}

const char* CommonNameAt(size_t index)
{
    return index < CommonNameCount() ? (*s_CommonNames)[index] : nullptr;
}
