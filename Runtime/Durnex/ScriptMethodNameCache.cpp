// A per-thread open-addressing table of by-name method lookups: no lock on
// the message path, and a thread never sees another's half-made entry.
#include "Runtime/Durnex/ScriptMethodNameCache.h"
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
struct MethodNameCacheEntry
{
    uint64_t hash = 0;
    ScriptClass klass = nullptr;
    int32_t flags = 0;
    bool used = false;
    bool utf16 = false;
    std::string bytes;
    ScriptMethodRef method;
};

// Names come from scripts, which may make new ones without end: past this
// many entries the table starts again rather than grow.
constexpr size_t kMethodNameCacheLimit = 4096;
constexpr size_t kMethodNameCacheFirstCapacity = 64;

uint64_t MixMethodKey(uint64_t nameHash, ScriptClass klass, int32_t flags)
{
    uint64_t h = nameHash ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(klass)) * 0x9e3779b97f4a7c15ULL) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(flags)) << 56);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

class MethodNameCacheTable
{
public:
    ScriptMethodRef Find(ScriptClass klass, const ScriptMethodNameKey& name, int32_t flags)
    {
        const uint32_t version = ScriptMetadataVersion();
        if (m_Entries.empty() || m_MetadataVersion != version)
            Reset(version, kMethodNameCacheFirstCapacity);
        const uint64_t hash = MixMethodKey(name.hash, klass, flags);
        const size_t mask = m_Entries.size() - 1;
        size_t index = static_cast<size_t>(hash) & mask;
        for (;; index = (index + 1) & mask)
        {
            MethodNameCacheEntry& entry = m_Entries[index];
            if (!entry.used)
                break;
            if (entry.hash == hash && entry.klass == klass && entry.flags == flags && entry.utf16 == (name.utf8 == nullptr) &&
                entry.bytes.size() == name.byteCount && std::memcmp(entry.bytes.data(), name.bytes, name.byteCount) == 0)
                return entry.method;
        }
        ++m_Misses;
        const ScriptMethodRef method =
            name.utf8 != nullptr ? FindScriptMethodInHierarchy(klass, name.utf8, flags)
                                 : FindScriptMethodInHierarchy(klass, ScriptStringToUtf8(name.string).c_str(), flags);
        // Looking through the classes runs no script code: the table is as it was.
        Insert(hash, klass, name, flags, method);
        return method;
    }

    uint64_t Misses() const { return m_Misses; }
    size_t Count() const { return m_Count; }

private:
    void Reset(uint32_t version, size_t capacity)
    {
        m_Entries.clear();
        m_Entries.resize(capacity);
        m_Count = 0;
        m_MetadataVersion = version;
    }

    void Insert(uint64_t hash, ScriptClass klass, const ScriptMethodNameKey& name, int32_t flags, ScriptMethodRef method)
    {
        if (m_Count >= kMethodNameCacheLimit)
            Reset(m_MetadataVersion, m_Entries.size());
        else if ((m_Count + 1) * 2 > m_Entries.size())
            Grow();
        MethodNameCacheEntry entry;
        entry.hash = hash;
        entry.klass = klass;
        entry.flags = flags;
        entry.used = true;
        entry.utf16 = name.utf8 == nullptr;
        entry.bytes.assign(static_cast<const char*>(name.bytes), name.byteCount);
        entry.method = method;
        Place(std::move(entry));
        ++m_Count;
    }

    void Place(MethodNameCacheEntry&& entry)
    {
        const size_t mask = m_Entries.size() - 1;
        size_t index = static_cast<size_t>(entry.hash) & mask;
        while (m_Entries[index].used)
            index = (index + 1) & mask;
        m_Entries[index] = std::move(entry);
    }

    void Grow()
    {
        std::vector<MethodNameCacheEntry> old;
        old.swap(m_Entries);
        m_Entries.resize(old.size() * 2);
        for (MethodNameCacheEntry& entry : old)
            if (entry.used)
                Place(std::move(entry));
    }

    std::vector<MethodNameCacheEntry> m_Entries;
    size_t m_Count = 0;
    uint32_t m_MetadataVersion = 0;
    uint64_t m_Misses = 0;
};

thread_local MethodNameCacheTable t_MethodNameCache;

// Eight bytes a step: this runs once per message, and names are short.
uint64_t HashNameBytes(const void* data, size_t count)
{
    const char* bytes = static_cast<const char*>(data);
    uint64_t hash = 0x9e3779b97f4a7c15ULL ^ count;
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof(word));
        hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
        hash ^= hash >> 29;
    }
    if (i < count)
    {
        uint64_t word = 0;
        for (size_t shift = 0; i < count; ++i, shift += 8)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << shift;
        hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
        hash ^= hash >> 29;
    }
    return hash;
}
} // namespace

ScriptMethodNameKey::ScriptMethodNameKey(const char* name)
    : utf8(name != nullptr ? name : ""), bytes(utf8), byteCount(std::strlen(utf8)), hash(HashNameBytes(utf8, byteCount))
{
}

ScriptMethodNameKey::ScriptMethodNameKey(ScriptingStringPtr name) : string(name)
{
    int32_t length = 0;
    if (name != nullptr)
        std::memcpy(&length, reinterpret_cast<const char*>(name) + kScriptStringLengthOffset, sizeof(length));
    bytes = name != nullptr ? reinterpret_cast<const char*>(name) + kScriptStringCharsOffset : "";
    byteCount = length > 0 ? static_cast<size_t>(length) * sizeof(uint16_t) : 0;
    hash = HashNameBytes(bytes, byteCount);
}

ScriptMethodRef FindScriptMethodByNameCached(ScriptClass klass, const ScriptMethodNameKey& name, int32_t flags)
{
    if (klass == nullptr)
        return ScriptMethodRef();
    return t_MethodNameCache.Find(klass, name, flags);
}

ScriptMethodRef FindScriptMethodByNameCached(ScriptClass klass, const char* name, int32_t flags)
{
    if (klass == nullptr || name == nullptr)
        return ScriptMethodRef();
    return t_MethodNameCache.Find(klass, ScriptMethodNameKey(name), flags);
}

uint64_t ScriptMethodNameCacheMisses()
{
    return t_MethodNameCache.Misses();
}

size_t ScriptMethodNameCacheCount()
{
    return t_MethodNameCache.Count();
}
