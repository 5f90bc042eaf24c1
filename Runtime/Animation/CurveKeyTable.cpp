/*
 * Hashes curve keys and numbers the distinct ones; Init has to run before the first Add, because
 * dense_hash_map accepts no insert until its empty key is set.
 */
#include "Runtime/Animation/CurveKeyTable.h"
#include <cstring>

namespace
{
// Bytes are taken as signed, as the curve data was hashed when it was made.
uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
        {
            h ^= g >> 24;
            h &= ~g;
        }
    }
    return h;
}
} // namespace

int32_t CurveKey::ComputeHash(const char* path, const char* attribute)
{
    // Each ELF hash stays below 2^28, so the result is never negative and the test catches just 0
    // and 1. Path "a" (0x61) and attribute "e" (0x65) give 0, which becomes 2.
    const int32_t hash = static_cast<int32_t>((ElfHash(path) ^ 4u) ^ ElfHash(attribute));
    return hash < 2 ? 2 : hash;
}

bool operator==(const CurveKey& a, const CurveKey& b)
{
    return a.hash == b.hash && a.classID == b.classID && a.script == b.script && std::strcmp(a.path, b.path) == 0 &&
           std::strcmp(a.attribute, b.attribute) == 0;
}

void CurveKeyTable::Init()
{
    CurveKey empty;
    empty.hash = 0;
    m_Map.set_empty_key(empty);
    CurveKey deleted;
    deleted.hash = 1;
    m_Map.set_deleted_key(deleted);
    m_Map.resize(1024);
}

int32_t CurveKeyTable::Add(const CurveKey& key)
{
    const int32_t next = static_cast<int32_t>(m_Map.size());
    // insert leaves an existing entry alone, so a repeated key gets its first index back and next
    // goes unused.
    return m_Map.insert(std::make_pair(key, next)).first->second;
}
