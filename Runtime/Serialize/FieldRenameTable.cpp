/*
 * Maps a class name and a field's present name to the set of its former names, and holds the one
 * table the engine shares. Start-up creates that table and shutdown destroys it; in between,
 * RegisterRenamedField adds to it and FindRenamedFieldOldNames reads from it. The shared table
 * keeps the callers' pointers, while a table built to own its strings copies them and must free
 * each copy exactly once, which shapes the error paths of Register.
 */
#include "Runtime/Serialize/FieldRenameTable.h"
#include <new>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

FieldRenameTable::FieldRenameTable(bool ownsStrings) : m_OwnsStrings(ownsStrings)
{
}

FieldRenameTable::~FieldRenameTable()
{
    if (!m_OwnsStrings)
        return;
    // The containers still hold these pointers when they are destroyed afterwards; that works
    // because destroying a map or set compares no keys.
    for (const Map::value_type& entry : m_Entries)
    {
        for (const char* oldName : entry.second)
            FreeString(oldName);
        FreeString(entry.first.className);
        FreeString(entry.first.newName);
    }
}

const char* FieldRenameTable::CopyString(const char* text) const
{
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(ORVEL_MALLOC(kMemSerialization, size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

void FieldRenameTable::FreeString(const char* text) const
{
    ORVEL_FREE(kMemSerialization, const_cast<char*>(text));
}

void FieldRenameTable::Register(const char* className, const char* oldName, const char* newName)
{
    if (className == nullptr || oldName == nullptr || newName == nullptr)
    {
        ErrorString(std::string("A renamed field needs a class name, an old name and a new name; the rename of ") +
                    (className != nullptr ? className : "(null)") + "." + (oldName != nullptr ? oldName : "(null)") +
                    " to " + (newName != nullptr ? newName : "(null)") + " is not recorded");
        return;
    }

    // From here on an owning table must either store this copy in a set or free it, on every path
    // out.
    const char* storedOld = m_OwnsStrings ? CopyString(oldName) : oldName;
    if (storedOld == nullptr)
        return; // out of memory, reported by the memory manager
    try
    {
        // The caller's pointers serve for the search, since keys compare by their text and not by
        // address.
        Map::iterator found = m_Entries.find(Key{className, newName});
        if (found == m_Entries.end())
        {
            // An owning table owns its keys too, so that no entry refers to
            // the caller's memory.
            Key key{className, newName};
            if (m_OwnsStrings)
            {
                key.className = CopyString(className);
                key.newName = CopyString(newName);
            }
            // Only copying can give a null here, so the frees below concern an owning table; at
            // most one of the two key copies needs freeing.
            if (key.className == nullptr || key.newName == nullptr)
            {
                if (key.className != nullptr)
                    FreeString(key.className);
                FreeString(storedOld);
                return;
            }
            // Until the emplace succeeds the map does not hold the key copies, so they are freed
            // here; the rethrow lets the outer handler free the old name.
            try
            {
                found = m_Entries.emplace(key, OldNameSet()).first;
            }
            catch (const std::bad_alloc&)
            {
                if (m_OwnsStrings)
                {
                    FreeString(key.className);
                    FreeString(key.newName);
                }
                throw;
            }
        }
        // A set that already holds equal text keeps its first pointer, which leaves the new copy
        // without an owner.
        if (!found->second.insert(storedOld).second && m_OwnsStrings)
            FreeString(storedOld);
    }
    catch (const std::bad_alloc&)
    {
        // The allocator has reported the failure; the rename is not recorded.
        if (m_OwnsStrings)
            FreeString(storedOld);
    }
}

const FieldRenameTable::OldNameSet* FieldRenameTable::FindOldNames(const char* className, const char* newName) const
{
    if (className == nullptr || newName == nullptr)
        return nullptr;
    const Map::const_iterator found = m_Entries.find(Key{className, newName});
    // Map nodes do not move, so the pointer stays valid through later registrations, until the
    // table is destroyed.
    return found != m_Entries.end() ? &found->second : nullptr;
}

namespace
{
FieldRenameTable* s_FieldRenameTable = nullptr;

void CreateFieldRenameTable()
{
    void* block = ORVEL_MALLOC(kMemSerialization, sizeof(FieldRenameTable));
    if (block != nullptr)
        s_FieldRenameTable = new (block) FieldRenameTable(false);
}

void DestroyFieldRenameTable()
{
    if (s_FieldRenameTable == nullptr)
        return;
    // Placement new on a raw block calls for an explicit destructor call before the block is
    // freed.
    s_FieldRenameTable->~FieldRenameTable();
    ORVEL_FREE(kMemSerialization, s_FieldRenameTable);
    s_FieldRenameTable = nullptr;
}

RegisterStartupShutdown s_RegisterFieldRenameTable(CreateFieldRenameTable, DestroyFieldRenameTable, 0);
} // namespace

FieldRenameTable* GetFieldRenameTable()
{
    return s_FieldRenameTable;
}

void RegisterRenamedField(const char* className, const char* oldName, const char* newName)
{
    if (s_FieldRenameTable == nullptr)
    {
        ErrorString(std::string("The field rename table does not exist before start-up or after shutdown; the rename to ") +
                    (newName != nullptr ? newName : "(null)") + " is not recorded");
        return;
    }
    s_FieldRenameTable->Register(className, oldName, newName);
}

const FieldRenameTable::OldNameSet* FindRenamedFieldOldNames(const char* className, const char* newName)
{
    return s_FieldRenameTable != nullptr ? s_FieldRenameTable->FindOldNames(className, newName) : nullptr;
}
