/*
 * Turns property names into ids and ids back into names. SetFromName looks the name up in a hashed
 * index; a new name gets a tagged id if it is a built-in vector, matrix or texture, else the next
 * ordinary number, and is stored in both the ordered table and the index. NameText answers
 * built-in ids from the built-in name arrays and searches the ordered table for the others.
 * CachedPropertyName compares build counts to notice that its id comes from a released table.
 */
#include "Runtime/Core/Shaders/FastPropertyName.h"
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Core/Utilities/Hashes.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"

namespace
{
// Orders by text; the default for pointers would compare addresses.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys are copies owned by the table.
typedef std::map<const char*, int32_t, CStringLess> NameTable;
// The same names hashed, over the table's copies: shader parsing and
// script calls turn names into ids all the time, and the ordered table
// costs a string compare per level.
typedef std::unordered_map<std::string_view, int32_t> NameIndex;

// Owns the name copies. It is built and released together with s_NameIndex, so a null check of
// this one covers both.
NameTable* s_NameTable = nullptr;
NameIndex* s_NameIndex = nullptr;
// Ordinary ids are never handed out twice, even across a release.
int32_t s_NextOrdinaryId = 0;
uint32_t s_NameTableBuilds = 0;

const char* const kNotInitialized = "<noninit>";

// The index goes below the tag: _Time is vector 63 and becomes 0x4000003F. The state matrix and
// scale tables are not asked, so their names get ordinary ids.
int32_t IdForNewName(const char* name)
{
    int builtin = 0;
    if (FindBuiltinVectorParam(name, &builtin))
        return static_cast<int32_t>(kShaderPropBuiltinVectorTag | static_cast<uint32_t>(builtin));
    if (FindBuiltinMatrixParam(name, &builtin))
        return static_cast<int32_t>(kShaderPropBuiltinMatrixTag | static_cast<uint32_t>(builtin));
    if (FindBuiltinTextureParam(name, &builtin))
        return static_cast<int32_t>(kShaderPropBuiltinTextureTag | static_cast<uint32_t>(builtin));
    return s_NextOrdinaryId++;
}

void ReleaseNameTableAtShutdown()
{
    FastPropertyName::ReleaseNameTable();
}

RegisterStartupShutdown s_RegisterNameTable(nullptr, ReleaseNameTableAtShutdown);
} // namespace

void FastPropertyName::SetFromName(const char* name)
{
    if (name == nullptr)
    {
        ErrorString("Shader property name is null");
        index = -1;
        return;
    }
    if (s_NameTable == nullptr)
    {
        BuildBuiltinParamTables();
        s_NameTable = new NameTable();
        s_NameIndex = new NameIndex();
        ++s_NameTableBuilds;
    }
    const std::string_view key(name);
    NameIndex::const_iterator found = s_NameIndex->find(key);
    if (found != s_NameIndex->end())
    {
        index = found->second;
        return;
    }
    index = IdForNewName(name);
    char* copy = new char[key.size() + 1];
    std::memcpy(copy, name, key.size() + 1);
    s_NameTable->emplace(copy, index);
    // The key must view the copy, since the caller's string may not outlive this call.
    s_NameIndex->emplace(std::string_view(copy, key.size()), index);
}

const char* FastPropertyName::NameText() const
{
    if (index == -1)
        return kNotInitialized;
    // A name set through an alias comes back as the parameter's own name, as the id holds only tag
    // and index.
    switch (BuiltinTag())
    {
    case kShaderPropBuiltinVectorTag: return GetBuiltinVectorName(BuiltinIndex());
    case kShaderPropBuiltinMatrixTag: return GetBuiltinMatrixName(BuiltinIndex());
    case kShaderPropBuiltinTextureTag: return GetBuiltinTextureName(BuiltinIndex());
    default: break;
    }
    if (s_NameTable != nullptr)
    {
        for (const NameTable::value_type& entry : *s_NameTable)
            if (entry.second == index)
                return entry.first;
    }
    return kNotInitialized;
}

int32_t FastPropertyName::FindByCRC(uint32_t crc)
{
    int32_t result = -1;
    if (s_NameTable == nullptr)
        return result;
    for (const NameTable::value_type& entry : *s_NameTable)
        if (CRC28OfString(entry.first) == crc)
            result = entry.second;
    return result;
}

uint32_t FastPropertyName::NameTableGeneration()
{
    return s_NameTable != nullptr ? s_NameTableBuilds : 0;
}

FastPropertyName CachedPropertyName::Get() const
{
    const uint32_t generation = FastPropertyName::NameTableGeneration();
    if (generation == 0 || generation != m_Generation)
    {
        m_Id.SetFromName(m_Name);
        // Read again, because SetFromName may just have built the table: on the very first use the
        // count goes from 0 to 1.
        m_Generation = FastPropertyName::NameTableGeneration();
    }
    return m_Id;
}

void FastPropertyName::ReleaseNameTable()
{
    if (s_NameTable != nullptr)
    {
        // The index goes first, as its keys view the copies freed below.
        delete s_NameIndex;
        s_NameIndex = nullptr;
        for (const NameTable::value_type& entry : *s_NameTable)
            delete[] entry.first;
        delete s_NameTable;
        s_NameTable = nullptr;
    }
    FreeBuiltinParamTables();
}
