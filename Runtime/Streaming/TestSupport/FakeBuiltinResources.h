#pragma once
#include <string>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"
#include "Runtime/Streaming/BuiltinResources.h"

// Stand-in for the built-in resource file in tests: a list of objects the
// test provides. A listed entry whose object no longer exists behaves like a
// resource that fails to load. The list and the lookup count belong to one
// run of the engine: its shutdown empties both.
class FakeBuiltinResourceFile : public BuiltinResourceFile
{
public:
    struct Entry
    {
        ClassID classId;
        std::string fileName;
        InstanceID object;
    };

    InstanceID FindListedObject(ClassID classId, const char* fileName) override
    {
        ++m_LookupCount;
        for (const Entry& entry : m_Entries)
        {
            if (entry.fileName == fileName && IsClassDerivedFrom(entry.classId, classId))
                return entry.object;
        }
        return 0;
    }

    // Kept for the whole process, so no exit-time destructor runs after the
    // memory manager has shut down. The first use installs it and has each
    // shutdown forget the run's list and count.
    static FakeBuiltinResourceFile& Installed()
    {
        static FakeBuiltinResourceFile* s_File = [] {
            auto* file = new FakeBuiltinResourceFile();
            AddStartupShutdownCallbacks(file, nullptr, &ForgetRun, 0);
            return file;
        }();
        BuiltinResources::SetResourceFile(s_File);
        return *s_File;
    }

    std::vector<Entry> m_Entries;
    int m_LookupCount = 0;

private:
    static void ForgetRun()
    {
        FakeBuiltinResourceFile& file = Installed();
        file.m_Entries.clear();
        file.m_LookupCount = 0;
    }
};

namespace FakeBuiltinResources
{
// Lists the object under the class and file name (replacing an earlier entry).
inline void Provide(ClassID classId, const char* fileName, InstanceID object)
{
    if (fileName == nullptr)
        return;
    std::vector<FakeBuiltinResourceFile::Entry>& entries = FakeBuiltinResourceFile::Installed().m_Entries;
    for (FakeBuiltinResourceFile::Entry& entry : entries)
    {
        if (entry.classId == classId && entry.fileName == fileName)
        {
            entry.object = object;
            return;
        }
    }
    entries.push_back({classId, fileName, object});
}

inline void Clear()
{
    FakeBuiltinResourceFile::Installed().m_Entries.clear();
}

// How many lookups the file has been asked, found or not, in this run of the
// engine.
inline int LookupCount()
{
    return FakeBuiltinResourceFile::Installed().m_LookupCount;
}
} // namespace FakeBuiltinResources
