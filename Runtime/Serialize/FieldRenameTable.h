#pragma once
#include <cstring>
#include <map>
#include <set>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Memory.h"

// Which serialized field names replaced older ones: for a class name and the
// name a field is now written under, the set of names it was written under
// before. Classes fill it at start-up.
class FieldRenameTable
{
public:
    // Zero-terminated strings compared byte by byte.
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    struct Key
    {
        const char* className;
        const char* newName;
    };
    struct KeyLess
    {
        bool operator()(const Key& a, const Key& b) const
        {
            const int byClass = std::strcmp(a.className, b.className);
            return byClass != 0 ? byClass < 0 : std::strcmp(a.newName, b.newName) < 0;
        }
    };
    typedef std::set<const char*, NameLess, LabelledAllocator<const char*, kMemSerialization>> OldNameSet;
    typedef std::map<Key, OldNameSet, KeyLess, LabelledAllocator<std::pair<const Key, OldNameSet>, kMemSerialization>> Map;

    // A table that owns its strings keeps copies (label "Serialization");
    // otherwise it keeps the callers' strings, which must outlive it.
    explicit FieldRenameTable(bool ownsStrings);
    ~FieldRenameTable();
    FieldRenameTable(const FieldRenameTable&) = delete;
    FieldRenameTable& operator=(const FieldRenameTable&) = delete;

    // Records that the field now serialized as `newName` was once `oldName`.
    // An old name already recorded for the key is kept once. A null name is
    // refused with a logged error.
    void Register(const char* className, const char* oldName, const char* newName);

    // The old names of that field, in byte order; null when none is recorded.
    const OldNameSet* FindOldNames(const char* className, const char* newName) const;

    bool OwnsStrings() const { return m_OwnsStrings; }
    const Map& Entries() const { return m_Entries; }

private:
    const char* CopyString(const char* text) const;
    void FreeString(const char* text) const;

    bool m_OwnsStrings;
    Map m_Entries;
};

// The engine's table: created, without owning its strings, by a start-up
// callback before the class registrations run, and destroyed at shutdown.
// Null outside that span.
FieldRenameTable* GetFieldRenameTable();

// For class start-up callbacks; all three are static strings.
void RegisterRenamedField(const char* className, const char* oldName, const char* newName);

// The engine table's old names of that field; null when none (or no table).
const FieldRenameTable::OldNameSet* FindRenamedFieldOldNames(const char* className, const char* newName);
