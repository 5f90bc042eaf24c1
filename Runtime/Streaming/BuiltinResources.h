#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Strings.h"

class Object;

// The process-wide table of the resources built into the engine's resource
// file (internal shaders, the default font, the primitive meshes, the GUI
// skin, a few scripts), each named by (file name, class) and tied to its
// object's path id in that file. The object is read from the file through
// the PersistentManager on its first lookup and stays a persistent object
// of that file afterwards.
class BuiltinResources
{
public:
    struct Entry
    {
        const char* name;
        ClassID classId;
        int32_t pathId;
        InstanceID instanceId;
    };
    typedef std::vector<Entry, LabelledAllocator<Entry, kMemResource>> EntryList;

    // Fills the table once, when the graphics start; a second call changes
    // nothing.
    void RegisterAll();
    // Sets the file path, adds every row, sorts the table.
    void RegisterDefaultResources();
    // Appends an entry under the class's id and the instance id that the
    // PersistentManager gives (file path, path id); the file is not opened.
    // The name is kept as given: static text.
    void AddResource(int32_t pathId, const char* name, const char* className);

    // The object of exactly this class and name (case-sensitive), or null
    // without a message when no entry has them (a base class finds nothing
    // registered under a derived one). An entry whose object cannot be read,
    // or reads as another class, logs "The resource <name> could not be
    // loaded from the resource file!" and gives null.
    Object* FindResource(ClassID classId, const char* name);

    // Sorted by name byte-wise, then by class id, once registered.
    const EntryList& GetEntries() const { return m_Entries; }
    const EngineString& GetResourceFilePath() const { return m_ResourceFilePath; }

private:
    EntryList m_Entries;
    EngineString m_ResourceFilePath;
};

// The table; null before the engine starts and after it shuts down. Empty
// until the graphics start-up registers the rows.
BuiltinResources* BuiltinResourcesInstance();

// The table's lookup, null while there is no table.
Object* FindBuiltinResource(ClassID classId, const char* name);
